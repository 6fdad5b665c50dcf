#include "platform/core/fileidentity.h"

#include "platform/core/bytesdigest.h"
#include "platform/core/filewriter.h"

#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

QString absoluteOf(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The name with every link on its way resolved, so that the same file reached through
// a linked folder, or through a link to itself, has one name. A name of no file keeps
// its own last part, under its folder's resolved name where that folder exists.
QString canonicalOf(const QString& absolute)
{
    if (absolute.isEmpty())
        return {};
    const QFileInfo info(absolute);
    if (const QString whole = info.canonicalFilePath(); !whole.isEmpty())
        return whole;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? absolute : QDir(folder).filePath(info.fileName());
}

// BLAKE2b reads four times as fast as SHA-256 here (6 ms for 4 MiB, against 26):
// a save reads the file's bytes twice, before writing and after.
constexpr auto kDigestKind = QCryptographicHash::Blake2b_256;

// The bytes are digested in blocks of this size counted from the file's start. A block of
// zeros alone (a hole of a sparse file, most often) is taken as one more step of a run of
// such blocks, the run as its length: a file of many gigabytes of holes is judged without
// a byte of them read or hashed. Every other block, and the last one short of the size,
// goes in as its bytes, each marked by its kind, so that no two contents give one stream.
constexpr qsizetype kDigestBlock = 64 * 1024;

const char* zeroBlock()
{
    static const char zeros[kDigestBlock] = {};
    return zeros;
}

bool allZero(const char* bytes, qsizetype length)
{
    return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size_t(length - 1)) == 0);
}

// The same bytes give the same digest however they come: read, written, or known to be
// a hole, and in whatever pieces.
class Digester {
public:
    void add(QByteArrayView bytes)
    {
        const char* at = bytes.data();
        qsizetype left = bytes.size();
        if (filled_ > 0) {
            const qsizetype take = std::min(left, kDigestBlock - filled_);
            std::memcpy(pending_.data() + filled_, at, size_t(take));
            filled_ += take;
            at += take;
            left -= take;
            if (filled_ < kDigestBlock)
                return;
            block(pending_.constData());
            filled_ = 0;
        }
        for (; left >= kDigestBlock; at += kDigestBlock, left -= kDigestBlock)
            block(at);
        if (left > 0) {
            if (pending_.isEmpty())
                pending_.resize(kDigestBlock);
            std::memcpy(pending_.data(), at, size_t(left));
            filled_ = left;
        }
    }

    // `count` bytes of zeros, without them in memory.
    void addZeros(qint64 count)
    {
        if (count <= 0)
            return;
        if (filled_ > 0) {
            const qsizetype take = qsizetype(std::min<qint64>(count, kDigestBlock - filled_));
            add(QByteArrayView(zeroBlock(), take));
            count -= take;
        }
        zeroRun_ += quint64(count / kDigestBlock);
        if (const qint64 rest = count % kDigestBlock; rest > 0)
            add(QByteArrayView(zeroBlock(), qsizetype(rest)));
    }

    QByteArray result()
    {
        if (!done_) {
            endRun();
            hash_.addData("T");
            hash_.addData(QByteArrayView(pending_.constData(), filled_));
            result_ = hash_.result();
            done_ = true;
        }
        return result_;
    }

private:
    void block(const char* bytes)
    {
        if (allZero(bytes, kDigestBlock)) {
            ++zeroRun_;
            return;
        }
        endRun();
        hash_.addData("D");
        hash_.addData(QByteArrayView(bytes, kDigestBlock));
    }

    void endRun()
    {
        if (zeroRun_ == 0)
            return;
        const QByteArray run = "Z" + QByteArray::number(zeroRun_) + ";";
        hash_.addData(run);
        zeroRun_ = 0;
    }

    QCryptographicHash hash_{kDigestKind};
    QByteArray pending_;
    qsizetype filled_ = 0;
    quint64 zeroRun_ = 0;
    bool done_ = false;
    QByteArray result_;
};

