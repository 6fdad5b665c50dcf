#include "hexview/hexfile.h"

#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hexview {
namespace {

QString describeErrno(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Copies ranges of `in` to the same offsets of `out`, in increasing order, skipping
// holes of `in` (the caller has sized `out`, so skipped ranges read as zero there).
// The data extent last found is kept, so a long hole costs two lookups, not one
// per chunk.
class ExtentCopier {
public:
    ExtentCopier(int in, int out, bool startWriteback) : in_(in), out_(out), writeback_(startWriteback) {}

    FileStatus copy(qint64 from, qint64 to)
    {
        for (qint64 pos = from; pos < to;) {
            if (!known_ || pos >= dataEnd_)
                findExtent(pos);
            if (dataStart_ >= to)
                return {}; // the rest of the range is a hole
            const qint64 a = std::max(pos, dataStart_);
            const qint64 b = std::min(to, dataEnd_);
            if (FileStatus s = copyData(a, b); !s)
                return s;
            if (writeback_)
                ::sync_file_range(out_, a, b - a, SYNC_FILE_RANGE_WRITE);
            pos = b;
        }
        return {};
    }

private:
    static constexpr qint64 kNone = std::numeric_limits<qint64>::max();

    void findExtent(qint64 pos)
    {
        known_ = true;
        const off_t data = ::lseek(in_, pos, SEEK_DATA);
        if (data < 0) {
            // no more data; or no hole support, and then all of it is data
            dataStart_ = errno == ENXIO ? kNone : pos;
            dataEnd_ = kNone;
            return;
        }
        const off_t hole = ::lseek(in_, data, SEEK_HOLE);
        dataStart_ = data;
        dataEnd_ = hole < 0 ? kNone : hole;
    }

    FileStatus copyData(qint64 from, qint64 to)
    {
        off_t inOff = from;
        off_t outOff = from;
        while (inOff < to) {
            const size_t want = size_t(to - inOff);
            if (useCopyRange_) {
                const ssize_t n = ::copy_file_range(in_, &inOff, out_, &outOff, want, 0);
                if (n > 0)
                    continue;
                if (n == 0)
                    return FileStatus::failure(EIO, QStringLiteral("The file became shorter while it was copied."));
                if (errno == EINTR)
                    continue;
                if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
                    return FileStatus::fromErrno(errno);
                useCopyRange_ = false;
            }
            char buffer[65536];
            const ssize_t n = ::pread(in_, buffer, std::min(want, sizeof buffer), inOff);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return FileStatus::fromErrno(errno);
            if (n == 0)
                return FileStatus::failure(EIO, QStringLiteral("The file became shorter while it was copied."));
            ssize_t done = 0;
            while (done < n) {
                const ssize_t w = ::pwrite(out_, buffer + done, size_t(n - done), outOff + done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    return FileStatus::fromErrno(errno);
                done += w;
            }
            inOff += n;
            outOff += n;
        }
        return {};
    }

    int in_;
    int out_;
    bool writeback_;
    bool useCopyRange_ = true;
    bool known_ = false;
    qint64 dataStart_ = 0;
    qint64 dataEnd_ = 0;
};

// Makes `out` hold exactly the `size` bytes of `in`: a clone where the file system
// shares blocks, else chunk by chunk with the percentages after each chunk.
FileStatus copyWhole(int in, int out, qint64 size, const CopyProgress& progress, bool startWriteback)
{
    const auto report = [&](int percent) { return !progress || progress(percent); };
    if (::ioctl(out, FICLONE, in) == 0) {
        report(100);
        return {};
    }
    if (::ftruncate(out, 0) != 0 || ::ftruncate(out, size) != 0)
        return FileStatus::fromErrno(errno);
    ExtentCopier copier(in, out, startWriteback);
    if (size <= HexFile::kChunk) {
        if (FileStatus s = copier.copy(0, size); !s)
            return s;
        report(100);
        return {};
    }
    // Whole chunks go in spans of several per system call; each chunk's percentage
    // is still reported, in order, once its span is copied.
    constexpr qint64 kChunksPerSpan = 64;
    const qint64 k = size / HexFile::kChunk;
    for (qint64 first = 1; first <= k; first += kChunksPerSpan) {
        const qint64 last = std::min(k, first + kChunksPerSpan - 1);
        if (FileStatus s = copier.copy((first - 1) * HexFile::kChunk, last * HexFile::kChunk); !s)
            return s;
        for (qint64 i = first; i <= last; ++i) {
            if (!report(HexFile::chunkPercent(i, k)))
                return FileStatus::cancel();
        }
    }
    if (size > k * HexFile::kChunk) {
        if (FileStatus s = copier.copy(k * HexFile::kChunk, size); !s)
            return s;
        report(100);
    }
    return {};
}

// A pipe, a device or a socket: no error of the system's, so no number goes with it.
FileStatus notRegular()
{
    return FileStatus::failure(0, QStringLiteral("Not a regular file"));
}

// Opens an existing regular file for reading as every reader of the suite does: a
// pipe, device or socket is refused at once, never waited on.
int openRegular(const QString& path, struct stat& st, FileStatus& status)
{
    int error = 0;
    const int fd = platform::TextFile::openRegularDescriptor(path, &error);
    if (fd < 0) {
        status = error == 0 ? notRegular() : FileStatus::fromErrno(error);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        status = FileStatus::fromErrno(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// A new owner-only working copy in the temporary folder that has no name there: it
// belongs to this process alone and goes with its last descriptor, however the
// process ends (a kill included), so nothing is ever left to clean up.
int createWorkingCopy(FileStatus& status)
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        status = FileStatus::fromErrno(errno);
        return -1;
    }
    // A file system without unnamed files: a named one, its name removed at once.
    QByteArray name = folder + "/hexfiletemp-XXXXXX.tmp";
    fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        status = FileStatus::fromErrno(errno);
        return -1;
    }
    ::unlink(name.constData());
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    return fd;
}

struct CopyingFlag {
    explicit CopyingFlag(bool& f) : flag(f) { flag = true; }
    ~CopyingFlag() { flag = false; }
    bool& flag;
};

} // namespace

FileStatus FileStatus::failure(int number, const QString& description)
{
    FileStatus s;
    s.ok = false;
    s.number = number;
    s.description = description;
    return s;
}

FileStatus FileStatus::fromErrno(int number)
{
    return failure(number, describeErrno(number));
}

FileStatus FileStatus::cancel()
{
    FileStatus s;
    s.ok = false;
    s.cancelled = true;
    return s;
}

HexFile::HexFile() = default;

HexFile::~HexFile()
{
    close();
}

int HexFile::chunkPercent(qint64 i, qint64 k)
{
    if (k <= 0)
        return 100;
    const qint64 whole = i * 100 / k;
    const qint64 twice = 2 * (i * 100 % k);
    if (twice > k || (twice == k && (whole % 2) != 0))
        return int(whole + 1);
    return int(whole);
}

FileStatus HexFile::open(const QString& sourcePath, const CopyProgress& progress)
{
    if (copying_)
        return FileStatus::failure(EBUSY, QStringLiteral("A copy is already running."));
    CopyingFlag busy(copying_);

    FileStatus status;
    const int out = createWorkingCopy(status);
    if (out < 0) {
        // No new working copy: the old one must not stand in for the new file.
        close();
        return status;
    }

    struct stat st {};
    const int in = openRegular(sourcePath, st, status);
    qint64 newSize = 0;
    bool unchanged = false;
    // Taken before the copy, its digest of the bytes included: a change made while the
    // copy reads, like one made after it, shows at the next save.
    platform::FileIdentity read;
    if (in >= 0) {
        read = platform::FileIdentity::of(st, sourcePath);
        status = copyWhole(in, out, st.st_size, progress, false);
        // The bytes copied are the file's as it is now only when nothing changed it meanwhile.
        struct stat after {};
        unchanged = ::fstat(in, &after) == 0 && read.sameAs(after);
        ::close(in);
        if (status.cancelled) {
            ::close(out);
            return status;
        }
        if (status)
            newSize = st.st_size;
        else if (::ftruncate(out, 0) != 0) {
            // An emptied copy is the only safe one; without it there is none.
            ::close(out);
            close();
            return status;
        }
    }
    // The copy before goes in the background: freeing a big file's blocks can take
    // longer than the whole copy of a sparse one.
    if (fd_ >= 0) {
        try {
            std::thread([fd = fd_] { ::close(fd); }).detach();
            fd_ = -1;
        } catch (const std::system_error&) {
            // no thread to spare: close() below lets it go here
        }
    }
    close();
    fd_ = out;
    size_ = newSize;
    markSynced(in >= 0 && status && unchanged ? read : platform::FileIdentity{});
    if (in >= 0 && status)
        source_ = read;
    struct stat copied {};
    sparse_ = ::fstat(out, &copied) == 0 && qint64(copied.st_blocks) * 512 < newSize;
    return status;
}

FileStatus HexFile::saveTo(const QString& target, const CopyProgress& progress)
{
    if (copying_)
        return FileStatus::failure(EBUSY, QStringLiteral("A copy is already running."));
    if (fd_ < 0)
        return FileStatus::failure(EBADF, QStringLiteral("No file is open."));
    CopyingFlag busy(copying_);

    // The mode to keep: the existing file's (through a symlink), else the default for new files.
    mode_t mode = 0666;
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    struct stat st {};
    QByteArray final = QFile::encodeName(target);
    const bool existed = ::stat(final.constData(), &st) == 0;
    // A name that cannot be looked up for another reason than that it is missing (a
    // link loop) is not replaced by a new file either.
    if (!existed && errno != ENOENT)
        return FileStatus::fromErrno(errno);
    if (const QString why = platform::FileWriter::linkToNoFile(target); !existed && !why.isEmpty())
        return FileStatus::failure(ENOENT, why);
    if (const QString why = platform::Folders::linkedHandOverFolder(target); !why.isEmpty())
        return FileStatus::failure(ELOOP, why);
    if (existed) {
        if (!S_ISREG(st.st_mode))
            return S_ISDIR(st.st_mode) ? FileStatus::fromErrno(EISDIR)
                                       : notRegular();
        mode = st.st_mode & 07777;
        // A symlink stays a symlink: the file it names is the one replaced.
        if (char* real = ::realpath(final.constData(), nullptr)) {
            final = real;
            std::free(real);
        }
    }

    // A file its owner made read-only is not saved over, neither in place nor by a
    // new file taking its name.
    if (existed && ::access(final.constData(), W_OK) != 0)
        return FileStatus::fromErrno(errno);

    if (existed) {
        // A file with other names (hard links) keeps them, and one whose folder takes
        // no new file can still be saved: where the file itself may be written, it is
        // written over in place, whole.
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(final)).absolutePath());
        if ((st.st_nlink > 1 || ::access(folder.constData(), W_OK) != 0) && ::access(final.constData(), W_OK) == 0)
            return saveWholeInPlace(final, target, progress);
        bool done = false;
        const FileStatus inPlace = saveInPlace(final, target, progress, done);
        if (done)
            return inPlace;
    }

