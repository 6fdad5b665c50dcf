#include "shell/document/insertedpicture.h"

#include "imaging/picturefile.h"

#include "platform/core/textfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace InsertedPicture {
namespace {

struct PngSource {
    const QByteArray* bytes;
    qsizetype at = 0;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->at + qsizetype(length) > source->bytes->size())
        png_error(png, "truncated");
    std::memcpy(out, source->bytes->constData() + source->at, length);
    source->at += qsizetype(length);
}

// A PNG too large to decode whole, read one row at a time and averaged down to
// `target` (each target pixel the mean of the source pixels that fall on it), so
// only one source row and one target row of sums are held at any time.
// Interlaced pictures need all their rows at once and are left to the ordinary
// reader (which refuses them at this size).
QImage readLargePng(const QByteArray& bytes, const QSize& target, QString* error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = QStringLiteral("out of memory");
        return {};
    }
    PngSource source{&bytes};
    QImage out;
    std::vector<png_byte> row;
    std::vector<quint64> sums;
    std::vector<quint32> counts;
    std::vector<int> column;
    // libpng reports a damaged file by jumping back here: everything that owns
    // memory is made before this point, so nothing is skipped on the way back.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = QStringLiteral("the picture data is damaged");
        return {};
    }
    png_set_read_fn(png, &source, readPngBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || width == 0 || height == 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    // Every kind of PNG becomes 8-bit RGBA rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const int tw = target.width();
    const int th = target.height();
    out = QImage(target, QImage::Format_ARGB32);
    sums.assign(std::size_t(tw) * 4, 0);
    counts.assign(std::size_t(tw), 0);
    column.resize(width);
    for (png_uint_32 x = 0; x < width; ++x)
        column[x] = int(quint64(x) * quint64(tw) / width);
    int current = 0;
    const auto flush = [&](int y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const quint64 n = std::max<quint32>(counts[std::size_t(x)], 1);
            const quint64* p = &sums[std::size_t(x) * 4];
            line[x] = qRgba(int(p[0] / n), int(p[1] / n), int(p[2] / n), int(p[3] / n));
        }
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
    };
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        const int ty = int(quint64(y) * quint64(th) / height);
        if (ty != current) {
            flush(current);
            current = ty;
        }
        for (png_uint_32 x = 0; x < width; ++x) {
            const png_byte* px = &row[std::size_t(x) * 4];
            quint64* p = &sums[std::size_t(column[x]) * 4];
            p[0] += px[0];
            p[1] += px[1];
            p[2] += px[2];
            p[3] += px[3];
            ++counts[std::size_t(column[x])];
        }
    }
    flush(current);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

} // namespace

bool isPictureFile(const QString& path)
{
    static const QStringList kinds = {"png", "jpg", "jpeg", "jpe", "bmp", "gif"};
    return kinds.contains(QFileInfo(path).suffix().toLower());
}

Picture read(const QString& path, int maxDisplayWidth)
{
    Picture out;
    // Read as every picture of the suite is: opened without waiting, judged by
    // its first bytes, read within the size a picture of the suite's limit may
    // have, taken as the kind its bytes say, and refused when it is cut short or
    // its data cannot fill the frame it claims.
    QByteArray bytes;
    QString reason;
    const QByteArray format = imaging::readPictureFileBytes(path, bytes, &reason);
    if (format.isEmpty()) {
        out.error = QStringLiteral("Cannot read the picture %1: %2").arg(QDir::toNativeSeparators(path), reason);
        return out;
    }
    if (!QList<QByteArray>{"png", "jpeg", "bmp", "gif"}.contains(format)) {
        out.error = QStringLiteral("%1 is not a PNG, JPEG, BMP or GIF picture.").arg(QDir::toNativeSeparators(path));
        return out;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // A picture larger than the document can show well is decoded smaller; the
    // limit keeps a hostile header from asking for gigabytes.
    const int previousLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    const QSize full = reader.size();
    bool reduced = false;
    QImage image;
    if (full.isValid() && (full.width() > kMaxSide || full.height() > kMaxSide)) {
        const QSize scaled = full.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(scaled);
        reduced = true;
        // The PNG reader decodes the whole picture before it scales it; this one
        // never holds more than a row of it.
        if (format == "png") {
            QString error;
            image = readLargePng(bytes, scaled, &error);
            if (!error.isEmpty()) {
                QImageReader::setAllocationLimit(previousLimit);
                out.error = QStringLiteral("The picture %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), error);
                return out;
            }
        }
    }
    if (image.isNull())
        image = reader.read();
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
