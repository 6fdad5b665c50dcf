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

namespace {

using Record = platform::TextFileRecord;

QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

QByteArray binaryBytes()
{
    // Every byte value, NULs and lone CRs and LFs among them, in an order that
    // is not valid UTF-8.
    QByteArray out;
    for (int i = 0; i < 4096; ++i)
        out += char((i * 7 + i / 256) & 0xFF);
    return out;
}

struct FileRow {
    const char* name;
    QByteArray bytes;
    platform::TextEncoding encoding;
    Record::LineBreaks breaks = Record::LineBreaks::CrLf;
};

std::vector<FileRow> fileRows()
{
    using E = platform::TextEncoding;
    const auto unicode = Record::LineBreaks::CrLfAndUnicodeSeparators;
    return {
        {"empty", QByteArray(), E::Utf8},
        {"lf", "one\ntwo\n", E::Utf8},
        {"cr", "one\rtwo\rthree", E::Utf8},
        {"cr lf", "one\r\ntwo\r\n\r\n", E::Utf8},
        {"mixed", "a\r\nb\nc\rd\r\n", E::Utf8},
        {"cr cr lf", "a\r\r\nb\r\r\n", E::Utf8},
        {"unicode separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\r\n", E::Utf8, unicode},
        {"unicode separators, plain breaks", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\n", E::Utf8},
        {"binary with nuls", binaryBytes(), E::Windows1252, unicode},
        {"utf-16 le, odd length", QByteArray("\xFF\xFE") + utf16("a\r\nb\rc", true) + "\x41", E::Utf16Le},
        {"utf-16 be, odd length", QByteArray("\xFE\xFF") + utf16("a\nb\r\n", false) + "\x00", E::Utf16Be},
        {"utf-16 le, separators", QByteArray("\xFF\xFE") + utf16(QString::fromUtf16(u"x\u2028y\u2029z"), true),
         E::Utf16Le, unicode},
        {"utf-8 mark", "\xEF\xBB\xBF" "caf\xC3\xA9\r\nline\n", E::Utf8Bom},
        {"utf-8 mark before bytes that are not utf-8", "\xEF\xBB\xBF" "caf\xE9\r\n", E::Windows1252},
        {"windows-1252", "caf\xE9 \x80\x81\x9D\xA0\r\nq\x93x\x94\n", E::Windows1252},
    };
}

} // namespace

TEST(TextFileRecord, AnUnchangedTextIsWrittenAsTheBytesRead)
{
    QTemporaryDir dir;
    for (const FileRow& row : fileRows()) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString::fromLatin1(row.name) + ".txt");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.bytes);
        }
        QString error;
        std::optional<Record> record = Record::read(path, &error, tf::kSmallFileLimit, row.breaks);
        ASSERT_TRUE(record) << error.toStdString();
        EXPECT_EQ(record->encoding(), row.encoding);
        EXPECT_FALSE(record->text().contains(u'\r'));
        // The text as an editor hands it back: every line end CR LF.
        const QString fromEditor = tf::convertLineEnds(record->text(), platform::LineEnds::CrLf);
        ASSERT_TRUE(record->write(path, fromEditor, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(path), row.bytes);
        // A second save of the same text still writes the same bytes.
        ASSERT_TRUE(record->write(path, record->text(), &error));
        EXPECT_EQ(readBytes(path), row.bytes);
    }
}