    // The file is written whole beside the target under a temporary name and takes the
    // target's name only once it is complete and on the disk, so a failure, a kill or
    // a power cut leaves either the old file or the new one, never a mix. Each step
    // reports the system's own error number.
    const QFileInfo finalInfo(QFile::decodeName(final));
    // The name is cut where the temporary's would pass the longest name a folder takes.
    QByteArray temporary = QFile::encodeName(finalInfo.absolutePath()) + "/."
                           + QFile::encodeName(finalInfo.fileName()).left(NAME_MAX - 8) + ".XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0)
        return FileStatus::fromErrno(errno);
    FileStatus status = copyWhole(fd_, out, size_, progress, true);
    // The new file replaces the old one: it keeps the old one's owner and group where
    // this user may give them (an administrator saving someone else's file), before
    // the mode, since a change of owner clears the set-id bits.
    if (status && existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
        && ::fchown(out, st.st_uid, st.st_gid) != 0) {
        // Another user's file stays theirs: one that cannot be given back to its owner
        // is written in place.
        ::close(out);
        ::unlink(temporary.constData());
        return saveWholeInPlace(final, target, progress);
    }
    if (status && ::fchmod(out, mode) != 0)
        status = FileStatus::fromErrno(errno);
    // The access list and extended attributes go with the file too; a file whose
    // new copy could not take them is written in place instead, keeping them.
    if (status && existed && !platform::FileWriter::keepAttributes(QFile::decodeName(final), out)
        && ::access(final.constData(), W_OK) == 0) {
        ::close(out);
        ::unlink(temporary.constData());
        return saveWholeInPlace(final, target, progress);
    }
    if (status && ::fdatasync(out) != 0)
        status = FileStatus::fromErrno(errno);
    if (::close(out) != 0 && status)
        status = FileStatus::fromErrno(errno);
    if (status && ::rename(temporary.constData(), final.constData()) != 0)
        status = FileStatus::fromErrno(errno);
    if (!status) {
        ::unlink(temporary.constData());
        return status;
    }
    // The new name itself is made durable with its folder.
    const int folder = ::open(QFile::encodeName(finalInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    struct stat saved {};
    markSynced(::stat(final.constData(), &saved) == 0 ? platform::FileIdentity::of(saved, target)
                                                       : platform::FileIdentity{});
    return {};
}

FileStatus HexFile::saveWholeInPlace(const QByteArray& path, const QString& target, const CopyProgress& progress)
{
    const int out = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (out < 0)
        return FileStatus::fromErrno(errno);
    struct stat st {};
    if (::fstat(out, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(out);
        return notRegular();
    }
    ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
    // The new length is reserved first: a disk too full for it refuses the save
    // before a byte of the file is changed.
    if (size_ > qint64(st.st_size)) {
        if (const int reserved = ::posix_fallocate(out, 0, off_t(size_)); reserved != 0) {
            (void)::ftruncate(out, st.st_size);
            ::close(out);
            return FileStatus::fromErrno(reserved);
        }
    }
    FileStatus status;
    std::vector<char> chunk(size_t(std::min(size_, kChunk)));
    const qint64 k = (size_ + kChunk - 1) / kChunk;
    for (qint64 i = 0; status && i < k; ++i) {
        const qint64 at = i * kChunk;
        const qint64 count = std::min(kChunk, size_ - at);
        if (read(at + 1, chunk.data(), count) != count) {
            status = FileStatus::fromErrno(errno ? errno : EIO);
            break;
        }
        for (qint64 done = 0; done < count;) {
            const ssize_t n = ::pwrite(out, chunk.data() + done, size_t(count - done), off_t(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                status = FileStatus::fromErrno(n < 0 ? errno : ENOSPC);
                break;
            }
            done += n;
        }
        // Once begun, the file is written to its end: a stop midway would leave it
        // half old, half new.
        if (status && progress)
            (void)progress(chunkPercent(i + 1, k));
    }
    if (status && ::ftruncate(out, off_t(size_)) != 0)
        status = FileStatus::fromErrno(errno);
    if (status && ::fdatasync(out) != 0)
        status = FileStatus::fromErrno(errno);
    struct stat after {};
    markSynced(status && ::fstat(out, &after) == 0 ? platform::FileIdentity::of(after, target)
                                                   : platform::FileIdentity{});
    if (::close(out) != 0 && status)
        status = FileStatus::fromErrno(errno);
    if (status && k == 0 && progress)
        (void)progress(100);
    return status;
}

FileStatus HexFile::saveInPlace(const QByteArray& path, const QString& target, const CopyProgress& progress,
                                bool& done)
{
    done = false;
    const bool nothingWritten = writtenFirst_ > writtenLast_;
    // A file another program changed in ways its times do not show is written whole.
    if (!base_.isKnown() || base_.changeBeforeWriting(target) != platform::FileIdentity::Change::None
        || (!nothingWritten && writtenFirst_ / kBlock != writtenLast_ / kBlock))
        return {};
    const int out = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (out < 0)
        return {}; // not writable as it is (read-only, say): the whole file is replaced instead
    struct stat st {};
    if (::fstat(out, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || !base_.sameAs(st)
        || st.st_size != size_) {
        ::close(out);
        return {};
    }
    done = true;
    FileStatus status;
    if (!nothingWritten) {
        char block[kBlock];
        const qint64 count = writtenLast_ - writtenFirst_ + 1;
        if (read(writtenFirst_ + 1, block, count) != count)
            status = FileStatus::fromErrno(errno ? errno : EIO);
        else {
            const ssize_t n = ::pwrite(out, block, size_t(count), off_t(writtenFirst_));
            if (n < 0)
                status = FileStatus::fromErrno(errno);
            else if (n != count)
                status = FileStatus::fromErrno(ENOSPC);
        }
    }
    if (status && ::fdatasync(out) != 0)
        status = FileStatus::fromErrno(errno);
    struct stat after {};
    if (status && ::fstat(out, &after) == 0)
        markSynced(platform::FileIdentity::of(after, target));
    else if (status)
        markSynced(platform::FileIdentity{});
    if (::close(out) != 0 && status)
        status = FileStatus::fromErrno(errno);
    // One block is one chunk: its percentage is the last.
    if (status && progress)
        progress(100);
    return status;
}

void HexFile::markWritten(qint64 position, qint64 count)
{
    if (count <= 0)
        return;
    const qint64 first = position - 1;
    const qint64 last = position - 1 + count - 1;
    if (writtenFirst_ > writtenLast_) {
        writtenFirst_ = first;
        writtenLast_ = last;
    } else {
        writtenFirst_ = std::min(writtenFirst_, first);
        writtenLast_ = std::max(writtenLast_, last);
    }
}

void HexFile::markSynced(const platform::FileIdentity& identity)
{
    base_ = identity;
    source_ = identity;
    writtenFirst_ = 0;
    writtenLast_ = -1;
}

void HexFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
    sparse_ = false;
    markSynced(platform::FileIdentity{});
}

qint64 HexFile::read(qint64 position, char* buffer, qint64 count) const
{
    if (fd_ < 0 || position < 1 || count < 0)
        return -1;
    if (position > size_)
        return 0;
    count = std::min(count, size_ - position + 1);
    if (sparse_) {
        // A range wholly inside a hole reads as zeros without touching the page cache.
        const off_t data = ::lseek(fd_, off_t(position - 1), SEEK_DATA);
        if ((data < 0 && errno == ENXIO) || (data >= 0 && qint64(data) >= position - 1 + count)) {
            std::memset(buffer, 0, size_t(count));
            return count;
        }
    }
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, buffer + done, size_t(count - done), off_t(position - 1 + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool HexFile::write(qint64 position, const char* data, qint64 count)
{
    if (fd_ < 0) {
        lastError_ = EBADF;
        return false;
    }
    if (copying_) {
        lastError_ = EBUSY;
        return false;
    }
    if (position < 1 || count < 0 || position - 1 + count > size_) {
        lastError_ = EINVAL;
        return false;
    }
    // Marked before the write: a write that fails part way may still have changed bytes.
    markWritten(position, count);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, data + done, size_t(count - done), off_t(position - 1 + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            lastError_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

qint64 HexFile::dataFrom(qint64 position) const
{
    if (fd_ < 0 || position < 1 || position > size_)
        return position;
    const off_t data = ::lseek(fd_, off_t(position - 1), SEEK_DATA);
    if (data >= 0)
        return qint64(data) + 1;
    return errno == ENXIO ? size_ + 1 : position;
}

int HexFile::byteAt(qint64 position) const
{
    char b = 0;
    return read(position, &b, 1) == 1 ? int(static_cast<unsigned char>(b)) : -1;
}

bool HexFile::fill(qint64 first, qint64 last, std::uint8_t value)
{
    first = std::max<qint64>(first, 1);
    last = std::min(last, size_);
    if (first > last)
        return false;
    const QByteArray block(int(std::min<qint64>(kChunk, last - first + 1)), char(value));
    for (qint64 pos = first; pos <= last;) {
        const qint64 n = std::min<qint64>(block.size(), last - pos + 1);
        if (!write(pos, block.constData(), n))
            return false;
        pos += n;
    }
    return true;
}

} // namespace hexview
