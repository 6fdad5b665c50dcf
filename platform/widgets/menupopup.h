#pragma once

#include <QPoint>

class QMenu;

namespace platform {

// Pops `menu` up for a command at `globalPos` (where the mouse was). A command
// that is a menu bar's own item (a "Plugs" or "Help" item lending another
// window's menu) opens the menu under that item, as the menu bar opens its own
// menus, not over the menu bar; anywhere else the menu opens at the point.
void popupMenuAt(QMenu* menu, const QPoint& globalPos);

} // namespace platform
