#pragma once

#include <QImage>
#include <QIODevice>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace imaging {

// The largest picture any program of the suite holds: 256 Mi pixels, 1 GiB at
// four bytes a pixel. The image reader's own default allows an eighth of that
// and would refuse an ordinary camera photo; a picture one program makes or
// opens is one every other program can open.
inline constexpr qint64 kMaxPicturePixels = 256LL * 1024 * 1024;

// Whether a picture of `size` is within kMaxPicturePixels.
[[nodiscard]] bool pictureSizeAllowed(const QSize& size);

// Reads a picture as every program of the suite reads a user's picture: a file
// cut short is refused, and so is a picture beyond kMaxPicturePixels or one the
// memory is not there for; `why` then says which, memory included, without the
// file's name. EXIF orientation is not applied.
[[nodiscard]] QImage readPictureFile(const QString& path, QString* why = nullptr);
// The same from a device already open for reading (bytes read from a file first).
[[nodiscard]] QImage readPictureDevice(QIODevice* device, QString* why = nullptr);

// Why a picture of `size` could not be held: "there is not enough memory for …".
[[nodiscard]] QString notEnoughMemory(const QSize& size);

// "The picture <path> cannot be read: <why>", the path in the platform's form.
[[nodiscard]] QString unreadablePictureMessage(const QString& path, const QString& why);

} // namespace imaging