// The digest of the bytes of the open file `fd`, read from its start: all of them, or the
// first `length` (empty where the file holds fewer). The holes of a sparse file are
// known as zeros without being read.
QByteArray digestOf(int fd, off_t length = -1)
{
    Digester digest;
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    bool seeks = offset >= 0; // a file that tells where its holes are
    off_t dataEnd = 0;        // where the data found last ends (a hole, or the file's end)
    char buffer[64 * 1024];
    const auto finish = [&](QByteArray result) {
        if (offset >= 0)
            (void)::lseek(fd, offset, SEEK_SET);
        return result;
    };
    for (off_t at = 0;;) {
        if (length >= 0 && at == length)
            return finish(digest.result());
        if (seeks && at >= dataEnd) {
            const off_t data = ::lseek(fd, at, SEEK_DATA);
            struct stat st {};
            if (data < 0 && errno == ENXIO && ::fstat(fd, &st) == 0) {
                // No data from here on: a hole up to the file's end.
                const off_t end = length >= 0 ? length : st.st_size;
                // Cut short below what was read already: rewritten while read, it has
                // no one digest.
                if (st.st_size < end || end < at)
                    return finish({});
                digest.addZeros(qint64(end - at));
                at = end;
                if (length < 0)
                    seeks = false; // read on: the file may have grown meanwhile
                continue;
            }
            if (data < 0) {
                seeks = false;
            } else {
                if (data > at) {
                    const off_t hole = length >= 0 ? std::min<off_t>(data, length) : data;
                    digest.addZeros(qint64(hole - at));
                    at = hole;
                    continue;
                }
                const off_t hole = ::lseek(fd, at, SEEK_HOLE);
                if (hole > at)
                    dataEnd = hole;
                else
                    seeks = false;
            }
        }
        size_t want = sizeof buffer;
        if (seeks)
            want = size_t(std::min<off_t>(off_t(want), dataEnd - at));
        if (length >= 0)
            want = size_t(std::min<off_t>(off_t(want), length - at));
        const ssize_t got = ::pread(fd, buffer, want, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got == 0 && length >= 0))
            return finish({});
        if (got == 0)
            return finish(digest.result());
        digest.add(QByteArrayView(buffer, got));
        at += got;
    }
}

// The status of the file `path` names, and the digest of its bytes when it is a
// regular file of up to `limit` bytes. The file is opened once, without waiting,
// and both are taken from the open file: a pipe put under the name between a look
// and an open can neither hold the caller nor be taken for the file. A name that
// is no regular file is looked at without being opened. False (errno set) when
// nothing is there.
bool lookAt(const QString& path, qint64 limit, struct stat& st, QByteArray& digest)
{
    digest.clear();
    int error = 0;
    const int fd = TextFile::openRegularDescriptor(path, &error);
    if (fd < 0) {
        if (path.isEmpty()) {
            errno = ENOENT;
            return false;
        }
        return ::stat(QFile::encodeName(path).constData(), &st) == 0;
    }
    const bool looked = ::fstat(fd, &st) == 0;
    if (looked && st.st_size <= limit)
        digest = digestOf(fd);
    ::close(fd);
    return looked;
}

} // namespace

FileIdentity FileIdentity::of(const QString& path)
{
    struct stat st {};
    QByteArray digest;
    if (!lookAt(path, kDigestLimit, st, digest))
        return {};
    FileIdentity id = ofStatus(st, path);
    id.digest_ = std::move(digest);
    return id;
}

