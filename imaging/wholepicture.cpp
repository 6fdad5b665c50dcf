#include "imaging/wholepicture.h"

#include "imaging/picturefile.h"

#include "platform/core/textfile.h"

#include <QFile>

namespace imaging {

bool pictureFileCutShort(const QString& path)
{
    QFile file;
    if (!platform::TextFile::openRegularFile(path, file))
        return false;
    return pictureFileCutShort(file);
}

bool pictureFileCutShort(QFile& file)
{
    // Judged by its first bytes before the rest is read: a file of no kind this
    // tells about is not read whole for nothing.
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(platform::kPictureSignatureBytes);
    file.seek(0);
    if (!(head.startsWith("\xFF\xD8") || head.startsWith("BM") || head.startsWith("GIF8") ||
          head.startsWith("\x89PNG\r\n\x1a\n")))
        return false;
    // Nor is one whose header gives no size, or too large a one: the reader
    // refuses it for that, and the rest of it is never read.
    if (const QByteArray kind = pictureFormatOf(head);
        !kind.isEmpty() && platform::refusesPictureHeader(file, kind, kMaxPicturePixels))
        return false;
    // Read into memory, never mapped: another program that cuts the file short
    // meanwhile would make the pages past its new end fault.
    QByteArray bytes;
    const bool read = platform::TextFile::readOpenFile(file, bytes, nullptr, kMaxPictureFileBytes);
    file.seek(0);
    return read && pictureCutShort(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}

QString cutShortMessage(const QString& path)
{
    return unreadablePictureMessage(path, cutShortReason());
}

} // namespace imaging
