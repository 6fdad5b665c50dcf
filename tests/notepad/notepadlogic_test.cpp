// The notepad's logic without its window: paths and sizes, text files in the
// form they were read, the start-up request, and the word under the pointer.
#include "notepad/filehandler.h"
#include "notepad/hyperlink.h"
#include "notepad/startup.h"

#include "tests/support/nameswapper.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened comes back as the text "<unreadable>" and not as empty bytes, so a
// missing file can't pass for an empty one in a comparison.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The ASSERT leaves only this helper: the calling test is marked failed but runs on. The QFile
// closes on return, so the bytes are on disk before the caller reads the path.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Name and extension are taken after the last slash. A name without a dot is its own extension, so
// "/home/my.dir/notes" gives "notes" and not "dir/notes".
TEST(FileHandlerPaths, PiecesLookOnlyAtTheLastComponent)
{
    struct Row {
        const char* path;
        const char* name;
        const char* extension;
    };
    const Row rows[] = {
        {"/home/u/a/b.txt", "b.txt", "txt"},
        {"b.txt", "b.txt", "txt"},
        {"README", "README", "README"},
        {"/home/my.dir/notes", "notes", "notes"},
        {"/home/u/b.old.TXT", "b.old.TXT", "TXT"},
    };
    for (const Row& r : rows) {
        // The loop uses EXPECT, so one bad row doesn't hide the rows after it; the trace adds the
        // row's path to each failure.
        SCOPED_TRACE(r.path);
        EXPECT_EQ(FileHandler::FileNameOf(QString::fromUtf8(r.path)), QString::fromUtf8(r.name));
        EXPECT_EQ(FileHandler::FileExtension(QString::fromUtf8(r.path)), QString::fromUtf8(r.extension));
    }
    // With true as the second argument the dot is returned as part of the extension.
    EXPECT_EQ(FileHandler::FileExtension("b.txt", true), ".txt");
    // Only what follows the last dot is exchanged, so "old" stays. A name without a dot gets the
    // extension added, although FileExtension would call the whole name its extension. An empty
    // extension takes the dot away too.
    EXPECT_EQ(FileHandler::ChangeExtension("b.old.txt", "rtf"), "b.old.rtf");
    EXPECT_EQ(FileHandler::ChangeExtension("notes", "txt"), "notes.txt");
    EXPECT_EQ(FileHandler::ChangeExtension("b.txt", ""), "b");
    // A dot in a folder's name is no extension: the file name gets it.
    EXPECT_EQ(FileHandler::ChangeExtension("/home/my.dir/notes", "txt"), "/home/my.dir/notes.txt");
}

// The unit changes at 1024 for KB and at 1048576 for MB, but 1073741824 still reads as 1024 MB.
// Values are rounded to two decimals: 1048575 / 1024 is 1023.999, shown as 1024.00 KB, and
// 2147483647 is just under 2 GB, shown as 2.00. Each text has a blank on both sides.
TEST(FileHandlerPaths, SizeTexts)
{
    const QLocale locale;
    // The expected numbers are formatted with the default locale, so the decimal and group
    // separators match on a machine with other regional settings. Byte counts are written plainly:
    // 1023 has no separator in its row.
    const auto number = [&](double n) { return locale.toString(n, 'f', 2); };
    const struct {
        qint64 bytes;
        QString text;
    } rows[] = {
        {0, " 0 bytes "},
        {2, " 2 bytes "},
        {1023, " 1023 bytes "},
        {1024, " " + number(1.0) + " KB "},
        {1536, " " + number(1.5) + " KB "},
        {1048575, " " + number(1024.0) + " KB "},
        {1048576, " " + number(1.0) + " MB "},
        {1073741824, " " + number(1024.0) + " MB "},
        {2147483647, " " + number(2.0) + " GB "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(FileHandler::FormatFileSize(r.bytes), r.text);
    }
}

// The name is taken literally: a wildcard or a trailing blank is part of it and is neither
// expanded nor trimmed. An empty path doesn't exist.
TEST(FileHandlerPaths, ExistenceIsOfTheExactName)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("a.txt"), "x");
    EXPECT_TRUE(FileHandler::FileExists(dir.filePath("a.txt")));
    EXPECT_TRUE(FileHandler::FileExists(dir.path())); // a folder, no trailing slash
    EXPECT_FALSE(FileHandler::FileExists(""));
    EXPECT_FALSE(FileHandler::FileExists(dir.filePath("*.txt"))); // no wildcards
    EXPECT_FALSE(FileHandler::FileExists(dir.filePath("a.txt ")));
    // A path that leads to nothing gives an empty text, while an existing one comes back with its
    // "." component removed.
    EXPECT_EQ(FileHandler::LongPathName(dir.filePath("missing.txt")), "");
    EXPECT_EQ(FileHandler::LongPathName(dir.path() + "/./a.txt"), dir.filePath("a.txt"));
}

