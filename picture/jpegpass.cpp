#include "picture/jpegpass.h"

#include "imaging/minteljpeglibrary.h"

#include <QThread>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace picture {

namespace {

// Tiles of whole encoder blocks: small enough that a cancelled pass stops
// within milliseconds, large enough that the block of margin each one encodes
// around it costs little.
constexpr int kTileWidth = 32 * mIntelJPEGLibrary::kJpegBlock;
constexpr int kTileHeight = 16 * mIntelJPEGLibrary::kJpegBlock;

} // namespace

struct JpegPass::State {
    QImage source;
    int quality = 0;
    platform::FileWriter::OwnName path{QString()};
    QImage result;
    uchar* resultBits = nullptr;
    qsizetype resultStride = 0;
    int columns = 0;
    int tiles = 0;
    std::atomic_bool cancel{false};
    std::atomic_bool tileFailed{false};
    std::atomic_int nextTile{0};
    std::atomic_int running{0};
    std::atomic_bool done{false};
    // Set by the thread that writes the file; read once every thread has ended.
    bool written = false;
    QString message;
    std::vector<std::thread> threads;

    void writeFile()
    {
        written = mIntelJPEGLibrary::WriteJpegFile(source, path, quality, &message, &cancel);
    }

    void makeTiles()
    {
        for (;;) {
            if (cancel.load(std::memory_order_relaxed))
                return;
            const int index = nextTile.fetch_add(1);
            if (index >= tiles)
                return;
            const QRect tile = QRect(index % columns * kTileWidth, index / columns * kTileHeight, kTileWidth,
                                     kTileHeight) &
                               source.rect();
            const QImage look = mIntelJPEGLibrary::jpegLook(source, tile, quality, &cancel);
            if (look.isNull()) {
                if (!cancel.load(std::memory_order_relaxed))
                    tileFailed = true;
                return;
            }
            // Each tile writes its own pixels only; nobody reads the result
            // before every thread has ended.
            const std::size_t bytes = std::size_t(tile.width()) * 4;
            for (int y = 0; y < tile.height(); ++y)
                std::memcpy(resultBits + (tile.top() + y) * resultStride + std::size_t(tile.left()) * 4,
                            look.constScanLine(y), bytes);
        }
    }

    void join()
    {
        for (std::thread& thread : threads)
            if (thread.joinable())
                thread.join();
        threads.clear();
    }
};

JpegPass::JpegPass(QObject* parent) : QObject(parent) {}

JpegPass::~JpegPass()
{
    cancel();
}

void JpegPass::start(const QImage& picture, int quality, const platform::FileWriter::OwnName& path)
{
    cancel();
    auto state = std::make_shared<State>();
    state->source = picture;
    state->quality = quality;
    state->path = path;
    // Memory the tiles fill; it is not touched here, so asking for it is quick.
    state->result = QImage(picture.size(), QImage::Format_RGB32);
    state->resultBits = state->result.bits();
    state->resultStride = state->result.bytesPerLine();
    state->columns = (picture.width() + kTileWidth - 1) / kTileWidth;
    state->tiles = state->columns * ((picture.height() + kTileHeight - 1) / kTileHeight);
    if (state->result.isNull())
        state->tileFailed = true;
    // One thread writes the file, then joins the others on the tiles; a core is
    // left to the event loop.
    const int count = qBound(1, QThread::idealThreadCount() - 1, 4);
    state->running = count;
    state_ = state;
    for (int i = 0; i < count; ++i) {
        State* s = state.get();
        state->threads.emplace_back([this, s, writes = i == 0] {
            if (writes)
                s->writeFile();
            if (!s->tileFailed)
                s->makeTiles();
            if (s->running.fetch_sub(1) == 1) {
                s->done = true;
                // A pass dropped meanwhile is not announced; the object outlives
                // the threads (its end joins them).
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (state_ && state_->done)
                            emit finished();
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

void JpegPass::cancel()
{
    if (!state_)
        return;
    state_->cancel = true;
    state_->join();
    state_.reset();
}

JpegPass::Result JpegPass::take()
{
    Result result;
    if (!state_)
        return result;
    const std::shared_ptr<State> state = std::move(state_);
    state->join();
    if (!state->written)
        result.message = state->message;
    else if (!state->tileFailed)
        result.picture = std::move(state->result);
    return result;
}

QImage JpegPass::source() const
{
    return state_ ? state_->source : QImage();
}

int JpegPass::quality() const
{
    return state_ ? state_->quality : 0;
}

} // namespace picture
