#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tf = platform::TextFile;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TextFile, DecodesByMarkUtf8OrWindows1252)
{
    struct Row { const char* name; QByteArray bytes; QString text; };
    const Row rows[] = {
        {"utf8 bom", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9")},
        {"utf16le bom", QByteArray("\xFF\xFE" "h\0i\0", 6), "hi"},
        {"utf16be bom", QByteArray("\xFE\xFF\0h\0i", 6), "hi"},
        {"plain utf8", QByteArray("\xE2\x82\xAC 5"), QString::fromUtf8("\xE2\x82\xAC 5")},
        {"cp1252 euro and quotes", QByteArray("\x80 \x93q\x94 caf\xE9"), QString::fromUtf8("\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D caf\xC3\xA9")},
        {"cp1252 undefined bytes kept", QByteArray("\x81\x8D\x8F\x90\x9D"), QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
        {"empty", QByteArray(), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tf::decode(row.bytes), row.text);
    }
}

TEST(TextFile, Windows1252MapsEveryByteToOneCharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = tf::fromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0xFF), QChar(0x00FF));
}

TEST(TextFile, LineEndsAreConverted)
{
    const QString mixed = "a\r\nb\nc\rd";
    EXPECT_EQ(tf::convertLineEnds(mixed, platform::LineEnds::CrLf), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(tf::convertLineEnds(mixed, platform::LineEnds::Lf), "a\nb\nc\nd");
    EXPECT_EQ(tf::convertLineEnds(mixed, platform::LineEnds::AsIs), mixed);
    EXPECT_EQ(tf::encode(QString::fromUtf8("\xC3\xA9\n"), platform::LineEnds::CrLf), QByteArray("\xC3\xA9\r\n"));
}

TEST(TextFile, WritesUtf8WithoutMarkAndReadsLinesBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/folder/list.txt");
    ASSERT_TRUE(tf::writeLines(path, {"one, with comma", QString::fromUtf8("z\xC3\xBC"), ""}));
    EXPECT_EQ(readBytes(path), QByteArray("one, with comma\r\nz\xC3\xBC\r\n\r\n"));
    QStringList lines;
    ASSERT_TRUE(tf::readLines(path, lines));
    EXPECT_EQ(lines, (QStringList{"one, with comma", QString::fromUtf8("z\xC3\xBC"), ""}));
}

TEST(TextFile, AFailedReadOrWriteSaysWhyAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    QString text, error;
    EXPECT_FALSE(tf::read(dir.filePath("missing.txt"), text, &error));
    EXPECT_TRUE(error.contains("missing.txt"));

    const QString path = dir.filePath("keep.txt");
    ASSERT_TRUE(tf::write(path, "old"));
    // A folder where the file's parent should be makes the write fail.
    const QString blocked = dir.filePath("keep.txt/inner.txt");
    error.clear();
    EXPECT_FALSE(tf::write(blocked, "new", platform::LineEnds::AsIs, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(path), QByteArray("old"));
    // Writing over an existing file replaces it whole.
    ASSERT_TRUE(tf::write(path, "new\ntext", platform::LineEnds::CrLf));
    EXPECT_EQ(readBytes(path), QByteArray("new\r\ntext"));
}
