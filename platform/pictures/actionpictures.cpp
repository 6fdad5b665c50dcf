#include "platform/pictures/actionpictures.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace pictures {

namespace {

bool onAToolBar(const QAction* action)
{
    const QList<QObject*> users = action->associatedObjects();
    return std::any_of(users.begin(), users.end(), [](const QObject* user) {
        return qobject_cast<const QToolBar*>(user) || qobject_cast<const QToolButton*>(user);
    });
}

} // namespace

void pictureActions(const QObject& root, Table table)
{
    for (QAction* action : root.findChildren<QAction*>()) {
        if (action->objectName().isEmpty())
            continue;
        // A menu item with a check mark shows the mark alone: a picture would stand
        // where the mark shows whether it is on. On a tool bar it needs its picture.
        if (action->isCheckable() && !onAToolBar(action))
            continue;
        if (const Slot* row = find(table, action->objectName()))
            action->setIcon(named(QString::fromLatin1(row->iconName)));
    }
}

} // namespace pictures
