#pragma once

#include "platform/pictures/pictures.h"

#include <QList>

class QAction;
class QMenu;

// Menu commands share one table across the suite, so Open, Copy or Print show the
// same picture in every program's menus as on its toolbar.
namespace pictures {

// The picture of a menu command by its caption as the user reads it (the
// accelerator "&", a trailing "..." and the shortcut text do not count, nor does
// case); a caption no standard picture fits gives a null icon.
[[nodiscard]] QIcon menuIcon(const QString& caption);

// Gives each item of the menu and its submenus the picture of its command. Items
// that already show a picture keep it, and items with a check mark get none: a
// picture would stand where the mark shows whether they are on.
void applyMenuIcons(QMenu* menu);

// The same for the menus under a menu bar's items; the bar's own items stay words
// (a picture there would replace the word).
void applyMenuIcons(const QList<QAction*>& menuBarItems);

} // namespace pictures
