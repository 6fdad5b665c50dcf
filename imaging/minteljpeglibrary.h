#pragma once

#include "imaging/wholefile.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>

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
// empty section is a failed write. A name of the suite's own is never written through a
// link planted there.
[[nodiscard]] bool WriteJpegFile(const imaging::cDIBSection& section, const imaging::PictureName& path, int quality,
                                 QString* message = nullptr);

// The message WriteJpegFile gives before any work for a picture of `size` it
// cannot write to `path` (empty, or too large for the format); empty when the
// size is fine.
[[nodiscard]] QString refusalMessage(const QSize& size, const QString& path);

// The same for a 32-bit picture, read in place (no section is made). When
// `cancel` becomes set the write stops: false with an empty message, and the
// old file stays.
[[nodiscard]] bool WriteJpegFile(const QImage& picture, const imaging::PictureName& path, int quality, QString* message = nullptr,
                                 const std::atomic_bool* cancel = nullptr);

// The encoder's unit of work: 16 × 16 pixels (colour is kept at half the
// resolution, in 8 × 8 blocks).
constexpr int kJpegBlock = 16;

// What one pass through a JPEG file gives within `area` of `picture` (32-bit,
// no transparency): the picture written as WriteJpegFile writes it at `quality`
// and read back by the toolkit's reader, pixel for pixel, but worked out from
// the part of the picture `jpegLookSource` names only, so a part of a large
// picture costs what that part costs. The result has the size of `area` within
// the picture; null when it cannot be made or `cancel` became set.
[[nodiscard]] QImage jpegLook(const QImage& picture, const QRect& area, int quality,
                              const std::atomic_bool* cancel = nullptr);
// The part of a picture of `size` that `jpegLook` encodes for `area`: whole
// blocks from the picture's corner, and one block more on each side (the colour
// of a pixel is smoothed from the neighbouring blocks), within the picture.
[[nodiscard]] QRect jpegLookSource(const QRect& area, const QSize& size);

} // namespace mIntelJPEGLibrary
