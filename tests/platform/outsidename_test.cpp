// Names from outside the user's hands made one visible file name in the folder they go in.
#include "platform/core/outsidename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::OutsideName::fileName;
using platform::OutsideName::suggestedFileName;

TEST(OutsideName, ASuggestedNameIsItsLastPartNeverHiddenNorEmpty)
{
    struct Row {
        const char* suggested;
        const char* name;
    };
    // Both kinds of slash separate parts, and only the last part counts, so "dir/" leaves nothing
    // and takes the fallback. Leading dots and blanks go together, as in "  . report 2.1.pdf ",
    // while dots inside the name stay. Tabs and newlines are dropped without a blank in their
    // place.
    const Row rows[] = {
        {"../.config/autostart/evil.desktop", "evil.desktop"},
        {"../../evil name.zip", "evil name.zip"},
        {"..\\..\\win.zip", "win.zip"},
        {"/etc/cron.d/job", "job"},
        {"...profile", "profile"},
        {".bashrc", "bashrc"},
        {"  . report 2.1.pdf ", "report 2.1.pdf"},
        {"a\tb\nc.txt", "abc.txt"},
        {"dir/", "fallback"},
        {"..", "fallback"},
        {"", "fallback"},
        {"Flask 2.2 release notes", "Flask 2.2 release notes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.suggested);
        EXPECT_EQ(suggestedFileName(QString::fromUtf8(row.suggested), QStringLiteral("fallback")),
                  QString::fromUtf8(row.name));
    }
    // A title is no path: its separators go, the words on both sides stay.
    EXPECT_EQ(fileName(QStringLiteral("../../../escaped fav"), QStringLiteral("x")), QStringLiteral("escaped fav"));
    EXPECT_EQ(fileName(QStringLiteral("A/B testing"), QStringLiteral("x")), QStringLiteral("AB testing"));
}

TEST(OutsideName, ALongNameFitsTheFileSystemWithItsExtensionAndWholeCharacters)
{
    // One character of four UTF-8 bytes, held by QString as two code units, so a cut by bytes or
    // by units could split it.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString name = suggestedFileName(QStringLiteral("x/") + smile.repeated(100) + QStringLiteral(".tar.gz"),
                                           QStringLiteral("f"));
    EXPECT_LE(name.toUtf8().size(), 200);
    EXPECT_TRUE(name.endsWith(QStringLiteral(".gz")));
    // The extension ".gz" takes 3 of the 200 bytes, and (200 - 3) / 4 leaves room for 49
    // characters: 49 * 4 + 3 = 199 bytes, where a fiftieth would make 203.
    EXPECT_EQ(name.chopped(3), smile.repeated((200 - 3) / 4)) << "never half a character" << name.toStdString();
    QTemporaryDir dir;
    // Thirteen more bytes, as a numbered temporary copy would add, must still fit the usual limit
    // of 255 bytes.
    QFile file(QDir(dir.path()).filePath(name + QStringLiteral(" (2).tmp12345")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
}

} // namespace
