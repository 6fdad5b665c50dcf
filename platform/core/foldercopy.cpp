#include "platform/core/foldercopy.h"

#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace platform {

FolderCopyResult copyIntoFolder(const QString& source, const QString& folder)
{
    FolderCopyResult result;
    const QFileInfo info(source);
    result.target = QDir(folder).filePath(info.fileName());
    if (!TextFile::isRegularFile(source, &result.error))
        return result;
    std::error_code code;
    if (std::filesystem::exists(result.target.toStdString(), code)
        && std::filesystem::equivalent(source.toStdString(), result.target.toStdString(), code)) {
        result.sameFile = true;
        return result;
    }
    // Opened without waiting: a pipe put under the name since it was looked at is refused.
    QFile in;
    if (QString reason; !TextFile::openRegularFile(source, in, &reason)) {
        result.error = QStringLiteral("%1: %2").arg(source, reason);
        return result;
    }
    // The copy is renamed over what has the name in the folder: a pipe, device or
    // socket there (or behind a link there) would be replaced, not written.
    if (!TextFile::isRegularFileOrMissing(result.target, &result.error))
        return result;
    QSaveFile out(result.target);
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("%1: %2").arg(result.target, out.errorString());
        return result;
    }
    char buffer[1 << 16];
    for (;;) {
        const qint64 read = in.read(buffer, sizeof buffer);
        if (read < 0) {
            out.cancelWriting();
            result.error = QStringLiteral("%1: %2").arg(source, in.errorString());
            return result;
        }
        if (read == 0)
            break;
        if (out.write(buffer, read) != read) {
            out.cancelWriting();
            result.error = QStringLiteral("%1: %2").arg(result.target, out.errorString());
            return result;
        }
    }
    if (!out.commit()) {
        result.error = QStringLiteral("%1: %2").arg(result.target, out.errorString());
        return result;
    }
    result.copied = true;
    return result;
}

} // namespace platform
