#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

namespace imaging {

// Whether a JPEG, BMP, GIF or PNG file ends before its own structure says it does.
// Qt's readers return what they could decode of such a file (a JPEG cut in half
// comes back with its lower half grey, a BMP with missing rows black) and report
// success, so every reader of user pictures asks this first. Other types, and
// files too damaged to tell, are left to the reader, which refuses them itself.
[[nodiscard]] bool pictureCutShort(const uchar* data, qint64 size);

// The same for a file on disk; false when it cannot be opened (the reader then
// says why).
[[nodiscard]] bool pictureFileCutShort(const QString& path);
// The same for a file already open for reading; it is read from its start and
// left there.
[[nodiscard]] bool pictureFileCutShort(QFile& file);

// Why such a file is refused ("the file is cut short."), and the whole message
// that refuses it, naming it.
[[nodiscard]] QString cutShortReason();
[[nodiscard]] QString cutShortMessage(const QString& path);

} // namespace imaging
