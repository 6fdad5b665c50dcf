#include "platform/widgets/windowowner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

namespace {
// Named before the X headers, which take `Expose` for a macro of their own.
constexpr QEvent::Type kWindowExposed = QEvent::Expose;
} // namespace

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

// The one window a property of type WINDOW names, or None.
::Window windowProperty(Display* display, ::Window window, Atom name)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = None;
    if (XGetWindowProperty(display, window, name, 0, 1, False, XA_WINDOW, &actual, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        named = *reinterpret_cast<const ::Window*>(data);
    if (data)
        XFree(data);
    return named;
}

// Waits for a window's first expose: the window manager has mapped it then.
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow* watched, QObject* context, std::function<void()> then)
        : QObject(context), watched_(watched), then_(std::move(then))
    {
        watched->installEventFilter(this);
    }
    ~ExposeWatch() override
    {
        if (watched_)
            watched_->removeEventFilter(this);
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == watched_ && event->type() == kWindowExposed && watched_->isExposed()) {
            watched_->removeEventFilter(this);
            watched_ = nullptr;
            const std::function<void()> then = std::move(then_);
            deleteLater();
            then();
        }
        return false;
    }

private:
    QPointer<QWindow> watched_;
    std::function<void()> then_;
};

} // namespace

void whenOnScreen(QWidget* owner, QObject* context, std::function<void()> then)
{
    // Its native window is made now when it is not yet: an owned window shown
    // would have it made anyway, to name it.
    if (owner)
        (void)owner->window()->winId();
    QWindow* window = owner ? owner->window()->windowHandle() : nullptr;
    if (!window || window->isExposed()) {
        then();
        return;
    }
    new ExposeWatch(window, context, std::move(then));
}

void setWindowOwner(QWidget* owned, QWindow* owner)
{
    QWindow* window = owned ? owned->windowHandle() : nullptr;
    if (!window || !owner)
        return;
    window->setTransientParent(owner);
    // The toolkit writes the owner only when it maps a window; one already shown
    // gets the property here, which the window manager follows as it changes.
    if (!owned->isVisible() || !owner->handle())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    const ::Window ownerId = ::Window(owner->winId());
    const ::Window ownedId = ::Window(window->winId());
    XChangeProperty(display, ownedId, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&ownerId), 1);
    // A manager keeps an owned window above its owner from the owner's next raise
    // on; until then it stays where the manager's first guess put it, which may be
    // under the owner. While the owner is the active window it is put above it
    // now. Otherwise another program is in front (the user went to it before this
    // program heard of its own activation), and a restack, which a manager may
    // carry out as a raise to the top, would cover that program's window.
    if (windowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False))
        != ownerId)
        return;
    XEvent restack{};
    restack.xclient.type = ClientMessage;
    restack.xclient.window = ownedId;
    restack.xclient.message_type = XInternAtom(display, "_NET_RESTACK_WINDOW", False);
    restack.xclient.format = 32;
    restack.xclient.data.l[0] = 2; // asked for by the program's own logic (a pager's source)
    restack.xclient.data.l[1] = long(ownerId);
    restack.xclient.data.l[2] = Above;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &restack);
    XFlush(display);
}

} // namespace platform
