#include "capture/screensettle.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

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

} // namespace ScreenSettle
