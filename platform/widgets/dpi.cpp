/*
 * Takes the horizontal DPI from the widget, else from the primary screen, else the fixed 96.
 */
#include "platform/widgets/dpi.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

double logicalDpi(const QWidget* widget)
{
    if (widget)
        return widget->logicalDpiX();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchX();
    return 96.0;
}

} // namespace platform
