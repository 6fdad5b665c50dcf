#include "capture/screensettle.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace ScreenSettle {

namespace {

Display* x11Display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The X window the toolkit shows `window` in now. The toolkit makes a new one
// when the window's stacking flags change (Always on top) and shows that one;
// the widget's own id still names the old, destroyed window.
Window liveId(const QWidget* window)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    return handle ? static_cast<Window>(handle->winId()) : 0;
}

// The 32-bit items (longs, as Xlib hands them) of `window`'s property `name`, of
// type `type`, at most `most` of them; none when the property is unset, of
// another type or the window is gone.
std::vector<long> property(Display* display, Window window, const char* name, Atom type, long most)
{
    std::vector<long> items;
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None || type == None)
        return items;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, most, False, type, &actual, &format, &count, &after, &data)
            == Success
        && actual == type && format == 32 && data) {
        const auto* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

// The ICCCM state the window manager keeps on a window it manages.
std::vector<long> wmState(Display* display, Window window)
{
    return property(display, window, "WM_STATE", XInternAtom(display, "WM_STATE", True), 1);
}

// A window manager at work holds the root window's substructure redirection:
// only one client can, and the server takes it back the moment that client's
// connection goes (killed, crashed, replaced). The mark a manager sets on the
// root says less: a manager of no desktop convention sets none, one that ended
// leaves its own behind, and any client may set one.
bool managerRunning(Display* display)
{
    XWindowAttributes root;
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root)
        && (root.all_event_masks & SubstructureRedirectMask) != 0;
}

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
    // Given back to the root: the manager is done with the window, the move
    // beyond the screen's edge it was asked for before the hide included.
    if (current == window)
        return true;
    // Still inside the manager's frame: done only once the frame is unmapped and
    // the manager has marked the window withdrawn (it reparents it after that).
    if (!XGetWindowAttributes(display, current, &attributes))
        return true;
    if (attributes.map_state != IsUnmapped)
        return false;
    const auto state = wmState(display, window);
    return state.empty() || state[0] == 0;
}

// Where the X server has `window`'s client area while it is viewable.
std::optional<QPoint> viewableAt(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return QPoint(x, y);
}

// True once the window manager has taken `window` in and shows it (the
// ICCCM state it sets on every window it manages reads normal): the manager
// placed it before that, decorated or not (a full-screen window, a manager or
// rule that draws no decoration, sets no extents or empty ones).
bool managedNormal(Display* display, Window window)
{
    const auto state = wmState(display, window);
    return !state.empty() && state[0] == NormalState;
}

