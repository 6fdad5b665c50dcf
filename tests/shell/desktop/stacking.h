#pragma once

// The window manager's view of the tests' X server: the managed windows in their
// stacking order and the active one, as listed on the root window.

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace desktoptest {

inline Display* display()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

inline std::vector<unsigned long> property(Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), window, XInternAtom(display(), name, False), 0, 4096, False, type, &actual,
                           &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

// The managed windows from bottom to top.
inline std::vector<unsigned long> stacking()
{
    XSync(display(), False);
    return property(DefaultRootWindow(display()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

inline qsizetype levelOf(Window window)
{
    const auto order = stacking();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == window)
            return qsizetype(i);
    return -1;
}

// The native window of a widget's window as it is now.
inline qsizetype levelOf(const QWidget* widget)
{
    const QWindow* handle = widget->window()->windowHandle();
    return handle ? levelOf(Window(handle->winId())) : -1;
}

inline Window activeWindow()
{
    const auto active = property(DefaultRootWindow(display()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? None : active[0];
}

} // namespace desktoptest
