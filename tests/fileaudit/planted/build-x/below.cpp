// One planted write in a folder named build… below a program's folder.
#include <QFile>
#include <QString>

void writeFromAFolderNamedBuild(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.write("x");
}