QMargins extentsOf(Display* display, Window window)
{
    // Left, right, top, bottom.
    const auto extents = property(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (extents.size() != 4)
        return {};
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

} // namespace

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntilUnmapped(QWidget* window, int ms)
{
    Display* display = x11Display();
    const Window id = liveId(window);
    if (!display || !id)
        return true;
    const QDeadlineTimer deadline(ms);
    while (!unmapped(display, id)) {
        if (deadline.hasExpired())
            return false;
        pause(10);
    }
    // What the manager told the window on its way out (the place beyond the
    // screen's edge) reaches the toolkit before anything is placed again.
    XSync(display, False);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return true;
}

bool placeShown(QWidget* window, const QPoint& outer, int ms)
{
    Display* display = x11Display();
    if (!display || !liveId(window))
        return true;
    // The program answers nothing meanwhile (no event is handled): until the
    // frame stands where it belongs, nobody is told it is shown.
    const QDeadlineTimer deadline(ms);
    bool managed = managerRunning(display);
    // A manager that ends while the program waits for it takes the window's
    // request to be shown (and any to be moved) with it: the server is asked then.
    bool managerEnded = false;
    // Shown once the server has it viewable and, under a manager, taken in as
    // shown: the manager has placed (and decorated) it then.
    const auto placedAt = [&]() -> std::optional<QPoint> {
        XSync(display, False);
        const Window id = liveId(window);
        if (managed && !managerRunning(display)) {
            managed = false;
            managerEnded = true;
            if (!viewableAt(display, id)) {
                XMapWindow(display, id);
                XSync(display, False);
            }
        }
        const std::optional<QPoint> at = viewableAt(display, id);
        if (!at || (managed && !managedNormal(display, id)))
            return std::nullopt;
        return at;
    };
    // The manager's answer to a move: a manager that moves the window, or keeps
    // it where it is (a full-screen window), tells the window so by a
    // ConfigureNotify it sends itself (a request it grants in part or not at
    // all is answered so). Heard on a connection of its own: the
    // toolkit's hears nothing while the program waits here.
    Display* watch = XOpenDisplay(DisplayString(display));
    const auto closeWatch = qScopeGuard([&] {
        if (watch)
            XCloseDisplay(watch);
    });
    const auto answered = [&](Window id) {
        bool told = false;
        while (watch && XPending(watch)) {
            XEvent event;
            XNextEvent(watch, &event);
            if (event.type == ConfigureNotify && event.xconfigure.window == id && event.xconfigure.send_event)
                told = true;
        }
        return told;
    };
    std::optional<QPoint> at;
    while (!(at = placedAt())) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    // Where the client area goes: inside the manager's decoration, if one is at
    // work (the extents a manager that ended set stay on the window, untrue).
    const auto clientAt = [&] {
        const QMargins around = managed ? extentsOf(display, liveId(window)) : QMargins();
        return outer + QPoint(around.left(), around.top());
    };
    QPoint client = clientAt();
    QPoint before = *at;
    bool asked = false;
    // Once asked, the manager's answer is taken, even a place of its own (one
    // it keeps on the screen).
    bool told = false;
    while (*at != client && !(asked && (*at != before || told))) {
        if (deadline.hasExpired())
            return false;
        if (managerEnded) {
            // Nobody is left to carry out or answer what the manager was asked.
            managerEnded = false;
            asked = false;
            told = false;
            client = clientAt();
            before = *at;
            continue;
        }
        if (!asked) {
            if (watch && managed) {
                XSelectInput(watch, liveId(window), StructureNotifyMask);
                XSync(watch, False);
            }
            // The toolkit may still believe the window stands where it was asked
            // to be and send nothing: the server is asked directly, the manager
            // told the place is the client area's (static gravity).
            const Window id = liveId(window);
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, id, &attributes))
                return false;
            if (managed) {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = id;
                event.xclient.message_type = XInternAtom(display, "_NET_MOVERESIZE_WINDOW", False);
                event.xclient.format = 32;
                // Static gravity (10), x and y given, asked by the application (1).
                event.xclient.data.l[0] = 10 | (1 << 8) | (1 << 9) | (1 << 12);
                event.xclient.data.l[1] = client.x();
                event.xclient.data.l[2] = client.y();
                XSendEvent(display, DefaultRootWindow(display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event);
                XFlush(display);
                // A manager may refuse the move without a word; a request to
                // change nothing (the border the manager sets anyway) it must
                // answer, and answers after the move before it.
                if (watch) {
                    XWindowChanges unchanged{};
                    unchanged.border_width = 0;
                    XConfigureWindow(watch, id, CWBorderWidth, &unchanged);
                    XFlush(watch);
                }
            } else {
                XMoveWindow(display, id, client.x(), client.y());
            }
            XFlush(display);
            asked = true;
        }
        QThread::msleep(10);
        told = told || answered(liveId(window));
        while (!(at = placedAt())) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
    }
    return true;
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
    Display* display = x11Display();
    if (!display || !liveId(window))
        return {};
    return extentsOf(display, liveId(window));
}

std::optional<QPoint> clientPosition(const QWidget* window)
{
    Display* display = x11Display();
    if (!display || !liveId(window))
        return std::nullopt;
    return viewableAt(display, liveId(window));
}

bool unplacedOnServer(const QWidget* window)
{
    Display* display = x11Display();
    return display && liveId(window) && !viewableAt(display, liveId(window));
}

} // namespace ScreenSettle
