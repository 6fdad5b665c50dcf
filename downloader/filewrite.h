#pragma once

#include "platform/core/filewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace DownloadFiles {

// Writes all `size` bytes or says why not. A write that stops part way (a disk that
// fills up) is asked again, so the system's own reason ("No space left on device")
// reaches the user instead of a short count without a reason.
[[nodiscard]] inline QString writeWhole(QFileDevice& file, const char* data, qint64 size)
{
    while (size > 0) {
        errno = 0;
        const qint64 n = file.write(data, size);
        if (n <= 0) {
            QString why = file.errorString();
            if ((why.isEmpty() || why == QLatin1String("Unknown error")) && errno != 0)
                why = QString::fromLocal8Bit(std::strerror(errno));
            return why.isEmpty() ? QStringLiteral("the write failed") : why;
        }
        data += n;
        size -= n;
    }
    return {};
}

// Empty text when `path` still names the very file `file` has open; otherwise why not: the
// name was removed, or another file (or a pipe, a folder ...) was put in its place while
// the download wrote, so the bytes written are not under the name the user chose. The
// name is looked up as it was opened, a link followed.
[[nodiscard]] inline QString lostName(const QFileDevice& file, const QString& path)
{
    struct stat open {};
    if (file.handle() < 0 || ::fstat(file.handle(), &open) != 0)
        return {};
    struct stat named {};
    if (::stat(QFile::encodeName(path).constData(), &named) != 0)
        return QStringLiteral("The file %1 was removed while the download wrote it; the bytes downloaded are not "
                              "there.")
            .arg(path);
    if (named.st_dev != open.st_dev || named.st_ino != open.st_ino)
        return QStringLiteral("The file %1 was replaced by something else while the download wrote it; the bytes "
                              "downloaded are not there.")
            .arg(path);
    return {};
}

// Why the download cannot write `target`, the new file beside it having been refused as
// `started` says: the folder named where the folder refused it (the file itself may be
// writable), the file otherwise.
[[nodiscard]] inline QString cannotWrite(const QString& target, const platform::WriteResult& started,
                                         const QString& otherReason = {})
{
    if (!started && started.path() != target)
        return QStringLiteral("The folder %1 cannot be written: %2. The download is written into a new file beside %3 "
                              "there, which takes its place once the download is whole.")
            .arg(started.path(), started.reason(), QFileInfo(target).fileName());
    return QStringLiteral("The file %1 cannot be written: %2")
        .arg(target, !started ? started.reason() : otherReason);
}

} // namespace DownloadFiles