// Without a mark, bytes that are valid UTF-8, including a zero byte and an empty file, are read as
// UTF-8; others fall back to Windows-1252. A lone 0xE9 or 0x80 is not valid UTF-8, so they become
// U+00E9 and U+20AC. The marks never appear in the text.
TEST(FileHandlerText, ReadsByByteOrderMarkAndKeepsEveryByte)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        // Rows with zero bytes give their length, because a QByteArray made from a plain literal
        // stops at the first zero. Literals are split after a mark where the next letter is a hex
        // digit: "\xFE" followed directly by "a" would be read as one longer escape.
        QByteArray bytes;
        QString text;
        platform::TextEncoding encoding;
    } rows[] = {
        {"le", QByteArray("\xFF\xFE" "a\0b\0", 6), "ab", platform::TextEncoding::Utf16Le},
        {"be", QByteArray("\xFE\xFF\0a\0b", 6), "ab", platform::TextEncoding::Utf16Be},
        {"nul", QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3), platform::TextEncoding::Utf8},
        {"empty", QByteArray(), "", platform::TextEncoding::Utf8},
        {"cp1252", QByteArray("caf\xE9"), QString::fromUtf8("caf\xC3\xA9"), platform::TextEncoding::Windows1252},
        {"euro", QByteArray("\x80"), QString(QChar(0x20AC)), platform::TextEncoding::Windows1252},
        // A UTF-8 mark before bytes that are not UTF-8: the mark is kept aside,
        // the rest read as Windows-1252.
        {"mark, not utf8", QByteArray("\xEF\xBB\xBF" "caf\xE9"), QString::fromUtf8("caf\xC3\xA9"),
         platform::TextEncoding::Windows1252},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(r.name);
        writeBytes(path, r.bytes);
        // The text starts out filled so that the empty file has to clear it; a read that left it
        // alone would fail that row.
        QString text = "stale";
        // A new record for each row, so no encoding found in an earlier file can carry over.
        platform::TextFileRecord form = FileHandler::NewTextRecord();
        ASSERT_TRUE(FileHandler::ReadTextFile(path, text, &form));
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(form.encoding(), r.encoding);
    }
}

// After the two-byte mark come five bytes: two whole UTF-16 units, "a" and "b", and half of a
// third. The read must succeed and keep the whole units; what becomes of the odd byte is left open
// here. The call also shows that the record may be omitted.
TEST(FileHandlerText, OddLengthUtf16LoadsWhatCanBeRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.txt");
    writeBytes(path, QByteArray("\xFF\xFE" "a\0b\0c", 7));
    QString text;
    ASSERT_TRUE(FileHandler::ReadTextFile(path, text));
    EXPECT_TRUE(text.startsWith("ab"));
}

