#pragma once

#include <QString>

namespace imaging {
class cDIBSection;
}

namespace mIntelJPEGLibrary {

// The failure texts; the caller shows them (the picture editor with its title,
// capture with none).
QString initFailedMessage(int code);
// "Failed to save to JPG ", the path, ": " and why.
QString saveFailedMessage(const QString& path, const QString& reason);

// Writes the section as a baseline JPEG at `quality`, passed unchanged to the
// library's quality scale (1 to 100, higher is better; lower values act as 1),
// with the library's defaults otherwise. Whole or nothing: on failure the old file
// stays, the result is false and `message` receives the text to show, naming the
// path and the reason (the system's, when the file could not be written). An
// empty section is a failed write.
[[nodiscard]] bool WriteJpegFile(const imaging::cDIBSection& section, const QString& path, int quality,
                                 QString* message = nullptr);

} // namespace mIntelJPEGLibrary
