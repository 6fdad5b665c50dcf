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
#include <optional>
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
    int error = 0;
    const int fd = platform::FileWriter::unnamedFile(QDir::tempPath(), &error);
    if (fd < 0)
        status = FileStatus::fromErrno(error);
    return fd;
}

// A save the writer refused or could not finish, as this layer tells it.
FileStatus fromWriter(const platform::WriteResult& result)
{
    if (result)
        return {};
    // The writer's reason is the system's words where it had an error number.
    for (int number : {EACCES, EPERM, EROFS, ENOSPC, EISDIR, ENOENT, ELOOP, EIO, EDQUOT, ENOTDIR, ENAMETOOLONG}) {
        if (result.reason() == describeErrno(number))
            return FileStatus::fromErrno(number);
    }
    return FileStatus::failure(0, result.reason());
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

FileStatus HexFile::open(const QString& sourcePath, const CopyProgress& progress, const KeepAnswering& waiting)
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
    // The file as its status was when the copy began, known by the digest of the very
    // bytes copied: a change made while the copy reads, like one made after it (a rewrite
    // of the same length stamped in the same tick of the clock too), shows at the next save.
    platform::FileIdentity read;
    if (in >= 0) {
        read = platform::FileIdentity::ofBytesRead(st, sourcePath, QByteArray());
        status = copyWhole(in, out, st.st_size, progress, false);
        // The bytes copied are the file's as it is now only when nothing changed it meanwhile.
        struct stat after {};
        unchanged = ::fstat(in, &after) == 0 && read.sameAs(after);
        ::close(in);
        if (status) {
            // The digest of the very bytes copied, read back from this process's own copy,
            // never from the file again (another program may have changed it since): on a
            // thread of its own, some tenths of a second for each hundred megabytes of
            // data (holes cost nothing), the window answering meanwhile.
            if (const std::optional<QByteArray> digest =
                    platform::FileIdentity::writtenDigestMeanwhile(out, st.st_size, waiting))
                read = platform::FileIdentity::ofBytesRead(st, sourcePath, *digest);
            else
                status = FileStatus::cancel();
        }
        if (status.cancelled) {
            ::close(out);
            return status;
        }
        if (status)
            newSize = st.st_size;
    }
    if (!status) {
        // No working copy at all, rather than an empty or partial one: nothing is left
        // that a save could write over the file in place of its bytes.
        ::close(out);
        close();
        return status;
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
    markSynced(unchanged ? read : platform::FileIdentity{});
    source_ = read;
    struct stat copied {};
    sparse_ = ::fstat(out, &copied) == 0 && qint64(copied.st_blocks) * 512 < newSize;
    return status;
}

FileStatus HexFile::saveTo(const platform::FileWriter::UsersName& name, const CopyProgress& progress)
{
    const QString& target = name.path();
    if (copying_)
        return FileStatus::failure(EBUSY, QStringLiteral("A copy is already running."));
    if (fd_ < 0)
        return FileStatus::failure(EBADF, QStringLiteral("No file is open."));
    CopyingFlag busy(copying_);

    // A folder, pipe, device or socket under the name is refused in this editor's words
    // (the writer refuses it too).
    if (struct stat st {}; ::stat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? FileStatus::fromErrno(EISDIR) : notRegular();

    // The very file the working copy last matched, every byte written since in one
    // block: that block alone is written over it. A file another program changed in
    // ways its times do not show is written whole.
    const bool nothingWritten = writtenFirst_ > writtenLast_;
    if (base_.isKnown() && base_.changeBeforeWriting(target) == platform::FileIdentity::Change::None
        && (nothingWritten || writtenFirst_ / kBlock == writtenLast_ / kBlock)) {
        QByteArray block;
        qint64 at = 0;
        if (!nothingWritten) {
            at = writtenFirst_;
            block.resize(qsizetype(writtenLast_ - writtenFirst_ + 1));
            if (read(writtenFirst_ + 1, block.data(), block.size()) != block.size())
                return FileStatus::fromErrno(errno ? errno : EIO);
        }
        struct stat after {};
        const auto sameFile = [this](const struct stat& st) { return base_.sameAs(st) && st.st_size == size_; };
        if (const std::optional<platform::WriteResult> written =
                platform::FileWriter::overwriteInPlace(name, at, block, sameFile, &after)) {
            if (!*written)
                return fromWriter(*written);
            // The file as the writer made it: a change another program makes as soon as
            // it is written is not this window's.
            markSynced(written->written());
            // One block is one chunk: its percentage is the last.
            if (progress)
                progress(100);
            return {};
        }
    }

    // The writer puts the copy whole in the file's place, or over the file itself where
    // a new file may not take it (other names, a folder that takes no new file, an
    // owner or rights a new file could not be given).
    bool cancelled = false;
    bool overWritten = false;
    FileStatus copied;
    const qint64 size = size_;
    const platform::FileWriter::StreamFeed feed = [&](int out, bool inPlace) {
        overWritten = inPlace;
        copied = inPlace ? writeOver(out, progress) : copyWhole(fd_, out, size, progress, true);
        cancelled = copied.cancelled;
        return copied ? 0 : cancelled ? ECANCELED : (copied.number ? copied.number : EIO);
    };
    const platform::WriteResult result = platform::FileWriter::save(name, size, feed);
    if (cancelled)
        return FileStatus::cancel();
    if (!result)
        return !copied ? copied : fromWriter(result);
    markSynced(result.written());
    // An empty file written over in place had no chunk to report.
    if (overWritten && size == 0 && progress)
        (void)progress(100);
    return {};
}

FileStatus HexFile::writeOver(int out, const CopyProgress& progress)
{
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