// The record filled by the read decides the encoding, mark and line ends of the write. The
// editor's text has one CRLF, which becomes LF, CRLF or CR after the original's line ends, and its
// U+00E9 becomes two bytes in UTF-8 but one in Windows-1252. No line end is added after the last
// line, even where the original had one.
TEST(FileHandlerText, WritesBackInTheFormItWasRead)
{
    QTemporaryDir dir;
    const QString editorText = QString::fromUtf8("caf\xC3\xA9\r\nline two");
    const struct {
        const char* name;
        // The UTF-16 original has no line end to copy, and its text is written with CRLF. Its 30
        // bytes are the two-byte mark and 14 units of two bytes each.
        QByteArray original;
        QByteArray written;
    } rows[] = {
        {"lf", "one\ntwo\n", QByteArray("caf\xC3\xA9\nline two")},
        {"crlf", "one\r\ntwo", QByteArray("caf\xC3\xA9\r\nline two")},
        {"cr", "one\rtwo\r", QByteArray("caf\xC3\xA9\rline two")},
        {"cp1252", "caf\xE9\r\n", QByteArray("caf\xE9\r\nline two")},
        {"utf16", QByteArray("\xFF\xFE" "a\0", 4), QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0\r\0\n\0l\0i\0n\0e\0 \0t\0w\0o\0", 30)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(r.name);
        writeBytes(path, r.original);
        QString text;
        platform::TextFileRecord form = FileHandler::NewTextRecord();
        ASSERT_TRUE(FileHandler::ReadTextFile(path, text, &form));
        // The same record goes from the read into the write; without it the write would know
        // nothing of the original's form.
        ASSERT_TRUE(FileHandler::WriteTextFile(editorText, platform::FileWriter::UsersName(path), &form));
        EXPECT_EQ(readBytes(path), r.written);
    }
}

// Two bytes go over ten. If the old content were only overwritten from the start, the file would
// hold "ab23456789".
TEST(FileHandlerText, ALongerFileIsReplacedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    writeBytes(path, "0123456789");
    ASSERT_TRUE(FileHandler::WriteTextFile("ab", platform::FileWriter::UsersName(path)));
    EXPECT_EQ(readBytes(path), "ab");
}

// The single byte 0xE9 makes the file Windows-1252, which has no byte for the check mark U+2713.
// The write must fail with an error text before it touches the file: neither a substitute
// character nor a truncated file may be left behind.
TEST(FileHandlerText, AnEncodingThatCannotHoldTheTextLeavesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    writeBytes(path, "caf\xE9");
    QString text;
    platform::TextFileRecord form = FileHandler::NewTextRecord();
    ASSERT_TRUE(FileHandler::ReadTextFile(path, text, &form));
    QString error;
    EXPECT_FALSE(FileHandler::WriteTextFile(QString::fromUtf8("\xE2\x9C\x93"), platform::FileWriter::UsersName(path), &form, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(path), "caf\xE9");
}

TEST(FileHandlerText, AFileOverTheLimitIsRefusedWithItsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    {
        // The file is one byte over the limit, the smallest size that is refused. resize() sets
        // the size without content having to be written, and the inner block closes the file
        // before it is read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(FileHandler::kMaxTextFileBytes + 1));
    }
    // A refused read must leave the caller's text as it was, so it starts with a value that can be
    // recognised afterwards.
    QString text = "kept";
    QString error;
    EXPECT_FALSE(FileHandler::ReadTextFile(path, text, nullptr, &error));
    // The error names the file's real size in plain digits, without group separators.
    EXPECT_TRUE(error.contains(QString::number(FileHandler::kMaxTextFileBytes + 1))) << error.toStdString();
    EXPECT_EQ(text, "kept");
}

// Another program keeps swapping the name between a text and a pipe nobody writes
// to while the file is read aside with its first lines shown first: the read opens
// the name once and takes its size, first lines and text from that open file, so
// it never waits on the pipe; each read gives the text or says why it could not.
TEST(FileHandlerText, AReadAsideNeverWaitsOnAPipeSwappedUnderTheName)
{
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 200; ++i)
        content += "line " + QByteArray::number(i) + " of the text\r\n";
    const QString regular = dir.filePath("text.txt");
    writeBytes(regular, content);
    testenv::UnwrittenPipe pipe(dir.filePath("pipe.txt"));
    ASSERT_TRUE(pipe.made());
    const QString name = dir.filePath("name.txt");
    // Only this third name is swapped; the text and the pipe keep their own. Being declared after
    // the pipe and the folder, the swapper is destroyed before both.
    testenv::NameSwapper swapper(name, regular, pipe.path());
    int answered = 0;
    int heads = 0;
    EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
        // The moment of a swap can't be steered, so the read is repeated many times to meet the
        // name in different states.
        for (int i = 0; i < 300; ++i) {
            QString text;
            QString error;
            platform::TextFileRecord record = FileHandler::NewTextRecord();
            const bool read = FileHandler::ReadTextFileAside(
                name, text, record, &error, [&](const QString& lines) { heads += lines.startsWith("line 0 ") ? 1 : 0; },
                64);
            // A successful read must give the whole text, with CRLF turned into LF; a failed one
            // must give an error. A partial text or a silent failure is not counted, so the total
            // below falls short of 300.
            if (read ? text == QString::fromLatin1(content).replace("\r\n", "\n") : !error.isEmpty())
                ++answered;
        }
    }));
    EXPECT_EQ(answered, 300);
    // Without this, a run in which every read was refused would pass as well.
    EXPECT_GT(heads, 0) << "the first lines of the text were never shown first";
}

