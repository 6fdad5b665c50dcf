#include "picture/editorcanvas.h"

#include "imaging/picturefile.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include <unistd.h>

namespace picture {

EditorCanvas::EditorCanvas(QObject* parent) : QObject(parent) {}

namespace {

// Makes `target` a copy of `source`, in the buffer `target` already has when it
// holds it alone and the size stays: fresh memory for a picture of tens of
// megapixels takes far longer to come by than the copy itself.
void copyInto(QImage& target, const QImage& source)
{
    // Already the same memory (a picture opened or handed over and not changed since):
    // a copy would only hold the same pixels twice.
    if (!source.isNull() && target.constBits() == source.constBits())
        return;
    if (target.isDetached() && target.size() == source.size() && target.format() == source.format()
        && target.bytesPerLine() == source.bytesPerLine() && !source.isNull()) {
        std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
        return;
    }
    target = source.copy();
}

} // namespace

void EditorCanvas::setStoredPicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    stored_ = picture.convertToFormat(QImage::Format_RGB32);
    // The working image shares the stored picture's memory until the first
    // change is drawn on it: a picture opened and looked at is held once.
    working_ = stored_;
    emit changed();
}

void EditorCanvas::commit()
{
    copyInto(stored_, working_);
    emit changed();
}

QRect EditorCanvas::commitChanged()
{
    const QRect rect = copyChanged();
    emit changed();
    return rect;
}

bool EditorCanvas::commitIfChanged()
{
    if (copyChanged().isEmpty())
        return false;
    emit changed();
    return true;
}

