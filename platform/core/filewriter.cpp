#include "platform/core/filewriter.h"

#include "platform/core/bytesdigest.h"

#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <limits>
#include <map>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

WriteResult WriteResult::usersFileThere(const QString& path)
{
    WriteResult result = failed(path, QStringLiteral("a file the suite did not make stands under that name"));
    result.usersFile_ = true;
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

const QString& takenMeanwhile()
{
    static const QString reason = QStringLiteral("another file took that name meanwhile");
    return reason;
}

const QString& otherNames()
{
    static const QString reason = QStringLiteral("a file with other names (hard links) stands under that name");
    return reason;
}

// A descriptor, closed with its holder.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name that leads to the very file open as `fd` (one opened only to stand for it, say),
// for the calls that take a name only.
QByteArray throughDescriptor(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Opens the folder `path` is in, to stand for it (O_PATH): each folder of its path from
// the file system's root in turn, the missing ones made where `make` says so. Below the
// root of the suite's hand-over folder a link is not followed: those folders are the
// suite's own. Every later step on the name works in the folder opened here, whatever
// another program puts under the folder's name since. `name` gets the last part of the
// path; on failure, `why` the reason and `error` the system's error number.
Fd openFolderOf(const QString& path, bool make, QByteArray* name, QString* why, int* error = nullptr)
{
    // A folder made in the suite's root or settings folder, or on the way to them, is its
    // owner's alone.
    const mode_t folderRights = make && Folders::isPrivatePlace(path) ? 0700 : 0777;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const qsizetype cut = absolute.lastIndexOf(u'/');
    *name = QFile::encodeName(absolute.mid(cut + 1));
    const QString folder = absolute.left(cut);
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    const QString handOver = Folders::handOverRootOf(absolute);
    const qsizetype ownFrom = handOver.isEmpty() ? parts.size() : handOver.split(u'/', Qt::SkipEmptyParts).size();
    const auto failed = [why, error](int number, const QString& reason) {
        *why = reason;
        if (error)
            *error = number;
        return Fd();
    };
    Fd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return failed(errno, systemReason(errno));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray part = QFile::encodeName(parts[i]);
        const int noLink = i >= ownFrom ? O_NOFOLLOW : 0;
        int next = ::openat(dir.get(), part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | noLink);
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(dir.get(), part.constData(), folderRights) != 0 && errno != EEXIST)
                return failed(errno, QStringLiteral("the folder \"%1\" cannot be made").arg(QDir::toNativeSeparators(folder)));
            next = ::openat(dir.get(), part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | noLink);
        }
        if (next < 0) {
            const int number = errno;
            struct stat st {};
            if (noLink && ::fstatat(dir.get(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                const QString linked = Folders::linkedHandOverFolder(absolute);
                return failed(number, !linked.isEmpty() ? linked
                                                        : QStringLiteral("the suite's hand-over folder \"%1\" is a link")
                                                              .arg(QDir::toNativeSeparators(handOver + parts.mid(ownFrom, i - ownFrom + 1).join(u'/'))));
            }
            return failed(number, systemReason(number));
        }
        dir.reset(next);
    }
    return dir;
}

// The first `room` bytes of the name `name`, cut between letters: a name the writer makes
// from it is then one the suite can give back (a letter cut in two reads back as another
// name, under which nothing stands).
QByteArray cutName(const QByteArray& name, qsizetype room)
{
    if (name.size() <= room)
        return name;
    qsizetype cut = room;
    while (cut > 0 && (uchar(name[cut]) & 0xc0) == 0x80)
        --cut;
    return name.left(cut);
}

// Makes a new file in the folder open as `dir`, under a name of its own beside `name`,
// without following a link and never opening what is already there; its rights are a
// new file's (the umask applied by the system, so that no thread changes the process's
// umask). The descriptor, or -1 with errno set; `made` receives its name in the folder.
int makeTemporaryIn(int dir, const QByteArray& name, QByteArray& made, mode_t mode)
{
    // The name is cut where it would take the temporary's past the longest name a
    // folder takes: a dot before, a dot and up to 13 letters after.
    const QByteArray stem = "." + cutName(name, NAME_MAX - 15) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::openat(dir, made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The new name is on the disk only once its folder is.
void syncFolder(int dir)
{
    const Fd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        (void)::fsync(fd.get());
}

// How a new file's taking of a name ended. OtherNames: the file looked at was given
// another name since (a hard link), which the new file would leave with the old bytes;
// it keeps its name, and the new file is not put in its place.
enum class Taking { Done, Refused, Failed, OtherNames };

// Whether `now` is still the file `looked` describes as it was: the same file, of the same
// length, its bytes last written at the same instant. (The time its entry changed is not
// compared: a rename changes it.)
bool unchangedSince(const struct stat& now, const struct stat& looked)
{
    return sameFile(now, looked) && now.st_size == looked.st_size && now.st_mtim.tv_sec == looked.st_mtim.tv_sec
           && now.st_mtim.tv_nsec == looked.st_mtim.tv_nsec;
}

const QString& changedMeanwhile()
{
    static const QString reason = QStringLiteral("another program changed the file while it was being saved; its "
                                                 "change is kept, and this save was not made");
    return reason;
}

const QString& exchangedMeanwhile()
{
    static const QString reason = QStringLiteral("another program exchanged or renamed the file while it was being "
                                                 "saved; the file it put under the name is kept, and this save was "
                                                 "not made");
    return reason;
}

std::function<void(int, const QByteArray&, const QByteArray&)>& lastInstant()
{
    static std::function<void(int, const QByteArray&, const QByteArray&)> act;
    return act;
}

// The new file `temporary` in the folder open as `dir` takes the name `name` there: only
// while nothing stands under it, where `looked` is null; else only from the very file
// `looked` describes, unchanged since. The two swap places first, and then each name is
// looked at: the new file (open as `mine`, where it is not -1) must stand under the name
// and the file looked at, as it was, under the temporary's; only then does the file
// looked at go. Where another program changed the file (an append), or exchanged or
// renamed the names meanwhile, what it put under the name is left there (put back where
// the exchange had taken it away), and the new file is refused. `keep` is set where the
// temporary's name must not be removed (it holds another program's file, or is gone);
// else it holds the new file, which the caller removes or keeps.
Taking takeName(int dir, const QByteArray& temporary, const QByteArray& name, const struct stat* looked, int mine,
                QString* why, bool* keep, const std::function<bool()>& stillAgreed = {})
{
    *keep = false;
    if (!looked) {
        if (::renameat2(dir, temporary.constData(), dir, name.constData(), RENAME_NOREPLACE) == 0)
            return Taking::Done;
        const auto refused = [why](int error) {
            *why = error == EEXIST ? takenMeanwhile() : systemReason(error);
            return error == EEXIST ? Taking::Refused : Taking::Failed;
        };
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return refused(errno);
        // A file system without the exclusive rename: a new hard link never replaces a
        // name either.
        if (::linkat(dir, temporary.constData(), dir, name.constData(), 0) != 0)
            return refused(errno);
        (void)::unlinkat(dir, temporary.constData(), 0);
        return Taking::Done;
    }
    struct stat own {};
    const bool knowOwn = mine >= 0 && ::fstat(mine, &own) == 0;
    const auto holds = [dir](const QByteArray& entry, const struct stat& file) {
        struct stat st {};
        return ::fstatat(dir, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, file);
    };
    if (::renameat2(dir, temporary.constData(), dir, name.constData(), RENAME_EXCHANGE) == 0) {
        // A copy: the act may set another one (or none) while it runs.
        if (const auto act = lastInstant())
            act(dir, temporary, name);
        struct stat left {};
        const bool same = ::fstatat(dir, temporary.constData(), &left, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(left, *looked);
        // The file the user agreed to write over, where it is judged by its bytes, by them
        // too: a rewrite of the same length in the tick of the clock its times were
        // stamped in leaves its status as it was.
        const bool unchanged = same && unchangedSince(left, *looked) && (!stillAgreed || stillAgreed());
        const bool placed = !knowOwn || holds(name, own);
        if (placed && unchanged && left.st_nlink == 1) {
            (void)::unlinkat(dir, temporary.constData(), 0);
            // Names exchanged once more just before the removal: the file removed was the
            // new one, and the earlier one stands under the name again.
            struct stat after {};
            if (knowOwn && ::fstat(mine, &after) == 0 && after.st_nlink == 0) {
                *keep = true;
                *why = exchangedMeanwhile();
                return Taking::Refused;
            }
            return Taking::Done;
        }
        if (!placed) {
            // Another program exchanged or renamed the names since the exchange: what it
            // put under the name stays. The file looked at, left under the temporary's name
            // and the name now empty, takes its name back. The new file, back under its
            // own name, may go.
            if (unchanged
                && ::renameat2(dir, temporary.constData(), dir, name.constData(), RENAME_NOREPLACE) == 0) {
                *keep = true;
                *why = exchangedMeanwhile();
                return Taking::Refused;
            }
            *keep = !holds(temporary, own);
            *why = *keep ? QStringLiteral("%1 (what stood under the name may now stand under \"%2\" beside it)")
                               .arg(exchangedMeanwhile(), QFile::decodeName(temporary))
                         : exchangedMeanwhile();
            return Taking::Refused;
        }
        // What left the name is not the file looked at as it was: it goes back.
        if (::renameat2(dir, temporary.constData(), dir, name.constData(), RENAME_EXCHANGE) != 0
            || (knowOwn && !holds(temporary, own))) {
            *keep = true;
            *why = QStringLiteral("another file took that name meanwhile, and now stands under \"%1\" beside it")
                       .arg(QFile::decodeName(temporary));
            return Taking::Refused;
        }
        if (same && !unchanged) {
            *why = changedMeanwhile();
            return Taking::Refused;
        }
        if (same)
            return Taking::OtherNames;
        *why = takenMeanwhile();
        return Taking::Refused;
    }
    // The file looked at was removed meanwhile (by another program): the new one takes the
    // name left empty, as a new file would, rather than leave neither the old file nor it.
    const int exchangeError = errno;
    if (exchangeError == ENOENT && ::faccessat(dir, temporary.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
        return takeName(dir, temporary, name, nullptr, mine, why, keep);
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != EOPNOTSUPP) {
        *why = systemReason(exchangeError);
        return Taking::Failed;
    }
    // A file system without the exchange: the name is looked at once more, just before.
    struct stat now {};
    if (::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return takeName(dir, temporary, name, nullptr, mine, why, keep);
    if (!unchangedSince(now, *looked)) {
        *why = sameFile(now, *looked) ? changedMeanwhile() : takenMeanwhile();
        return Taking::Refused;
    }
    if (now.st_nlink > 1)
        return Taking::OtherNames;
    if (::renameat(dir, temporary.constData(), dir, name.constData()) != 0) {
        *why = systemReason(errno);
        return Taking::Failed;
    }
    return Taking::Done;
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

// Copies the first `length` bytes of the file open as `from` to the start of the file open
// as `to`, and gives the digest of what it wrote in `digest`: 0, or the error.
int copyDigesting(int from, int to, qint64 length, QByteArray& digest)
{
    BytesDigest taken;
    QByteArray chunk(qsizetype(std::min<qint64>(qint64(1) << 20, std::max<qint64>(length, 1))), Qt::Uninitialized);
    for (qint64 at = 0; at < length;) {
        const ssize_t n = ::pread(from, chunk.data(), size_t(std::min<qint64>(chunk.size(), length - at)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // Bytes the copy left out read as zeros, as the file's reserved length would.
        const qsizetype got = n == 0 ? qsizetype(std::min<qint64>(chunk.size(), length - at)) : qsizetype(n);
        if (n == 0)
            std::memset(chunk.data(), 0, size_t(got));
        for (qsizetype done = 0; done < got;) {
            const ssize_t w = ::pwrite(to, chunk.constData() + done, size_t(got - done), off_t(at + done));
            if (w > 0)
                done += w;
            else if (w == 0)
                return ENOSPC;
            else if (errno != EINTR)
                return errno;
        }
        taken.add(QByteArrayView(chunk.constData(), got));
        at += got;
    }
    digest = taken.result();
    return 0;
}

// The largest file whose old bytes a write in place keeps in memory to put them back.
constexpr qint64 kKeepOldUpTo = qint64(64) << 20;

// Overwrites the file itself with the `length` bytes `feed` writes from its start. The
// new length is reserved on the disk before a byte is written, so that a disk too full
// for the bytes refuses the save and leaves the file as it was; the old bytes are kept
// in memory too, and put back should a write still fail (a disk error, a file system
// that copies blocks on writing) where they fit in memory (kKeepOldUpTo). The bytes
// are on the disk before the save reports success. Only the very file `looked` describes
// is written, by its name `name` in the folder open as `dir`: a link or another file put
// in its place since it was looked at is left as it is.
//
// The file written is recorded by the digest of the bytes written, not by a look at the
// file once written, which could not tell them from another program's rewrite of the
// same length made as they went in: `meant`, where given, are the bytes `feed` writes;
// else they are fed into an unnamed file first (in memory, and read whole into memory
// where a window reads a file whole; beside the file where it is larger than memory
// should hold), and written from there, the digest taken as they go.
QString writeInPlace(int dir, const QByteArray& name, const struct stat& looked, const Feed& feed, qint64 length,
                     const QString& path = QString(), FileIdentity* written = nullptr, const QByteArray* meant = nullptr)
{
    // Not waiting on a pipe put in the file's place since it was looked at. Opened
    // for reading too where the user may, so that the old bytes can be put back.
    constexpr int kOpen = O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    int fd = ::openat(dir, name.constData(), O_RDWR | kOpen);
    const bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = ::openat(dir, name.constData(), O_WRONLY | kOpen);
    if (fd < 0)
        return errno == ELOOP ? takenMeanwhile() : systemReason(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QString::fromLatin1(kNotRegularReason);
    }
    if (!sameFile(st, looked)) {
        ::close(fd);
        return takenMeanwhile();
    }
    // Another program's change since the file was looked at (an append) is kept.
    if (!unchangedSince(st, looked)) {
        ::close(fd);
        return changedMeanwhile();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray staged;
    Fd staging;
    if (written && !meant && length >= 0) {
        // Staged in memory up to kKeepOldUpTo; a larger file on the disk beside the file,
        // in an unnamed file no other program sees. Where the disk holds no second copy,
        // it is written straight and its digest read back from it.
        if (length <= kKeepOldUpTo) {
            staging = Fd(::memfd_create("save", MFD_CLOEXEC));
        } else if (struct statvfs room {}; ::fstatvfs(dir, &room) == 0
                   && qint64(room.f_bavail) * qint64(room.f_frsize) > 2 * length) {
            staging = Fd(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR));
        }
        const int fed = staging ? feed(staging.get()) : 0;
        if (fed != 0) {
            // Nothing of the file was touched.
            ::close(fd);
            return systemReason(fed);
        }
        if (staging && length <= FileIdentity::kDigestLimit) {
            // Bytes the copy left out read as zeros, as the file's reserved length would.
            staged = QByteArray(qsizetype(length), '\0');
            for (qsizetype done = 0; done < staged.size();) {
                const ssize_t n = ::pread(staging.get(), staged.data() + done, size_t(staged.size() - done), off_t(done));
                if (n > 0) {
                    done += n;
                } else if (n == 0) {
                    break;
                } else if (errno != EINTR) {
                    const int error = errno;
                    ::close(fd);
                    return systemReason(error);
                }
            }
            meant = &staged;
            staging = Fd();
        }
    }
    QByteArray old;
    if (readable && qint64(st.st_size) <= kKeepOldUpTo) {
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
    if (length > qint64(st.st_size)) {
        const int reserved = ::posix_fallocate(fd, 0, off_t(length));
        if (reserved != 0) {
            // Nothing written: a reservation that failed leaves the file's length.
            (void)::ftruncate(fd, st.st_size);
            ::close(fd);
            return systemReason(reserved);
        }
    }
    QByteArray copied;
    int failure = meant == &staged ? writeFromStart(fd, staged)
                  : staging         ? copyDigesting(staging.get(), fd, length, copied)
                                   : feed(fd);
    if (failure == 0 && ::ftruncate(fd, off_t(length)) != 0)
        failure = errno;
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (const auto act = lastInstant(); failure == 0 && act)
        act(dir, QByteArray(), name);
    // The file as written, from the descriptor, before another program is told it was
    // closed: of the length written, so that another program's append while it was
    // written shows as a change of its own.
    if (struct stat done {}; failure == 0 && written && ::fstat(fd, &done) == 0) {
        done.st_size = off_t(length);
        *written = FileIdentity::ofWrittenFile(done, path,
                                               meant       ? FileIdentity::digestOfBytes(*meant)
                                               : staging   ? copied
                                               : readable ? FileIdentity::writtenDigest(fd, done.st_size)
                                                          : QByteArray());
    }
    if (failure != 0 && readable && old.size() == qsizetype(st.st_size) && (st.st_size == 0 || !old.isNull())) {
        // The old bytes go back where they were.
        if (writeFromStart(fd, old) == 0 && ::ftruncate(fd, st.st_size) == 0)
            (void)::fsync(fd);
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0 && written)
        *written = FileIdentity();
    return failure == 0 ? QString() : systemReason(failure);
}

// Copies the whole file open as `from` to the start of `to`: 0, or the system's error number.
int copyWhole(int from, int to)
{
    std::vector<char> chunk(1 << 16);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, chunk.data() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : ENOSPC;
            done += w;
        }
        at += n;
    }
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

// The names of the extended attributes of a file: of the name `from` (a link followed),
// or of the file open as `fd` when `from` is null. Empty with `ok` false when they
// cannot be listed; a file system without extended attributes has none.
std::vector<std::string> attributeNames(const char* from, int fd, bool& ok)
{
    ok = true;
    const auto list = [&](char* names, size_t size) {
        return from ? ::listxattr(from, names, size) : ::flistxattr(fd, names, size);
    };
    ssize_t size = list(nullptr, 0);
    if (size < 0) {
        ok = errno == ENOTSUP;
        return {};
    }
    std::vector<char> names(size_t(size) + 1, '\0');
    size = list(names.data(), names.size());
    if (size < 0) {
        ok = false;
        return {};
    }
    std::vector<std::string> result;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1)
        result.emplace_back(name);
    return result;
}

// Gives the new file open as `fd` exactly the extended attributes of the file `from`
// (a link followed), its access list among them (the system keeps it as one): every
// one the old file has, and none it has not, so that what the folder's default access
// list gave the new file is taken away again. False when that could not be done, so
// that the new file would grant other rights than the old one or lose what another
// program keeps there.
bool copyAttributes(const QByteArray& from, int fd)
{
    bool ok = true;
    const std::vector<std::string> wanted = attributeNames(from.constData(), -1, ok);
    if (!ok)
        return false;
    const std::vector<std::string> given = attributeNames(nullptr, fd, ok);
    if (!ok)
        return false;
    for (const std::string& name : given) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(fd, name.c_str()) != 0
            && errno != ENODATA)
            return false;
    }
    for (const std::string& name : wanted) {
        const ssize_t length = ::getxattr(from.constData(), name.c_str(), nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(size_t(length) + 1);
        const ssize_t read = ::getxattr(from.constData(), name.c_str(), value.data(), value.size());
        if (read < 0 || ::fsetxattr(fd, name.c_str(), value.data(), size_t(read), 0) != 0)
            return false;
    }
    return true;
}

// The user's file a save replaces, looked up by the name the user gave, and held open
// from then on: the folder it is in and the file itself, so that what is written and
// replaced is what was looked at.
struct Target {
    QString path; // the file itself: the name, or the file a link to a file names
    bool exists = false;
    struct stat st {};
    Fd folder;      // the folder it is in (O_PATH)
    QByteArray name; // its name there
    Fd file;        // the file looked at (O_PATH), where one was there
    // The file as the user agreed to write over it, where the caller handed one, and the
    // file looked at open for reading, to judge it by its bytes at the last instant.
    const FileIdentity* agreed = nullptr;
    Fd readable;
};

const QString& changedSinceAgreed()
{
    static const QString reason = QStringLiteral("another program changed the file after the save over it was "
                                                 "agreed; its change is kept, and this save was not made");
    return reason;
}

// Empty when what stands under `t`'s name is the file the user agreed to write over
// (`agreed`: none handed, or nothing recorded, agrees with anything); else why the save
// may not go on. Judged as the window's decision judges the file, so that the question
// the window asks next speaks of the same change.
QString differsFromAgreed(Target& t, const FileIdentity* agreed)
{
    t.agreed = agreed;
    if (!agreed || !agreed->isKnown())
        return {};
    if (agreed->isAbsent())
        return t.exists ? QStringLiteral("another program put a file under that name after the save there was "
                                         "agreed; that file is kept, and this save was not made")
                        : QString();
    if (!t.exists)
        return QStringLiteral("another program deleted the file after the save over it was agreed; this save "
                              "was not made");
    t.readable.reset(::openat(t.folder.get(), t.name.constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!t.readable)
        return agreed->judgedByBytes() || !agreed->sameAs(t.st) ? changedSinceAgreed() : QString();
    if (::fstat(t.readable.get(), &st) != 0 || !sameFile(st, t.st))
        return takenMeanwhile();
    return agreed->holdsOpenFile(t.readable.get(), st) ? QString() : changedSinceAgreed();
}

std::function<void(const QString&)>& beforeLookUp()
{
    static std::function<void(const QString&)> act;
    return act;
}

std::function<void(const QString&)>& asBegun()
{
    static std::function<void(const QString&)> act;
    return act;
}

// Looks the user's name up: the file a save replaces, or why none may be.
std::optional<Target> lookUp(const QString& path, QString* why)
{
    if (*why = Folders::linkedHandOverFolder(path); !why->isEmpty())
        return std::nullopt;
    if (*why = Folders::handOverNameNotOwn(path); !why->isEmpty())
        return std::nullopt;
    Target t;
    t.path = path;
    const QByteArray native = QFile::encodeName(path);
    t.exists = ::stat(native.constData(), &t.st) == 0;
    // A name that cannot be looked up for another reason than that it is missing (a
    // link loop, a parent that is no folder) is not replaced by a file either.
    if (!t.exists && errno != ENOENT) {
        *why = systemReason(errno);
        return std::nullopt;
    }
    if (*why = linkToNoFile(path); !t.exists && !why->isEmpty())
        return std::nullopt;
    why->clear();
    // Renaming over a pipe or a device node would replace it (a system device,
    // for an administrator), and writing into one would wait or go nowhere.
    if (t.exists && !S_ISREG(t.st.st_mode)) {
        *why = QString::fromLatin1(kNotRegularReason);
        return std::nullopt;
    }
    if (t.exists) {
        // A link stays a link: the file it names is the one replaced.
        if (const QString real = QFileInfo(path).canonicalFilePath(); !real.isEmpty())
            t.path = real;
        // A file its owner made read-only is the owner's choice: it is not replaced,
        // nor made writable to be.
        if (::access(QFile::encodeName(t.path).constData(), W_OK) != 0) {
            *why = systemReason(errno);
            return std::nullopt;
        }
    }
    t.folder = openFolderOf(t.path, false, &t.name, why);
    if (!t.folder)
        return std::nullopt;
    struct stat there {};
    if (!t.exists) {
        // Nothing stood there: nothing may stand there now either.
        if (::fstatat(t.folder.get(), t.name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            *why = takenMeanwhile();
            return std::nullopt;
        }
        return t;
    }
    // The file looked at, held: another one put under the name since is not it.
    t.file.reset(::openat(t.folder.get(), t.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!t.file || ::fstat(t.file.get(), &there) != 0 || !S_ISREG(there.st_mode) || !sameFile(there, t.st)) {
        *why = takenMeanwhile();
        return std::nullopt;
    }
    t.st = there;
    return t;
}

// The rights a new file made to take `t`'s place is made with. One that replaces a file
// is its owner's alone until it is given the old file's rights, once written: a user the
// old file keeps out (by its mode, or where the folder's default access list would let
// them into a new file) could otherwise open it while it is written, and through that
// descriptor go on reading or writing the saved file. A new name takes a new file's.
mode_t temporaryRights(const Target& t)
{
    // A new file in the suite's root or settings folder is its owner's alone, as the
    // folder is.
    return t.exists || Folders::isPrivatePlace(t.path) ? 0600 : 0666;
}

// The process's umask, read without changing it (no other thread sees another one).
mode_t processUmask()
{
    QByteArray status;
    if (!TextFile::readBytes(QStringLiteral("/proc/self/status"), status, nullptr, 1 << 16))
        status.clear();
    const qsizetype at = status.indexOf("\nUmask:");
    if (at < 0)
        return 022;
    bool ok = false;
    const mode_t mask = mode_t(status.mid(at + 7, status.indexOf('\n', at + 1) - at - 7).trimmed().toUInt(&ok, 8));
    return ok ? mask : mode_t(022);
}

// How a new file written beside `t` ended.
enum class Ending { Done, InPlace, Failed, Refused };

// Gives the new file open as `fd` (the temporary `temporary` in `t`'s folder, its bytes
// written) the old file's owner, group, mode and attributes, puts it on the disk, closes
// it and lets it take the file's name, only from the file looked at. InPlace (the
// temporary gone, `*fd` open on the new file) where the new file could not be given the
// old one's owner or rights, or the file looked at was given another name meanwhile; Failed with `why` where a step failed, Refused where another file
// stands under the name now, `fd` closed. `keep` is set where the temporary's name must
// stay (it holds another program's file); else the caller removes it.
Ending finishReplacing(const Target& t, int* fd, const QByteArray& temporary, QString* why, bool* keep,
                       const QString& path = QString(), FileIdentity* written = nullptr)
{
    *keep = false;
    int failure = 0;
    if (t.exists) {
        // The rights are set after the owner, whose change clears the set-id bits, and
        // again after the attributes, as taking away an access list the folder gave
        // leaves its mask in the group's bits. The attributes are read from the file
        // looked at, wherever it is now.
        const bool kept = keepOwner(*fd, t.st) && ::fchmod(*fd, t.st.st_mode & 07777) == 0
                          && copyAttributes(throughDescriptor(t.file.get()), *fd)
                          && ::fchmod(*fd, t.st.st_mode & 07777) == 0;
        if (!kept) {
            (void)::unlinkat(t.folder.get(), temporary.constData(), 0);
            return Ending::InPlace;
        }
    }
    if (::fsync(*fd) != 0)
        failure = errno;
    // The new file as written, and the digest of its bytes, read from the descriptor
    // before the file takes the name and another program can change it.
    struct stat mine {};
    const bool knowMine = failure == 0 && written && ::fstat(*fd, &mine) == 0;
    const QByteArray digest = knowMine ? FileIdentity::writtenDigest(*fd, mine.st_size) : QByteArray();
    // A spare descriptor on the new file, closed once it took the name: where the file
    // looked at was given another name meanwhile, it is written in place from it.
    Fd spare(failure == 0 ? ::fcntl(*fd, F_DUPFD_CLOEXEC, 0) : -1);
    if (::close(std::exchange(*fd, -1)) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        *why = systemReason(failure);
        return Ending::Failed;
    }
    const auto stillAgreed = [&t] {
        struct stat st {};
        return ::fstat(t.readable.get(), &st) == 0 && t.agreed->holdsOpenFile(t.readable.get(), st, false);
    };
    const bool byBytes = t.agreed && t.agreed->judgedByBytes() && t.readable;
    const Taking taken = takeName(t.folder.get(), temporary, t.name, t.exists ? &t.st : nullptr,
                                  spare ? spare.get() : -1, why, keep,
                                  byBytes ? std::function<bool()>(stillAgreed) : std::function<bool()>());
    if (taken == Taking::OtherNames) {
        (void)::unlinkat(t.folder.get(), temporary.constData(), 0);
        if (!spare) {
            *why = otherNames();
            return Ending::Failed;
        }
        *fd = spare.release();
        return Ending::InPlace;
    }
    switch (taken) {
    case Taking::Done:
    case Taking::OtherNames:
        break;
    case Taking::Refused:
        return Ending::Refused;
    case Taking::Failed:
        return Ending::Failed;
    }
    syncFolder(t.folder.get());
    // The rename stamped the time the file's entry changed; the rest is as the file was
    // written (a change another program made since it took the name shows as another
    // time of its last write, or another length).
    if (struct stat renamed {}; knowMine && spare && ::fstat(spare.get(), &renamed) == 0 && sameFile(renamed, mine)) {
        mine.st_ctim = renamed.st_ctim;
        *written = FileIdentity::ofWrittenFile(mine, path, digest);
    }
    return Ending::Done;
}

} // namespace

namespace {
WriteResult saveStreamed(const UsersName& name, qint64 length, const StreamFeed& stream, const QByteArray* meant);
} // namespace

WriteResult save(const UsersName& name, const QByteArray& bytes)
{
    return saveStreamed(name, bytes.size(), [&bytes](int fd, bool) { return writeFromStart(fd, bytes); }, &bytes);
}

namespace {

struct SavedFile {
    QString path;
    QString canonical;
    FileIdentity written;
};

QMutex& savedFilesLock()
{
    static QMutex lock;
    return lock;
}

// The file each of the last saves of a user's file wrote, by the name it was saved under
// (and that name with its links resolved).
std::vector<SavedFile>& savedFiles()
{
    static auto* saved = new std::vector<SavedFile>; // used at exit too
    return *saved;
}

QString savedName(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString savedCanonical(const QString& absolute)
{
    const QFileInfo info(absolute);
    if (const QString whole = info.canonicalFilePath(); !whole.isEmpty())
        return whole;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? absolute : QDir(folder).filePath(info.fileName());
}

void noteSave(const QString& path, const FileIdentity& written)
{
    const QString absolute = savedName(path);
    const QString canonical = savedCanonical(absolute);
    const QMutexLocker locked(&savedFilesLock());
    auto& saved = savedFiles();
    std::erase_if(saved, [&](const SavedFile& f) { return f.path == absolute || f.canonical == canonical; });
    if (written.isKnown()) {
        // A program's windows save a handful of files each; the oldest records go.
        constexpr std::size_t kKept = 256;
        if (saved.size() >= kKept)
            saved.erase(saved.begin());
        saved.push_back({absolute, canonical, written});
    }
}

std::function<void(const QString&)>& afterSave()
{
    static std::function<void(const QString&)> act;
    return act;
}

WriteResult saveOnce(const UsersName& name, qint64 length, const StreamFeed& stream, const QByteArray* meant);
FileIdentity savedAt(const QString& path);

} // namespace

FileIdentity lastSaveOf(const UsersName& name)
{
    return savedAt(name.path());
}

FileIdentity lastSaveOf(const OwnName& name)
{
    return savedAt(name.path());
}

namespace {

FileIdentity savedAt(const QString& path)
{
    const QString absolute = savedName(path);
    const QString canonical = savedCanonical(absolute);
    const QMutexLocker locked(&savedFilesLock());
    for (const SavedFile& f : savedFiles()) {
        if (f.path == absolute || f.canonical == canonical)
            return f.written;
    }
    return {};
}

} // namespace

WriteResult save(const UsersName& name, qint64 length, const StreamFeed& stream)
{
    return saveStreamed(name, length, stream, nullptr);
}

namespace {

// `meant`, where given, are the bytes `stream` writes (see writeInPlace).
WriteResult saveStreamed(const UsersName& name, qint64 length, const StreamFeed& stream, const QByteArray* meant)
{
    // A save that fails leaves no record of an earlier one: what stands there now is not
    // known to be the window's.
    WriteResult result = saveOnce(name, length, stream, meant);
    noteSave(name.path(), result.written());
    if (result.ok()) {
        if (const auto act = afterSave())
            act(name.path());
    }
    return result;
}

WriteResult saveOnce(const UsersName& name, qint64 length, const StreamFeed& stream, const QByteArray* meant)
{
    const QString& path = name.path();
    const auto fail = [&path](const QString& why) { return WriteResult::failed(path, why); };
    const Feed feed = [&stream](int fd) { return stream(fd, false); };
    QString why;
    if (const auto act = beforeLookUp())
        act(path);
    std::optional<Target> t = lookUp(path, &why);
    if (!t)
        return fail(why);
    if (why = differsFromAgreed(*t, name.agreed()); !why.isEmpty())
        return fail(why);
    const auto inPlace = [&] {
        FileIdentity written;
        const QString failed = writeInPlace(t->folder.get(), t->name, t->st,
                                            [&stream](int fd) { return stream(fd, true); }, length, path, &written,
                                            meant);
        return failed.isEmpty() ? WriteResult::done(std::move(written)) : fail(failed);
    };
    // A file known by other names too (hard links) is written in place: a new file
    // would leave the other names with the old bytes.
    if (t->exists && t->st.st_nlink > 1)
        return inPlace();
    QByteArray temporary;
    int fd = makeTemporaryIn(t->folder.get(), t->name, temporary, temporaryRights(*t));
    if (fd < 0) {
        const int error = errno;
        // No temporary file can be made beside a file whose folder the user may
        // not write in; the file itself may still be writable.
        if (t->exists && (error == EACCES || error == EPERM || error == EROFS))
            return inPlace();
        return fail(systemReason(error));
    }
    if (const int error = feed(fd); error != 0) {
        ::close(fd);
        (void)::unlinkat(t->folder.get(), temporary.constData(), 0);
        return fail(systemReason(error));
    }
    bool keep = false;
    FileIdentity written;
    switch (finishReplacing(*t, &fd, temporary, &why, &keep, path, &written)) {
    case Ending::Done:
        return WriteResult::done(std::move(written));
    case Ending::InPlace:
        ::close(fd);
        return inPlace();
    case Ending::Failed:
    case Ending::Refused:
        break;
    }
    // The caller still has the bytes: nothing of this save is left behind.
    if (!keep)
        (void)::unlinkat(t->folder.get(), temporary.constData(), 0);
    return fail(why);
}

} // namespace

std::optional<WriteResult> overwriteInPlace(const UsersName& name, qint64 offset, const QByteArray& bytes,
                                           const std::function<bool(const struct stat&)>& unchanged,
                                           struct stat* after)
{
    const QString& path = name.path();
    QString why;
    const std::optional<Target> t = lookUp(path, &why);
    if (!t)
        return WriteResult::failed(path, why);
    if (!t->exists)
        return std::nullopt;
    // Not waiting on a pipe put in the file's place since it was looked at, nor following
    // a link put there. Opened for reading too, so that the bytes written over can be put
    // back should the write fail.
    const int fd = ::openat(t->folder.get(), t->name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !sameFile(st, t->st) || st.st_nlink != 1 || !unchanged(st)
        || offset < 0 || offset + bytes.size() > qint64(st.st_size)) {
        ::close(fd);
        return std::nullopt;
    }
    // The bytes about to be written over, kept to be put back; and the digest of the file
    // as this write makes it, from its bytes now and the new ones, whatever its size. A
    // look at the file once written could not tell the new bytes from another program's
    // rewrite of the same length made as they went in, stamped in the same tick of the
    // clock: that rewrite would be taken for the window's own.
    QByteArray old(bytes.size(), Qt::Uninitialized);
    BytesDigest digest;
    {
        QByteArray chunk(qsizetype(std::min<qint64>(qint64(1) << 20, std::max<qint64>(st.st_size, 1))), Qt::Uninitialized);
        const qint64 end = offset + bytes.size();
        for (qint64 at = 0; at < qint64(st.st_size);) {
            const ssize_t n = ::pread(fd, chunk.data(), size_t(std::min<qint64>(chunk.size(), st.st_size - at)), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fd);
                return std::nullopt;
            }
            // The part of the piece the new bytes go over.
            if (const qint64 lo = std::max(at, offset), hi = std::min(at + n, end); lo < hi) {
                std::memcpy(old.data() + (lo - offset), chunk.constData() + (lo - at), size_t(hi - lo));
                std::memcpy(chunk.data() + (lo - at), bytes.constData() + (lo - offset), size_t(hi - lo));
            }
            digest.add(QByteArrayView(chunk.constData(), n));
            at += n;
        }
    }
    const QByteArray meant = digest.result();
    const auto writeAt = [fd, offset](const QByteArray& data) {
        for (qsizetype done = 0; done < data.size();) {
            const ssize_t n = ::pwrite(fd, data.constData() + done, size_t(data.size() - done), off_t(offset + done));
            if (n > 0)
                done += n;
            else if (n == 0)
                return ENOSPC;
            else if (errno != EINTR)
                return errno;
        }
        return ::fdatasync(fd) == 0 ? 0 : errno;
    };
    int failure = writeAt(bytes);
    if (failure != 0) {
        // A write or flush that failed may have changed the file all the same (the bytes
        // are in the system's cache, and perhaps on the disk): the earlier bytes go back,
        // so that a save said to have failed leaves the file as it was.
        const int back = writeAt(old);
        (void)::close(fd);
        noteSave(path, FileIdentity());
        const QString reason = systemReason(failure);
        return WriteResult::failed(
            path, back == 0 ? QStringLiteral("%1; the file's earlier bytes were put back").arg(reason)
                            : QStringLiteral("%1, and the file's earlier bytes could not be put back (%2): it may "
                                             "hold some of the new bytes")
                                  .arg(reason, systemReason(back)));
    }
    if (const auto act = lastInstant())
        act(t->folder.get(), QByteArray(), t->name);
    // The file as written, from the descriptor, before another program is told it was
    // closed: of the length it had, as a write within it leaves that, so that another
    // program's append while it was written shows as a change of its own.
    struct stat done {};
    if (::fstat(fd, &done) != 0) {
        failure = errno;
    } else {
        done.st_size = st.st_size;
        if (after)
            *after = done;
    }
    FileIdentity written = failure == 0 ? FileIdentity::ofWrittenFile(done, path, meant) : FileIdentity();
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    WriteResult result = failure == 0 ? WriteResult::done(std::move(written)) : WriteResult::failed(path, systemReason(failure));
    noteSave(path, result.written());
    if (result.ok()) {
        if (const auto act = afterSave())
            act(path);
    }
    return result;
}

int unnamedFile(const QString& folder, int* error)
{
    const QByteArray native = QFile::encodeName(folder);
    int fd = ::open(native.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        *error = errno;
        return -1;
    }
    // A file system without unnamed files: a named one of the owner's alone from its
    // first byte, its name removed at once.
    const Fd dir(::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QByteArray name;
    fd = dir ? makeTemporaryIn(dir.get(), "workingcopy", name, S_IRUSR | S_IWUSR) : -1;
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    (void)::unlinkat(dir.get(), name.constData(), 0);
    return fd;
}

namespace {

// The new files begun beside users' files that are not yet in their places, one line each
// ("device inode path"): a program ended without its say (killed, or the machine went
// down) leaves its new file behind, hidden beside the user's file, and only this record
// tells it from a file of the same look that another program made there.
QString begunRecordPath()
{
    return QDir(Folders::suiteRoot()).filePath(QStringLiteral("New files begun beside files.txt"));
}

QByteArray begunLine(const struct stat& st, const QString& path)
{
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
           + QUrl::toPercentEncoding(path, "/");
}

// Rewrites the record under its lock: the lines `keep` keeps, then `add` where given.
void changeBegunRecord(const std::function<bool(const QByteArray& line)>& keep, const QByteArray& add = {})
{
    const QString record = begunRecordPath();
    if (add.isEmpty() && !QFileInfo::exists(record))
        return;
    Lock lock(OwnName(record + QStringLiteral(".lock")));
    if (!lock.tryLock(10000))
        return;
    QByteArray bytes;
    (void)TextFile::readBytes(record, bytes, nullptr, qint64(1) << 20);
    QList<QByteArray> kept;
    bool changed = !add.isEmpty();
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        if (keep(line))
            kept.append(line);
        else
            changed = true;
    }
    if (!add.isEmpty())
        kept.append(add);
    if (!changed)
        return;
    if (kept.isEmpty())
        (void)removeOwnFile(OwnName(record));
    else
        (void)save(OwnName(record), kept.join('\n') + '\n', Rights::OwnerOnly);
}

} // namespace

void Replacement::clearLeftovers(const QString& folder)
{
    const QString within = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    if (!folder.isEmpty() && within.isEmpty())
        return;
    changeBegunRecord([&within](const QByteArray& line) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3)
            return false;
        const QString path = QUrl::fromPercentEncoding(parts[2]);
        if (!within.isEmpty() && QFileInfo(path).path() != within)
            return true;
        const QByteArray native = QFile::encodeName(path);
        struct stat named {};
        // Gone, or another file under the name now: nothing of the suite's is left there.
        if (::lstat(native.constData(), &named) != 0 || !S_ISREG(named.st_mode)
            || QByteArray::number(quint64(named.st_dev)) != parts[0] || QByteArray::number(quint64(named.st_ino)) != parts[1])
            return false;
        const int fd = TextFile::openRegularDescriptor(path, nullptr, /*followLink=*/false);
        if (fd < 0)
            return true;
        // A program still writing it holds its lock: the file is in use, not left.
        const bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        struct stat opened {};
        const bool same = ::fstat(fd, &opened) == 0 && sameFile(opened, named);
        if (!inUse && same) {
            struct stat again {};
            if (::lstat(native.constData(), &again) == 0 && sameFile(again, named))
                (void)::unlink(native.constData());
        }
        ::close(fd);
        return inUse;
    });
}

void Replacement::forgetBegun()
{
    if (begunLine_.isEmpty())
        return;
    const QByteArray mine = begunLine_;
    begunLine_.clear();
    changeBegunRecord([&mine](const QByteArray& line) { return line != mine; });
}

namespace {

// What a save begun now and put in place later compares the file with at its end: the
// file as the user agreed to write over it, or, where the caller handed none, the file
// looked at in `t` as it stands now (or no file there).
FileIdentity agreedOrAsItStands(const UsersName& name, const Target& t)
{
    if (const FileIdentity* agreed = name.agreed(); agreed && agreed->isKnown())
        return *agreed;
    return t.exists ? FileIdentity::of(t.st, name.path()) : FileIdentity::absentAt(name.path());
}

} // namespace

Replacement::Replacement(const UsersName& name) : path_(name.path())
{
    const QString& path = path_;
    QString why;
    if (const auto act = asBegun())
        act(path);
    std::optional<Target> t = lookUp(path, &why);
    if (t)
        why = differsFromAgreed(*t, name.agreed());
    if (!t || !why.isEmpty()) {
        started_ = WriteResult::failed(path, why);
        return;
    }
    agreed_ = agreedOrAsItStands(name, *t);
    // What an earlier run left in this folder goes before a new file is begun there.
    clearLeftovers(QFileInfo(t->path).absolutePath());
    fd_ = makeTemporaryIn(t->folder.get(), t->name, temporary_, temporaryRights(*t));
    if (fd_ < 0) {
        const int error = errno;
        // The file itself may be writable: what failed is the new file beside it, in a
        // folder the user may not write in. The result names the folder, not the file.
        if (error == EACCES || error == EPERM || error == EROFS)
            started_ = WriteResult::failed(QFileInfo(t->path).absolutePath(), systemReason(error));
        else
            started_ = WriteResult::failed(path, systemReason(error));
        return;
    }
    // Held while this program has it: a new file left by a program that ended is told
    // from one in use by the lock (see clearLeftovers), and recorded to be found.
    (void)::flock(fd_, LOCK_EX | LOCK_NB);
    if (struct stat made {}; ::fstat(fd_, &made) == 0) {
        const QString folderPath = QFileInfo(QFileInfo(t->path).absolutePath()).canonicalFilePath();
        if (!folderPath.isEmpty()) {
            begunLine_ = begunLine(made, QDir(folderPath).filePath(QFile::decodeName(temporary_)));
            changeBegunRecord([](const QByteArray&) { return true; }, begunLine_);
        }
    }
    // What it replaces, remembered: the folder, held, and the file looked at.
    folder_ = t->folder.release();
    existed_ = t->exists;
    device_ = quint64(t->st.st_dev);
    inode_ = quint64(t->st.st_ino);
    keptAs_ = QFileInfo(t->path).absoluteDir().filePath(QFile::decodeName(temporary_));
}

bool Replacement::openFile(QFile& file) const
{
    return fd_ >= 0 && file.open(fd_, QIODevice::ReadWrite, QFileDevice::DontCloseHandle);
}

bool Replacement::restart()
{
    return fd_ >= 0 && ::ftruncate(fd_, 0) == 0;
}

qint64 Replacement::size() const
{
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : -1;
}

Replacement::~Replacement()
{
    discard();
    if (folder_ >= 0)
        ::close(folder_);
}

void Replacement::discard()
{
    forgetBegun();
    if (fd_ < 0)
        return;
    // Only the new file's own name goes: another program may have taken it away and put
    // a file or a link of its own there meanwhile.
    struct stat mine {};
    struct stat named {};
    const bool ours = ::fstat(fd_, &mine) == 0
                      && ::fstatat(folder_, temporary_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
                      && sameFile(named, mine);
    ::close(fd_);
    fd_ = -1;
    if (ours)
        (void)::unlinkat(folder_, temporary_.constData(), 0);
}

WriteResult Replacement::commit()
{
    if (!started_)
        return started_;
    // Whatever becomes of it, the new file is no longer one left behind: it takes the
    // file's place, goes, or stays beside it under the name the result gives the user.
    const auto forget = qScopeGuard([this] { forgetBegun(); });
    if (fd_ < 0)
        return WriteResult::failed(path_, QStringLiteral("the new file was given up"));
    int fd = fd_;
    fd_ = -1;
    // By reference: naming the new file again may put it on another descriptor.
    const auto fail = [this, &fd](const QString& why) {
        ::close(fd);
        (void)::unlinkat(folder_, temporary_.constData(), 0);
        return WriteResult::failed(path_, why);
    };
    // Another file under the name is not replaced, and the new one is not lost either: it
    // stays beside it under its own name, which the refusal gives.
    // It is named where its folder is now: a folder renamed away meanwhile took it along.
    const auto refuse = [this](const QString& why) {
        char target[PATH_MAX + 1];
        const ssize_t length = ::readlink(throughDescriptor(folder_).constData(), target, PATH_MAX);
        const QString folderNow = length > 0 ? QFile::decodeName(QByteArray(target, qsizetype(length))) : QString();
        const QString kept = folderNow.startsWith(u'/') && QFileInfo(folderNow).isDir()
                                 ? QDir(folderNow).filePath(QFile::decodeName(temporary_))
                                 : keptAs_;
        return WriteResult::failed(path_, QStringLiteral("%1; the new file was kept as \"%2\"")
                                              .arg(why, QDir::toNativeSeparators(kept)));
    };
    // The new file's name, taken away by another program while the bytes were written
    // (a cleaner of hidden files, say), is given back: the file is still open here.
    if (const QString lost = nameTheNewFile(fd); !lost.isEmpty()) {
        ::close(fd);
        return WriteResult::failed(path_, lost);
    }
    // The file is looked up again (one made read-only meanwhile is not replaced), and
    // must be the one looked at when the new file was begun, in the same folder; a name
    // left empty meanwhile takes the new file as a new name.
    QString why;
    if (const auto act = beforeLookUp())
        act(path_);
    std::optional<Target> t = lookUp(path_, &why);
    if (!t) {
        // What stands under the name now is not replaced (a link to no file, a pipe, the
        // file made read-only): the downloaded bytes stay beside it all the same.
        struct stat kept {};
        if (::fstatat(folder_, temporary_.constData(), &kept, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(why);
        ::close(fd);
        return refuse(why);
    }
    struct stat folderNow {};
    struct stat folderThen {};
    if (::fstat(t->folder.get(), &folderNow) != 0 || ::fstat(folder_, &folderThen) != 0 || !sameFile(folderNow, folderThen)) {
        ::close(fd);
        return refuse(QStringLiteral("another folder took the folder's place meanwhile"));
    }
    if (t->exists && (!existed_ || quint64(t->st.st_dev) != device_ || quint64(t->st.st_ino) != inode_)) {
        ::close(fd);
        return refuse(takenMeanwhile());
    }
    // The same file, and as the user agreed to write over it: not written to meanwhile.
    if (t->exists) {
        if (why = differsFromAgreed(*t, &agreed_); !why.isEmpty()) {
            ::close(fd);
            return refuse(why);
        }
    }
    // The earlier file went meanwhile: the new file takes an empty name, as a new file
    // does, with a new file's rights rather than the owner-only ones it was begun with to
    // stand in for the earlier file's.
    if (!t->exists && existed_ && ::fchmod(fd, temporaryRights(*t) & ~processUmask()) != 0)
        return fail(systemReason(errno));
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        return fail(systemReason(errno));
    const auto inPlace = [&] {
        const QString failed = writeInPlace(t->folder.get(), t->name, t->st,
                                            [fd](int to) { return copyWhole(fd, to); }, written.st_size);
        ::close(fd);
        (void)::unlinkat(folder_, temporary_.constData(), 0);
        return failed.isEmpty() ? WriteResult::done() : WriteResult::failed(path_, failed);
    };
    if (t->exists && t->st.st_nlink > 1)
        return inPlace();
    bool keep = false;
    switch (finishReplacing(*t, &fd, temporary_, &why, &keep)) {
    case Ending::Done:
        return WriteResult::done();
    case Ending::InPlace:
        return inPlace();
    case Ending::Refused:
        return keep ? WriteResult::failed(path_, why) : refuse(why);
    case Ending::Failed:
        break;
    }
    (void)::unlinkat(folder_, temporary_.constData(), 0);
    return WriteResult::failed(path_, why);
}

QString Replacement::nameTheNewFile(int& fd)
{
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return systemReason(errno);
    struct stat named {};
    if (::fstatat(folder_, temporary_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, mine))
        return QString();
    // A new name of its own (another file may stand under the old one now): the file
    // linked again where the system lets a file with no name left be, else its bytes
    // copied into a new file beside it. A file that still has a name elsewhere (another
    // program renamed or moved it) is copied, never linked: the target would be another
    // name of the file that program holds, and a later save of it would change both.
    const QByteArray base = QFile::encodeName(QFileInfo(path_).fileName());
    QByteArray fresh;
    for (int attempt = 0; mine.st_nlink == 0 && attempt < 100; ++attempt) {
        fresh = "." + cutName(base, NAME_MAX - 15) + "." + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        if (::linkat(AT_FDCWD, throughDescriptor(fd).constData(), folder_, fresh.constData(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = fresh;
            return QString();
        }
        if (errno != EEXIST)
            break;
    }
    const int copy = makeTemporaryIn(folder_, base, fresh, 0600);
    int failure = copy < 0 ? errno : copyWhole(fd, copy);
    if (failure == 0 && ::fchmod(copy, mine.st_mode & 07777) != 0)
        failure = errno;
    if (failure != 0) {
        if (copy >= 0) {
            ::close(copy);
            (void)::unlinkat(folder_, fresh.constData(), 0);
        }
        return QStringLiteral("another program removed the download's temporary file \"%1\" before it ended, and "
                              "its bytes could not be kept in a new one (%2)")
            .arg(QDir::toNativeSeparators(keptAs_), systemReason(failure));
    }
    ::close(fd);
    fd = copy;
    temporary_ = fresh;
    keptAs_ = QFileInfo(keptAs_).absoluteDir().filePath(QFile::decodeName(fresh));
    return QString();
}

EngineSave::EngineSave(const UsersName& users, Staging staging) : path_(users.path()), staging_(staging)
{
    const QString& path = path_;
    QString why;
    if (const auto act = asBegun())
        act(path);
    std::optional<Target> t = lookUp(path, &why);
    if (t)
        why = differsFromAgreed(*t, users.agreed());
    if (!t || !why.isEmpty()) {
        started_ = WriteResult::failed(path, why);
        return;
    }
    agreed_ = agreedOrAsItStands(users, *t);
    if (staging == Staging::BesideUsersFile) {
        // A folder only its owner may enter, beside the user's name: the engine's writes
        // land on the user's disk, and each one that fails is seen by the engine.
        const QFileInfo info(QFileInfo(path).absoluteFilePath());
        const QByteArray name = cutName(QFile::encodeName(info.fileName()), NAME_MAX - 15);
        const QByteArray stem = QFile::encodeName(info.absolutePath()) + "/." + name + ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray made = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            if (::mkdir(made.constData(), 0700) == 0) {
                folder_ = QFile::decodeName(made);
                return;
            }
            if (errno != EEXIST)
                break;
        }
        started_ = WriteResult::failed(path, systemReason(errno));
        return;
    }
    // The engine writes what it saves into files of its own in the system's temporary
    // folder and then moves them where it was told. Into a folder of another disk that
    // move is a copy, and a copy the disk cuts short is still called finished. So the
    // engine is told a folder on the disk of its own files (only its owner may enter):
    // there the move is a rename that takes no room, every byte the engine writes is a
    // write whose failure it sees, and the copy to the user's disk is the writer's own.
    QByteArray made = QFile::encodeName(QDir::tempPath()) + "/velmora-page-XXXXXX";
    if (::mkdtemp(made.data())) {
        folder_ = QFile::decodeName(made);
        return;
    }
    started_ = WriteResult::failed(path, systemReason(errno));
}

EngineSave::~EngineSave()
{
    discard();
}

void EngineSave::discard()
{
    if (!folder_.isEmpty())
        (void)removeOwnFolder(OwnName(folder_));
}

// The lock's file is made and removed inside these calls, never by a jump that leaves
// them first: the calls stay the writer's on the stack.
#define VELMORA_STAY_HERE() asm volatile("" ::: "memory")

Lock::Lock(const OwnName& name) : lock_(std::make_unique<QLockFile>(name.path())), path_(name.path()) {}

Lock::~Lock()
{
    lock_.reset();
    VELMORA_STAY_HERE();
}

void Lock::setStaleLockTime(int milliseconds)
{
    lock_->setStaleLockTime(milliseconds);
}

namespace {
// Removes the lock file `path` when no process holds it any more. Its holder keeps the
// system's lock on it from before it wrote who it is until it gives it up, and that lock
// goes with its process however the process ends: a file with its holder written in it and
// that lock free was left by a process that is gone, whatever process has its number now.
// An empty file is one being made: it is left alone.
bool removeAbandoned(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_size == 0)
        return false;
    // Still the file under that name (not one a new holder made since), then gone.
    if (::lstat(native.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return false;
    return ::unlink(native.constData()) == 0;
}
} // namespace

bool Lock::tryLock(int timeoutMilliseconds)
{
    bool locked = lock_->tryLock(0);
    if (!locked && lock_->error() == QLockFile::LockFailedError && removeAbandoned(path_))
        locked = lock_->tryLock(0);
    if (!locked && timeoutMilliseconds != 0 && lock_->error() == QLockFile::LockFailedError)
        locked = lock_->tryLock(timeoutMilliseconds);
    VELMORA_STAY_HERE();
    return locked;
}

void Lock::unlock()
{
    lock_->unlock();
    VELMORA_STAY_HERE();
}

QLockFile::LockError Lock::error() const
{
    return lock_->error();
}

namespace {

// Removes the name `path` itself (a link there, never what it names); never a folder.
// The name is removed from the folder looked at, held open, whatever is put under that
// folder's name meanwhile.
WriteResult removeName(const QString& path)
{
    QByteArray name;
    QString why;
    const Fd dir = openFolderOf(path, false, &name, &why);
    if (!dir)
        return WriteResult::failed(path, why);
    struct stat st {};
    if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return WriteResult::failed(path, systemReason(errno));
    if (S_ISDIR(st.st_mode))
        return WriteResult::failed(path, systemReason(EISDIR));
    // A folder put there meanwhile is not removed either (unlink takes no folder).
    if (::unlinkat(dir.get(), name.constData(), 0) != 0)
        return WriteResult::failed(path, systemReason(errno));
    VELMORA_STAY_HERE();
    return WriteResult::done();
}

} // namespace

WriteResult removeOwnFile(const OwnName& name)
{
    return removeName(name.path());
}

WriteResult remove(const UsersName& name)
{
    return removeName(name.path());
}

TemporaryFolder::TemporaryFolder()
{
    QByteArray name = QFile::encodeName(QDir::tempPath()) + "/velmora-XXXXXX";
    if (::mkdtemp(name.data()))
        path_ = QFile::decodeName(name);
    else
        error_ = systemReason(errno);
}

TemporaryFolder::~TemporaryFolder()
{
    if (!path_.isEmpty())
        (void)removeOwnFolder(OwnName(path_));
    VELMORA_STAY_HERE();
}

QString TemporaryFolder::filePath(const QString& name) const
{
    return path_ + u'/' + name;
}

namespace {

// Removes everything in the folder open as `fd` (closed here): each name is removed from
// that folder, and each folder in it opened from it, a link not followed, so that a
// folder swapped for a link meanwhile never leads the removal elsewhere. A link is
// removed itself. False when something stays.
bool emptyFolder(int fd)
{
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    bool whole = true;
    for (const std::string& name : names) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            whole = false;
            continue;
        }
        const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0 || !emptyFolder(inner) || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
            whole = false;
    }
    ::closedir(folder);
    return whole;
}

} // namespace

WriteResult removeOwnFolder(const OwnName& name)
{
    const QString& path = name.path();
    const QString notWhole = QStringLiteral("the folder could not be removed whole");
    QByteArray last;
    QString why;
    int error = 0;
    const Fd parent = openFolderOf(path, false, &last, &why, &error);
    if (!parent)
        return error == ENOENT ? WriteResult::done() : WriteResult::failed(path, why);
    struct stat st {};
    if (::fstatat(parent.get(), last.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? WriteResult::done() : WriteResult::failed(path, systemReason(errno));
    if (!S_ISDIR(st.st_mode)) {
        // A link under the folder's name is removed itself, never followed.
        if (!S_ISLNK(st.st_mode))
            return WriteResult::failed(path, systemReason(ENOTDIR));
        if (::unlinkat(parent.get(), last.constData(), 0) != 0 && errno != ENOENT)
            return WriteResult::failed(path, systemReason(errno));
        return WriteResult::done();
    }
    const int folder = ::openat(parent.get(), last.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return WriteResult::failed(path, systemReason(errno));
    // Emptied as opened; its name then goes only while it is still a folder's.
    if (!emptyFolder(folder) || ::unlinkat(parent.get(), last.constData(), AT_REMOVEDIR) != 0)
        return WriteResult::failed(path, notWhole);
    return WriteResult::done();
}

QString EngineSave::enginePath() const
{
    if (folder_.isEmpty())
        return QString();
    // The engine puts the page's parts in a folder named for the page, its last
    // extension replaced by "_files"; a name too long for that folder's is given to the
    // engine shortened (whole characters only), so that the page keeps its parts: they
    // go beside the user's file under the shortened name, which the page names.
    const QString name = QFileInfo(path_).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    const auto bytes = [](const QString& text) { return QFile::encodeName(text).size(); };
    constexpr qsizetype kPartsSuffix = 6; // "_files"
    while (!stem.isEmpty() && bytes(stem) + kPartsSuffix > NAME_MAX) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return folder_ + u'/' + stem + extension;
}

namespace {

// Puts the file another program finished under `written` (in a folder of the writer's
// beside the user's file `path`, so on its disk) in the user's file's place, by renames
// alone: it is moved beside the user's file under a name of the writer's and then takes
// the name as a new file of the writer's does (the old file's owner, rights and
// attributes given to it first; copied over the old file in place, a block at a time,
// only where a new file may not take its place).
WriteResult putInPlace(const UsersName& name, const QString& written)
{
    const QString& path = name.path();
    const auto fail = [&path](const QString& why) { return WriteResult::failed(path, why); };
    QString why;
    if (const auto act = beforeLookUp())
        act(path);
    std::optional<Target> t = lookUp(path, &why);
    if (!t)
        return fail(why);
    if (why = differsFromAgreed(*t, name.agreed()); !why.isEmpty())
        return fail(why);
    QByteArray writtenName;
    const Fd staging = openFolderOf(written, false, &writtenName, &why);
    if (!staging)
        return fail(why);
    int fd = ::openat(staging.get(), writtenName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(systemReason(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return fail(QStringLiteral("the web engine wrote no file of its own"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Its owner's alone until it has the old file's rights (see temporaryRights); under a
    // new name, a new file's rights, whatever the other program gave its own file.
    (void)::fchmod(fd, t->exists ? 0600 : temporaryRights(*t) & ~processUmask());
    const QByteArray stem = "." + cutName(t->name, NAME_MAX - 15) + ".";
    QByteArray temporary;
    int moved = EEXIST;
    for (int attempt = 0; attempt < 100 && moved == EEXIST; ++attempt) {
        temporary = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        moved = ::renameat2(staging.get(), writtenName.constData(), t->folder.get(), temporary.constData(),
                            RENAME_NOREPLACE) == 0
                    ? 0
                    : errno;
    }
    if (moved != 0) {
        ::close(fd);
        return fail(systemReason(moved));
    }
    bool keep = false;
    switch (finishReplacing(*t, &fd, temporary, &why, &keep)) {
    case Ending::Done:
        return WriteResult::done();
    case Ending::InPlace: {
        const QString failed = writeInPlace(t->folder.get(), t->name, t->st,
                                            [fd](int to) { return copyWhole(fd, to); }, qint64(st.st_size));
        ::close(fd);
        return failed.isEmpty() ? WriteResult::done() : fail(failed);
    }
    case Ending::Failed:
    case Ending::Refused:
        break;
    }
    if (fd >= 0)
        ::close(fd);
    if (!keep)
        (void)::unlinkat(t->folder.get(), temporary.constData(), 0);
    return fail(why);
}

} // namespace

namespace {
// A folder's entries as the writer knows them, by name: each one's kind and inode and, for
// a regular file, its size, the time of its last write and the digest of its bytes.
using FolderEntries = std::map<QByteArray, QByteArray>;
QByteArray folderEntry(int folder, const QByteArray& name);
bool madeFolderBySuite(const QString& path, int folder, FolderEntries* entries);
void recordMadeFolder(const QString& path, int folder, const FolderEntries& entries);
} // namespace

WriteResult EngineSave::commit(bool partsFolderAgreed)
{
    if (!started_)
        return started_;
    const auto fail = [this](const QString& why) { return WriteResult::failed(path_, why); };
    auto cleanUp = qScopeGuard([this] { discard(); });
    // What the program wrote, held open: copied from a block at a time (a page of any size
    // a page may have), or, on the user's disk already (a download), put in place itself.
    // A page of no bytes is no page the engine meant to save; a download may be empty.
    QString why;
    int openError = 0;
    const Fd page(TextFile::openRegularDescriptor(enginePath(), &openError, false));
    if (!page)
        return fail(openError == 0 ? QString::fromLatin1(kNotRegularReason) : systemReason(openError));
    struct stat pageStat {};
    if (::fstat(page.get(), &pageStat) != 0)
        return fail(systemReason(errno));
    if (!S_ISREG(pageStat.st_mode))
        return fail(QString::fromLatin1(kNotRegularReason));
    if (pageStat.st_size == 0 && staging_ == Staging::OnTemporaryDisk)
        return fail(QStringLiteral("the web engine wrote no page"));
    // The page's parts are first put on the page's disk, each folder's files in a folder
    // of the save's own beside the page (moved there where the engine's files are on that
    // disk, else copied, every write's failure seen); then the page is saved; only then
    // do the parts take their names, by renames on that disk, which take no room. A save
    // cut short anywhere before leaves the earlier page and every file of its parts as
    // they were. The page's folder, each parts' folder and each folder of the save's own
    // are held open from when they are looked at: what is put under their names since
    // is never written into.
    const QDir beside = QFileInfo(QFileInfo(path_).absoluteFilePath()).absoluteDir();
    QByteArray pageName;
    const Fd besideDir = openFolderOf(path_, false, &pageName, &why);
    if (!besideDir)
        return fail(why);
    struct Staged {
        QString into;       // the parts' folder beside the page
        QByteArray name;    // its name there
        QByteArray staging; // the name of the save's own folder there, on the page's disk
        Fd stagingDir;      // that folder
        Fd intoDir;         // the parts' folder that stood there (an earlier page's), if one did
        FolderEntries before; // what that folder held as looked at
        FolderEntries put;    // the parts as the writer put them in the save's own folder
        bool whole = false;   // the save's own folder took the parts' name
    };
    std::vector<Staged> staged;
    const auto dropStaged = qScopeGuard([&staged, &beside] {
        for (const Staged& s : staged)
            if (!s.staging.isEmpty())
                (void)removeOwnFolder(OwnName(beside.filePath(QFile::decodeName(s.staging))));
    });
    const auto inFolder = [](const QString& folder) {
        return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    };
    const QString kLinkNeverWrittenThrough =
        QStringLiteral("a link stands under that name, and a link is never written through");
    const auto linkedOrOdd = [&kLinkNeverWrittenThrough](int dir, const QByteArray& name) -> QString {
        struct stat there {};
        if (::fstatat(dir, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
            return {};
        if (S_ISLNK(there.st_mode))
            return kLinkNeverWrittenThrough;
        return S_ISREG(there.st_mode) ? QString() : QString::fromLatin1(kNotRegularReason);
    };
    // The parts' folder under `name` beside the page, held; why not where it is a link or
    // no folder.
    const auto openParts = [&](const QByteArray& name, Fd* into) -> QString {
        into->reset(::openat(besideDir.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (*into)
            return {};
        struct stat there {};
        if (::fstatat(besideDir.get(), name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
            return S_ISLNK(there.st_mode) ? kLinkNeverWrittenThrough : QStringLiteral("it is not a folder");
        return systemReason(errno);
    };
    const QFileInfoList parts = QDir(folder_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    // A folder of the parts' name is written into only where the writer made it (an
    // earlier save of the page's) and nobody changed it since, or where the user agreed:
    // another is the user's, who may keep files of those names in it. What it holds as
    // looked at here is what the writer keeps as the folder's besides the parts it puts.
    struct Found {
        dev_t device = 0;
        ino_t inode = 0;
        FolderEntries entries;
    };
    std::map<QByteArray, Found> found;
    for (const QFileInfo& part : parts) {
        struct stat there {};
        const QByteArray partName = QFile::encodeName(part.fileName());
        if (::fstatat(besideDir.get(), partName.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(there.st_mode))
            continue;
        const Fd folder(::openat(besideDir.get(), partName.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Found& f = found[partName];
        const bool made = folder && madeFolderBySuite(beside.filePath(part.fileName()), folder.get(), &f.entries);
        if (!partsFolderAgreed && !made) {
            cleanUp.dismiss();
            return WriteResult::usersFileThere(beside.filePath(part.fileName()));
        }
        struct stat held {};
        if (folder && ::fstat(folder.get(), &held) == 0) {
            f.device = held.st_dev;
            f.inode = held.st_ino;
        }
    }
    for (const QFileInfo& part : parts) {
        const QString into = beside.filePath(part.fileName());
        const QByteArray partName = QFile::encodeName(part.fileName());
        // The parts' folder is a name the save makes for itself: a link there (to another
        // folder of the user's, say) is never written through, nor is anything but a folder.
        Fd intoDir;
        FolderEntries before;
        struct stat there {};
        if (::fstatat(besideDir.get(), partName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            if (const QString why = openParts(partName, &intoDir); !why.isEmpty())
                return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(into), why));
            // The folder looked at above, not another put under its name since.
            const auto checked = found.find(partName);
            struct stat held {};
            if (checked == found.end() || ::fstat(intoDir.get(), &held) != 0 || held.st_dev != checked->second.device
                || held.st_ino != checked->second.inode)
                return fail(QStringLiteral("%1: another program put a folder of that name there while the page was "
                                           "being saved; the page's parts were not put into it")
                                .arg(QDir::toNativeSeparators(into)));
            before = checked->second.entries;
        }
        const QByteArray stem = "." + cutName(partName, NAME_MAX - 15) + ".";
        QByteArray made;
        int madeError = EEXIST;
        for (int attempt = 0; attempt < 100 && madeError == EEXIST; ++attempt) {
            made = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            madeError = ::mkdirat(besideDir.get(), made.constData(), 0777) == 0 ? 0 : errno;
        }
        if (madeError != 0)
            return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(into), systemReason(madeError)));
        Fd stagingDir(::openat(besideDir.get(), made.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int openError = errno;
        staged.push_back({into, partName, made, std::move(stagingDir), std::move(intoDir), std::move(before), {}});
        Staged& s = staged.back();
        if (!s.stagingDir)
            return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(into), systemReason(openError)));
        for (const QFileInfo& file : inFolder(part.absoluteFilePath())) {
            const QString there = QDir(into).filePath(file.fileName());
            const QByteArray name = QFile::encodeName(file.fileName());
            if (const QString why = s.intoDir ? linkedOrOdd(s.intoDir.get(), name) : QString(); !why.isEmpty())
                return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(there), why));
            if (::renameat(AT_FDCWD, QFile::encodeName(file.absoluteFilePath()).constData(), s.stagingDir.get(),
                           name.constData())
                == 0) {
                s.put[name] = folderEntry(s.stagingDir.get(), name);
                continue;
            }
            if (errno != EXDEV)
                return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(there), systemReason(errno)));
            const Fd from(::open(QFile::encodeName(file.absoluteFilePath()).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
            if (!from)
                return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(there), systemReason(errno)));
            const Fd copy(::openat(s.stagingDir.get(), name.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
            int failure = copy ? copyWhole(from.get(), copy.get()) : errno;
            if (failure == 0 && ::fsync(copy.get()) != 0)
                failure = errno;
            if (failure != 0)
                return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(there), systemReason(failure)));
            s.put[name] = folderEntry(s.stagingDir.get(), name);
        }
    }
    const int pageFd = page.get();
    if (const WriteResult saved = staging_ == Staging::BesideUsersFile
                                      ? putInPlace(UsersName(path_, agreed_), enginePath())
                                      : save(UsersName(path_, agreed_), qint64(pageStat.st_size),
                                             [pageFd](int to, bool) { return copyWhole(pageFd, to); });
        !saved)
        return saved;
    for (Staged& s : staged) {
        // A folder of the save's own takes the parts' name whole where none stood there.
        if (!s.intoDir
            && ::renameat2(besideDir.get(), s.staging.constData(), besideDir.get(), s.name.constData(), RENAME_NOREPLACE)
                   == 0) {
            s.staging.clear();
            s.whole = true;
            continue;
        }
        // An earlier page's parts' folder: the new parts replace their names one by one,
        // beside the user's other files there, in the folder looked at (a link put under
        // its name meanwhile is not written through); where none stood there when looked
        // at, the folder standing there now is looked at as such.
        if (!s.intoDir) {
            if (const QString why = openParts(s.name, &s.intoDir); !why.isEmpty())
                return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(s.into), why));
            // None stood there when looked at: the folder there now was made meanwhile, by
            // another program (a sync tool restoring the user's own, say) unless by the
            // writer. Nobody was asked about it, so nothing of it is replaced.
            if (!madeFolderBySuite(s.into, s.intoDir.get(), &s.before))
                return fail(QStringLiteral("%1: another program made a folder of that name while the page was "
                                           "being saved; the page's parts were not put into it")
                                .arg(QDir::toNativeSeparators(s.into)));
        }
        const QString stagingPath = beside.filePath(QFile::decodeName(s.staging));
        for (const QFileInfo& file : inFolder(stagingPath)) {
            const QString there = QDir(s.into).filePath(file.fileName());
            const QByteArray name = QFile::encodeName(file.fileName());
            if (const QString why = linkedOrOdd(s.intoDir.get(), name); !why.isEmpty())
                return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(there), why));
            if (::renameat(s.stagingDir.get(), name.constData(), s.intoDir.get(), name.constData()) != 0)
                return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(there), systemReason(errno)));
        }
    }
    // For tests: another program that changes a folder of the parts as soon as they are in it.
    if (const auto act = afterSave())
        for (const Staged& s : staged)
            act(s.into);
    // The parts' folders are the writer's now, as it made them (what each held as looked
    // at, and the parts it put there as it put them), never as they stand after another
    // program's change the instant they were written: a later save of the page writes
    // into them unasked, until someone changes them.
    for (const Staged& s : staged) {
        FolderEntries made = s.before;
        for (const auto& [name, entry] : s.put)
            made[name] = entry;
        recordMadeFolder(s.into, s.whole ? s.stagingDir.get() : s.intoDir.get(), made);
    }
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

WriteResult saveMakingFolder(const UsersName& name, const QByteArray& bytes)
{
    const QString& path = name.path();
    if (const QString why = Folders::linkedHandOverFolder(path); !why.isEmpty())
        return WriteResult::failed(path, why);
    QByteArray last;
    QString why;
    if (!openFolderOf(path, true, &last, &why))
        return WriteResult::failed(path, why);
    return save(name, bytes);
}

namespace {

// The record of the files the suite wrote under names of its own beside the user's files:
// a line for each, its state as written (device, inode, size, the times its bytes and
// its entry last changed, to the nanosecond) and its name. A file there matches its
// line only while nobody wrote, replaced, renamed or changed it since. Kept in the
// suite's root, so that a later run knows what an earlier one made.
QString madeRecordPath()
{
    return QDir(Folders::suiteRoot()).filePath(QStringLiteral("Names made beside files.txt"));
}

constexpr qint64 kMadeRecordLimit = qint64(4) << 20;
constexpr qsizetype kMadeRecordLines = 2000;

// The file's name in its folder as the folder really is: a page's folder reached through a
// link is the same folder, and what the suite made there is its own by either way in.
QByteArray madeKey(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString key = folder.isEmpty() ? info.filePath() : QDir(folder).filePath(info.fileName());
    return QUrl::toPercentEncoding(key, "/");
}

QByteArray madeLine(const QByteArray& key, const struct stat& st)
{
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
           + QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(st.st_ctim.tv_sec))
           + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec)) + ' ' + key;
}

QList<QByteArray> madeLines()
{
    QByteArray bytes;
    if (!TextFile::readBytes(madeRecordPath(), bytes, nullptr, kMadeRecordLimit))
        return {};
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

QByteArray keyOfLine(const QByteArray& line)
{
    const qsizetype cut = line.lastIndexOf(' ');
    return cut < 0 ? QByteArray() : line.mid(cut + 1);
}

// Whether the file `st` describes under `path` is one the suite wrote there, unchanged.
bool madeBySuite(const QString& path, const struct stat& st)
{
    return madeLines().contains(madeLine(madeKey(path), st));
}

// The entry `name` of the folder open as `folder` (see FolderEntries); empty for none.
QByteArray folderEntry(int folder, const QByteArray& name)
{
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    const QByteArray kind = QByteArray::number(quint64(st.st_mode & S_IFMT)) + ' ' + QByteArray::number(quint64(st.st_ino));
    if (!S_ISREG(st.st_mode))
        return kind;
    // Its bytes too: a rewrite of the same length in the tick of the clock the part was
    // written in leaves its size and times as they were.
    // Read through the suite's reader, in the folder held (never a link, nor what another
    // folder put under its name holds).
    const Fd file(TextFile::openRegularDescriptor(
        QStringLiteral("/proc/self/fd/%1/%2").arg(folder).arg(QFile::decodeName(name)), nullptr, false));
    struct stat opened {};
    if (!file || ::fstat(file.get(), &opened) != 0 || opened.st_ino != st.st_ino)
        return kind;
    return kind + ' ' + QByteArray::number(qint64(opened.st_size)) + ' ' + QByteArray::number(qint64(opened.st_mtim.tv_sec))
           + '.' + QByteArray::number(qint64(opened.st_mtim.tv_nsec)) + ' '
           + FileIdentity::writtenDigest(file.get(), opened.st_size).toHex();
}

// What the folder open as `folder` holds now; false when it could not be read whole.
bool readFolderEntries(int folder, FolderEntries* entries)
{
    entries->clear();
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return false;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return false;
    }
    const auto closing = qScopeGuard([dir] { ::closedir(dir); });
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        (*entries)[name] = folderEntry(folder, name);
    }
    return true;
}

// A folder's line in the record: the folder (device, inode) and a digest of its entries.
QByteArray folderLine(const QByteArray& key, const struct stat& st, const FolderEntries& entries)
{
    QByteArray listed;
    for (const auto& [name, entry] : entries)
        listed += name.toHex() + ' ' + entry + '\n';
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + " folder "
           + FileIdentity::digestOfBytes(listed).toHex() + ' ' + key;
}

// Whether the folder open as `folder`, under `path`, is one the suite made there and
// nobody changed since (no entry added, removed, renamed, replaced or written to).
// `entries` gets what it holds now.
bool madeFolderBySuite(const QString& path, int folder, FolderEntries* entries)
{
    struct stat st {};
    if (::fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || !readFolderEntries(folder, entries))
        return false;
    return madeLines().contains(folderLine(madeKey(path), st, *entries));
}

// Whether a line of the record still speaks of the file or folder under its name: a file
// unchanged; a folder, the same folder (what it holds is judged when it is written into).
bool lineStillHolds(const QByteArray& line)
{
    const QByteArray key = keyOfLine(line);
    struct stat st {};
    if (key.isEmpty() || ::lstat(QFile::encodeName(QUrl::fromPercentEncoding(key)).constData(), &st) != 0)
        return false;
    if (const QList<QByteArray> fields = line.split(' '); fields.size() == 5 && fields[2] == "folder")
        return S_ISDIR(st.st_mode) && fields[0] == QByteArray::number(quint64(st.st_dev))
               && fields[1] == QByteArray::number(quint64(st.st_ino));
    return madeLine(key, st) == line;
}

// Keeps `line` as the record of what the suite made under `key`, in place of any earlier
// one; lines of files no longer as written are dropped on the way.
void keepMadeLine(const QByteArray& key, const QByteArray& line)
{
    const QString record = madeRecordPath();
    Lock lock(OwnName(record + QStringLiteral(".lock")));
    if (!lock.tryLock(10000))
        return;
    QList<QByteArray> kept;
    for (const QByteArray& earlier : madeLines()) {
        if (keyOfLine(earlier) == key || !lineStillHolds(earlier))
            continue;
        kept.append(earlier);
    }
    kept.append(line);
    if (kept.size() > kMadeRecordLines)
        kept.erase(kept.begin(), kept.end() - kMadeRecordLines);
    (void)save(OwnName(record), kept.join('\n') + '\n', Rights::OwnerOnly);
}

// Records the folder open as `folder`, under `path`, as the suite's own, holding
// `entries`: what the writer made it hold, not what it holds a moment later.
void recordMadeFolder(const QString& path, int folder, const FolderEntries& entries)
{
    struct stat st {};
    if (::fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    const QByteArray key = madeKey(path);
    keepMadeLine(key, folderLine(key, st, entries));
}

// Records the file under `path` (its name itself looked at, to see that the writer's file
// still stands there) as the suite's own, as the writer made it: `made`, from its own
// descriptor (a change another program made as soon as the file took the name leaves the
// file another program's).
void recordMade(const QString& path, const struct stat& made)
{
    struct stat now {};
    if (::lstat(QFile::encodeName(path).constData(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_nlink != 1
        || !sameFile(now, made))
        return;
    const QByteArray key = madeKey(path);
    keepMadeLine(key, madeLine(key, made));
}

} // namespace

namespace {
WriteResult saveOwn(const OwnName& name, const Feed& feed, Rights rights, bool agreed);
} // namespace

WriteResult replaceUsersFile(const OwnName& name, const QByteArray& bytes)
{
    // The user's Yes is for their file under the suite's name, not for what a link or a
    // second name put there while they were asked leads to: still a name of the suite's
    // own, never written through a link or into another file.
    return saveOwn(name, [&bytes](int fd) { return writeFromStart(fd, bytes); }, Rights::NewFile, true);
}

WriteResult save(const OwnName& name, const QByteArray& bytes, Rights rights)
{
    return save(name, [&bytes](int fd) { return writeFromStart(fd, bytes); }, rights);
}

WriteResult save(const OwnName& name, const Feed& feed, Rights rights)
{
    return saveOwn(name, feed, rights, false);
}

namespace {
// `agreed`: the user said a file of theirs standing under a name beside their files may go.
WriteResult saveOwn(const OwnName& name, const Feed& feed, Rights rights, bool agreed)
{
    const QString& path = name.path();
    const bool ownerOnly = rights == Rights::OwnerOnly;
    const auto fail = [&path](const QString& why) {
        noteSave(path, FileIdentity());
        return WriteResult::failed(path, why);
    };
    if (const QString why = Folders::linkedHandOverFolder(path); !why.isEmpty())
        return fail(why);
    // The folder, made where missing, is held from here on: the new file goes into it
    // and takes its name there, whatever is put under the folder's name meanwhile.
    QByteArray last;
    QString why;
    const Fd dir = openFolderOf(path, true, &last, &why);
    if (!dir)
        return fail(why);
    const char* const native = last.constData();
    // What stands under the name now, the name itself looked at (a link not followed):
    // nothing (an empty optional), a file that may be replaced (an empty reason), or
    // why it may not.
    const auto standing = [&dir, native](struct stat& st) -> std::optional<QString> {
        // What the name leads to first, so that a pipe behind a link is called what it
        // is; then the name itself.
        if (::fstatat(dir.get(), native, &st, 0) != 0 && errno != ENOENT)
            return systemReason(errno);
        if (::fstatat(dir.get(), native, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? std::nullopt : std::optional<QString>(systemReason(errno));
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return QString::fromLatin1(kNotRegularReason);
        if (struct stat behind {}; S_ISLNK(st.st_mode) && ::fstatat(dir.get(), native, &behind, 0) == 0
                                   && !S_ISREG(behind.st_mode))
            return QString::fromLatin1(kNotRegularReason);
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("a link stands under that name, and a link is never written through");
        if (st.st_nlink > 1)
            return otherNames();
        if (st.st_uid != ::geteuid())
            return QStringLiteral("another user's file stands under that name");
        return QString();
    };
    struct stat old {};
    const std::optional<QString> there = standing(old);
    if (there && !there->isEmpty())
        return fail(*there);
    const bool replacing = there.has_value();
    // Beside the user's files, a file there the suite did not make is the user's.
    if (replacing && name.isBesideUsersFiles() && !agreed && !madeBySuite(path, old))
        return WriteResult::usersFileThere(path);
    // The earlier copy, held: its rights and attributes are read from it, not from
    // whatever stands under the name by then.
    Fd earlier;
    if (replacing) {
        earlier.reset(::openat(dir.get(), native, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat held {};
        if (!earlier || ::fstat(earlier.get(), &held) != 0 || !sameFile(held, old))
            return fail(takenMeanwhile());
    }

    // The new file: made under a name of its own that nothing stood under (a link there
    // is not followed).
    QByteArray temporary;
    // Its owner's alone while it is written where it replaces a file (see temporaryRights).
    // A new file in the suite's root or settings folder is its owner's alone.
    const int fd = makeTemporaryIn(dir.get(), last, temporary,
                                   ownerOnly || replacing || Folders::isPrivatePlace(path) ? 0600 : 0666);
    if (fd < 0)
        return fail(systemReason(errno));
    int failure = feed(fd);
    // An earlier copy replaced leaves its rights and attributes exactly as they were
    // (what the folder's default access list gave the new file taken away again).
    if (failure == 0 && replacing && !ownerOnly
        && !(::fchmod(fd, old.st_mode & 07777) == 0 && copyAttributes(throughDescriptor(earlier.get()), fd)
             && ::fchmod(fd, old.st_mode & 07777) == 0))
        failure = errno != 0 ? errno : EPERM;
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    // The new file as written, for a window that keeps the file (see lastSaveOf).
    struct stat made {};
    const bool knowMade = failure == 0 && ::fstat(fd, &made) == 0;
    const QByteArray digest = knowMade ? FileIdentity::writtenDigest(fd, made.st_size) : QByteArray();
    // The new file, held until it took the name: the name is then known to hold it.
    const Fd mine(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    why = failure == 0 ? QString() : systemReason(failure);
    bool keep = false;
    if (why.isEmpty() && replacing) {
        // Only the very file looked at is replaced: what stands there is looked at once
        // more, for a reason to give, and the new file then takes the name only from
        // that file (see takeName); a rename never writes into what stood there.
        struct stat now {};
        const std::optional<QString> still = standing(now);
        if (!still || !still->isEmpty() || !sameFile(now, old))
            why = still && !still->isEmpty() ? *still : takenMeanwhile();
        else if (takeName(dir.get(), temporary, last, &old, mine ? mine.get() : -1, &why, &keep) == Taking::OtherNames)
            why = otherNames();
    } else if (why.isEmpty()) {
        // The name is taken only while nothing stands under it.
        (void)takeName(dir.get(), temporary, last, nullptr, -1, &why, &keep);
    }
    if (!why.isEmpty()) {
        if (!keep)
            (void)::unlinkat(dir.get(), temporary.constData(), 0);
        return fail(why);
    }
    syncFolder(dir.get());
    FileIdentity written;
    if (struct stat renamed {}; knowMade && mine && ::fstat(mine.get(), &renamed) == 0 && sameFile(renamed, made)) {
        made.st_ctim = renamed.st_ctim;
        written = FileIdentity::ofWrittenFile(made, path, digest);
        if (name.isBesideUsersFiles())
            recordMade(path, made);
    }
    noteSave(path, written);
    if (const auto act = afterSave())
        act(path);
    return WriteResult::done(std::move(written));
}
} // namespace

FeedDevice::FeedDevice(int fd) : fd_(fd)
{
    (void)open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 FeedDevice::writeData(const char* data, qint64 length)
{
    if (error_ != 0)
        return -1;
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd_, data + done, size_t(length - done), at_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = errno;
            return -1;
        }
        done += n;
        at_ += n;
    }
    return done;
}

void reportWritesPastTheSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace Testing {
void setAfterSave(std::function<void(const QString& path)> act)
{
    afterSave() = std::move(act);
}

void setAtLastInstant(std::function<void(int folder, const QByteArray& temporary, const QByteArray& name)> act)
{
    lastInstant() = std::move(act);
}

void setBeforeLookUp(std::function<void(const QString& path)> act)
{
    beforeLookUp() = std::move(act);
}

void setAsBegun(std::function<void(const QString& path)> act)
{
    asBegun() = std::move(act);
}
} // namespace Testing

} // namespace FileWriter
} // namespace platform
