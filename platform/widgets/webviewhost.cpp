#include "platform/widgets/webviewhost.h"

#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QWidget>

namespace platform {

bool holdWebViews(QWidget* window)
{
    if (!window || !window->isWindow() || window->internalWinId() != 0)
        return false;
    // Only a desktop's windowing system draws a web view's window through OpenGL;
    // elsewhere (offscreen) the window is drawn plainly and never made again, and
    // an OpenGL child would make it try a way of drawing that place lacks.
    const QString system = QGuiApplication::platformName();
    if (system != QLatin1String("xcb") && !system.startsWith(QLatin1String("wayland")))
        return false;
    // A hidden OpenGL child marks the window as drawn through OpenGL from the start:
    // its native window is made once, of the kind web views need. Hidden, it is never
    // given a context of its own.
    auto* marker = new QOpenGLWidget(window);
    marker->setObjectName(QStringLiteral("webViewHost"));
    marker->setFocusPolicy(Qt::NoFocus);
    marker->hide();
    return true;
}

} // namespace platform
