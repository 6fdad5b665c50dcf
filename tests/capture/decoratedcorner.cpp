/*
 * Asks the X server, over Qt's own display connection, where a shown window stands and how large
 * it is. Both public functions need a native window that the server reports as viewable, and
 * return nullopt otherwise. The corner is worked out from the client area's origin and the frame
 * widths read by the helper.
 */
#include "tests/capture/decoratedcorner.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace capturetest {

namespace {

// The decoration's reach the window manager announces on the window.
QMargins frameExtents(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QMargins margins;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && type == XA_CARDINAL && format == 32 && count == 4 && data) {
        // Xlib hands format 32 data over as longs, whatever their width. The property lists left,
        // right, top, bottom, while QMargins takes left, top, right, bottom: 1, 2, 20, 5 becomes
        // QMargins(1, 20, 2, 5).
        const auto* values = reinterpret_cast<const long*>(data);
        margins = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    // Xlib allocates the buffer even when the type or format is not the one wanted, so it is freed
    // outside the check.
    if (data)
        XFree(data);
    return margins;
}

} // namespace

std::optional<QPoint> decoratedCorner(const QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window || !window->windowHandle())
        return std::nullopt;
    const auto id = static_cast<Window>(window->windowHandle()->winId());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    const QMargins decoration = frameExtents(display, id);
    // Null margins mean the property is absent, malformed or all zeros; each counts as not
    // decorated.
    if (decoration.isNull())
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    // A client origin at (101, 120) with margins 1 left and 20 top gives (100, 100).
    return QPoint(x - decoration.left(), y - decoration.top());
}

std::optional<QSize> clientSizeOnServer(const QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window || !window->windowHandle())
        return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, static_cast<Window>(window->windowHandle()->winId()), &attributes) ||
        attributes.map_state != IsViewable)
        return std::nullopt;
    return QSize(attributes.width, attributes.height);
}

} // namespace capturetest
