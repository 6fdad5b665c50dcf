#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv {

// A disk whose clock moves in whole seconds (an ext2 file system of 128-byte inodes, as
// old disks and some network shares stamp times), in an image of `megabytes` mounted on
// a folder made in `parent` and taken down when it goes; root alone may mount one. On
// it another program's write in the second a file was last changed in leaves every
// time of the file as it was: only the bytes tell.
class CoarseClockDisk {
public:
    CoarseClockDisk(const QString& parent, int megabytes)
        : image_(parent + QStringLiteral("/coarse.img")), path_(parent + QStringLiteral("/coarse"))
    {
        if (::geteuid() != 0 || !QDir().mkpath(path_))
            return;
        QFile image(image_);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) << 20))
            return;
        image.close();
        const auto run = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.start(program, arguments);
            return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                   && process.exitCode() == 0;
        };
        mounted_ = run(QStringLiteral("mkfs.ext2"), {"-q", "-F", "-I", "128", image_})
                   && run(QStringLiteral("mount"), {"-o", "loop", "-t", "ext2", image_, path_});
    }
    ~CoarseClockDisk()
    {
        if (mounted_) // the loop device goes with the last use of the file system
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        QFile::remove(image_);
    }
    CoarseClockDisk(const CoarseClockDisk&) = delete;
    CoarseClockDisk& operator=(const CoarseClockDisk&) = delete;
    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] QString filePath(const QString& name) const { return path_ + u'/' + name; }
    // Returns a little after a second of the clock began (the file system's clock, which
    // moves at the ticks of the kernel's, has reached it too), so that what a test does
    // next has most of a second before the file's times move on.
    static void waitForTheStartOfASecond()
    {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        for (;;) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (now / 1000 != second && now % 1000 >= 30 && now % 1000 < 200)
                return;
            QThread::yieldCurrentThread();
        }
    }

    // Whether the file `path` names has the status `written` gives (its inode, size and
    // times, to the nanosecond): a change made to it since shows in its bytes alone.
    static bool statusAsWritten(const QString& path, const struct stat& written)
    {
        struct stat now {};
        return ::stat(QFile::encodeName(path).constData(), &now) == 0 && now.st_ino == written.st_ino
               && now.st_size == written.st_size && now.st_mtim.tv_sec == written.st_mtim.tv_sec
               && now.st_mtim.tv_nsec == written.st_mtim.tv_nsec && now.st_ctim.tv_sec == written.st_ctim.tv_sec
               && now.st_ctim.tv_nsec == written.st_ctim.tv_nsec;
    }

private:
    QString image_;
    QString path_;
    bool mounted_ = false;
};

} // namespace testenv
