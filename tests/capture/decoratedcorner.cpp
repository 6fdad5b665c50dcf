#include "tests/capture/decoratedcorner.h"

#include "capture/screensettle.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>

#include <X11/Xlib.h>

namespace capturetest {

std::optional<QPoint> decoratedCorner(const QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window || !window->internalWinId())
        return std::nullopt;
    const auto id = static_cast<Window>(window->internalWinId());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    const QMargins decoration = ScreenSettle::decoration(window);
    if (decoration.isNull())
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return QPoint(x - decoration.left(), y - decoration.top());
}

std::optional<QSize> clientSizeOnServer(const QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window || !window->internalWinId())
        return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, static_cast<Window>(window->internalWinId()), &attributes) ||
        attributes.map_state != IsViewable)
        return std::nullopt;
    return QSize(attributes.width, attributes.height);
}

} // namespace capturetest
