#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace picture {

// Writes the editor's working files (the undo pictures and the stroke file) on a
// thread of its own, so that a stroke on a picture of tens of megapixels does not
// wait for hundreds of megabytes to reach the disk. Each file is written whole or
// not at all. Until a file is written, `pending` hands out the picture queued for
// it, so a read-back never sees an older file.
class PictureWriter : public QObject {
    Q_OBJECT
public:
    enum class Form {
        Bitmap,     // a BMP file, for files other programs read
        Compressed, // a PNG stream, for files only the editor reads back (pictures
                    // of more than 4 megapixels are written as BMP all the same)
    };

    // The buffers the copies are made in (see write).
    struct Pool;

    explicit PictureWriter(QObject* parent = nullptr);
    // Finishes every queued write.
    ~PictureWriter() override;
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    // The most the undo pictures of a folder may take on disk together; past it
    // the oldest are removed after each new one, and `undoPicturesRemoved` says so.
    static constexpr qint64 kDefaultUndoCap = 2LL * 1024 * 1024 * 1024;
    void setUndoCap(qint64 bytes);
    [[nodiscard]] qint64 undoCap() const;

    // Queues a copy of `picture` for `path`; the caller keeps drawing on its own.
    // The copy goes into a buffer the writer keeps for reuse (fresh memory of
    // hundreds of megabytes is slow to come by); writes of the same, unchanged
    // picture share one copy. A queued write to the same path that has not
    // started is replaced. An undo picture counts against the cap once written.
    // When the copies already hold more memory than a few big pictures, this
    // waits for the writer to catch up first.
    void write(const QString& path, const QImage& picture, Form form, bool undoPicture);

    // Makes ready, on the writer's thread, the buffers for copies of `bytes`
    // bytes (a new picture size), so that the first strokes do not wait for
    // fresh memory; buffers of other sizes are freed.
    void prepare(qsizetype bytes);

    // A copy of the picture queued or being written for `path`, newest first.
    [[nodiscard]] std::optional<QImage> pending(const QString& path) const;

    // Drops queued writes to `path` and waits for one under way, so the caller
    // can write or read the file itself.
    void settle(const QString& path);

    // Waits until every queued write is done; false when `ms` milliseconds
    // passed first (-1: no limit).
    bool waitIdle(int ms = -1);

    // The file names of undo pictures `Undo<n>.bmp` in `folder`, oldest first.
    [[nodiscard]] static QStringList undoPicturesOldestFirst(const QString& folder);

signals:
    // Undo pictures removed to keep within the cap (file names), after the write
    // of `kept`.
    void undoPicturesRemoved(const QStringList& names, const QString& kept);
    // The undo picture `path` could not be written, for `reason` (the system's); an
    // older picture that stood under its name was removed, so that it is never taken
    // for this one.
    void undoPictureFailed(const QString& path, const QString& reason);

private:
    struct Job {
        QString path;
        QImage picture;
        Form form = Form::Bitmap;
        bool undo = false;
        qint64 source = 0;  // the cache key of the picture copied
        qsizetype warm = 0; // no file: buffers of this size to make ready
    };

    void run();
    void keepWithinCap(const QString& written);
    void warmBuffers(qsizetype bytes);
    // A copy of `picture` in a buffer of the pool.
    [[nodiscard]] QImage snapshot(const QImage& picture);
    [[nodiscard]] std::optional<QImage> sharedSnapshot(qint64 source) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    std::optional<Job> current_;
    qint64 cap_ = kDefaultUndoCap;
    std::shared_ptr<Pool> pool_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace picture
