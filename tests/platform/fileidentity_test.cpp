#include "platform/core/bytesdigest.h"
#include "platform/core/fileidentity.h"
#include "platform/core/textfile.h"

#include "tests/support/coarseclockdisk.h"
#include "tests/support/otherprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Change = platform::FileIdentity::Change;

bool writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

timespec modifiedOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

bool rewriteInPlace(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(4) && file.write("XYZ") == 3;
}

} // namespace

// What another program can do to the file between our read and our save, each
// seen as the change it is; a target other than the file recorded is not judged.
TEST(FileIdentity, SeesEveryWayAnotherProgramChangesTheFile)
{
    struct Row {
        const char* name;
        bool earlier;
        std::function<bool(const QString& path, const QString& dir)> act;
        Change expected;
    };
    // "earlier": the file was last written an hour before it was read, so its times
    // tell any change; otherwise it was written just now, in the clock's same tick
    // as the read and the change may be, and its bytes tell.
    const Row rows[] = {
        {"untouched", false, [](const QString&, const QString&) { return true; }, Change::None},
        {"untouched, written earlier", true, [](const QString&, const QString&) { return true; }, Change::None},
        {"a line appended, written earlier", true,
         [](const QString& path, const QString&) { return writeFile(path, "appended\n", QIODevice::Append); },
         Change::Changed},
        {"three bytes rewritten in place, written earlier", true,
         [](const QString& path, const QString&) { return rewriteInPlace(path); }, Change::Changed},
        {"three bytes rewritten in place at once", false,
         [](const QString& path, const QString&) { return rewriteInPlace(path); }, Change::Changed},
        {"rewritten with its modification time put back", false,
         [](const QString& path, const QString&) {
             const timespec old = modifiedOf(path);
             if (!writeFile(path, "two\nthXYZ\nfour\n"))
                 return false;
             const timespec times[2] = {old, old};
             return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
         },
         Change::Changed},
        {"replaced by another file renamed over it", false,
         [](const QString& path, const QString& dir) {
             return writeFile(dir + "/other", "two\nthXYZ\nfour\n") && ::rename(QFile::encodeName(dir + "/other"),
                                                                                  QFile::encodeName(path)) == 0;
         },
         Change::Changed},
        {"deleted", false, [](const QString& path, const QString&) { return QFile::remove(path); }, Change::Deleted},
        {"written through a temporary file renamed over it, written earlier", true,
         [](const QString& path, const QString& dir) {
             return writeFile(dir + "/.notes.tmp", "two\nthXYZ\nfour\n")
                    && ::rename(QFile::encodeName(dir + "/.notes.tmp"), QFile::encodeName(path)) == 0;
         },
         Change::Changed},
        {"emptied, then written again other bytes of the same length, written earlier", true,
         [](const QString& path, const QString&) {
             return ::truncate(QFile::encodeName(path).constData(), 0) == 0 && writeFile(path, "two\nthXYZ\nfour\n");
         },
         Change::Changed},
        // Ways that leave every byte as it was read: whatever the times say, there is no
        // work of another program for a save to write over, and nothing to ask.
        {"touched only, written earlier", true,
         [](const QString& path, const QString&) {
             return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) == 0;
         },
         Change::None},
        {"made read-only, written earlier", true,
         [](const QString& path, const QString&) { return ::chmod(QFile::encodeName(path).constData(), 0444) == 0; },
         Change::None},
        {"emptied, then written again the same bytes, written earlier", true,
         [](const QString& path, const QString&) {
             return ::truncate(QFile::encodeName(path).constData(), 0) == 0 && writeFile(path, "two\nthree\nfour\n");
         },
         Change::None},
        {"replaced by a copy of the same bytes renamed over it, written earlier", true,
         [](const QString& path, const QString& dir) {
             return writeFile(dir + "/.notes.tmp", "two\nthree\nfour\n")
                    && ::rename(QFile::encodeName(dir + "/.notes.tmp"), QFile::encodeName(path)) == 0;
         },
         Change::None},
    };
    // On the disk's file system and on a memory one (its own inode numbers and clock).
    QStringList bases = {QDir::tempPath()};
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        bases << QStringLiteral("/dev/shm");
    for (const QString& base : bases) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(base.toStdString());
            QTemporaryDir dir(base + QStringLiteral("/fileidentity-XXXXXX"));
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath("notes.txt");
            ASSERT_TRUE(writeFile(path, "two\nthree\nfour\n"));
            if (row.earlier) {
                ASSERT_TRUE(testenv::writtenAnHourAgo(path));
            }
            // The same folder under another name, as a link to it makes it.
            const QString alias = dir.filePath("alias");
            ASSERT_TRUE(QFile::link(dir.path(), alias));
            // The same file under another name of its own (a hard link).
            const QString otherName = dir.filePath("other-name.txt");
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()), 0);
            const platform::FileIdentity read = platform::FileIdentity::of(path);
            const platform::FileIdentity readThroughAlias = platform::FileIdentity::of(alias + "/notes.txt");
            ASSERT_TRUE(read.isKnown());
            ASSERT_TRUE(row.act(path, dir.path()));
            EXPECT_EQ(read.changeNow(), row.expected);
            EXPECT_EQ(read.changeBeforeWriting(path), row.expected);
            // Named another way (with dots), it is the same file.
            EXPECT_EQ(read.changeBeforeWriting(dir.path() + "/./sub/../notes.txt"), row.expected);
            // Named through a link to its folder, either way round, it is the same file.
            EXPECT_EQ(read.changeBeforeWriting(alias + "/notes.txt"), row.expected);
            EXPECT_EQ(readThroughAlias.changeBeforeWriting(path), row.expected);
            // Under its other name (which still names the file recorded) it is the same
            // file too.
            EXPECT_EQ(read.changeBeforeWriting(otherName), row.expected);
            // Another target is not this record's business.
            EXPECT_EQ(read.changeBeforeWriting(dir.filePath("elsewhere.txt")), Change::None);
            // Taken again (after our own save), nothing has changed since.
            if (row.expected != Change::Deleted) {
                EXPECT_EQ(platform::FileIdentity::of(path).changeNow(), Change::None);
            }
        }
    }
}