TEST(TextFileRecord, OnlyEditedLinesChange)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        QString edited; // LF line ends
        QByteArray expected;
    };
    const Row rows[] = {
        {"a changed line keeps its end", "a\r\nb\nc\rd\r\n", "a\nB\nc\nd\n", "a\r\nB\nc\rd\r\n"},
        {"a new line takes the most used end", "a\r\nb\nc\rd\r\n", "a\nb\nnew\nc\nd\n", "a\r\nb\nnew\r\nc\rd\r\n"},
        {"lines removed, the rest keep theirs", "a\r\nb\nc\rd\r\n", "a\nd\n", "a\r\nd\r\n"},
        {"lines added at the start", "a\rb\rc\r\n", "x\ny\na\nb\nc\n", "x\ry\ra\rb\rc\r\n"},
        {"a line appended after a last line without end", "a\nb", "a\nb\nc", "a\nb\nc"},
        {"the last line end removed", "a\r\nb\r\n", "a\nb", "a\r\nb"},
        {"edits apart, each line keeps its end", "1\r\n2\n3\r4\r\n5\n6\r", "1\nTWO\n3\n4\nFIVE\n6\n",
         "1\r\nTWO\n3\r4\r\nFIVE\n6\r"},
        {"a file without line ends gives CR LF", "one", "one\ntwo", "one\r\ntwo"},
        {"Enter inside a line: its own end stays with its second part", "a\r\nb\r\nline cr\rc\r\n",
         "a\nb\nA\nBline cr\nc\n", "a\r\nb\r\nA\r\nBline cr\rc\r\n"},
        {"two lines joined keep the second one's end", "a\r\nb\rc\r\n", "ab\nc\n", "ab\rc\r\n"},
        {"ends an editor kept: the edited line keeps its end, the new one after it the most used",
         "a\r\nb\nc\r\n", "a\r\nB\nnew\r\nc\r\n", "a\r\nB\nnew\r\nc\r\n"},
        {"ends an editor kept: Enter at a line's start", "a\r\nb\r\nline cr\rc\r\n",
         "a\r\nb\r\nA\r\nBline cr\rc\r\n", "a\r\nb\r\nA\r\nBline cr\rc\r\n"},
        {"windows-1252 keeps its bytes", "caf\xE9\n\x81\x9D\n", QString::fromUtf16(u"caf\u00E9!\n\u0081\u009D\n"),
         "caf\xE9!\n\x81\x9D\n"},
        {"utf-16 keeps its mark and odd byte", QByteArray("\xFF\xFE") + utf16("a\rb", true) + "Z",
         "a\nbc", QByteArray("\xFF\xFE") + utf16("a\rbc", true) + "Z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Record record = Record::fromBytes(row.bytes);
        EXPECT_EQ(record.bytesFor(row.edited), std::optional<QByteArray>(row.expected));
    }
}

TEST(TextFileRecord, ARewrittenTextKeepsTheEndsOfItsLinesInOrder)
{
    // Every line edited: beyond what is compared line by line, the lines pair up
    // in order, so each keeps its own end.
    QByteArray bytes;
    QString edited;
    QByteArray expected;
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 5000; ++i) {
        const QByteArray end = ends[i % 3];
        bytes += "line " + QByteArray::number(i) + end;
        edited += "LINE " + QString::number(i) + u'\n';
        expected += "LINE " + QByteArray::number(i) + end;
    }
    const Record record = Record::fromBytes(bytes);
    EXPECT_EQ(record.bytesFor(edited), std::optional<QByteArray>(expected));
}

TEST(TextFileRecord, AnEncodingThatCannotHoldTheTextRefusesAndCanBeChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cp.txt");
    Record record = Record::fromBytes("caf\xE9\r\nx\n");
    const QString text = QString::fromUtf16(u"caf\u00E9 \u2713\nx\n");
    EXPECT_FALSE(record.canHold(text));
    QString error;
    EXPECT_FALSE(record.write(path, text, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    record.setEncoding(platform::TextEncoding::Utf8);
    ASSERT_TRUE(record.write(path, text, &error));
    EXPECT_EQ(readBytes(path), QByteArray("caf\xC3\xA9 \xE2\x9C\x93\r\nx\n"));
}

TEST(TextFileRecord, ANewTextIsUtf8WithTheEndAskedFor)
{
    EXPECT_EQ(Record().bytesFor("a\nb"), std::optional<QByteArray>("a\r\nb"));
    EXPECT_EQ(Record(Record::LineBreaks::CrLf, "\n").bytesFor(QString::fromUtf16(u"\u00E9\r\nb\n")),
              std::optional<QByteArray>("\xC3\xA9\nb\n"));
    EXPECT_EQ(Record().encoding(), platform::TextEncoding::Utf8);
}
