// One planted write in a file of another extension than .cpp.
#include <QFile>
#include <QString>

#include <fstream>

void writeFromACcFile(const QString& path)
{
    std::ofstream(QFile::encodeName(path).toStdString()) << "x";
}