// A slice holds whole lines: it ends just after the last LF it can hold; a line longer
// than a slice is cut at the slice's size, never between the halves of a surrogate pair;
// the last slice ends at the text's end, and the slices cover the text without a gap.
TEST(FileHandlerText, SlicesEndAfterWholeLines)
{
    // This character takes two QChars, a surrogate pair. All positions below count QChars, so it
    // adds 2.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    struct Case {
        const char* name;
        QString text;
        qsizetype from;
        qsizetype size;
        qsizetype end;
    };
    // In "ab\ncd\nefgh\nij" the LFs are at 2, 5 and 10. A slice of 8 from 0 reaches up to 7, so it
    // ends after the LF at 5, at 6; from 3 it reaches up to 10 and ends at 11. When the rest fits,
    // the end is the text's end, whatever LFs lie before it. A slice of one on a pair goes forward
    // to 2, since moving back would leave it empty.
    const Case cases[] = {
        {"last LF within the slice", "ab\ncd\nefgh\nij", 0, 8, 6},
        {"LF as the slice's last character", "abc\ndefgh", 0, 4, 4},
        {"from inside the text", "ab\ncd\nefgh\nij", 3, 8, 11},
        {"the rest fits", "ab\ncd\nef", 3, 8, 8},
        {"a line longer than the slice", "abcdefghij\nk", 0, 4, 4},
        {"a cut between a surrogate pair moves back", "abc" + emoji + "defgh", 0, 4, 3},
        {"a slice of one on a surrogate pair keeps it whole", emoji + "abcdef", 0, 1, 2},
        {"from the end", "abc", 3, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileHandler::SliceEnd(c.text, c.from, c.size), c.end);
    }
    // Sliced from start to end, the text comes back whole and every slice but the
    // last ends a line.
    QString text;
    // Every seventh line carries a surrogate pair, so line lengths vary. The longest has 11
    // QChars, far below the slice size of 100, so each slice can find an LF to end on.
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("line %1%2\n").arg(i).arg(i % 7 == 0 ? emoji : QString());
    QString joined;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = FileHandler::SliceEnd(text, at, 100);
        // Each slice must move forward; the ASSERT ends the test where an empty slice would keep
        // the loop running forever.
        ASSERT_GT(end, at);
        if (end < text.size())
            EXPECT_EQ(text[end - 1], u'\n');
        joined += text.mid(at, end - at);
        at = end;
    }
    EXPECT_EQ(joined, text);
}

