#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace imaging {

// The largest picture any program of the suite holds: 256 Mi pixels, 1 GiB at
// four bytes a pixel. The image reader's own default allows an eighth of that
// and would refuse an ordinary camera photo; a picture one program makes or
// opens is one every other program can open.
inline constexpr qint64 kMaxPicturePixels = 256LL * 1024 * 1024;

// The largest picture file read: a picture of kMaxPicturePixels stored
// uncompressed at four bytes a pixel, with room for its header, palette and notes.
// A file is read whole into memory before it is decoded.
inline constexpr qint64 kMaxPictureFileBytes = kMaxPicturePixels * 4 + 64LL * 1024 * 1024;

// Whether a picture of `size` is within kMaxPicturePixels.
[[nodiscard]] bool pictureSizeAllowed(const QSize& size);

// The kind of picture the bytes hold, by the signature they start with, as the
// image reader names it ("jpeg", "png", "gif", "bmp", "ico", "cur", "pbm", "pgm",
// "ppm", "xpm"); empty for anything else (a drawing, a page, text), whatever the
// file's name says.
[[nodiscard]] QByteArray pictureFormatOf(QByteArrayView bytes);

// Reads a picture as every program of the suite reads a user's picture: the file
// opened once without waiting (a pipe, device or socket refused at once), its
// bytes read into memory (so another program that cuts it short or rewrites it
// meanwhile cannot make the reader fault) and decoded as the kind its bytes say.
// A file of no picture kind, one cut short, a picture whose header states more than
// kMaxPicturePixels or one the memory is not there for is refused before it is
// decoded; `why` then says which, memory included, without the file's name. EXIF
// orientation is not applied. `frames`, when given, gets how many pictures the file
// holds (the frames of an animated GIF; 1 for most): the first is the one read.
[[nodiscard]] QImage readPictureFile(const QString& path, QString* why = nullptr, int* frames = nullptr);
// The same for a file's bytes already in memory.
[[nodiscard]] QImage readPictureBytes(const QByteArray& bytes, QString* why = nullptr);

// The first half of readPictureFile, for a reader that decodes the picture its
// own way (smaller, a row at a time): the file opened and judged as above, its
// first bytes looked at before the rest is read, into `bytes`. The kind the
// bytes hold ("jpeg", …, as pictureFormatOf names it), or empty with `why` set
// when the file is no picture, is cut short or cannot be read.
[[nodiscard]] QByteArray readPictureFileBytes(const QString& path, QByteArray& bytes, QString* why = nullptr);
// The checks of the same for bytes already in memory: their kind, or empty with
// `why` set when they are no picture or are cut short.
[[nodiscard]] QByteArray checkPictureBytes(const QByteArray& bytes, QString* why = nullptr);

// Why a picture of `size` could not be held: "there is not enough memory for …".
[[nodiscard]] QString notEnoughMemory(const QSize& size);

// "The picture <path> cannot be read: <why>", the path in the platform's form.
[[nodiscard]] QString unreadablePictureMessage(const QString& path, const QString& why);

} // namespace imaging
