#pragma once

#include <QImage>
#include <QRect>

#include <memory>

class QScreen;

namespace platform {

// Copies rectangles of the screen, over and over, as fast as the display allows.
// On an X server with shared memory the pixels come through one reused shared
// segment, with no copy through the socket and no conversion; elsewhere (another
// display server, offscreen) through the toolkit's screen grab.
class ScreenGrabber {
public:
    ScreenGrabber();
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // The part `rect` (in `screen`'s own coordinates, counted from its corner)
    // as an RGB32 image of rect's size; a null image when it cannot be read.
    // The image may share the grabber's buffer: it stays valid until the next grab.
    [[nodiscard]] QImage grab(QScreen* screen, const QRect& rect);

    // Whether the shared-memory path is in use (for the benchmark's report).
    [[nodiscard]] bool sharedMemory() const;

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
    bool triedShared_ = false;
};

} // namespace platform
