#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

#include "platform/gui/picturebytes.h"

namespace imaging {

// Whether a JPEG, BMP, GIF or PNG file ends before its own structure says it does
// (platform/gui/picturebytes.h), and why such a file is refused.
using platform::cutShortReason;
using platform::pictureCutShort;

// The same for a file on disk; false when it cannot be opened (the reader then
// says why).
[[nodiscard]] bool pictureFileCutShort(const QString& path);
// The same for a file already open for reading; it is read from its start and
// left there.
[[nodiscard]] bool pictureFileCutShort(QFile& file);

// The whole message that refuses such a file, naming it.
[[nodiscard]] QString cutShortMessage(const QString& path);

} // namespace imaging
