/*
 * Searches a menu tree depth first, testing an item's text before its submenu; an item without a
 * submenu passes null, which ends that branch.
 */
#include "htmleditor/menuitems.h"

#include <QAction>
#include <QMenu>

namespace htmleditor {

QAction* menuItemCaptioned(QMenu* menu, const QString& caption)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == caption)
            return action;
        if (QAction* inner = menuItemCaptioned(action->menu(), caption))
            return inner;
    }
    return nullptr;
}

} // namespace htmleditor
