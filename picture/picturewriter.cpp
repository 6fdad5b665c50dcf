#include "picture/picturewriter.h"

#include "platform/core/filewriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace picture {

namespace {

// Copies held for the writer beyond this much memory make the next write wait:
// a user drawing faster than the disk takes the pictures would otherwise fill
// memory.
constexpr qint64 kQueueBudget = 1024LL * 1024 * 1024;

// Above this many pixels a compressed picture takes the writer seconds; such
// pictures are written uncompressed, which keeps up with a user's strokes, and
// the cap on the undo pictures' total bounds the disk they take.
constexpr qint64 kCompressPixels = 4LL * 1024 * 1024;

// zlib's fastest level: the undo pictures are written often and read seldom.
// (Qt's PNG writer takes the level as quality: (100 - quality) * 9 / 91.)
constexpr int kPngQuality = 85;

platform::WriteResult writeFile(const QString& path, const QImage& picture, PictureWriter::Form form)
{
    if (picture.isNull())
        return platform::WriteResult::failed(path, QStringLiteral("there is no picture to write."));
    const bool compressed =
        form == PictureWriter::Form::Compressed && qint64(picture.width()) * picture.height() <= kCompressPixels;
    // Encoded straight into the file: built in memory first, a picture of tens of
    // megapixels would take as much again while it is written, and more while the
    // buffer grows, beside the copy queued for it.
    QString encodingFailure;
    // The undo pictures and hand-over files are the editor's own names in the suite's
    // Temp folder: never written through a link or into another file planted there.
    const platform::WriteResult written =
        platform::FileWriter::save(platform::FileWriter::OwnName(path), [&](int fd) -> int {
            platform::FileWriter::FeedDevice file(fd);
            QImageWriter writer(&file, compressed ? "png" : "bmp");
            if (compressed)
                writer.setQuality(kPngQuality);
            if (writer.write(picture) && file.errorNumber() == 0)
                return 0;
            if (file.errorNumber() != 0)
                return file.errorNumber();
            encodingFailure = writer.errorString();
            return EIO;
        });
    if (!encodingFailure.isEmpty())
        return platform::WriteResult::failed(path, encodingFailure);
    return written;
}

} // namespace

PictureWriter::PictureWriter(QObject* parent)
    : QObject(parent), pool_(std::make_shared<Pool>()), thread_([this] { run(); })
{
}

PictureWriter::~PictureWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    done_.notify_all();
    thread_.join();
}

void PictureWriter::setUndoCap(qint64 bytes)
{
    std::lock_guard lock(mutex_);
    cap_ = bytes;
}

qint64 PictureWriter::undoCap() const
{
    std::lock_guard lock(mutex_);
    return cap_;
}

// Buffers for the copies the writer works from. A buffer comes back when the
// last image on it goes, which may be after the writer itself has gone.
struct PictureWriter::Pool {
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::pair<qsizetype, std::unique_ptr<uchar[]>>> free;
    qint64 inUse = 0;
};

namespace {

struct Lease {
    std::shared_ptr<PictureWriter::Pool> pool;
    uchar* buffer = nullptr;
    qsizetype size = 0;
};

// Buffers kept for reuse once returned; the longest kept goes first.
constexpr std::size_t kFreeBuffers = 2;

// The last image on a buffer has gone: the buffer goes back to the pool.
void giveBack(void* info)
{
    std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
    PictureWriter::Pool& pool = *lease->pool;
    {
        std::lock_guard lock(pool.mutex);
        pool.inUse -= lease->size;
        if (pool.free.size() >= kFreeBuffers)
            pool.free.erase(pool.free.begin());
        pool.free.emplace_back(lease->size, std::unique_ptr<uchar[]>(lease->buffer));
    }
    pool.returned.notify_all();
}

} // namespace

QImage PictureWriter::snapshot(const QImage& picture)
{
    if (picture.isNull() || picture.depth() != 32)
        return picture.copy();
    const qsizetype size = picture.sizeInBytes();
    std::unique_ptr<uchar[]> buffer;
    {
        std::unique_lock lock(pool_->mutex);
        pool_->returned.wait(lock, [&] { return pool_->inUse == 0 || pool_->inUse + size <= kQueueBudget; });
        for (auto free = pool_->free.begin(); free != pool_->free.end(); ++free) {
            if (free->first == size) {
                buffer = std::move(free->second);
                pool_->free.erase(free);
                break;
            }
        }
        pool_->inUse += size;
    }
    if (!buffer)
        buffer.reset(new (std::nothrow) uchar[size_t(size)]);
    if (!buffer) {
        {
            std::lock_guard lock(pool_->mutex);
            pool_->inUse -= size;
        }
        return picture.copy();
    }
    std::memcpy(buffer.get(), picture.constBits(), size_t(size));
    uchar* bits = buffer.release();
    return QImage(bits, picture.width(), picture.height(), picture.bytesPerLine(), picture.format(), &giveBack,
                  new Lease{pool_, bits, size});
}

void PictureWriter::prepare(qsizetype bytes)
{
    if (bytes <= 0)
        return;
    {
        std::lock_guard lock(mutex_);
        Job job;
        job.warm = bytes;
        queue_.push_back(job);
    }
    wake_.notify_one();
}

