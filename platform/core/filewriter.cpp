#include "platform/core/filewriter.h"

#include "platform/core/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

WriteResult WriteResult::failed(const QString& path, const QString& reason)
{
    WriteResult result;
    result.failed_ = true;
    result.path_ = path;
    result.reason_ = reason;
    return result;
}

QString WriteResult::message() const
{
    if (!failed_)
        return {};
    return QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path_), reason_);
}

namespace FileWriter {
namespace {

constexpr const char* kNotRegularReason = "it is not a regular file (a folder, a device, a pipe or a socket)";

QString systemReason(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Writes `data` at the start of the file open as `fd`: 0, or the system's error number
// (a disk that fills up midway says so, where a buffered write would not tell why).
int writeFromStart(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.constData() + done, size_t(data.size() - done), off_t(done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}

// Overwrites the file itself. The new length is reserved on the disk before a byte is
// written, so that a disk too full for the bytes refuses the save and leaves the file as
// it was; the old bytes are kept in memory too, and put back should a write still fail
// (a disk error, a file system that copies blocks on writing). The bytes are on the
// disk before the save reports success.
QString writeInPlace(const QString& path, const QByteArray& bytes)
{
    // Not waiting on a pipe put in the file's place since it was looked at. Opened
    // for reading too where the user may, so that the old bytes can be put back.
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return systemReason(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QString::fromLatin1(kNotRegularReason);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray old;
    if (readable) {
        old.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < old.size()) {
            const ssize_t n = ::pread(fd, old.data() + done, size_t(old.size() - done), off_t(done));
            if (n > 0)
                done += n;
            else if (n == 0 || errno != EINTR)
                break;
        }
        if (done != old.size())
            old = QByteArray();
    }
    if (qint64(bytes.size()) > qint64(st.st_size)) {
        const int reserved = ::posix_fallocate(fd, 0, off_t(bytes.size()));
        if (reserved != 0) {
            // Nothing written: a reservation that failed leaves the file's length.
            (void)::ftruncate(fd, st.st_size);
            ::close(fd);
            return systemReason(reserved);
        }
    }
    int failure = writeFromStart(fd, bytes);
    if (failure == 0 && ::ftruncate(fd, off_t(bytes.size())) != 0)
        failure = errno;
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (failure != 0 && (readable && old.size() == qsizetype(st.st_size))) {
        // The old bytes go back where they were.
        if (writeFromStart(fd, old) == 0 && ::ftruncate(fd, st.st_size) == 0)
            (void)::fsync(fd);
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    return failure == 0 ? QString() : systemReason(failure);
}

// The new file that replaces an old one takes the old one's owner and group where the
// saver may give them (an administrator saving another user's file would otherwise
// make it the administrator's; a user may give it any group of theirs). False when the
// saver may not give them both (the group alone is then given where it may be).
bool keepOwner(int fd, const struct stat& old)
{
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0)
        return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return true;
    const bool kept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!kept)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    return kept;
}

// Gives the new file open as `fd` every extended attribute of the file `from` (a link
// followed), its access list among them (the system keeps it as one). False when one
// the old file has could not be given, so that the new file would grant other rights
// than the old one or lose what another program keeps there; a file system without
// extended attributes has none to keep.
bool copyAttributes(const QByteArray& from, int fd)
{
    ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    if (size == 0)
        return true;
    std::vector<char> names(size_t(size) + 1, '\0');
    size = ::listxattr(from.constData(), names.data(), names.size());
    if (size < 0)
        return false;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        const ssize_t length = ::getxattr(from.constData(), name, nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(size_t(length) + 1);
        const ssize_t read = ::getxattr(from.constData(), name, value.data(), value.size());
        if (read < 0 || ::fsetxattr(fd, name, value.data(), size_t(read), 0) != 0)
            return false;
    }
    return true;
}

void syncFolder(const QString& folderPath)
{
    const int fd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

void syncFolderOf(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    syncFolder(QFileInfo(target.isEmpty() ? path : target).absolutePath());
}

// Makes the folder a file goes into; empty, or why it cannot be made.
QString makeFolderOf(const QString& path)
{
    const QFileInfo info(path);
    if (QDir().mkpath(info.absolutePath()))
        return {};
    // A parent that is there but no folder (a pipe, a file): the name itself cannot be written.
    const QFileInfo parent(info.absolutePath());
    if (parent.exists() && !parent.isDir())
        return systemReason(ENOTDIR);
    return QStringLiteral("the folder \"%1\" cannot be made").arg(QDir::toNativeSeparators(info.absolutePath()));
}

// Makes a new file beside `path` under a name of its own, without following a link
// and never opening what is already there; its rights are a new file's (the umask
// applied by the system, so that no thread changes the process's umask). The
// descriptor, or -1 with errno set; `made` receives its name.
int makeTemporaryBeside(const QFileInfo& info, QByteArray& made, mode_t mode)
{
    const QByteArray stem = QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

WriteResult save(const QString& path, const QByteArray& bytes)
{
    const auto fail = [&path](const QString& why) { return WriteResult::failed(path, why); };
    const auto inPlace = [&](const QString& at) {
        const QString why = writeInPlace(at, bytes);
        return why.isEmpty() ? WriteResult::done() : fail(why);
    };
    if (const QString why = Folders::linkedHandOverFolder(path); !why.isEmpty())
        return fail(why);
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    // A name that cannot be looked up for another reason than that it is missing (a
    // link loop, a parent that is no folder) is not replaced by a file either.
    if (!exists && errno != ENOENT)
        return fail(systemReason(errno));
    if (const QString why = linkToNoFile(path); !exists && !why.isEmpty())
        return fail(why);
    // Renaming over a pipe or a device node would replace it (a system device,
    // for an administrator), and writing into one would wait or go nowhere.
    if (exists && !S_ISREG(st.st_mode))
        return fail(QString::fromLatin1(kNotRegularReason));
    const bool writable = exists && ::access(native.constData(), W_OK) == 0;
    // A file known by other names too (hard links) is written in place where the saver
    // may write it: a new file would leave the other names with the old bytes.
    if (exists && st.st_nlink > 1 && writable)
        return inPlace(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString why = file.errorString();
        // No temporary file can be made beside a file whose folder the user may
        // not write in; the file itself may still be writable.
        const QByteArray folder = QFile::encodeName(QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());
        if (writable && ::access(folder.constData(), W_OK) != 0)
            return inPlace(path);
        return fail(why);
    }
    // Written past the file's buffer, so that a failure keeps the system's reason.
    if (const int error = writeFromStart(file.handle(), bytes); error != 0) {
        file.cancelWriting();
        return fail(systemReason(error));
    }
    if (exists) {
        // Another user's file that the saver may write but could not give back to its
        // owner (or group), or a file whose access list or extended attributes a new
        // file could not take, stays as it is and is written in place. The rights are
        // set after the owner, whose change clears the set-id bits, and the access list
        // after the rights, whose group bits are its mask.
        const bool ownerKept = keepOwner(file.handle(), st);
        const bool kept = ownerKept && ::fchmod(file.handle(), st.st_mode & 07777) == 0
                          && copyAttributes(native, file.handle());
        if (!kept) {
            if (writable) {
                file.cancelWriting();
                return inPlace(path);
            }
            if (!ownerKept)
                (void)::fchmod(file.handle(), st.st_mode & 07777);
        }
    }
    if (!file.commit())
        return fail(file.errorString());
    // The new name is on the disk only once its folder is.
    syncFolderOf(path);
    return WriteResult::done();
}

QString linkToNoFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    if (::stat(native.constData(), &st) == 0 || errno != ENOENT)
        return {};
    return QStringLiteral("it is a link to \"%1\", which is not there, and a save never makes a file through a link")
        .arg(QDir::toNativeSeparators(QFile::symLinkTarget(path)));
}

bool keepAttributes(const QString& replaced, int fd)
{
    return copyAttributes(QFile::encodeName(replaced), fd);
}

WriteResult saveMakingFolder(const QString& path, const QByteArray& bytes)
{
    if (const QString why = Folders::linkedHandOverFolder(path); !why.isEmpty())
        return WriteResult::failed(path, why);
    if (const QString why = makeFolderOf(path); !why.isEmpty())
        return WriteResult::failed(path, why);
    return save(path, bytes);
}

WriteResult saveOwnName(const QString& path, const QByteArray& bytes, Rights rights)
{
    return saveOwnName(path, [&bytes](int fd) { return writeFromStart(fd, bytes); }, rights);
}

WriteResult saveOwnName(const QString& path, const Feed& feed, Rights rights)
{
    const bool ownerOnly = rights == Rights::OwnerOnly;
    const auto fail = [&path](const QString& why) { return WriteResult::failed(path, why); };
    if (const QString why = Folders::linkedHandOverFolder(path); !why.isEmpty())
        return fail(why);
    if (const QString why = makeFolderOf(path); !why.isEmpty())
        return fail(why);
    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    // What stands under the name now, the name itself looked at (a link not followed):
    // nothing (an empty optional), a file that may be replaced (an empty reason), or
    // why it may not.
    const auto standing = [&native](struct stat& st) -> std::optional<QString> {
        // What the name leads to first, so that a pipe behind a link is called what it
        // is; then the name itself.
        if (::stat(native.constData(), &st) != 0 && errno != ENOENT)
            return systemReason(errno);
        if (::lstat(native.constData(), &st) != 0)
            return errno == ENOENT ? std::nullopt : std::optional<QString>(systemReason(errno));
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return QString::fromLatin1(kNotRegularReason);
        if (struct stat behind {}; S_ISLNK(st.st_mode) && ::stat(native.constData(), &behind) == 0
                                   && !S_ISREG(behind.st_mode))
            return QString::fromLatin1(kNotRegularReason);
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("a link stands under that name, and a link is never written through");
        if (st.st_nlink > 1)
            return QStringLiteral("a file with other names (hard links) stands under that name");
        if (st.st_uid != ::geteuid())
            return QStringLiteral("another user's file stands under that name");
        return QString();
    };
    const QString taken = QStringLiteral("another file took that name meanwhile");
    struct stat old {};
    const std::optional<QString> there = standing(old);
    if (there && !there->isEmpty())
        return fail(*there);
    const bool replacing = there.has_value();

    // The new file: made under a name of its own that nothing stood under (a link there
    // is not followed).
    QByteArray temporary;
    const int fd = makeTemporaryBeside(info, temporary, ownerOnly ? 0600 : 0666);
    if (fd < 0)
        return fail(systemReason(errno));
    int failure = feed(fd);
    if (failure == 0 && replacing && !ownerOnly && ::fchmod(fd, old.st_mode & 07777) != 0)
        failure = errno;
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    QString why = failure == 0 ? QString() : systemReason(failure);
    if (why.isEmpty() && replacing) {
        // Only the very file looked at is replaced; a rename replaces the name's entry,
        // never writing into what stood there.
        struct stat now {};
        const std::optional<QString> still = standing(now);
        if (!still || !still->isEmpty() || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
            why = still && !still->isEmpty() ? *still : taken;
        else if (::rename(temporary.constData(), native.constData()) != 0)
            why = systemReason(errno);
    } else if (why.isEmpty()) {
        // The name is taken only while nothing stands under it.
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, native.constData(), RENAME_NOREPLACE) != 0) {
            if (errno == EINVAL || errno == ENOSYS) {
                // A file system without the exclusive rename: a new hard link never
                // replaces a name either.
                if (::link(temporary.constData(), native.constData()) != 0)
                    why = errno == EEXIST ? taken : systemReason(errno);
                else
                    ::unlink(temporary.constData());
            } else {
                why = errno == EEXIST ? taken : systemReason(errno);
            }
        }
    }
    if (!why.isEmpty()) {
        ::unlink(temporary.constData());
        return fail(why);
    }
    syncFolder(info.absolutePath());
    return WriteResult::done();
}

} // namespace FileWriter
} // namespace platform