FileIdentity FileIdentity::of(const struct stat& st, const QString& path)
{
    FileIdentity id = ofStatus(st, path);
    if (!S_ISREG(st.st_mode) || st.st_size > kDigestLimit)
        return id;
    // The digest is of the file `st` describes: should the name lead to another
    // file now, the identity is judged by its status alone.
    struct stat now {};
    QByteArray digest;
    if (lookAt(id.path_, kDigestLimit, now, digest) && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        id.digest_ = std::move(digest);
    return id;
}

FileIdentity FileIdentity::ofWrittenFile(const struct stat& st, const QString& path, QByteArray digest)
{
    return ofBytesRead(st, path, std::move(digest));
}

FileIdentity FileIdentity::ofBytesRead(const struct stat& st, const QString& path, QByteArray digest)
{
    FileIdentity id = ofStatus(st, path);
    if (S_ISREG(st.st_mode))
        id.digest_ = std::move(digest);
    return id;
}

struct BytesDigest::Hash {
    Digester digest;
};

BytesDigest::BytesDigest() : hash_(std::make_unique<Hash>()) {}

BytesDigest::~BytesDigest() = default;

void BytesDigest::add(QByteArrayView bytes)
{
    hash_->digest.add(bytes);
}

QByteArray BytesDigest::result() const
{
    return hash_->digest.result();
}

QByteArray FileIdentity::writtenDigest(int fd, qint64 length)
{
    return length >= 0 ? digestOf(fd, off_t(length)) : QByteArray();
}

QByteArray FileIdentity::digestOfBytes(QByteArrayView bytes)
{
    Digester digest;
    digest.add(bytes);
    return digest.result();
}

FileIdentity FileIdentity::absentAt(const QString& path)
{
    FileIdentity id;
    id.known_ = !path.isEmpty();
    id.absent_ = true;
    id.path_ = absoluteOf(path);
    id.canonical_ = canonicalOf(id.path_);
    return id;
}

FileIdentity FileIdentity::ofOrAbsent(const QString& path)
{
    FileIdentity id = of(path);
    return id.isKnown() ? id : absentAt(path);
}

FileIdentity FileIdentity::ofStatus(const struct stat& st, const QString& path)
{
    FileIdentity id;
    id.known_ = true;
    id.path_ = absoluteOf(path);
    id.canonical_ = canonicalOf(id.path_);
    id.device_ = st.st_dev;
    id.inode_ = st.st_ino;
    id.size_ = st.st_size;
    id.modified_ = st.st_mtim;
    id.changed_ = st.st_ctim;
    return id;
}

bool FileIdentity::sameAs(const struct stat& st) const
{
    // The change time catches a writer that puts the modification time back, and a
    // file renamed over this one shows as another inode.
    return known_ && !absent_ && device_ == st.st_dev && inode_ == st.st_ino && size_ == st.st_size
           && modified_.tv_sec == st.st_mtim.tv_sec && modified_.tv_nsec == st.st_mtim.tv_nsec
           && changed_.tv_sec == st.st_ctim.tv_sec && changed_.tv_nsec == st.st_ctim.tv_nsec;
}

FileIdentity::Change FileIdentity::changeNow() const
{
    if (!known_)
        return Change::None;
    struct stat st {};
    QByteArray digest;
    if (absent_) // anything under the name now came since
        return ::lstat(QFile::encodeName(path_).constData(), &st) == 0 ? Change::Changed : Change::None;
    if (!digest_.isEmpty() && size_ > kDigestLimit) {
        // A large file: a status changed is a change, found without reading a byte; a
        // status as it was may still hide a rewrite of the same length in the tick of the
        // clock the times were stamped in, which its bytes tell.
        int error = 0;
        const int fd = TextFile::openRegularDescriptor(path_, &error);
        if (fd < 0) {
            if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
                return errno == ENOENT || errno == ENOTDIR ? Change::Deleted : Change::Changed;
            return Change::Changed; // no regular file there now
        }
        const bool same = ::fstat(fd, &st) == 0 && sameAs(st) && holdsDigestedBytes(fd, st);
        ::close(fd);
        return same ? Change::None : Change::Changed;
    }
    if (!lookAt(path_, digest_.isEmpty() ? -1 : qint64(size_), st, digest))
        return errno == ENOENT || errno == ENOTDIR ? Change::Deleted : Change::Changed;
    // A file remembered by its bytes is judged by them: its times also change when a
    // program only touches it, changes its permissions or writes the same bytes again,
    // and leave it unchanged when another length-keeping write falls in their tick.
    if (!digest_.isEmpty())
        return S_ISREG(st.st_mode) && st.st_size == size_ && digest == digest_ ? Change::None : Change::Changed;
    return sameAs(st) ? Change::None : Change::Changed;
}

bool FileIdentity::holdsOpenFile(int fd, const struct stat& st, bool statusToo) const
{
    if (!known_)
        return true;
    if (absent_)
        return false;
    if (!digest_.isEmpty() && size_ > kDigestLimit && statusToo)
        return sameAs(st) && holdsDigestedBytes(fd, st);
    if (!digest_.isEmpty())
        return S_ISREG(st.st_mode) && st.st_size == size_ && digestOf(fd, size_) == digest_;
    return sameAs(st);
}

bool FileIdentity::holdsDigestedBytes(int fd, const struct stat& st) const
{
    const off_t length = st.st_size;
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return digestOf(fd, length) == digest_;
    // Some tens of milliseconds for each hundred megabytes, on a disk that answers: read
    // on a thread of its own while the window keeps drawing what it asks to draw. Nothing
    // else of the window's runs meanwhile (no timer, no drop, no posted command): the save
    // that asks has not yet taken the text it writes, and must write the text it asked
    // about, under the name it asked about.
    const std::optional<QByteArray> digest = writtenDigestMeanwhile(fd, length, [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return true;
    });
    return digest == digest_;
}

std::optional<QByteArray> FileIdentity::writtenDigestMeanwhile(int fd, qint64 length, const std::function<bool()>& waiting)
{
    struct Job {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        QByteArray digest;
    };
    const auto job = std::make_shared<Job>();
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return writtenDigest(fd, length);
    try {
        // Left to finish alone when the caller gives up: it holds a descriptor of its own.
        std::thread([job, copy, length] {
            QByteArray digest = writtenDigest(copy, length);
            ::close(copy);
            {
                const std::lock_guard lock(job->mutex);
                job->digest = std::move(digest);
                job->done = true;
            }
            job->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        ::close(copy);
        return writtenDigest(fd, length);
    }
    for (;;) {
        {
            std::unique_lock lock(job->mutex);
            if (job->finished.wait_for(lock, std::chrono::milliseconds(16), [&] { return job->done; }))
                return job->digest;
        }
        if (waiting && !waiting())
            return std::nullopt;
    }
}

// A target names the recorded file when it is its path, the same path with the links on
// the way resolved, or another name of the same file (its device and inode).
bool FileIdentity::names(const QString& target) const
{
    if (!known_ || target.isEmpty())
        return false;
    // The same file may have other names (hard links): a target whose device and inode
    // are the recorded file's is that file, however it is spelt.
    if (const QString absolute = absoluteOf(target); absolute != path_ && canonicalOf(absolute) != canonical_) {
        if (absent_)
            return false; // no file, so no other name of it
        struct stat st {};
        return ::stat(QFile::encodeName(absolute).constData(), &st) == 0 && st.st_dev == device_
               && st.st_ino == inode_;
    }
    return true;
}

FileIdentity::Change FileIdentity::changeBeforeWriting(const QString& target) const
{
    return names(target) ? changeNow() : Change::None;
}

struct WholeRead::Slot {
    FileIdentity before; // taken by name before the read
    int reads = 0;
    bool mixed = false; // the reads told of differ, or one changed while it read
    FileIdentity read;
};

namespace {

// The windows waiting for their reads, on any thread; guarded by readsMutex().
std::mutex& readsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<WholeRead::Slot*>& waitingReads()
{
    static std::vector<WholeRead::Slot*> waiting;
    return waiting;
}

bool sameStatus(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
           && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

WholeRead::WholeRead(const QString& path) : slot_(std::make_shared<Slot>())
{
    slot_->before = FileIdentity::of(path);
    const std::lock_guard lock(readsMutex());
    waitingReads().push_back(slot_.get());
}

WholeRead::~WholeRead()
{
    const std::lock_guard lock(readsMutex());
    auto& waiting = waitingReads();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), slot_.get()), waiting.end());
}

FileIdentity WholeRead::identity() const
{
    const std::lock_guard lock(readsMutex());
    return slot_->reads > 0 && !slot_->mixed ? slot_->read : slot_->before;
}

bool WholeRead::wanted(const struct stat& st)
{
    const std::lock_guard lock(readsMutex());
    for (const Slot* slot : waitingReads())
        if (slot->before.known_ && !slot->before.absent_ && slot->before.device_ == st.st_dev
            && slot->before.inode_ == st.st_ino)
            return true;
    return false;
}

void WholeRead::note(const struct stat& before, const struct stat& after, const QByteArray& digest)
{
    const std::lock_guard lock(readsMutex());
    for (Slot* slot : waitingReads()) {
        if (!slot->before.known_ || slot->before.absent_ || slot->before.device_ != before.st_dev
            || slot->before.inode_ != before.st_ino)
            continue;
        // Bytes read while another program wrote them are no state the file was in.
        if (!S_ISREG(before.st_mode) || !sameStatus(before, after) || digest.isEmpty()) {
            slot->mixed = true;
            continue;
        }
        FileIdentity read = FileIdentity::ofStatus(before, slot->before.path_);
        read.digest_ = digest;
        if (slot->reads > 0 && (!slot->read.sameAs(before) || slot->read.digest_ != digest))
            slot->mixed = true;
        slot->read = std::move(read);
        ++slot->reads;
    }
}

TextOrigin::TextOrigin(const QString& path, FileIdentity identity)
    : path_(absoluteOf(path)), identity_(std::move(identity))
{
}

bool TextOrigin::cameFrom(const QString& target) const
{
    if (path_.isEmpty() || target.isEmpty())
        return false;
    if (identity_.names(target))
        return true;
    // A file gone since (or never there) is known by its name alone.
    const QString absolute = absoluteOf(target);
    return absolute == path_ || canonicalOf(absolute) == canonicalOf(path_);
}

QString FileIdentity::changer(const QString& path)
{
    // The program's windows each keep their own record of a file, so one window's save
    // is a change for the others, asked about as any; but the question must not send
    // the user looking for a program that never touched the file.
    const FileIdentity ours = FileWriter::lastSaveOf(FileWriter::UsersName(path));
    return ours.isKnown() && ours.changeNow() == Change::None ? QStringLiteral("another window of this program")
                                                               : QStringLiteral("another program");
}

QString FileIdentity::describe(const QString& path, Change change)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (change) {
    case Change::None:
        break;
    case Change::Changed:
        return QStringLiteral("%1 has been changed by %2 since it was opened or last saved here.")
            .arg(shown, changer(path));
    case Change::Deleted:
        return QStringLiteral("%1 has been deleted by %2 since it was opened or last saved here.")
            .arg(shown, changer(path));
    }
    return {};
}

} // namespace platform
