// The settings store against files it did not write: other programs' lines and
// encodings left alone, damaged values, huge files, and a large file read once.
#include "platform/core/internetshortcut.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "tests/support/bytesread.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <gtest/gtest.h>

using platform::SettingsStore;
using testenv::bytesRead;

namespace {

// A file that cannot be opened gives the same empty array as an empty file. The callers compare
// with text that is never empty, so a missing file shows up as a failed comparison.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates and refills the existing file, so the name keeps leading to the same file; a save that
// renames would put another one there. A short write counts as failure, and the file is closed
// before the caller goes on.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The process's peak resident size in MB.
long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, hence the division. The figure is a high-water mark that
    // never falls, so only the difference between two calls says anything.
    return usage.ru_maxrss / 1024;
}

} // namespace

TEST(SettingsFile, WritingOneValueKeepsEveryOtherByteAndTheEncoding)
{
    // Another program's file: Windows-1252 ("caf\xE9", the euro sign 0x80), LF line
    // ends, blanks around "=", a comment, and no line end after the last line.
    const QByteArray other = "; kept\n[Other]\nName = caf\xE9 \x80\n"
                             "[Settings]\nMainLeft=500\n  Zoom=2  \nLast=x";
    // One edit: the file holds `before`, `key` is set to `value`, and the whole file must then
    // equal `after`, byte for byte.
    struct Row {
        const char* name;
        QByteArray before;
        const char* key;
        QString value;
        QByteArray after;
    };
    // In the second row the old last line first gets the file's own LF, then the new key follows,
    // with each e-acute stored as the single byte E9. The UTF-16 rows pass their length, 22,
    // because the text is full of zero bytes that would end a plain literal early. Their literals
    // are split before the digit, since "\0" followed directly by "1" would be read as one octal
    // escape.
    const Row rows[] = {
        {"change a value in Windows-1252", other, "MainLeft", "600",
         "; kept\n[Other]\nName = caf\xE9 \x80\n[Settings]\nMainLeft=600\n  Zoom=2  \nLast=x"},
        {"add a key after a last line without an end", other, "New", QString::fromUtf8("\xC3\xA9t\xC3\xA9"),
         "; kept\n[Other]\nName = caf\xE9 \x80\n[Settings]\nMainLeft=500\n  Zoom=2  \nLast=x\nNew=\xE9t\xE9\n"},
        {"the same value writes nothing new", other, "MainLeft", "500", other},
        {"UTF-16 with its mark and CR LF",
         QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0A\0=\0" "1\0\r\0\n\0", 22), "A", "2",
         QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0A\0=\0" "2\0\r\0\n\0", 22)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Settings]\r\nA=\xC3\xA9\r\nB=1\r\n", "B", "2",
         "\xEF\xBB\xBF[Settings]\r\nA=\xC3\xA9\r\nB=2\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(writeFile(dir.filePath("Velmora.ini"), row.before));
        SettingsStore store(dir.path());
        // The UTF-16 row names its section S to keep its bytes short; the mark FF FE tells that
        // row from the others.
        const QString section = row.before.startsWith("\xFF\xFE") ? QStringLiteral("S") : QStringLiteral("Settings");
        store.setValue("Velmora", section, row.key, row.value);
        EXPECT_EQ(fileBytes(dir.filePath("Velmora.ini")), row.after);
        // Matching bytes are not enough: the value must also decode back to the same text through
        // the store.
        EXPECT_EQ(store.value("Velmora", section, row.key), row.value);
    }

    // A value Windows-1252 cannot hold: the file goes over to UTF-8 and the other
    // program's value still reads as the same text.
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("Velmora.ini"), other));
    SettingsStore store(dir.path());
    store.setValue("Velmora", "Settings", "Greek", QString::fromUtf8("\xCE\xB1"));
    // The blank after "=" belongs to the value, while the one before it is no part of the key.
    // Byte 0x80 is the euro sign in Windows-1252 and E2 82 AC in UTF-8, so the bytes change and
    // the text does not.
    EXPECT_EQ(store.value("Velmora", "Other", "Name"), QString::fromUtf8(" caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(store.value("Velmora", "Settings", "Greek"), QString::fromUtf8("\xCE\xB1"));
}

TEST(SettingsFile, MalformedEscapesReadAsTheirText)
{
    struct Row {
        QByteArray stored;
        QString read;
    };
    // With the C++ escapes taken off, "\x41\t\\" is well formed and reads as A, a tab and one
    // backslash. "a\x4" has one hex digit too few and stays as it is, and in "end\" the last quote
    // still closes the value although a backslash stands before it.
    const Row rows[] = {
        {"\"\\x-1\"", "\\x-1"},          {"\"\\xZZ\"", "\\xZZ"},    {"\"a\\x4\"", "a\\x4"},
        {"\"\\x\"", "\\x"},              {"\"\\q\"", "\\q"},        {"\"end\\\"", "end\\"},
        {"\"\\x41\\t\\\\\"", "A\t\\"},   {"\"\\\"in\\\"\"", "\"in\""},
    };
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    // One store serves all the rows, so it must notice each rewrite. The first three stored values
    // are all six bytes long, which leaves the file size the same.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.toStdString());
        ASSERT_TRUE(writeFile(dir.filePath("Velmora.ini"), "[S]\r\nK=" + row.stored + "\r\n"));
        EXPECT_EQ(store.value("Velmora", "S", "K"), row.read);
    }
}

