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
    XFlush(display);
}

} // namespace platform
