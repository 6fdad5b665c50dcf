#include "downloader/targetlock.h"

#include "tests/downloader/peers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
quint64 inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}
} // namespace

// A download paused on a file holds that file, never another one that comes later: the
// file (or its folder) deleted meanwhile, the next files and folders made on the disk may
// take its number (most file systems give a freed one out again at once), and a download
// into any of them is not refused as "being written by another download". Downloads in
// other programs and tests that share the lock folder never meet by chance either.
TEST(TargetLock, HoldsOnlyTheFileItWasTakenOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        bool fileThere; // held by the file's own identity too, or by its folder and name only
        bool folderGoes; // the folder is removed too, or stays and holds the new files
    } cases[] = {{"a file there, its folder kept", true, false},
                 {"a file there, its folder removed", true, true},
                 {"a file still to come", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tag = QStringLiteral("%1%2").arg(c.fileThere).arg(c.folderGoes);
        const QString folder = dir.filePath(QStringLiteral("held-") + tag);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/o3.bin");
        if (c.fileThere) {
            ASSERT_TRUE(peers::writeFile(target, "earlier"));
        }
        const quint64 folderNumber = inodeOf(folder);
        const quint64 fileNumber = inodeOf(target);

        TargetLock paused;
        ASSERT_TRUE(paused.acquire(target));
        // Held while it stands: another download of it, by any name, is refused.
        {
            TargetLock other;
            EXPECT_FALSE(other.acquire(target));
            EXPECT_FALSE(other.acquire(folder + QStringLiteral("/../") + QDir(folder).dirName() + QStringLiteral("/o3.bin")));
        }
        // Another program removes the file (and its folder), and makes new ones.
        if (c.folderGoes) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::remove(target));
        }
        for (int i = 0; i < 50; ++i) {
            const QString newFolder = c.folderGoes ? dir.filePath(QStringLiteral("new-%1-%2").arg(tag).arg(i)) : folder;
            ASSERT_TRUE(QDir().mkpath(newFolder));
            const QString newFile = newFolder + QStringLiteral("/o3-%1.bin").arg(i);
            ASSERT_TRUE(peers::writeFile(newFile, "another program's"));
            const QString aside = newFolder + QStringLiteral("/../aside-%1-%2.bin").arg(tag).arg(i);
            ASSERT_TRUE(peers::writeFile(aside, "another program's"));
            for (const QString& file : {newFile, aside}) {
                TargetLock next;
                EXPECT_TRUE(next.acquire(file)) << file.toStdString() << " folder " << inodeOf(newFolder) << " (held "
                                                << folderNumber << ") file " << inodeOf(file) << " (held " << fileNumber
                                                << ")";
            }
        }
        paused.release();
    }
}

// A lock left by a run that ended without giving it up (killed, or it crashed) holds
// nothing, also when the system has since given that run's process number to another run
// of the program (a sandbox starts every run at the same small number): the file is not
// "being written by another download" for ever after.
TEST(TargetLock, ALockNoRunHoldsAnyLongerIsTakenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("kept.bin"));
    ASSERT_TRUE(peers::writeFile(target, "part"));
    const QDir locks(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty()
                         ? QDir::tempPath() + QStringLiteral("/quarn-download-targets")
                         : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                               QStringLiteral("/quarn-download-targets"));
    const QByteArray ours = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    // What the earlier run left: its lock files as it wrote them, naming this run's number.
    QMap<QString, QByteArray> left;
    {
        const QStringList before = locks.entryList({QStringLiteral("*.lock")}, QDir::Files);
        TargetLock earlier;
        ASSERT_TRUE(earlier.acquire(target));
        for (const QString& name : locks.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
            const QByteArray content = peers::readFile(locks.filePath(name));
            if (!before.contains(name) && content.startsWith(ours))
                left.insert(name, content);
        }
        ASSERT_EQ(left.size(), 2) << "by the folder and name, and by the file";
    }
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        ASSERT_TRUE(peers::writeFile(locks.filePath(it.key()), it.value()));

    TargetLock now;
    EXPECT_TRUE(now.acquire(target));
    // And it holds as any lock does.
    TargetLock other;
    EXPECT_FALSE(other.acquire(target));
    now.release();
    EXPECT_TRUE(other.acquire(target));
}

// A paused download's file removed and made again by the download when it goes on: the new
// file is the one held from then on, by any name it is given (a hard link made to it).
TEST(TargetLock, AFileMadeAgainIsHeldByItsOtherNamesToo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(peers::writeFile(target, "earlier"));
    TargetLock download;
    ASSERT_TRUE(download.acquire(target));
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(peers::writeFile(target, "written again"));
    TargetLock::SeenFile seen;
    seen.see(target);
    download.holdFile(seen);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other")));
    const QString link = dir.filePath(QStringLiteral("other/link.bin"));
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    TargetLock other;
    EXPECT_FALSE(other.acquire(link));
    download.release();
    EXPECT_TRUE(other.acquire(link));
}