QRect EditorCanvas::copyChanged()
{
    if (stored_.size() != working_.size() || stored_.format() != working_.format() || working_.depth() != 32) {
        copyInto(stored_, working_);
        return working_.rect();
    }
    const int width = working_.width();
    const int height = working_.height();
    const size_t rowBytes = size_t(width) * 4;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        if (std::memcmp(working_.constScanLine(y), stored_.constScanLine(y), rowBytes) != 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    QRect rect;
    if (top >= 0) {
        int left = width;
        int right = -1;
        for (int y = top; y <= bottom; ++y) {
            const auto* now = reinterpret_cast<const quint32*>(working_.constScanLine(y));
            const auto* before = reinterpret_cast<const quint32*>(stored_.constScanLine(y));
            for (int x = 0; x < left; ++x)
                if (now[x] != before[x]) {
                    left = x;
                    break;
                }
            for (int x = width - 1; x > right; --x)
                if (now[x] != before[x]) {
                    right = x;
                    break;
                }
        }
        if (right >= left) {
            rect = QRect(QPoint(left, top), QPoint(right, bottom));
            const size_t bytes = size_t(rect.width()) * 4;
            for (int y = top; y <= bottom; ++y)
                std::memcpy(stored_.scanLine(y) + size_t(left) * 4, working_.constScanLine(y) + size_t(left) * 4, bytes);
        }
    }
    return rect;
}

void EditorCanvas::commitUnchanged()
{
    emit changed();
}

bool EditorCanvas::loadStored(const QString& path)
{
    std::optional<imaging::StatedResolution> stated;
    const QImage picture = readPicture(path, nullptr, nullptr, &stated);
    if (picture.isNull())
        return false;
    setStoredPicture(picture);
    stated_ = stated;
    return true;
}

bool EditorCanvas::loadStep(const QString& path)
{
    const QImage picture = readPicture(path);
    if (picture.isNull())
        return false;
    setStoredPicture(picture);
    return true;
}

namespace {

} // namespace

QImage EditorCanvas::readPicture(const QString& path, QString* error, int* frames,
                                 std::optional<imaging::StatedResolution>* stated)
{
    QImage image = imaging::readPictureFile(path, error, frames, kMostPixels, stated);
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel()) {
        QImage opaque = image.convertToFormat(QImage::Format_RGB32);
        if (opaque.isNull() && error)
            *error = imaging::notEnoughMemory(image.size());
        return opaque;
    }
    // Laid on white where it lies, a row at a time: a second picture of its size
    // to paint it onto would double what opening it takes.
    // Premultiplied, a pixel over white is the pixel plus white's share (what
    // painting it onto white gives).
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        if (error)
            *error = imaging::notEnoughMemory(image.size());
        return {};
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int white = 255 - qAlpha(row[x]);
            row[x] = qRgb(qRed(row[x]) + white, qGreen(row[x]) + white, qBlue(row[x]) + white);
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

namespace {

void putLittle(uchar* at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uchar(value >> (8 * i));
}

// Writes all of `bytes` to `fd`: 0, or the system's error number.
int writeAll(int fd, const uchar* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += n;
        length -= size_t(n);
    }
    return 0;
}

// Writes `image` as a 24-bit bitmap file under `path` (a user's name or one of the
// suite's own), stating `stated` as its resolution where given, else the image's.
template <typename Name>
bool writeBitmapFile(const QImage& image, const Name& path, QString* reason,
                     const std::optional<imaging::StatedResolution>& stated = std::nullopt)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("there is no picture to write."));
    // Streamed into the file a few rows at a time, as the image writer lays out a
    // 24-bit bitmap: a picture of hundreds of megabytes is never held a second
    // time as the file's bytes.
    const QImage picture = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                               ? image
                               : image.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull())
        return fail(imaging::notEnoughMemory(image.size()));
    const qint64 rowBytes = (qint64(picture.width()) * 3 + 3) / 4 * 4;
    const qint64 length = 54 + rowBytes * picture.height();
    if (length > 0xFFFFFFFFLL)
        return fail(QStringLiteral("a bitmap file cannot hold %1 x %2 pixels.").arg(picture.width()).arg(picture.height()));
    uchar header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    putLittle(header + 2, quint32(length), 4);
    putLittle(header + 10, 54, 4);
    putLittle(header + 14, 40, 4);
    putLittle(header + 18, quint32(picture.width()), 4);
    putLittle(header + 22, quint32(picture.height()), 4);
    putLittle(header + 26, 1, 2);
    putLittle(header + 28, 24, 2);
    putLittle(header + 34, quint32(rowBytes * picture.height()), 4);
    putLittle(header + 38, quint32(stated ? stated->x : picture.dotsPerMeterX()), 4);
    putLittle(header + 42, quint32(stated ? stated->y : picture.dotsPerMeterY()), 4);
    const auto feed = [&](int fd, bool) {
        if (const int error = writeAll(fd, header, sizeof header))
            return error;
        constexpr int kRows = 64;
        std::vector<uchar> chunk(size_t(rowBytes) * kRows);
        for (int bottom = picture.height(); bottom > 0; bottom -= kRows) {
            const int rows = std::min(kRows, bottom);
            for (int r = 0; r < rows; ++r) {
                const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(bottom - 1 - r));
                uchar* out = chunk.data() + size_t(r) * size_t(rowBytes);
                for (int x = 0; x < picture.width(); ++x) {
                    *out++ = uchar(qBlue(line[x]));
                    *out++ = uchar(qGreen(line[x]));
                    *out++ = uchar(qRed(line[x]));
                }
                std::fill(out, chunk.data() + size_t(r + 1) * size_t(rowBytes), uchar(0));
            }
            if (const int error = writeAll(fd, chunk.data(), size_t(rowBytes) * size_t(rows)))
                return error;
        }
        return 0;
    };
    platform::WriteResult written;
    if constexpr (std::is_same_v<Name, platform::FileWriter::OwnName>)
        written = platform::FileWriter::save(path, [&feed](int fd) { return feed(fd, false); });
    else
        written = platform::FileWriter::save(path, length, feed);
    if (!written)
        return fail(written.reason());
    return true;
}

} // namespace

bool EditorCanvas::writeBitmap(const QImage& image, const platform::FileWriter::UsersName& path, QString* reason)
{
    return writeBitmapFile(image, path, reason);
}

bool EditorCanvas::saveWorking(const platform::FileWriter::UsersName& path, QString* reason) const
{
    return writeBitmapFile(working_, path, reason, stated_);
}

bool EditorCanvas::saveHandOver(const platform::FileWriter::OwnName& path, QString* reason) const
{
    return writeBitmapFile(working_, path, reason, stated_);
}

bool EditorCanvas::handOver(const platform::FileWriter::OwnName& path, QString* reason)
{
    if (!writeBitmapFile(working_, path, reason, stated_))
        return false;
    // A 24-bit bitmap keeps every pixel of an opaque picture as it is, so what reading
    // the file just written gives (had nobody else written it) is the working picture
    // itself: it is kept, shared, and the picture is held once, not once more as read.
    setStoredPicture(working_);
    return true;
}

QImage EditorCanvas::blank(int width, int height)
{
    if (width <= 0 || height <= 0 || !imaging::pictureSizeAllowed(QSize(width, height)))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    return image;
}

} // namespace picture