TEST(StartupRequest, CommandLines)
{
    using K = Startup::Kind;
    // The "/RTF" token counts only at the end and in capitals, and blanks around the path are
    // dropped with it. The clipboard words must match in case too. What is not recognised is
    // passed on as a file, unchanged, with its quotes or its "/rtf" still in place.
    const struct {
        const char* line;
        Startup::Request request;
    } rows[] = {
        {"", {K::Empty, ""}},
        {"/home/u/notes.rtf/RTF", {K::RichText, "/home/u/notes.rtf"}},
        {"  /home/u/notes.rtf /RTF", {K::RichText, "/home/u/notes.rtf"}},
        // Only the trailing token goes: a folder named RTF... survives.
        {"/home/u/RTFdocs/a.rtf/RTF", {K::RichText, "/home/u/RTFdocs/a.rtf"}},
        {"/home/u/a.txt/rtf", {K::File, "/home/u/a.txt/rtf"}},
        {"CLIPPASTE_TXT_OBJECT", {K::ClipboardText, ""}},
        {"CLIPPASTE_HTM_OBJECT", {K::ClipboardHtml, ""}},
        {"clippaste_txt_object", {K::File, "clippaste_txt_object"}},
        {"\"/home/u/My Pages/a.htm\"", {K::File, "\"/home/u/My Pages/a.htm\""}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(Startup::parse(QString::fromUtf8(r.line)), r.request);
    }
}

TEST(StartupRequest, LoadKindsByCommandLineAndByOpen)
{
    using L = Startup::LoadKind;
    // Each path is asked both ways, since the two functions can differ: "page.shtml" ends in
    // "tml", which is enough for Open but not for the command line. Capitals make no difference,
    // unknown extensions load as text, and a dot in a folder's name doesn't count.
    const struct {
        const char* path;
        L commandLine;
        L open;
    } rows[] = {
        {"a.txt", L::Text, L::Text},
        {"a.RTF", L::RichText, L::RichText},
        {"a.doc", L::Word, L::Word},
        {"a.htm", L::Html, L::Html},
        {"a.HTML", L::Html, L::Html},
        {"a.xml", L::Html, L::Html},
        {"page.shtml", L::Text, L::Html}, // Open looks at the last three letters
        {"index.php", L::Text, L::Text},
        {"readme.NFO", L::Text, L::Text},
        {"/my.htm/notes", L::Text, L::Text},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(Startup::commandLineKind(QString::fromUtf8(r.path)), r.commandLine);
        EXPECT_EQ(Startup::openKind(QString::fromUtf8(r.path)), r.open);
    }
    // An NFO file has the load kind Text like others, so this separate question tells it apart.
    EXPECT_TRUE(Startup::isNfo("readme.NFO"));
    EXPECT_FALSE(Startup::isNfo("readme.txt"));
}

TEST(Hyperlink, WordsUnderThePointer)
{
    const struct {
        const char* paragraph;
        int offset;
        Hyperlink::Found found;
    } rows[] = {
        // The word runs from the character before the pointer's.
        {"see http://a.b/c now", 8, {"http://a.b/c", "http://a.b/c", "link", true}},
        {"plain words here", 8, {"words", " ", "", false}},
        // Past the end of the line: nothing, the panel empties.
        {"abc", 3, {"", "", "", false}},
        // Just after a blank, over a word's first letter: the word is empty.
        {"ab cd", 3, {"", " ", "", false}},
        // The first character of a line.
        {"www.x.org rest", 0, {"www.x.org", "http://www.x.org", "link", true}},
        {"href=\"http://x.org/a\">", 10, {"http://x.org/a", "http://x.org/a", "link", true}},
        {"HTTP://X.ORG", 4, {"HTTP://X.ORG", "HTTP://X.ORG", "link", true}},
        {"https://x", 3, {"https://x", "https://x", "link", true}},
        {"ftp://x", 3, {"ftp://x", "ftp://x", "link", true}},
        {"news:/x", 3, {"news:/x", "news:/x", "link", true}},
        {"telnet:x", 3, {"telnet:x", "telnet:x", "link", true}},
        {"mail me@x.org", 8, {"me@x.org", "me@x.org", "mail", true}},
        {"mailto:me@x.org", 4, {"mailto:me@x.org", "me@x.org", "mail", true}},
        {"MAILTO:me@x.org", 4, {"MAILTO:me@x.org", "MAILTO:me@x.org", "mail", true}},
        {"http://u@x.org", 4, {"http://u@x.org", "http://u@x.org", "link", true}},
        // A tab does not end a word going forward.
        {"a\tb", 1, {"a\tb", " ", "", false}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.paragraph) + " @" + std::to_string(r.offset));
        EXPECT_EQ(Hyperlink::find(QString::fromUtf8(r.paragraph), r.offset), r.found);
    }
}

TEST(Hyperlink, WhatADoubleClickOpens)
{
    const struct {
        const char* link;
        std::optional<QString> target;
    } rows[] = {
        {"http://x.org", QString("http://x.org")},
        {"www.x.org", QString("http://www.x.org")},
        {"mailto:me@x.org", QString("mailto:me@x.org")},
        {"me@x.org", QString("mailto:me@x.org")},
        {"http://u@x.org", QString("http://u@x.org")},
        {"HTTP://X.ORG", std::nullopt},
        {"WWW.X.ORG", std::nullopt},
        {"https://x.org", std::nullopt},
        {"ftp://x.org", std::nullopt},
        {"plain", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.link);
        EXPECT_EQ(Hyperlink::openTarget(QString::fromUtf8(r.link)), r.target);
    }
}

} // namespace