TEST(FileIdentity, NothingRecordedJudgesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("absent.txt");
    const platform::FileIdentity none = platform::FileIdentity::of(path);
    EXPECT_FALSE(none.isKnown());
    ASSERT_TRUE(writeFile(path, "made since"));
    EXPECT_EQ(none.changeNow(), Change::None);
    EXPECT_EQ(platform::FileIdentity().changeBeforeWriting(path), Change::None);
}

// No file under a name, recorded as such (the user agreed to write where a file was
// deleted): a file another program puts there since is a change; none is none; another
// name is not judged.
TEST(FileIdentity, AFilePutWhereNoneWasRecordedIsAChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.txt");
    const platform::FileIdentity none = platform::FileIdentity::ofOrAbsent(path);
    EXPECT_TRUE(none.isKnown());
    EXPECT_EQ(none.changeBeforeWriting(path), Change::None);
    EXPECT_EQ(none.changeBeforeWriting(dir.filePath("other.txt")), Change::None);
    ASSERT_TRUE(writeFile(dir.filePath("other.txt"), "elsewhere"));
    EXPECT_EQ(none.changeBeforeWriting(path), Change::None);
    ASSERT_TRUE(writeFile(path, ""));
    EXPECT_EQ(none.changeBeforeWriting(path), Change::Changed);
    // Where a file is, ofOrAbsent records it as of() does.
    const platform::FileIdentity there = platform::FileIdentity::ofOrAbsent(path);
    EXPECT_EQ(there.changeBeforeWriting(path), Change::None);
    ASSERT_TRUE(writeFile(path, "more", QIODevice::Append));
    EXPECT_EQ(there.changeBeforeWriting(path), Change::Changed);
}

