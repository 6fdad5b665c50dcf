#include "platform/widgets/webviewhost.h"

#include <QOpenGLWidget>
#include <QWidget>

namespace platform {

bool holdWebViews(QWidget* window)
{
    if (!window || !window->isWindow() || window->internalWinId() != 0)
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
