#pragma once

// The window manager's view of the tests' X server: the managed windows in their
// stacking order and the active one, as listed on the root window.

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace desktoptest {

inline Display* display()
{
    Display* shown = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    // Other programs' windows come and go while a test reads them: a read of one
    // just gone fails, and is seen to fail, instead of ending the test's process.
    static const bool tolerant = [] {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    (void)tolerant;
    return shown;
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

// The window the window manager put around a client window (the client itself
// when it is not framed): the child of the root window that holds it.
inline Window frameOf(Window client)
{
    Window at = client;
    for (;;) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display(), at, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return at;
        at = parent;
    }
}

inline Window frameOf(const QWidget* widget)
{
    const QWindow* handle = widget->window()->windowHandle();
    return handle ? frameOf(Window(handle->winId())) : None;
}

// Where a window is on the screen, with what the window manager put around it.
inline QRect screenRectOf(Window client)
{
    XWindowAttributes a;
    const Window framed = frameOf(client);
    if (framed == None || !XGetWindowAttributes(display(), framed, &a))
        return QRect();
    return QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

// What the user sees at a point of the screen: the topmost shown child of the
// root window there, as the X server stacks them.
inline Window seenAt(QPoint global)
{
    XSync(display(), False);
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display(), DefaultRootWindow(display()), &root, &parent, &children, &count))
        return None;
    Window seen = None;
    for (unsigned int i = count; i-- > 0 && seen == None;) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display(), children[i], &a) && a.map_state == IsViewable
            && QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width).contains(global))
            seen = children[i];
    }
    if (children)
        XFree(children);
    return seen;
}

inline Window activeWindow()
{
    const auto active = property(DefaultRootWindow(display()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? None : active[0];
}

// Whether the window manager has handled every request sent on this connection
// before: it answers a request for a new window's frame extents in its turn.
inline bool managerCaughtUp()
{
    Display* shown = display();
    const Window probe = XCreateSimpleWindow(shown, DefaultRootWindow(shown), 0, 0, 1, 1, 0, 0, 0);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(shown, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(shown, DefaultRootWindow(shown), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(shown);
    bool answered = false;
    for (int tries = 0; tries < 3000 && !answered; ++tries) {
        answered = !property(probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty();
        if (!answered)
            QTest::qWait(20);
    }
    XDestroyWindow(shown, probe);
    XFlush(shown);
    return answered;
}

// The windows of process `pid` that the window manager keeps and shows (not
// minimised), in the order of its list. Read from the window manager's list
// rather than by walking every window of the screen: a window of any program
// that goes away meanwhile is only left out, where a walk stopped by it would
// answer "none" while the program's windows are all still there.
inline std::vector<unsigned long> shownWindowsOfProcess(qint64 pid)
{
    std::vector<unsigned long> shown;
    XSync(display(), False);
    for (const unsigned long window : property(DefaultRootWindow(display()), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto owner = property(window, "_NET_WM_PID", XA_CARDINAL);
        XWindowAttributes attributes;
        if (owner.size() == 1 && qint64(owner.front()) == pid && XGetWindowAttributes(display(), window, &attributes)
            && attributes.map_state == IsViewable)
            shown.push_back(window);
    }
    return shown;
}

} // namespace desktoptest
