// A program that keeps a temporary folder for its whole run, made before its first
// look at the suite's folders (as a document window's preview folder is), writes a
// file into it and ends: the folder is removed at exit, after the values those looks
// made would be destroyed. Prints the folder's path, and on its error output what
// it would say of the suite's root.
#include "platform/core/filewriter.h"
#include "platform/core/folders.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    static platform::FileWriter::TemporaryFolder folder;
    QCoreApplication app(argc, argv);
    if (!folder.isValid())
        return 2;
    if (!platform::FileWriter::save(platform::FileWriter::OwnName(folder.filePath(QStringLiteral("page.rtf"))),
                                    QByteArrayLiteral("{\\rtf1 preview}")))
        return 3;
    (void)platform::Folders::suitePath(QStringLiteral("Temp"));
    std::printf("%s\n", qPrintable(folder.path()));
    // What a program would say of its root at its start, when there is anything to say.
    if (const QString trouble = platform::Folders::rootTrouble(); !trouble.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(trouble));
    return 0;
}
