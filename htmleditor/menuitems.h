#pragma once

#include <QString>

class QAction;
class QMenu;

namespace htmleditor {

// The item with `caption` in `menu` or one of its submenus; null when none
// (or when there is no menu).
[[nodiscard]] QAction* menuItemCaptioned(QMenu* menu, const QString& caption);

} // namespace htmleditor
