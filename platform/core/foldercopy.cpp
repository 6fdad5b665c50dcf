#include "platform/core/foldercopy.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <unistd.h>

namespace platform {

namespace {

// Whether the two open files hold the same bytes.
bool sameBytes(QFile& a, QFile& b)
{
    if (a.size() != b.size())
        return false;
    char left[1 << 16];
    char right[1 << 16];
    for (;;) {
        const qint64 n = a.read(left, sizeof left);
        if (n < 0 || b.read(right, n) != n)
            return false;
        if (n == 0)
            return true;
        if (std::memcmp(left, right, size_t(n)) != 0)
            return false;
    }
}

} // namespace

FolderCopyResult copyIntoFolder(const QString& source, const QString& folder, ExistingFile existing)
{
    FolderCopyResult result;
    // No folder (a page with no file yet) is not the folder the program runs in.
    if (folder.isEmpty()) {
        result.error = QStringLiteral("%1: there is no folder to put it in: the page has no file yet").arg(source);
        return result;
    }
    const QFileInfo info(source);
    result.target = QDir(folder).filePath(info.fileName());
    if (!TextFile::isRegularFile(source, &result.error))
        return result;
    std::error_code code;
    if (std::filesystem::exists(result.target.toStdString(), code)
        && std::filesystem::equivalent(source.toStdString(), result.target.toStdString(), code)) {
        result.sameFile = true;
        result.written = FileIdentity::of(result.target);
        return result;
    }
    // Opened without waiting: a pipe put under the name since it was looked at is refused.
    QFile in;
    if (QString reason; !TextFile::openRegularFile(source, in, &reason)) {
        result.error = QStringLiteral("%1: %2").arg(source, reason);
        return result;
    }
    // The folder is the page's: it is not made here.
    if (struct stat st {}; ::stat(QFile::encodeName(folder).constData(), &st) != 0 && errno == ENOENT) {
        result.error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(ENOENT)));
        return result;
    }
    // A file of that name there already: one of the same bytes needs no copy; another is
    // the user's, replaced only when they said so.
    // One that cannot be read to compare is still another file: kept just the same.
    if (TextFile::isRegularFile(result.target)) {
        if (QFile there; TextFile::openRegularFile(result.target, there) && sameBytes(in, there)) {
            result.sameBytes = true;
            result.written = FileIdentity::of(result.target);
            return result;
        }
        // A link there, or a file with other names, is never replaced (the writer
        // refuses it below): it is no file to ask the user about.
        struct stat st {};
        const bool plain = ::lstat(QFile::encodeName(result.target).constData(), &st) == 0 && S_ISREG(st.st_mode)
            && st.st_nlink == 1;
        if (plain && existing == ExistingFile::Keep) {
            result.anotherFileThere = true;
            result.error = QStringLiteral("%1: another file of that name is there already").arg(result.target);
            return result;
        }
        if (!in.seek(0)) {
            result.error = QStringLiteral("%1: %2").arg(source, in.errorString());
            return result;
        }
    }
    // The copy takes the name only where nothing stands or an earlier plain file does:
    // a link there (to anything) or a file with other names is never written through.
    QString readFailure;
    const WriteResult written = FileWriter::save(FileWriter::OwnName(result.target), [&in, &readFailure](int fd) {
        char buffer[1 << 16];
        off_t at = 0;
        for (;;) {
            const qint64 read = in.read(buffer, sizeof buffer);
            if (read < 0) {
                readFailure = TextFile::readFailure(in);
                return EIO;
            }
            if (read == 0)
                return 0;
            for (qint64 done = 0; done < read;) {
                const ssize_t n = ::pwrite(fd, buffer + done, size_t(read - done), at);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return errno;
                done += n;
                at += n;
            }
        }
    });
    if (!readFailure.isEmpty()) {
        result.error = QStringLiteral("%1: %2").arg(source, readFailure);
        return result;
    }
    if (!written) {
        result.error = QStringLiteral("%1: %2").arg(result.target, written.reason());
        return result;
    }
    result.copied = true;
    result.written = written.written();
    return result;
}

} // namespace platform
