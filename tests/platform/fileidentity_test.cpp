#include "platform/core/fileidentity.h"

#include "tests/support/otherprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
