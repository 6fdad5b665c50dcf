#include "capture/screensettle.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ScreenSettle {

namespace {

// True when `window` and the frame the window manager put around it are unmapped
// (or the manager has already given the window back to the root).
bool unmapped(Display* display, Window window)
{
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return true;
    if (attributes.map_state != IsUnmapped)
        return false;
    // Walk up to the child of the root: the manager's frame, if any.
    Window current = window;
    for (int depth = 0; depth < 8; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return true;
        if (children)
            XFree(children);
        if (parent == 0 || parent == root)
            break;
        current = parent;
    }
    if (current == window)
        return true;
    if (!XGetWindowAttributes(display, current, &attributes))
        return true;
    return attributes.map_state == IsUnmapped;
}

} // namespace

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitUntilUnmapped(QWidget* window, int ms)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window || !window->internalWinId())
        return;
    const Window id = static_cast<Window>(window->internalWinId());
    const QDeadlineTimer deadline(ms);
    while (!unmapped(display, id) && !deadline.hasExpired())
        pause(10);
}

void waitUntilRepainted(const std::function<QImage()>& grab, const QRect& covered, const QImage& look, int ms)
{
    if (!grab || covered.isEmpty() || look.isNull())
        return;
    const QDeadlineTimer deadline(ms);
    bool changed = false;
    QImage last;
    while (!deadline.hasExpired()) {
        const QImage now = grab().copy(covered);
        if (now.isNull())
            return;
        if (!changed) {
            changed = now != look;
        } else if (now == last) {
            return;
        }
        last = now;
        pause(20);
    }
}

QMargins decoration(const QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window || !window->internalWinId())
        return {};
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (extents == None)
        return {};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, static_cast<Window>(window->internalWinId()), extents, 0, 4, False,
                                          XA_CARDINAL, &type, &format, &count, &after, &data);
    QMargins margins;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
        // Left, right, top, bottom; 32-bit items come as longs.
        const auto* values = reinterpret_cast<const long*>(data);
        margins = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    if (data)
        XFree(data);
    return margins;
}

std::optional<QPoint> clientPosition(const QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window || !window->internalWinId())
        return std::nullopt;
    const auto id = static_cast<Window>(window->internalWinId());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return QPoint(x, y);
}

} // namespace ScreenSettle
