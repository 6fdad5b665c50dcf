#pragma once

#include <QString>

class QWidget;

namespace platform {

// After a save dialog, before writing `written`, a name the program made from the
// one chosen there (`chosen`, given another extension): the dialog asked about the
// name it showed, not this one. Asks "<written> already exists." and "Do you want to
// replace it?" (Yes and No under `title`) when another name is written and a file (or
// a link to one) already stands there; true to write.
[[nodiscard]] bool mayReplaceChangedName(QWidget* parent, const QString& title, const QString& chosen,
                                         const QString& written);

} // namespace platform
