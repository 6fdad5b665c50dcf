#include "hexview/hexfile.h"

#include "tests/hexview/sizelimit.h"
#include "tests/support/unprivileged.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hexview;
using platform::FileWriter::UsersName;

namespace {

// The file saved is the user's: a bare path or a name of the suite's own does not compile.
template <typename Name>
concept SavedTo = requires(HexFile& f, const Name& n) { f.saveTo(n); };
static_assert(SavedTo<UsersName> && !SavedTo<platform::FileWriter::OwnName> && !SavedTo<QString>);

QByteArray pattern(qint64 n)
{
    QByteArray b(int(n), '\0');
    for (qint64 i = 0; i < n; ++i)
        b[int(i)] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QByteArray workingBytes(const HexFile& file)
{
    QByteArray b(int(file.size()), '\0');
    EXPECT_EQ(file.read(1, b.data(), b.size()), b.size());
    return b;
}

// Points the temporary folder at a folder of the test's own while it lives, and tells
// what the process holds open there.
class TempFolder {
public:
    TempFolder() : previous_(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(dir_.path())); }
    ~TempFolder()
    {
        if (previous_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] QStringList entries() const
    {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // The files in the folder this process has open, named or not.
    [[nodiscard]] QList<struct stat> openFiles() const
    {
        QList<struct stat> found;
        const QByteArray folder = QFile::encodeName(dir_.path()) + '/';
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            const QByteArray link = QFile::encodeName(fds.filePath(fd));
            char target[4096];
            const ssize_t n = ::readlink(link.constData(), target, sizeof target);
            struct stat st {};
            if (n > 0 && QByteArray(target, int(n)).startsWith(folder) && ::stat(link.constData(), &st) == 0)
                found << st;
        }
        return found;
    }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

} // namespace

TEST(HexFile, CopiesInChunksWithTheirPercentages)
{
    QTemporaryDir dir;
    struct Row {
        qint64 size;
        QList<int> percents;
    };
    const Row rows[] = {
        {0, {100}},
        {512000, {100}},
        {512001, {100, 100}},
        {1024000, {50, 100}},
        {3 * 512000 + 5, {33, 67, 100, 100}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        const QByteArray bytes = pattern(r.size);
        const QString path = writeFile(dir, QStringLiteral("f%1").arg(r.size), bytes);
        HexFile file;
        QList<int> seen;
        ASSERT_TRUE(file.open(path, [&](int p) { seen << p; return true; }));
        EXPECT_EQ(seen, r.percents);
        EXPECT_EQ(file.size(), r.size);
        EXPECT_EQ(workingBytes(file), bytes);
    }
    EXPECT_EQ(HexFile::chunkPercent(1, 8), 12);  // 12.5: halves go to the even one
    EXPECT_EQ(HexFile::chunkPercent(3, 8), 38);  // 37.5
}

TEST(HexFile, WorkingCopyIsPrivateAndHasNoName)
{
    QTemporaryDir dir;
    TempFolder temp;
    const QString path = writeFile(dir, QStringLiteral("a"), "hello");
    {
        HexFile a;
        HexFile b;
        ASSERT_TRUE(a.open(path));
        ASSERT_TRUE(b.open(path));
        EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(QLatin1Char(' ')).toStdString();
        const QList<struct stat> copies = temp.openFiles();
        ASSERT_EQ(copies.size(), 2);
        for (const struct stat& st : copies) {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(st.st_nlink, 0u);
            EXPECT_EQ(st.st_size, 5);
        }
        // Opening again replaces the working copy (the old one is let go in the
        // background): two again, not three.
        ASSERT_TRUE(a.open(path));
        QElapsedTimer waited;
        waited.start();
        while (temp.openFiles().size() != 2 && waited.elapsed() < 10000)
            QThread::yieldCurrentThread();
        EXPECT_EQ(temp.openFiles().size(), 2);
    }
    EXPECT_TRUE(temp.openFiles().isEmpty());
    EXPECT_TRUE(temp.entries().isEmpty());
}

// A process killed outright runs no code of its own: nothing of the working copy may
// stay behind for it to remove.
TEST(HexFile, WorkingCopyGoesWhenTheProgramIsKilled)
{
    QTemporaryDir dir;
    TempFolder temp;
    const QString path = writeFile(dir, QStringLiteral("a"), pattern(2 * 512000));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        HexFile file;
        if (!file.open(path))
            ::_exit(3);
        ::write(fds[1], "1", 1);
        ::pause();
        ::_exit(4);
    }
    ::close(fds[1]);
    char ready = 0;
    const ssize_t n = ::read(fds[0], &ready, 1);
    ::close(fds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(n, 1);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(QLatin1Char(' ')).toStdString();
}

TEST(HexFile, HolesAreKept)
{
    QTemporaryDir dir;
    TempFolder temp;
    const QString path = dir.filePath(QStringLiteral("sparse"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const qint64 size = qint64(64) << 20;
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, "data", 4, 40 << 20), 4);
    ::close(fd);
    HexFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.size(), size);
    EXPECT_EQ(file.byteAt((40 << 20) + 1), 'd');
    EXPECT_EQ(file.byteAt(size), 0);
    char straddle[8];
    ASSERT_EQ(file.read((40 << 20) - 2, straddle, 8), 8); // hole, data, hole
    EXPECT_EQ(QByteArray(straddle, 8), QByteArray("\0\0\0data\0", 8));
    ASSERT_TRUE(file.write(1000, "x", 1)); // into a hole: read back at once
    EXPECT_EQ(file.byteAt(1000), 'x');
    ASSERT_TRUE(file.write(1000, "\0", 1));
    const QList<struct stat> copies = temp.openFiles();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_LT(copies[0].st_blocks * 512, qint64(4) << 20); // not written out in full
    struct stat st {};
    const QString saved = dir.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(file.saveTo(UsersName(saved)));
    ASSERT_EQ(::stat(QFile::encodeName(saved).constData(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_LT(st.st_blocks * 512, qint64(4) << 20);
}

TEST(HexFile, OnlyExistingRegularFilesOpen)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString socket = dir.filePath(QStringLiteral("socket"));
    ASSERT_TRUE(testenv::makeSocket(socket));
    const QStringList notFiles = {fifo, link, socket, QStringLiteral("/dev/null")};
    for (const QString& path : {dir.path(), fifo, link, socket, QStringLiteral("/dev/null"), missing, QString()}) {
        SCOPED_TRACE(path.toStdString());
        HexFile file;
        const FileStatus s = file.open(path);
        EXPECT_FALSE(s.ok);
        // The system's error number where there is one (a folder, a missing name);
        // a pipe, a socket or a device is refused without one.
        EXPECT_EQ(s.number == 0, notFiles.contains(path)) << s.number;
        EXPECT_FALSE(s.description.isEmpty());
        EXPECT_FALSE(file.isOpen()); // no working copy: neither an empty nor a stale one
        EXPECT_EQ(file.size(), 0);
    }
    EXPECT_FALSE(QFile::exists(missing)); // nothing is created
}

TEST(HexFile, FailedCopyLeavesNoWorkingCopyAndCancelKeepsThePrevious)
{
    QTemporaryDir dir;
    const QByteArray small = pattern(1000);
    const QString first = writeFile(dir, QStringLiteral("small"), small);
    const QString big = writeFile(dir, QStringLiteral("big"), pattern(3 * 512000));
    HexFile file;
    ASSERT_TRUE(file.open(first));
    // Cancelled half way: the file before stays, bytes and all.
    const FileStatus cancelled = file.open(big, [](int p) { return p < 50; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(file.size(), 1000);
    EXPECT_EQ(workingBytes(file), small);
    {
        SizeLimit limit(600000); // a "disk full" half way through the copy
        const FileStatus failed = file.open(big);
        EXPECT_FALSE(failed.ok);
        EXPECT_FALSE(failed.cancelled);
    }
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.size(), 0);
    char b = 0;
    EXPECT_EQ(file.read(1, &b, 1), -1);
    // Nothing is left to write over the file: a save is refused and the file keeps its bytes.
    const FileStatus saved = file.saveTo(UsersName(big));
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.number, EBADF);
    EXPECT_EQ(readAll(big).size(), 3 * 512000);
}

TEST(HexFile, SaveKeepsModeFollowsSymlinksAndFailsWithoutHarm)
{
    QTemporaryDir dir;
    const QString source = writeFile(dir, QStringLiteral("src"), pattern(700000));
    const QString target = writeFile(dir, QStringLiteral("target"), pattern(900000));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    HexFile file;
    ASSERT_TRUE(file.open(source));
    ASSERT_TRUE(file.write(5, "Z", 1));
    EXPECT_FALSE(file.write(700000, "ZZ", 2)); // never past the end
    ASSERT_TRUE(file.saveTo(UsersName(link)));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QByteArray expected = pattern(700000);
    expected[4] = 'Z';
    EXPECT_EQ(readAll(target), expected); // a longer file holds exactly the working copy
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A save that fails half way leaves the target as it was (changes far apart
    // replace the whole file).
    const QByteArray before = readAll(target);
    ASSERT_TRUE(file.write(1, "Q", 1));
    ASSERT_TRUE(file.write(650000, "Q", 1));
    {
        SizeLimit limit(600000);
        const FileStatus s = file.saveTo(UsersName(target));
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.number, EFBIG);
        EXPECT_EQ(s.description, QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    EXPECT_EQ(readAll(target), before);
    // Failures carry the system's own error number and its words.
    struct Failure {
        QString target;
        int number;
    };
    const Failure failures[] = {
        {dir.path(), EISDIR},
        {dir.filePath(QStringLiteral("no/such/folder/x")), ENOENT},
        {dir.filePath(QStringLiteral("src/x")), ENOTDIR},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.target.toStdString());
        const FileStatus s = file.saveTo(UsersName(f.target));
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.number, f.number);
        EXPECT_EQ(s.description, QString::fromLocal8Bit(std::strerror(f.number)));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3); // no leftovers

    // A link loop is no missing name: it says so and stays a link, not replaced by a file.
    const QString loop = dir.filePath(QStringLiteral("loop"));
    ASSERT_TRUE(QFile::link(loop, loop));
    const FileStatus looped = file.saveTo(UsersName(loop));
    EXPECT_FALSE(looped.ok);
    EXPECT_EQ(looped.number, ELOOP);
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
}

TEST(HexFile, SaveKeepsTheOwnerWhereItMay)
{
    QTemporaryDir dir;
    const QString target = writeFile(dir, QStringLiteral("theirs"), pattern(1000));
    const QByteArray native = QFile::encodeName(target);
    if (::geteuid() != 0 || ::chown(native.constData(), 4321, 4322) != 0)
        GTEST_SKIP() << "giving a file to another user needs the administrator";
    ASSERT_EQ(::chmod(native.constData(), 0664), 0);
    HexFile file;
    ASSERT_TRUE(file.open(target));
    ASSERT_TRUE(file.write(1, "Z", 1));
    ASSERT_TRUE(file.saveTo(UsersName(target)));
    struct stat st {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(readAll(target).left(2), QByteArray("Z\x07"));
}

TEST(HexFile, PositionsPast4GiB)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const qint64 size = (qint64(4) << 30) + 100;
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, "E", 1, size - 1), 1);
    ::close(fd);
    HexFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.size(), size);
    EXPECT_EQ(file.byteAt(size), 'E');
    ASSERT_TRUE(file.write(size - 1, "D", 1));
    EXPECT_EQ(file.byteAt(size - 1), 'D');
    ASSERT_TRUE(file.fill(size - 10, size + 50, 0x7F));
    EXPECT_EQ(file.byteAt(size), 0x7F);
    EXPECT_EQ(file.size(), size);
}

// Changes that lie in one block, saved into the unchanged file they came from, are
// written there in place (the file keeps its inode); anything else replaces the file
// whole. Either way the file ends holding exactly the working copy.
TEST(HexFile, OneBlockChangesAreSavedInPlaceOnlyIntoTheUnchangedFileTheyCameFrom)
{
    struct Row {
        const char* what;
        QList<qint64> positions;
        bool changedElsewhere;
        bool secondLink;
        bool inPlace;
    };
    const Row rows[] = {
        {"one byte", {5000}, false, false, true},
        {"two bytes in one block", {4097, 8192}, false, false, true},
        {"bytes in two blocks", {4096, 4097}, false, false, false},
        {"the file changed since it was opened", {5000}, true, false, false},
        {"a second link to the file", {5000}, false, true, true},
        {"bytes in two blocks of a file with a second link", {4096, 4097}, false, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("f"), pattern(3 * 4096 + 100));
        const QByteArray native = QFile::encodeName(path);
        HexFile file;
        ASSERT_TRUE(file.open(path));
        for (const qint64 p : r.positions) {
            ASSERT_TRUE(file.write(p, "Z", 1));
        }
        if (r.changedElsewhere) {
            // Another program writes the file; its time stamp moves.
            const int fd = ::open(native.constData(), O_WRONLY);
            ASSERT_EQ(::pwrite(fd, "E", 1, 9), 1);
            const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::futimens(fd, times), 0);
            ::close(fd);
        }
        if (r.secondLink) {
            ASSERT_EQ(::link(native.constData(), QFile::encodeName(dir.filePath(QStringLiteral("g"))).constData()), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(native.constData(), &before), 0);
        ASSERT_TRUE(file.saveTo(UsersName(path)));
        struct stat after {};
        ASSERT_EQ(::stat(native.constData(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, r.inPlace);
        EXPECT_EQ(readAll(path), workingBytes(file));
        if (r.secondLink) {
            // The file is one, under both names: the other name holds the bytes saved.
            EXPECT_EQ(readAll(dir.filePath(QStringLiteral("g"))), workingBytes(file));
        }
        // The next small change goes in place again into the file just written.
        ASSERT_TRUE(file.write(7, "Y", 1));
        ASSERT_TRUE(file.saveTo(UsersName(path)));
        struct stat again {};
        ASSERT_EQ(::stat(native.constData(), &again), 0);
        EXPECT_EQ(again.st_ino, after.st_ino);
        EXPECT_EQ(readAll(path), workingBytes(file));
    }
}

// A writable file in a folder that takes no new file is saved, in place, whatever the
// edit (bytes in several blocks). Its other name holds the same bytes.
TEST(HexFile, AFileInAFolderThatTakesNoNewFileIsSavedInPlace)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/hexsave-XXXXXX"));
    const QString path = writeFile(dir, QStringLiteral("data.bin"), pattern(3 * 4096 + 100));
    const QString other = dir.filePath(QStringLiteral("other-name.bin"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    HexFile file;
    ASSERT_TRUE(file.open(path));
    ASSERT_TRUE(file.write(4096, "AB", 2)); // the last byte of one block, the first of the next
    ASSERT_TRUE(file.write(3 * 4096 + 50, "CD", 2)); // and one in the last block
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        testenv::ReadOnlyFolder closed(dir.path());
        EXPECT_TRUE(testenv::runUnprivilegedHere([&] {
            const FileStatus saved = file.saveTo(UsersName(path));
            EXPECT_TRUE(saved) << saved.description.toStdString();
            return bool(saved);
        }));
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readAll(path), workingBytes(file));
    EXPECT_EQ(readAll(other), workingBytes(file));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
}