TEST(SettingsFile, ALargeFileIsReadOnceAndAChangeOnDiskIsSeen)
{
    QTemporaryDir dir;
    QByteArray big = "[Settings]\r\nHomePage=http://first.test/\r\n[Filler]\r\n";
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "Key" + QByteArray::number(i) + "=some value that fills the file " + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(writeFile(dir.filePath("Velmora.ini"), big));
    SettingsStore store(dir.path());

    const qint64 readBefore = bytesRead();
    // A negative count would make the difference taken below meaningless.
    ASSERT_GE(readBefore, 0);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(store.value("Velmora", "Settings", "HomePage"), "http://first.test/");
    // The bound allows about 9 MB, room for a few full reads, where reading the file on every call
    // would come to some 6 GB.
    EXPECT_LT(bytesRead() - readBefore, 3 * big.size()) << "2000 reads of a 3 MB file must not read it 2000 times";

    // Another program rewrites the file in place, same size: the next read sees it.
    big.replace("http://first.test/", "http://other.test/");
    ASSERT_TRUE(writeFile(dir.filePath("Velmora.ini"), big));
    EXPECT_EQ(store.value("Velmora", "Settings", "HomePage"), "http://other.test/");
    // And through a rename, as this store writes.
    big.replace("http://other.test/", "http://third.test/");
    // QSaveFile writes a temporary file and renames it on commit, so the name now leads to a
    // different file, again of the same size.
    QSaveFile save(dir.filePath("Velmora.ini"));
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    save.write(big);
    ASSERT_TRUE(save.commit());
    EXPECT_EQ(store.value("Velmora", "Settings", "HomePage"), "http://third.test/");

    // A change made through a second store is seen by the first.
    SettingsStore second(dir.path());
    second.setValue("Velmora", "Settings", "HomePage", "http://fourth.test/");
    EXPECT_EQ(store.value("Velmora", "Settings", "HomePage"), "http://fourth.test/");
}

TEST(SettingsFile, HugeSmallFilesAreRefusedWithoutBeingRead)
{
    QTemporaryDir dir;
    // 2 GB that take no disk: a sparse file.
    const auto sparse = [&](const char* name, const QByteArray& head) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        // Growing the file leaves a hole after `head`, so it reports 2147483648 bytes and still
        // starts with valid text.
        EXPECT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024));
        return f.fileName();
    };
    const QString settings = sparse("Velmora.ini", "[Settings]\r\nHomePage=http://x.test/\r\n");
    const QString shortcut = sparse("site.url", "[InternetShortcut]\r\nURL=http://x.test/\r\n");
    const long peakBefore = peakMegabytes();
    const qint64 readBefore = bytesRead();

    SettingsStore store(dir.path());
    // The key does stand in the first few bytes, so getting the fallback shows that the file was
    // refused, not searched in vain.
    EXPECT_EQ(store.value("Velmora", "Settings", "HomePage", "fallback"), "fallback");
    store.setValue("Velmora", "Settings", "Other", "1");
    // A store that took the refused file for an empty one would have replaced it with a few bytes
    // here.
    EXPECT_EQ(QFileInfo(settings).size(), qint64(2) * 1024 * 1024 * 1024) << "left as it was";

    const platform::InternetShortcut::ReadResult url = platform::InternetShortcut::read(shortcut);
    EXPECT_FALSE(url.readable);
    EXPECT_TRUE(url.error.contains("too large")) << url.error.toStdString();
    EXPECT_TRUE(url.error.contains("2147483648")) << "names the size";
    EXPECT_TRUE(url.error.contains(QString::number(platform::TextFile::kSmallFileLimit))) << "names the limit";

    // The margin of 1 MB leaves room for unrelated reads by the process and is still far below 2
    // GB.
    EXPECT_LT(bytesRead() - readBefore, 1024 * 1024) << "nothing of the file was read";
    EXPECT_LT(peakMegabytes() - peakBefore, 100) << "nor mapped into memory";

    // At the limit a file is still read.
    QString text;
    ASSERT_TRUE(writeFile(dir.filePath("edge.txt"), QByteArray(1024, 'a')));
    EXPECT_TRUE(platform::TextFile::read(dir.filePath("edge.txt"), text, nullptr, 1024));
    // The limit is inclusive: 1024 bytes pass a limit of 1024 and fail one of 1023.
    EXPECT_FALSE(platform::TextFile::read(dir.filePath("edge.txt"), text, nullptr, 1023));
}
