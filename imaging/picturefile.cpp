#include "imaging/picturefile.h"

#include "imaging/wholepicture.h"

#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

namespace imaging {

namespace {

constexpr int kBytesPerPixel = 4;
constexpr int kLimitMb = int(kMaxPicturePixels * kBytesPerPixel / (1024 * 1024));

QString megabytes(const QSize& size)
{
    const qint64 bytes = qint64(size.width()) * size.height() * kBytesPerPixel;
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

QString tooLarge(const QSize& size)
{
    return QStringLiteral("at %1 x %2 pixels it needs %3 MB of memory, more than the %4 MB a picture may take.")
        .arg(size.width())
        .arg(size.height())
        .arg(megabytes(size))
        .arg(kLimitMb);
}

QImage fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return {};
}

// The allocation limit, in MB, that lets a picture of kMaxPicturePixels in
// `decoded` be read.
int limitMbFor(QImage::Format decoded)
{
    const int bits = decoded == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(decoded).bitsPerPixel();
    const qint64 bytesPerPixel = qMax<qint64>(kBytesPerPixel, (bits + 7) / 8);
    return int(kMaxPicturePixels * bytesPerPixel / (1024 * 1024));
}

QImage read(QImageReader& reader, QString* why)
{
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && !pictureSizeAllowed(size))
        return fail(why, tooLarge(size));
    // The reader's allocation limit is process-wide: this read gets the suite's
    // room, and whatever else reads pictures in the program keeps its own. The
    // room is reckoned in what the picture decodes to: a 16-bit PNG takes 8
    // bytes a pixel until it is made the suite's 4.
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(limitMbFor(reader.imageFormat()));
    QImage image;
    const bool read = reader.read(&image);
    QImageReader::setAllocationLimit(previous);
    if (read && !image.isNull())
        return image;
    // The reader says "Unable to read image data" both for a damaged file and for
    // pixels it could not get memory for: a picture of that size tells which.
    const QSize decoded = size.isValid() ? size : reader.size();
    if (decoded.isValid() && !decoded.isEmpty()) {
        if (!pictureSizeAllowed(decoded))
            return fail(why, tooLarge(decoded));
        const QImage::Format format = reader.imageFormat();
        if (QImage(decoded, format == QImage::Format_Invalid ? QImage::Format_RGB32 : format).isNull())
            return fail(why, notEnoughMemory(decoded));
    }
    return fail(why, reader.errorString());
}

} // namespace

bool pictureSizeAllowed(const QSize& size)
{
    return size.width() >= 0 && size.height() >= 0 && qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

QImage readPictureFile(const QString& path, QString* why)
{
    // Opened once, without waiting: a pipe named like a picture is refused at
    // once rather than waited on, and the file looked at is the file read.
    QFile file;
    QString reason;
    if (!platform::TextFile::openRegularFile(path, file, &reason))
        return fail(why, reason);
    if (pictureFileCutShort(file))
        return fail(why, cutShortReason());
    // The content says which type the picture is (a PNG named .jpg is read).
    QImageReader reader(&file);
    return read(reader, why);
}

QImage readPictureDevice(QIODevice* device, QString* why)
{
    QImageReader reader(device);
    return read(reader, why);
}

QString notEnoughMemory(const QSize& size)
{
    return QStringLiteral("there is not enough memory for its %1 x %2 pixels (%3 MB).")
        .arg(size.width())
        .arg(size.height())
        .arg(megabytes(size));
}

QString unreadablePictureMessage(const QString& path, const QString& why)
{
    return QStringLiteral("The picture %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace imaging
