#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "platform/gui/picturebytes.h"

class QMimeData;

namespace imaging {

// The rule every reader of the suite judges a picture's bytes by, the web views'
// too (platform/gui/picturebytes.h): its limits, the kind a signature tells, and
// the checks made before a picture is decoded.
using platform::checkPictureBytes;
using platform::kMaxPictureFileBytes;
using platform::kMaxPicturePixels;
using platform::kPictureHeaderBytes;
using platform::pictureFormatOf;
using platform::pictureSizeAllowed;

// Reads a picture as every program of the suite reads a user's picture: the file
// opened once without waiting (a pipe, device or socket refused at once), its
// bytes read into memory (so another program that cuts it short or rewrites it
// meanwhile cannot make the reader fault) and decoded as the kind its bytes say.
// A file of no picture kind, one cut short, a picture whose header gives no size
// or states more than `mostPixels` (the program's own bound, never more than
// kMaxPicturePixels) or one the memory is not there for is refused before it is
// decoded, the header looked at before the rest of the file is read; `why` then says which, memory included, without the file's name. EXIF
// orientation is not applied. `frames`, when given, gets how many pictures the file
// holds (the frames of an animated GIF; 1 for most): the first is the one read.
// `stated`, when given, gets the resolution a bitmap file's header states, as written
// there (a file may state none: the reader then gives the picture a resolution of its
// own); nothing for a file of another kind or a bitmap header without the fields.
struct StatedResolution {
    qint32 x = 0; // pixels per metre; 0: none stated
    qint32 y = 0;
    friend bool operator==(const StatedResolution&, const StatedResolution&) = default;
};
[[nodiscard]] QImage readPictureFile(const QString& path, QString* why = nullptr, int* frames = nullptr,
                                     qint64 mostPixels = kMaxPicturePixels,
                                     std::optional<StatedResolution>* stated = nullptr);
// The same for a file's bytes already in memory.
[[nodiscard]] QImage readPictureBytes(const QByteArray& bytes, QString* why = nullptr,
                                      qint64 mostPixels = kMaxPicturePixels);

// The picture a clipboard (or a drop) offers. The toolkit's own reading when it gives
// one; where it gives none though a picture is offered (the toolkit's reader stops at
// a memory limit of its own, well below the suite's: another program's 16000 x 16000
// picture), the bytes offered under a picture type are read as readPictureBytes reads
// them. Null with `why` saying why when a picture was offered that cannot be read; null
// with `why` empty when none was offered.
[[nodiscard]] QImage offeredPicture(const QMimeData* data, QString* why = nullptr);

// The first half of readPictureFile, for a reader that decodes the picture its
// own way (smaller, a row at a time): the file opened and judged as above, its
// first bytes looked at before the rest is read, into `bytes`. The kind the
// bytes hold ("jpeg", …, as pictureFormatOf names it), or empty with `why` set
// when the file is no picture, is cut short or cannot be read.
[[nodiscard]] QByteArray readPictureFileBytes(const QString& path, QByteArray& bytes, QString* why = nullptr,
                                              qint64 mostPixels = kMaxPicturePixels);
// Why a picture of `size` could not be held: "there is not enough memory for …".
[[nodiscard]] QString notEnoughMemory(const QSize& size);

// "The picture <path> cannot be read: <why>", the path in the platform's form.
[[nodiscard]] QString unreadablePictureMessage(const QString& path, const QString& why);

} // namespace imaging
