#include "imaging/picturefile.h"

#include "imaging/wholepicture.h"

#include "platform/core/textfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>

namespace imaging {

namespace {

constexpr int kBytesPerPixel = 4;

QString megabytes(const QSize& size)
{
    const qint64 bytes = qint64(size.width()) * size.height() * kBytesPerPixel;
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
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

QImage read(QImageReader& reader, QString* why, qint64 mostPixels)
{
    reader.setAutoTransform(false);
    // The size its header states is looked at before a pixel is decoded: a
    // picture beyond the limit takes no time and no memory to refuse.
    const QSize size = reader.size();
    if (!size.isValid())
        return fail(why, platform::damagedHeaderReason());
    if (!pictureSizeAllowed(size, mostPixels))
        return fail(why, platform::tooLargePictureReason(size, mostPixels));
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
    if (!size.isEmpty()) {
        const QImage::Format format = reader.imageFormat();
        if (QImage(size, format == QImage::Format_Invalid ? QImage::Format_RGB32 : format).isNull())
            return fail(why, notEnoughMemory(size));
    }
    return fail(why, reader.errorString());
}

} // namespace

namespace {

QImage decode(const QByteArray& bytes, const QByteArray& format, QString* why, qint64 mostPixels, int* frames = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Decoded as the kind its bytes say, never by its name: no other decoder is
    // tried on what this one does not take.
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    if (frames)
        *frames = std::max(1, reader.imageCount());
    return read(reader, why, mostPixels);
}

} // namespace

QImage readPictureBytes(const QByteArray& bytes, QString* why, qint64 mostPixels)
{
    const QByteArray format = checkPictureBytes(bytes, why, mostPixels);
    return format.isEmpty() ? QImage() : decode(bytes, format, why, mostPixels);
}

QByteArray readPictureFileBytes(const QString& path, QByteArray& bytes, QString* why, qint64 mostPixels)
{
    // Opened once, without waiting: a pipe named like a picture is refused at
    // once rather than waited on, and the file looked at is the file read.
    QFile file;
    QString reason;
    if (!platform::TextFile::openRegularFile(path, file, &reason)) {
        fail(why, reason);
        return {};
    }
    // Judged by its first bytes before the rest is read: a gigabyte of
    // something else is told no picture at once, not after it is all in memory.
    const QByteArray kind = pictureFormatOf(file.read(platform::kPictureSignatureBytes));
    if (kind.isEmpty()) {
        fail(why, file.error() == QFileDevice::NoError ? platform::notAPictureReason()
                                                      : platform::TextFile::readFailure(file));
        return {};
    }
    // Its header is read before the rest: one that gives no size, or more
    // pixels than the program holds, is refused without the file in memory.
    file.seek(0);
    if (platform::refusesPictureHeader(file, kind, mostPixels, why))
        return {};
    bool tooLarge = false;
    if (!platform::TextFile::readOpenFile(file, bytes, &reason, kMaxPictureFileBytes, &tooLarge)) {
        fail(why, tooLarge ? QStringLiteral("the file is too large for a picture the suite opens (%1).").arg(reason)
                           : reason);
        return {};
    }
    const QByteArray format = checkPictureBytes(bytes, why, mostPixels);
    if (format.isEmpty())
        bytes.clear();
    return format;
}

QImage readPictureFile(const QString& path, QString* why, int* frames, qint64 mostPixels,
                       std::optional<StatedResolution>* stated)
{
    QByteArray bytes;
    const QByteArray format = readPictureFileBytes(path, bytes, why, mostPixels);
    if (format.isEmpty())
        return {};
    QImage image = decode(bytes, format, why, mostPixels, frames);
    if (stated) {
        stated->reset();
        // The info header of 40 bytes or more (not the oldest, of 12) holds the
        // horizontal and vertical pixels per metre at 38 and 42, little-endian.
        const auto little = [&bytes](qsizetype at) {
            return qint32(quint32(uchar(bytes[at])) | quint32(uchar(bytes[at + 1])) << 8
                          | quint32(uchar(bytes[at + 2])) << 16 | quint32(uchar(bytes[at + 3])) << 24);
        };
        if (!image.isNull() && format == "bmp" && bytes.size() >= 46 && little(14) >= 40)
            *stated = StatedResolution{little(38), little(42)};
    }
    return image;
}

QImage offeredPicture(const QMimeData* data, QString* why)
{
    if (why)
        why->clear();
    if (!data || !data->hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull())
        return image;
    // PNG first: a program that offers a picture in several forms offers it as PNG.
    QStringList types;
    for (const QString& format : data->formats())
        if (format.startsWith(QLatin1String("image/")))
            format == QLatin1String("image/png") ? types.prepend(format) : types.append(format);
    QString reason;
    for (const QString& type : types) {
        const QByteArray bytes = data->data(type);
        if (bytes.isEmpty())
            continue;
        QString whyNot;
        QImage read = readPictureBytes(bytes, &whyNot);
        if (!read.isNull())
            return read;
        if (reason.isEmpty())
            reason = whyNot;
    }
    if (why)
        *why = reason.isEmpty() ? QStringLiteral("it is offered in no form the suite reads.") : reason;
    return {};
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
