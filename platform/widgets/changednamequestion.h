#pragma once

#include "platform/core/fileidentity.h"

#include <QString>

class QWidget;

namespace platform {

// After a save dialog, before writing `written`, a name the program made from the
// one chosen there (`chosen`, given another extension): the dialog asked about the
// name it showed, not this one. Asks "<written> already exists." and "Do you want to
// replace it?" (Yes and No under `title`) when another name is written and a file (or
// a link to one) already stands there; true to write. `agreed` gets the file under
// `written` as it stood when the user chose the name (or answered), or no file there:
// the writer replaces only that, so that a file another program writes there before
// the save (while a question is open, or the file is encoded) is kept.
[[nodiscard]] bool mayReplaceChangedName(QWidget* parent, const QString& title, const QString& chosen,
                                         const QString& written, FileIdentity* agreed);

} // namespace platform
