#pragma once

#include <QIcon>
#include <QString>

namespace pictures {

// The suite's own drawings, for commands the icon theme has no fitting picture
// for. Names start with "velmora-" so they never shadow a theme name. An unknown
// name gives a null icon.
[[nodiscard]] QIcon drawn(const QString& name);

} // namespace pictures
