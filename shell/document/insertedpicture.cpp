#include "shell/document/insertedpicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace InsertedPicture {

bool isPictureFile(const QString& path)
{
    static const QStringList kinds = {"png", "jpg", "jpeg", "jpe", "bmp", "gif"};
    return kinds.contains(QFileInfo(path).suffix().toLower());
}

Picture read(const QString& path, int maxDisplayWidth)
{
    Picture out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("Cannot read the picture %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return out;
    }
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (!QList<QByteArray>{"png", "jpeg", "bmp", "gif"}.contains(format)) {
        out.error = QStringLiteral("%1 is not a PNG, JPEG, BMP or GIF picture.").arg(QDir::toNativeSeparators(path));
        return out;
    }
    // A picture larger than the document can show well is decoded smaller; the
    // limit keeps a hostile header from asking for gigabytes.
    const int previousLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    const QSize full = reader.size();
    bool reduced = false;
    if (full.isValid() && (full.width() > kMaxSide || full.height() > kMaxSide)) {
        reader.setScaledSize(full.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
        reduced = true;
    }
    QImage image = reader.read();
    QImageReader::setAllocationLimit(previousLimit);
    if (image.isNull()) {
        out.error = QStringLiteral("The picture %1 cannot be read: %2")
                        .arg(QDir::toNativeSeparators(path), reader.errorString());
        return out;
    }

    out.image = image;
    if (format == "jpeg" && !reduced) {
        out.kind = "jpeg";
        out.bytes = bytes;
    } else {
        QBuffer png(&out.bytes);
        png.open(QIODevice::WriteOnly);
        image.save(&png, "PNG");
        out.kind = "png";
    }
    out.display = image.size();
    if (maxDisplayWidth > 0 && out.display.width() > maxDisplayWidth)
        out.display = out.display.scaled(maxDisplayWidth, 1 << 20, Qt::KeepAspectRatio);
    return out;
}

} // namespace InsertedPicture
