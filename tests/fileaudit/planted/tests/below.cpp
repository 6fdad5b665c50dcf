// One planted write in a folder named tests below a program's folder.
#include <QFile>
#include <QString>

void writeFromAFolderNamedTests(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
}
