// The core layer's one reader: a file is opened once without waiting and every
// later look (its size, its bytes, its digest) reads the open file, never the name
// again; its bytes are copied into memory, so another program that cuts the file
// short or rewrites it meanwhile gives a shorter read, never a fault.
#include "platform/core/fileidentity.h"
#include "platform/core/textfile.h"

#include "tests/support/nameswapper.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

} // namespace

// Each reader of the core layer, asked again and again about a name another
// program keeps swapping between a regular file and a pipe nobody writes to: none
// ever waits on the pipe (the watcher never has to open it for writing), and each
// answer is of the regular file or a refusal.
TEST(FileReader, NoReaderWaitsOnAPipeSwappedUnderTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray content = pattern(3000);
    const QString regular = dir.filePath(QStringLiteral("regular.txt"));
    ASSERT_TRUE(writeFile(regular, content));
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe.txt")));
    ASSERT_TRUE(pipe.made());
    const QString name = dir.filePath(QStringLiteral("name.txt"));

    const struct {
        const char* reader;
        // One look at `name`; false when its answer is neither the regular file's nor a refusal.
        std::function<bool()> look;
    } readers[] = {
        {"TextFile::readBytes",
         [&] {
             QByteArray bytes;
             return !platform::TextFile::readBytes(name, bytes) || bytes == content;
         }},
        {"TextFileRecord::read",
         [&] {
             const auto record = platform::TextFileRecord::read(name);
             return !record || record->text() == QString::fromLatin1(content);
         }},
        {"FileIdentity::of",
         [&] {
             (void)platform::FileIdentity::of(name);
             return true;
         }},
        {"FileIdentity::changeNow",
         [&, identity = platform::FileIdentity::of(regular)] {
             (void)identity.changeNow();
             return true;
         }},
    };
    for (const auto& row : readers) {
        SCOPED_TRACE(row.reader);
        testenv::NameSwapper swapper(name, regular, pipe.path());
        int wrong = 0;
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
            for (int i = 0; i < 3000; ++i)
                wrong += row.look() ? 0 : 1;
        }));
        EXPECT_EQ(wrong, 0);
    }
}

// The digest of a file is taken from the file looked at: a file recorded and then
// swapped for a pipe is changed, not waited on, and a file back as it was is not.
TEST(FileReader, AnIdentityJudgesTheFileItOpenedNotTheNameAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    ASSERT_TRUE(writeFile(path, "one two three"));
    const platform::FileIdentity identity = platform::FileIdentity::of(path);
    ASSERT_TRUE(identity.isKnown());
    EXPECT_EQ(identity.changeNow(), platform::FileIdentity::Change::None);

    ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("aside.txt"))));
    testenv::UnwrittenPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    platform::FileIdentity::Change change = platform::FileIdentity::Change::None;
    EXPECT_TRUE(pipe.endsWithoutAWriter([&] { change = identity.changeNow(); }));
    EXPECT_EQ(change, platform::FileIdentity::Change::Changed);
}

// A file opened once is read from the open file: a pipe renamed over the name
// after the open neither holds the read nor is read in its place.
TEST(FileReader, AnOpenFileIsReadWhateverTheNameLeadsToSince)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    const QByteArray content = pattern(70000);
    ASSERT_TRUE(writeFile(path, content));
    QFile file;
    ASSERT_TRUE(platform::TextFile::openRegularFile(path, file));
    ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("aside.htm"))));
    testenv::UnwrittenPipe pipe(path);
    ASSERT_TRUE(pipe.made());

    QByteArray first;
    QByteArray again;
    bool read = false;
    bool readAgain = false;
    EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
        read = platform::TextFile::readOpenFile(file, first);
        // Read again from its start, whatever was read of it before.
        (void)file.read(100);
        readAgain = platform::TextFile::readOpenFile(file, again);
    }));
    EXPECT_TRUE(read);
    EXPECT_TRUE(readAgain);
    EXPECT_EQ(first, content);
    EXPECT_EQ(again, content);

    // Past the limit the open file is refused with its size, nothing read.
    QFile small;
    const QString other = dir.filePath(QStringLiteral("other.htm"));
    ASSERT_TRUE(writeFile(other, content));
    ASSERT_TRUE(platform::TextFile::openRegularFile(other, small));
    QByteArray bytes("kept");
    QString reason;
    bool tooLarge = false;
    EXPECT_FALSE(platform::TextFile::readOpenFile(small, bytes, &reason, 69999, &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_EQ(bytes, "kept");
    EXPECT_TRUE(reason.contains(QStringLiteral("70000 bytes"))) << reason.toStdString();
}

// Another program cuts the file short and writes it again, over and over, while
// it is read: every read gives the file's bytes from its start, as many as there
// were at that moment (the system may show a page being rewritten as zeros), never
// more than the file holds, and the reader never faults.
TEST(FileReader, AFileCutShortAndRewrittenWhileReadGivesItsBytesAsTheyWere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    const QByteArray content = pattern(4 * 1024 * 1024);
    ASSERT_TRUE(writeFile(path, content));
    std::atomic<bool> stop{false};
    std::thread other([&] {
        const QByteArray native = QFile::encodeName(path);
        while (!stop.load()) {
            const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            (void)!::ftruncate(fd, 4096);
            for (qsizetype at = 0; at < content.size();) {
                const ssize_t put = ::pwrite(fd, content.constData() + at, size_t(content.size() - at), at);
                if (put <= 0)
                    break;
                at += put;
            }
            ::close(fd);
        }
    });
    int asTheyWere = 0;
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes;
        if (!platform::TextFile::readBytes(path, bytes, nullptr, 2 * content.size()) || bytes.size() > content.size())
            continue;
        qsizetype at = 0;
        while (at < bytes.size() && (bytes[at] == content[at] || bytes[at] == 0))
            ++at;
        asTheyWere += at == bytes.size() ? 1 : 0;
    }
    stop = true;
    other.join();
    EXPECT_EQ(asTheyWere, 200);
}
