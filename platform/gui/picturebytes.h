#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>
#include <QtGlobal>

class QFile;

namespace platform {

// The one rule by which the suite judges a picture's bytes before anything
// decodes them: the picture editor, every program that opens or inserts a
// user's picture, and the web views that serve a local page's files. A picture
// is decoded into memory at its stated size whatever its file holds, so a few
// bytes may ask for gigabytes; what the rule refuses no reader of the suite
// decodes, and no web view is handed.

// The largest picture any program of the suite holds: 256 Mi pixels, 1 GiB at
// four bytes a pixel. The image reader's own default allows an eighth of that
// and would refuse an ordinary camera photo; a picture one program makes or
// opens is one every other program can open.
inline constexpr qint64 kMaxPicturePixels = 256LL * 1024 * 1024;

// The largest picture file read: a picture of kMaxPicturePixels stored
// uncompressed at four bytes a pixel, with room for its header, palette and notes.
// A file is read whole into memory before it is decoded.
inline constexpr qint64 kMaxPictureFileBytes = kMaxPicturePixels * 4 + 64LL * 1024 * 1024;

// The longest signature pictureFormatOf looks at.
inline constexpr qint64 kPictureSignatureBytes = 16;

// How far into a file its picture's size is looked for before the file is read
// whole: room for the notes, profiles and thumbnails a camera puts before it.
inline constexpr qint64 kPictureHeaderBytes = 16LL * 1024 * 1024;

// Whether a picture of `size` is within `mostPixels` (a program's own bound,
// never more than kMaxPicturePixels).
[[nodiscard]] bool pictureSizeAllowed(const QSize& size, qint64 mostPixels = kMaxPicturePixels);

// A count of pixels in megapixels as the messages say it ("268", "1.5").
[[nodiscard]] QString megapixels(qint64 pixels);

// Whether the picture `file` holds (of `format`, as pictureFormatOf names it) is
// refused by its header alone: looked for in its first kPictureHeaderBytes, a
// size the reader cannot find there (a damaged header) or one of more than
// `mostPixels`. Nothing past the head is read, so a file of hundreds of
// megabytes that starts as a picture and is none is told at once; the file is
// left where it was. `why` says which.
[[nodiscard]] bool refusesPictureHeader(QFile& file, const QByteArray& format, qint64 mostPixels, QString* why = nullptr);

// The kind of picture the bytes hold, by the signature they start with, as the
// image reader names it ("jpeg", "png", "gif", "bmp", "ico", "cur", "pbm", "pgm",
// "ppm", "xpm"); empty for anything else (a drawing, a page, text), whatever the
// file's name says.
[[nodiscard]] QByteArray pictureFormatOf(QByteArrayView bytes);

// The kind of picture the bytes hold among those a web view decodes but no reader of
// the suite reads ("webp", "avif"), by the signature they start with; empty for any
// other.
[[nodiscard]] QByteArray shownOnlyPictureFormatOf(QByteArrayView bytes);

// The size the header of such a picture states, as the engine holds it in memory: a
// WebP's canvas (which every frame of an animation fills), the largest size an AVIF's
// properties give (the whole of a picture made of tiles, and each tile). Invalid when
// the bytes give none.
[[nodiscard]] QSize shownOnlyPictureSize(QByteArrayView bytes);

// Whether such a picture ends before its own structure says it does, or holds
// too little to fill the size it states, judged as pictureCutShort judges the
// suite's own kinds: a lossy WebP frame spends at least a bit on every block of
// 16 x 16 pixels; a lossless WebP frame may code a plain area in no bits at all,
// and an AV1 picture nearly so, so each needs a byte of data for every 65,536
// pixels it states; the frames of an extended WebP must cover at least one
// pixel in sixteen of the canvas it states, which the engine holds whole.
[[nodiscard]] bool shownOnlyPictureCutShort(QByteArrayView bytes);

// Whether a JPEG, BMP, GIF or PNG file ends before its own structure says it does,
// or holds too little to fill the frame its header states. Qt's readers return
// what they could decode of such a file (a JPEG cut in half comes back with its
// lower half grey, a BMP with missing rows black) and report success, and a web
// engine fills the whole stated frame. Other types, and files too damaged to
// tell, are left to the reader, which refuses them itself.
[[nodiscard]] bool pictureCutShort(const uchar* data, qint64 size);

// The kind of picture the bytes hold ("jpeg", …, as pictureFormatOf names it),
// or empty with `why` set when they are no picture, their header states more
// than `mostPixels`, or they are cut short.
[[nodiscard]] QByteArray checkPictureBytes(const QByteArray& bytes, QString* why = nullptr,
                                           qint64 mostPixels = kMaxPicturePixels);

// Why bytes are no picture ("it is not a picture (…)"), why a picture of `size`
// is too large for a bound of `mostPixels` ("at W x H pixels (N megapixels) it
// needs … MB of memory, more than the M megapixels …"), why a file is cut short
// ("the file is cut short.") and why its header gives no size.
[[nodiscard]] QString notAPictureReason();
[[nodiscard]] QString tooLargePictureReason(const QSize& size, qint64 mostPixels = kMaxPicturePixels);
[[nodiscard]] QString cutShortReason();
[[nodiscard]] QString damagedHeaderReason();

// Whether a file about to be handed to a web view (opened as `file`) is refused
// by the rule above. A file whose first bytes are no picture's is not the rule's
// business (false, nothing read). One that starts as a picture does is read whole
// into `bytes` (at most kMaxPictureFileBytes) and judged by checkPictureBytes:
// true with `why` set when that refuses it or it cannot be read. A picture only
// the engine decodes (shownOnlyPictureFormatOf) is held to the same bound of pixels
// by the size its header states (shownOnlyPictureSize), and refused when it states
// none, or that is cut short (shownOnlyPictureCutShort). A view is then
// handed `bytes`, so what was judged is what it shows, whatever another program
// writes to the file meanwhile. The engine decodes a picture by its bytes, never
// by its name or the kind it is served as, so every file a page names is looked at.
[[nodiscard]] bool refusesShownFile(QFile& file, QByteArray& bytes, QString* why = nullptr);

} // namespace platform
