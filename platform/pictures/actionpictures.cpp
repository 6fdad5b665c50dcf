/*
 * Gives the named actions beneath an object their icons, matching each object name against the
 * slots of a picture table.
 */
#include "platform/pictures/actionpictures.h"

#include <QAction>

namespace pictures {

void pictureActions(const QObject& root, Table table)
{
    for (QAction* action : root.findChildren<QAction*>()) {
        // An unnamed action has no key to look up, so it keeps its icon.
        if (action->objectName().isEmpty())
            continue;
        if (const Slot* row = find(table, action->objectName()))
            action->setIcon(named(QString::fromLatin1(row->iconName)));
    }
}

} // namespace pictures
