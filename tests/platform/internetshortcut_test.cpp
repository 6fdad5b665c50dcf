/*
 * Checks both directions of the shortcut format: a file read into an address, and an address
 * turned into the bytes of a file. The reader takes a path, so the fixture puts each sample into a
 * file in a temporary folder first. A file that was read but holds no address is kept apart from
 * one that could not be read: only the second gives an error. The writer is compared as bytes,
 * with no file involved.
 */
#include "platform/core/internetshortcut.h"

#include "platform/core/textfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class InternetShortcut : public ::testing::Test {
protected:
    // The count goes up before it is used, so a test's files are link1.url, link2.url and so on,
    // and no row reads what an earlier row left. A failed write is only recorded and the path
    // still returned, because gtest's ASSERT macros need a function that returns void.
    QString write(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("link%1.url").arg(++count_));
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));
        return path;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

} // namespace

TEST_F(InternetShortcut, ReadsTheAddressWhole)
{
    struct Row {
        const char* name;
        QByteArray file;
        QString address;
    };
    const Row rows[] = {
        {"suite shape: BASEURL= comes first",
         " [Default]\r\nBASEURL=http://velmora.example/a\r\n\r\n[InternetShortcut]\r\nURL=http://velmora.example/b\r\n",
         "http://velmora.example/a"},
        {"standard shortcut", "[InternetShortcut]\r\nIconIndex=0\r\nURL=https://velmora.example/\r\n",
         "https://velmora.example/"},
        {"comma kept", "[InternetShortcut]\nURL=http://velmora.example/a,b?x=1,2\n",
         "http://velmora.example/a,b?x=1,2"},
        {"URL= in the query kept", "[InternetShortcut]\r\nURL=http://velmora.example/go?URL=next\r\n",
         "http://velmora.example/go?URL=next"},
        {"quotes kept", "[InternetShortcut]\r\nURL=http://velmora.example/\"q\"\r\n",
         "http://velmora.example/\"q\""},
        {"keys in any case, blanks trimmed", "[InternetShortcut]\r\n  url =x\r\n  Url=  ftp://velmora.example/f  \r\n",
         "ftp://velmora.example/f"},
        {"no scheme needed", "[InternetShortcut]\r\nURL=velmora.example\r\n", "velmora.example"},
        {"last line without line end", "[InternetShortcut]\nURL=file:///home/a/page.htm", "file:///home/a/page.htm"},
        {"Windows-1252 bytes decoded", "[InternetShortcut]\r\nURL=http://velmora.example/caf\xE9\r\n",
         QStringLiteral("http://velmora.example/caf\u00E9")},
        {"no address line", "[InternetShortcut]\r\nIconFile=x.ico\r\n", QString()},
        {"the first key line has no value", " [Default]\r\nBASEURL=\r\n[InternetShortcut]\r\nURL=http://b\r\n",
         QString()},
        {"empty file", "", QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const platform::InternetShortcut::ReadResult result = platform::InternetShortcut::read(write(row.file));
        // Holds for the rows without an address as well: an empty file is still a file that was
        // read.
        EXPECT_TRUE(result.readable);
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(result.address, row.address);
    }
}

TEST_F(InternetShortcut, AFileThatCannotBeReadSaysWhy)
{
    // The second path is the folder itself, which exists but cannot be read as a file.
    for (const QString& path : {dir_.filePath("missing.url"), dir_.path()}) {
        SCOPED_TRACE(path.toStdString());
        const platform::InternetShortcut::ReadResult result = platform::InternetShortcut::read(path);
        EXPECT_FALSE(result.readable);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.address.isEmpty());
    }
}

TEST(InternetShortcutWriter, ShortcutFileIsFiveLinesEndedByCrLf)
{
    EXPECT_EQ(platform::InternetShortcut::bytes(QStringLiteral("http://127.0.0.1:8080/b.html")),
              QByteArray(" [Default]\r\nBASEURL=http://127.0.0.1:8080/b.html\r\n\r\n[InternetShortcut]\r\n"
                         "URL=http://127.0.0.1:8080/b.html\r\n"));
    EXPECT_EQ(platform::InternetShortcut::bytes(QStringLiteral("http://h/\r\nIconFile=x")),
              QByteArray(" [Default]\r\nBASEURL=http://h/IconFile=x\r\n\r\n[InternetShortcut]\r\nURL=http://h/IconFile=x\r\n"))
        << "a line break in the address adds no key";
}
