#include "platform/widgets/windowowner.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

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
    XChangeProperty(display, ::Window(window->winId()), XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&ownerId), 1);
    // A manager keeps an owned window above its owner from the owner's next raise
    // on; until then it stays where the manager's first guess put it, which may be
    // under the owner. It is put right above its owner now (not above everything):
    // another program's window in front still covers both.
    XEvent restack{};
    restack.xclient.type = ClientMessage;
    restack.xclient.window = ::Window(window->winId());
    restack.xclient.message_type = XInternAtom(display, "_NET_RESTACK_WINDOW", False);
    restack.xclient.format = 32;
    restack.xclient.data.l[0] = 2; // asked for by the program's own logic (a pager's source)
    restack.xclient.data.l[1] = long(ownerId);
    restack.xclient.data.l[2] = Above;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &restack);
    XFlush(display);
}

} // namespace platform