std::optional<QImage> PictureWriter::sharedSnapshot(qint64 source) const
{
    for (const Job& job : queue_)
        if (job.source == source)
            return job.picture;
    if (current_ && current_->source == source)
        return current_->picture;
    return std::nullopt;
}

void PictureWriter::write(const QString& path, const QImage& picture, Form form, bool undoPicture)
{
    const qint64 source = picture.cacheKey();
    std::optional<QImage> copy;
    {
        std::lock_guard lock(mutex_);
        copy = sharedSnapshot(source);
    }
    if (!copy)
        copy = snapshot(picture);
    {
        std::unique_lock lock(mutex_);
        auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Job& job) { return job.path == path; });
        if (queued != queue_.end()) {
            queued->picture = *copy;
            queued->form = form;
            queued->undo = undoPicture;
            queued->source = source;
        } else {
            queue_.push_back(Job{path, *copy, form, undoPicture, source});
        }
    }
    wake_.notify_one();
}

std::optional<QImage> PictureWriter::pending(const QString& path) const
{
    std::lock_guard lock(mutex_);
    // A copy of its own: the writer's buffers go back to its pool.
    for (auto job = queue_.rbegin(); job != queue_.rend(); ++job)
        if (job->path == path)
            return job->picture.copy();
    if (current_ && current_->path == path)
        return current_->picture.copy();
    return std::nullopt;
}

void PictureWriter::settle(const QString& path)
{
    std::unique_lock lock(mutex_);
    for (auto job = queue_.begin(); job != queue_.end();) {
        if (job->path == path) {
            job = queue_.erase(job);
        } else {
            ++job;
        }
    }
    done_.notify_all();
    done_.wait(lock, [&] { return !current_ || current_->path != path; });
}

bool PictureWriter::waitIdle(int ms)
{
    std::unique_lock lock(mutex_);
    const auto idle = [this] { return queue_.empty() && !current_; };
    if (ms < 0) {
        done_.wait(lock, idle);
        return true;
    }
    return done_.wait_for(lock, std::chrono::milliseconds(ms), idle);
}

QStringList PictureWriter::undoPicturesOldestFirst(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^Undo([0-9]+)\\.bmp$"), QRegularExpression::CaseInsensitiveOption);
    struct Entry {
        QString name;
        QDateTime modified;
        int number;
    };
    QList<Entry> entries;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        const auto match = name.match(info.fileName());
        if (match.hasMatch())
            entries.append({info.fileName(), info.lastModified(), match.captured(1).toInt()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.number < b.number;
    });
    QStringList names;
    for (const Entry& entry : entries)
        names.append(entry.name);
    return names;
}

void PictureWriter::keepWithinCap(const QString& written)
{
    const QFileInfo writtenInfo(written);
    const QDir folder = writtenInfo.absoluteDir();
    const QStringList oldestFirst = undoPicturesOldestFirst(folder.absolutePath());
    qint64 total = 0;
    for (const QString& name : oldestFirst)
        total += QFileInfo(folder.filePath(name)).size();
    const qint64 cap = undoCap();
    QStringList removed;
    for (const QString& name : oldestFirst) {
        if (total <= cap)
            break;
        if (name == writtenInfo.fileName())
            continue;
        const qint64 size = QFileInfo(folder.filePath(name)).size();
        if (platform::FileWriter::removeOwnFile(platform::FileWriter::OwnName(folder.filePath(name)))) {
            total -= size;
            removed.append(name);
        }
    }
    if (!removed.isEmpty()) {
        const QString kept = writtenInfo.fileName();
        QMetaObject::invokeMethod(
            this, [this, removed, kept] { emit undoPicturesRemoved(removed, kept); }, Qt::QueuedConnection);
    }
}

void PictureWriter::warmBuffers(qsizetype bytes)
{
    {
        std::lock_guard lock(pool_->mutex);
        std::erase_if(pool_->free, [bytes](const auto& free) { return free.first != bytes; });
    }
    for (;;) {
        {
            std::lock_guard lock(pool_->mutex);
            if (pool_->free.size() >= kFreeBuffers)
                return;
        }
        std::unique_ptr<uchar[]> buffer(new (std::nothrow) uchar[size_t(bytes)]);
        if (!buffer)
            return;
        // Touching every page now is what makes the buffer quick later.
        std::memset(buffer.get(), 0, size_t(bytes));
        std::lock_guard lock(pool_->mutex);
        pool_->free.emplace_back(bytes, std::move(buffer));
    }
}

void PictureWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            current_ = job;
        }
        if (job.warm > 0) {
            warmBuffers(job.warm);
        } else {
            const platform::WriteResult written = writeFile(job.path, job.picture, job.form);
            if (written.ok() && job.undo) {
                keepWithinCap(job.path);
            } else if (job.undo) {
                // An older picture under this number is another step's (one undone
                // since): loaded for this step, it would bring back what the user undid.
                (void)platform::FileWriter::removeOwnFile(platform::FileWriter::OwnName(job.path));
                const QString path = job.path;
                const QString reason = written.reason();
                QMetaObject::invokeMethod(
                    this, [this, path, reason] { emit undoPictureFailed(path, reason); }, Qt::QueuedConnection);
            }
        }
        {
            std::lock_guard lock(mutex_);
            current_.reset();
        }
        done_.notify_all();
    }
}

} // namespace picture