// A large file read whole through the suite's reader is known by the bytes it read, on a
// disk whose clock moves in whole seconds (where another program's write in the second
// the file was last changed in, its modification time put back, leaves every time as it
// was). Its status changed is a change without a read; its status as it was is judged
// by its bytes, which the same bytes written again leave as they were.
TEST(WholeRead, ALargeFileIsKnownByTheBytesItsReaderRead)
{
    QTemporaryDir dir;
    testenv::CoarseClockDisk disk(dir.path(), 40);
    if (!disk.mounted())
        GTEST_SKIP() << "needs root, to mount a disk whose clock moves in seconds";
    QByteArray original;
    for (int i = 0; original.size() < 6 * 1000 * 1000; ++i)
        original += "entry " + QByteArray::number(i) + " of a journal\n";
    struct Row {
        const char* name;
        const char* script; // $1 the file, $2 its modification time
        bool statusKept;    // the change leaves the file's status as it was
        Change expected;
    };
    const Row rows[] = {
        {"untouched", "true", true, Change::None},
        {"rewritten in place at the same length, its time put back",
         "printf XYZ | dd of=\"$1\" bs=1 seek=3000000 conv=notrunc 2>/dev/null && touch -m -d @$2 \"$1\"", true,
         Change::Changed},
        {"the same bytes written again in place",
         "printf entry | dd of=\"$1\" bs=1 conv=notrunc 2>/dev/null", true, Change::None},
        {"touched only, an hour back", "touch -m -d @$(($2 - 3600)) \"$1\"", false, Change::Changed},
    };
    const QString path = disk.filePath(QStringLiteral("journal.txt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool arranged = false;
        platform::FileIdentity identity;
        // Written, read and changed in one second; begun anew when the machine was slower.
        for (int attempt = 0; attempt < 10 && !arranged; ++attempt) {
            testenv::CoarseClockDisk::waitForTheStartOfASecond();
            ASSERT_TRUE(writeFile(path, original));
            struct stat written {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
            {
                const platform::WholeRead reading(path);
                QByteArray bytes;
                ASSERT_TRUE(platform::TextFile::readBytes(path, bytes, nullptr, 64 << 20));
                ASSERT_TRUE(bytes == original);
                identity = reading.identity();
            }
            QProcess sh;
            sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(row.script), QStringLiteral("sh"),
                                            path, QString::number(written.st_mtim.tv_sec)});
            ASSERT_TRUE(sh.waitForFinished(60000) && sh.exitCode() == 0);
            struct stat now {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
            arranged = !row.statusKept
                       || (now.st_ctim.tv_sec == written.st_ctim.tv_sec && now.st_mtim.tv_sec == written.st_mtim.tv_sec
                           && now.st_size == written.st_size);
        }
        if (!arranged)
            GTEST_SKIP() << "the machine never wrote, read and changed the file within one second";
        EXPECT_EQ(identity.changeNow(), row.expected);
        EXPECT_EQ(identity.changeBeforeWriting(path), row.expected);
    }
}

// A window whose reader read the file while another program wrote it, or read it twice
// in two states, or read nothing of it through the reader, keeps the identity taken by
// name before the read: a change since shows by the file's status.
TEST(WholeRead, AReadThatCannotBeToldApartKeepsTheFileAsItWasBeforeTheRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.log");
    QByteArray original(6 << 20, 'a');
    ASSERT_TRUE(writeFile(path, original));
    ASSERT_TRUE(testenv::writtenAnHourAgo(path));
    QByteArray bytes;
    {
        SCOPED_TRACE("read twice, changed between the reads");
        const platform::WholeRead reading(path);
        ASSERT_TRUE(platform::TextFile::readBytes(path, bytes, nullptr, 64 << 20));
        ASSERT_TRUE(rewriteInPlace(path));
        ASSERT_TRUE(platform::TextFile::readBytes(path, bytes, nullptr, 64 << 20));
        // Either read's bytes would be a guess: the status before the reads tells.
        EXPECT_EQ(reading.identity().changeNow(), Change::Changed);
    }
    {
        SCOPED_TRACE("read once, untouched since");
        const platform::WholeRead reading(path);
        ASSERT_TRUE(platform::TextFile::readBytes(path, bytes, nullptr, 64 << 20));
        const platform::FileIdentity identity = reading.identity();
        EXPECT_EQ(identity.changeNow(), Change::None);
        ASSERT_TRUE(rewriteInPlace(path));
        EXPECT_EQ(identity.changeNow(), Change::Changed);
    }
    {
        SCOPED_TRACE("nothing read through the reader");
        const platform::WholeRead reading(path);
        const platform::FileIdentity identity = reading.identity();
        EXPECT_TRUE(identity.isKnown());
        EXPECT_EQ(identity.changeNow(), Change::None);
        ASSERT_TRUE(writeFile(path, "appended\n", QIODevice::Append));
        EXPECT_EQ(identity.changeNow(), Change::Changed);
    }
}

// A file's digest depends on its bytes alone: the same bytes give the same digest read
// from a file (its zeros as holes or written out), taken in any pieces as they are
// written, or of all of them at once; and bytes that differ anywhere (a zero among
// zeros, a length one longer) give another.
TEST(FileIdentity, TheDigestIsOfTheBytesHoweverTheyCome)
{
    QTemporaryDir dir;
    constexpr qint64 kHole = qint64(8) << 20;
    QByteArray bytes(int(3 * kHole + 5), '\0');
    bytes.replace(int(kHole) + 7, 4, "data");
    bytes.replace(bytes.size() - 3, 3, "end");
    const QByteArray whole = platform::FileIdentity::digestOfBytes(bytes);
    ASSERT_FALSE(whole.isEmpty());

    const auto digestOfFile = [](const QString& path, qint64 length) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const QByteArray digest = fd >= 0 ? platform::FileIdentity::writtenDigest(fd, length) : QByteArray();
        if (fd >= 0)
            ::close(fd);
        return digest;
    };
    const QString dense = dir.filePath("dense");
    ASSERT_TRUE(writeFile(dense, bytes));
    EXPECT_EQ(digestOfFile(dense, bytes.size()), whole);
    // The same bytes with holes where the zeros are.
    const QString sparse = dir.filePath("sparse");
    {
        const int fd = ::open(QFile::encodeName(sparse).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, bytes.size()), 0);
        ASSERT_EQ(::pwrite(fd, "data", 4, kHole + 7), 4);
        ASSERT_EQ(::pwrite(fd, "end", 3, bytes.size() - 3), 3);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        ::close(fd);
        EXPECT_LT(qint64(st.st_blocks) * 512, kHole) << "the file system kept no holes";
    }
    EXPECT_EQ(digestOfFile(sparse, bytes.size()), whole);
    // As a window reads it whole (its reader digests the bytes as they pass): the file
    // as read is the file as it is, its holes known without a read.
    {
        const platform::WholeRead reading(sparse);
        QByteArray read;
        ASSERT_TRUE(platform::TextFile::readBytes(sparse, read, nullptr, bytes.size()));
        ASSERT_EQ(read, bytes);
        EXPECT_EQ(reading.identity().changeNow(), Change::None);
    }
    // Taken in pieces of odd sizes, as a writer writes them.
    for (const qsizetype piece : {qsizetype(4093), qsizetype(65536), qsizetype(65537), qsizetype(1) << 20}) {
        SCOPED_TRACE(piece);
        platform::BytesDigest digest;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            digest.add(QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)));
        EXPECT_EQ(digest.result(), whole);
    }
    QByteArray other = bytes;
    other[int(2 * kHole)] = '\1';
    EXPECT_NE(platform::FileIdentity::digestOfBytes(other), whole);
    EXPECT_NE(platform::FileIdentity::digestOfBytes(bytes + QByteArray(1, '\0')), whole);
    EXPECT_NE(platform::FileIdentity::digestOfBytes(bytes.left(bytes.size() - 1)), whole);
    EXPECT_NE(platform::FileIdentity::digestOfBytes(QByteArray(65536, '\0')),
              platform::FileIdentity::digestOfBytes(QByteArray(65537, '\0')));
}
