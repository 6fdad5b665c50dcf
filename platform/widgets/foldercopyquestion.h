#pragma once

#include "platform/core/foldercopy.h"

#include <QString>

class QWidget;

namespace platform {

// Copies a file the user picked into a page's folder. Another file of that name
// there is the user's: they are asked whether to replace it, and No keeps it
// (`anotherFileThere` stays set and nothing is copied). A copy that fails is not
// said here: the caller says it in its own words and place.
[[nodiscard]] FolderCopyResult copyIntoFolderAsking(QWidget* parent, const QString& title, const QString& source,
                                                    const QString& folder);

} // namespace platform
