#pragma once

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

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
    // A name not there yet is refused by its folder, which takes no new file (read-only,
    // or not the user's to write in): the folder is named, not a file nobody can find.
    if (started && !QFileInfo::exists(target)) {
        const QString folder = QFileInfo(target).absolutePath();
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return QStringLiteral("The folder %1 cannot be written: %2").arg(folder, otherReason);
    }
    return QStringLiteral("The file %1 cannot be written: %2")
        .arg(target, !started ? started.reason() : otherReason);
}

// Opens `file` on the download's file at `position`: where the transfer's file is worked on,
// since any question here may wait on a file system that stopped answering. From the first
// byte (`fromStart`) the file is emptied and written where it stands (a link the user chose,
// and the file's other names, keep it), or, where an earlier file stands, the bytes go into
// a new file beside it (`replacement`, made here when none was given) that takes its place
// once the download is whole. Empty text, or why the file cannot be written.
[[nodiscard]] inline QString openPart(QFile& file, const QString& target,
                                      std::shared_ptr<platform::FileWriter::Replacement>& replacement, bool fromStart,
                                      qint64 position)
{
    // Only a regular file is ever removed or written: a pipe, device or socket put under
    // the name meanwhile is left as it is.
    if (QString bad; !platform::TextFile::isRegularFileOrMissing(target, &bad))
        return bad;
    if (!replacement && fromStart && QFileInfo::exists(target))
        replacement = std::make_shared<platform::FileWriter::Replacement>(platform::FileWriter::UsersName(target));
    QString reason;
    platform::WriteResult begun;
    bool opened = false;
    if (replacement) {
        begun = replacement->started();
        reason = begun.reason();
        opened = begun && (!fromStart || replacement->restart()) && replacement->openFile(file);
    } else {
        opened = platform::TextFile::openRegularForWriting(target, file, fromStart, &reason);
    }
    if (opened && file.seek(position))
        return {};
    const QString why = cannotWrite(target, begun, reason.isEmpty() ? file.errorString() : reason);
    if (file.isOpen())
        file.close();
    return why;
}

} // namespace DownloadFiles
