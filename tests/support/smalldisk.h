#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testenv {

// A small file system of its own (a tmpfs of `kilobytes`), mounted on a folder made in
// `parent` and taken down when it goes; root alone may mount one.
class SmallDisk {
public:
    SmallDisk(const QString& parent, int kilobytes) : path_(parent + QStringLiteral("/disk"))
    {
        QDir().mkpath(path_);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        mounted_ = ::geteuid() == 0
                   && ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] QString filePath(const QString& name) const { return path_ + u'/' + name; }
    // Fills what is left, but for about `leave` bytes, with a file of its own.
    void fill(qint64 leave = 0) const
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'f');
        while (free() > leave && filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // The bytes the disk has room for still.
    [[nodiscard]] qint64 free() const
    {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(path_).constData(), &disk) != 0)
            return -1;
        return qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }

private:
    QString path_;
    bool mounted_ = false;
};

} // namespace testenv
