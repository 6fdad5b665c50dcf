#pragma once

#include "platform/pictures/pictures.h"

class QObject;

namespace pictures {

// Gives every action under `root` whose object name is a slot of `table` that
// slot's picture: a program names its menu items in its table, and one call
// dresses them all. Actions the table does not name keep what they show.
void pictureActions(const QObject& root, Table table);

} // namespace pictures
