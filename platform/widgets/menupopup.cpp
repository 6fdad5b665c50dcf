/*
 * Walks up from the widget under the point to the nearest menu bar and, if there is one, moves the
 * popup to below it.
 */
#include "platform/widgets/menupopup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace platform {

void popupMenuAt(QMenu* menu, const QPoint& globalPos)
{
    if (!menu)
        return;
    QPoint at = globalPos;
    for (QWidget* w = QApplication::widgetAt(globalPos); w; w = w->parentWidget()) {
        auto* bar = qobject_cast<QMenuBar*>(w);
        if (!bar)
            continue;
        const QPoint local = bar->mapFromGlobal(globalPos);
        // Between items the popup keeps the point's x and drops to the bar's lower edge.
        if (QAction* item = bar->actionAt(local))
            at = bar->mapToGlobal(bar->actionGeometry(item).bottomLeft());
        else
            at = bar->mapToGlobal(QPoint(local.x(), bar->height()));
        break;
    }
    menu->popup(at);
}

} // namespace platform
