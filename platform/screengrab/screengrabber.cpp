/*
 * Reads a rectangle of a screen into a 32-bit image. The first grab looks once for an X11 display
 * with the shared memory extension; if there is one, and the rectangle lies wholly on the root
 * window, the X server writes the pixels into a segment that Shared keeps between grabs.
 * Otherwise, or when that path fails, Qt's grabWindow takes the picture and the result is brought
 * to the same format and size.
 */
#include "platform/screengrab/screengrabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform {

// One shared segment with an XImage over it, grown when a larger rectangle is asked for.
struct ScreenGrabber::Shared {
    Display* display = nullptr;
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    int width = 0;
    int height = 0;

    ~Shared() { release(); }

    void release()
    {
        // A set image means the segment is attached, so a second release does nothing.
        if (!image)
            return;
        XShmDetach(display, &info);
        // Waits until the server has dealt with the detach before the memory goes.
        XSync(display, False);
        // XDestroyImage may free the data pointer, and this one belongs to shmdt.
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(info.shmaddr);
        image = nullptr;
        width = height = 0;
    }

    bool reserve(int w, int h)
    {
        // An 800 x 600 segment serves 640 x 480, but 600 x 800 needs a new one of exactly that
        // size.
        if (image && w <= width && h <= height)
            return true;
        release();
        const int screen = DefaultScreen(display);
        Visual* visual = DefaultVisual(display, screen);
        const int depth = DefaultDepth(display, screen);
        if (depth != 24 && depth != 32)
            return false;
        XImage* created = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &info, unsigned(w), unsigned(h));
        if (!created)
            return false;
        // Grabs are read as four bytes a pixel, and depth 24 alone does not promise that.
        if (created->bits_per_pixel != 32) {
            XDestroyImage(created);
            return false;
        }
        info.shmid = shmget(IPC_PRIVATE, size_t(created->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        if (info.shmid < 0) {
            XDestroyImage(created);
            return false;
        }
        info.shmaddr = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        // Marked for removal at once: the segment goes with the last detach, even after a crash.
        shmctl(info.shmid, IPC_RMID, nullptr);
        if (info.shmaddr == reinterpret_cast<char*>(-1)) {
            XDestroyImage(created);
            return false;
        }
        created->data = info.shmaddr;
        info.readOnly = False;
        // Linux still lets the server attach a segment already marked for removal.
        if (!XShmAttach(display, &info)) {
            created->data = nullptr;
            XDestroyImage(created);
            shmdt(info.shmaddr);
            return false;
        }
        XSync(display, False);
        // Set only after the steps above have worked, so a failed call leaves image null.
        image = created;
        width = w;
        height = h;
        return true;
    }
};

// Shared is complete only in this source, and destroying shared_ needs that.
ScreenGrabber::ScreenGrabber() = default;
ScreenGrabber::~ScreenGrabber() = default;

bool ScreenGrabber::sharedMemory() const
{
    // False until the first real grab has looked for the extension.
    return shared_ && shared_->display;
}

QImage ScreenGrabber::grab(QScreen* screen, const QRect& rect)
{
    if (!screen || rect.isEmpty())
        return {};
    if (!triedShared_) {
        triedShared_ = true;
        const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        Display* display = x11 ? x11->display() : nullptr;
        if (display && XShmQueryExtension(display)) {
            shared_ = std::make_unique<Shared>();
            shared_->display = display;
        }
    }
    // The shared path reads the root window, which spans every screen of the server.
    const QPoint origin = screen->geometry().topLeft() + rect.topLeft();
    // Reading outside the root is an X error. A screen at x 1920 and a rectangle at x 100, 400
    // wide, need a root at least 2420 wide.
    const bool onRoot = shared_ && shared_->display && origin.x() >= 0 && origin.y() >= 0
        && origin.x() + rect.width() <= DisplayWidth(shared_->display, DefaultScreen(shared_->display))
        && origin.y() + rect.height() <= DisplayHeight(shared_->display, DefaultScreen(shared_->display));
    if (onRoot && shared_->reserve(rect.width(), rect.height())) {
        XImage* image = shared_->image;
        // XShmGetImage fills the image's own width; a smaller rectangle is read into a
        // sub-image of the segment that has the rectangle's size.
        const int savedWidth = image->width;
        const int savedHeight = image->height;
        image->width = rect.width();
        image->height = rect.height();
        const Bool ok = XShmGetImage(shared_->display, DefaultRootWindow(shared_->display), image, origin.x(), origin.y(),
                                     AllPlanes);
        image->width = savedWidth;
        image->height = savedHeight;
        // The server packs the rows of the asked width: 32 bits a pixel, no padding.
        if (ok)
            return QImage(reinterpret_cast<const uchar*>(image->data), rect.width(), rect.height(),
                          qsizetype(rect.width()) * 4, QImage::Format_RGB32);
    }
    // grabWindow counts from the screen's own corner, so rect goes in without the origin shift.
    const QPixmap pixmap = screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height());
    QImage image = pixmap.toImage();
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    // On a display with ratio 2 a 100 x 100 rectangle arrives as 200 x 200 pixels.
    if (!image.isNull() && image.size() != rect.size())
        image = image.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

} // namespace platform
