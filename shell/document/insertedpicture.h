#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A picture file read for inserting into a document: PNG, JPEG, BMP and GIF
// (the first frame). The reader refuses pictures whose decoded size would pass
// the allocation limit; a large picture is decoded at a reduced size, and a
// picture wider than the text is shown scaled down to the text's width.
namespace InsertedPicture {

// Pictures are decoded at most this many pixels on their longer side.
inline constexpr int kMaxSide = 4096;
// What one decode may allocate, in megabytes.
inline constexpr int kAllocationLimitMb = 128;

struct Picture {
    QImage image;
    // How the document keeps the bytes: "jpeg" with the file's own bytes, or
    // "png" with the picture encoded afresh.
    QByteArray kind;
    QByteArray bytes;
    // The size it is shown at, in pixels.
    QSize display;
    QString error; // empty when read
};

// The file's extension names one of the four picture kinds (any case).
[[nodiscard]] bool isPictureFile(const QString& path);

// Reads the picture; `maxDisplayWidth` (pixels, 0 for none) limits how wide it
// is shown.
[[nodiscard]] Picture read(const QString& path, int maxDisplayWidth);

} // namespace InsertedPicture
