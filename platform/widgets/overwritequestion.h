#pragma once

#include "platform/core/fileidentity.h"

#include <QString>

class QWidget;

namespace platform {

// Before a save onto `target`: whether to write it. When `target` is the file
// `identity` recorded at the last read or save and another program has changed or
// deleted it since, the user is asked ("... has been changed by another program."
// and "Do you want to overwrite it?", or for a deleted file "Do you want to save it
// there again?", Yes and No under `title`); any other target asks nothing. A deleted
// file asks nothing when `chosenInDialog`: a name picked in a Save As dialog with no
// file behind it is the user's own choice of a new file.
[[nodiscard]] bool mayOverwrite(QWidget* parent, const QString& title, const FileIdentity& identity,
                                const QString& target, bool chosenInDialog);

} // namespace platform
