/*
 * Compresses pictures to JPEG with libjpeg, either into a file or straight back into an image that
 * shows the loss. Both WriteJpegFile overloads describe their pixels as Rows, without copying
 * them, and pass them to writeRows, which opens the way to the file only once encode has returned
 * the complete bytes. jpegLook sends a block-aligned piece of the picture through the same encode
 * and decodes the result. libjpeg reports errors by a jump back into compress, so the output
 * memory belongs to encode, which frees it on every outcome. A cancel flag, when given, is polled
 * between groups of rows.
 */
#include "imaging/minteljpeglibrary.h"

#include "imaging/cdibsection.h"
#include "imaging/wholefile.h"

#include <QByteArray>
#include <QCoreApplication>

#include <QBuffer>
#include <QImageReader>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace mIntelJPEGLibrary {

namespace {

// libjpeg's own handler ends the process; ours jumps back with the code.
struct ErrorManager {
    // Must stay the first member: libjpeg knows only this part, and onError casts its address back
    // to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info)
{
    // libjpeg requires that error_exit does not return. The jump lands in compress, whose frame is
    // still live because libjpeg is called only from there.
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

// Keeps libjpeg's warnings off stderr, where its default handler prints them.
void onMessage(j_common_ptr) {}

// The compressed bytes go to memory that grows as needed; the caller frees
// `data` whatever the outcome (a failed or cancelled write leaves it behind).
struct GrowingDestination {
    // First member for the same reason as in ErrorManager: the callbacks cast info->dest back to
    // this struct.
    jpeg_destination_mgr base;
    unsigned char* data;
    std::size_t capacity;
    std::size_t used;
};

// Called by jpeg_start_compress. An error raised before that leaves data null, which encode can
// still pass to free.
void initDestination(j_compress_ptr info)
{
    auto* target = reinterpret_cast<GrowingDestination*>(info->dest);
    constexpr std::size_t kFirst = 64 * 1024;
    target->data = static_cast<unsigned char*>(std::malloc(kFirst));
    if (!target->data)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    target->capacity = kFirst;
    target->base.next_output_byte = target->data;
    target->base.free_in_buffer = kFirst;
}

// Called when the buffer is full. libjpeg expects the whole buffer to be taken as used, whatever
// the two base fields say, so writing goes on at the old capacity: 65536 bytes become 131072, with
// the next byte at 65536 and 65536 free.
boolean growDestination(j_compress_ptr info)
{
    auto* target = reinterpret_cast<GrowingDestination*>(info->dest);
    const std::size_t old = target->capacity;
    auto* grown = static_cast<unsigned char*>(std::realloc(target->data, old * 2));
    // A failed realloc keeps the old block, and target->data still points to it, so encode can
    // free it after the jump.
    if (!grown)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    target->data = grown;
    target->capacity = old * 2;
    target->base.next_output_byte = grown + old;
    target->base.free_in_buffer = old;
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    auto* target = reinterpret_cast<GrowingDestination*>(info->dest);
    // Called by jpeg_finish_compress only, so used has a meaning only after a complete run. With a
    // capacity of 131072 and 31072 bytes free, 100000 were written.
    target->used = target->capacity - target->base.free_in_buffer;
}

// The rows handed to the encoder: `first` is the picture's top row, `stride`
// the step to the next one (negative for bottom-up rows).
struct Rows {
    const std::uint8_t* first = nullptr;
    long stride = 0;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    int components = 3;
    J_COLOR_SPACE space = JCS_EXT_BGR;
};

enum class Outcome { Written, InitFailed, WriteFailed, Cancelled };

// Only plain data lives here, so the jump skips no destructor.
Outcome compress(const Rows& source, int quality, GrowingDestination* target, int* code,
                 char (&text)[JMSG_LENGTH_MAX], const std::atomic_bool* cancel)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    // Volatile because it changes between setjmp and a possible longjmp; an ordinary local could
    // have an indeterminate value after the jump.
    volatile bool created = false;
    // Zero on the direct call, 1 when onError jumps here. The message is formatted before the
    // compressor is destroyed, and destruction is tried only if creation had finished. That same
    // flag tells a failed start from a failed write.
    if (setjmp(errors.jump)) {
        *code = errors.base.msg_code;
        (*errors.base.format_message)(reinterpret_cast<j_common_ptr>(&info), text);
        const bool wasCreated = created;
        if (wasCreated)
            jpeg_destroy_compress(&info);
        return wasCreated ? Outcome::WriteFailed : Outcome::InitFailed;
    }
    // Creation zeroes the struct apart from a few fields such as err, so the error manager is set
    // before it and the destination after it.
    jpeg_create_compress(&info);
    created = true;
    target->base.init_destination = initDestination;
    target->base.empty_output_buffer = growDestination;
    target->base.term_destination = termDestination;
    info.dest = &target->base;
    info.image_width = source.width;
    info.image_height = source.height;
    info.input_components = source.components;
    info.in_color_space = source.space;
    // Derives the file's colour space and sampling from in_color_space, so the input fields must
    // be filled first. Quality comes after it, since the defaults set a quality of their own.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    JSAMPROW rows[16];
    while (info.next_scanline < info.image_height) {
        // Looked at once per group of up to 16 rows. Dropping the compressor without finishing it
        // is allowed; the partial bytes stay in target for encode to free.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            jpeg_destroy_compress(&info);
            return Outcome::Cancelled;
        }
        JDIMENSION count = 0;
        while (count < 16 && info.next_scanline + count < info.image_height) {
            const long y = static_cast<long>(info.next_scanline + count);
            // The cast only satisfies libjpeg's non-const row type; the encoder reads the samples.
            // With a negative stride, a growing y walks down in memory.
            rows[count] = const_cast<JSAMPROW>(source.first + y * source.stride);
            ++count;
        }
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return Outcome::Written;
}

// The rows of a section: stored bottom-up, so the picture's top row is the last
// one; the pad bytes after each row are skipped by the stride.
Rows sectionRows(const imaging::cDIBSection& section)
{
    Rows rows;
    rows.stride = -long(section.BytesPerScanLine());
    // Height 3 with 8-byte rows: first is at byte 16, and the stride of -8 then leads to bytes 8
    // and 0. The section must not be empty.
    rows.first = section.DIBSectionBitsPtr() + (long(section.Height()) - 1) * section.BytesPerScanLine();
    rows.width = JDIMENSION(section.Width());
    rows.height = JDIMENSION(section.Height());
    return rows;
}

// The rows of `area` of a 32-bit picture, read in place: the encoder drops the
// unused fourth byte itself, so the samples are those of a 24-bit section.
Rows pictureRows(const QImage& picture, const QRect& area)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are read as blue, green, red, unused");
    Rows rows;
    // The area must lie inside the picture, as nothing is clipped here. Only the start is shifted;
    // the stride stays that of the full picture, so each step lands on the same column one row
    // down.
    rows.first = picture.constScanLine(area.top()) + std::size_t(area.left()) * 4;
    rows.stride = long(picture.bytesPerLine());
    rows.width = JDIMENSION(area.width());
    rows.height = JDIMENSION(area.height());
    rows.components = 4;
    rows.space = JCS_EXT_BGRX;
    return rows;
}

// The JPEG bytes of `rows`; empty on failure (`text` then says why) or when
// cancelled.
QByteArray encode(const Rows& rows, int quality, const std::atomic_bool* cancel, Outcome* outcome, int* code,
                  char (&text)[JMSG_LENGTH_MAX])
{
    GrowingDestination target = {};
    *outcome = compress(rows, quality, &target, code, text, cancel);
    QByteArray bytes;
    // The bytes are copied into the QByteArray, so the malloc block can be freed right after.
    if (*outcome == Outcome::Written && target.data)
        bytes = QByteArray(reinterpret_cast<const char*>(target.data), static_cast<qsizetype>(target.used));
    std::free(target.data);
    return bytes;
}

// Encodes `rows` and writes the file whole; `message` says why not (empty when
// cancelled).
bool writeRows(const Rows& rows, const imaging::PictureName& name, int quality, const std::atomic_bool* cancel, QString* message)
{
    const QString& path = imaging::pathOf(name);
    auto fail = [message](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    int code = 0;
    char text[JMSG_LENGTH_MAX] = {};
    Outcome outcome = Outcome::Written;
    const QByteArray bytes = encode(rows, quality, cancel, &outcome, &code, text);
    // A cancelled run returns false like a failure; the empty message is what tells the two apart.
    if (outcome == Outcome::Cancelled)
        return fail(QString());
    if (outcome == Outcome::InitFailed)
        return fail(initFailedMessage(code));
    // libjpeg's texts carry no full stop, while the other reasons given in these functions do, so
    // one is added here.
    if (outcome == Outcome::WriteFailed || bytes.isEmpty())
        return fail(saveFailedMessage(path, QString::fromLocal8Bit(text) + QLatin1Char('.')));
    QString reason;
    if (!imaging::writeWholeFile(name, bytes, &reason))
        return fail(saveFailedMessage(path, reason));
    // Success also clears the message, so text from an earlier call does not linger.
    if (message)
        message->clear();
    return true;
}

} // namespace

QString initFailedMessage(int code)
{
    return QStringLiteral("Failed to initialise the IJL library: ") + QString::number(code);
}

QString saveFailedMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Failed to save to JPG ") + path + QStringLiteral(": ") + reason;
}

bool WriteJpegFile(const imaging::cDIBSection& section, const imaging::PictureName& name, int quality, QString* message)
{
    const QString& path = imaging::pathOf(name);
    auto fail = [message](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    if (!section.DIBSectionBitsPtr())
        return fail(saveFailedMessage(path, QStringLiteral("the picture is empty.")));
    // Checked before any encoding, so the user gets a message with the limit in it instead of
    // libjpeg's own error text.
    if (const QString refused = refusalMessage(QSize(section.Width(), section.Height()), path); !refused.isEmpty())
        return fail(refused);
    return writeRows(sectionRows(section), name, quality, nullptr, message);
}

// An empty string means that the size is accepted. Both WriteJpegFile overloads ask here, so their
// limits and wording agree.
QString refusalMessage(const QSize& size, const QString& path)
{
    if (size.width() <= 0 || size.height() <= 0)
        return saveFailedMessage(path, QStringLiteral("the picture is empty."));
    if (size.width() > JPEG_MAX_DIMENSION || size.height() > JPEG_MAX_DIMENSION)
        return saveFailedMessage(
            path, QStringLiteral("the picture is larger than %1 pixels on a side.").arg(JPEG_MAX_DIMENSION));
    return {};
}

bool WriteJpegFile(const QImage& picture, const imaging::PictureName& name, int quality, QString* message,
                   const std::atomic_bool* cancel)
{
    const QString& path = imaging::pathOf(name);
    auto fail = [message](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    if (picture.depth() != 32 || picture.hasAlphaChannel())
        return fail(saveFailedMessage(path, QStringLiteral("the picture is empty.")));
    if (const QString refused = refusalMessage(picture.size(), path); !refused.isEmpty())
        return fail(refused);
    return writeRows(pictureRows(picture, picture.rect()), name, quality, cancel, message);
}

// Clips the area to the picture, then widens it to the piece that has to be encoded. Starting on a
// block boundary makes the piece's block grid fall on that of the whole picture. With a kJpegBlock
// of 16, columns 40 to 49 give a start of 32 - 16 = 16 and an end of 64 + 16 = 80, or the
// picture's width if that is smaller.
QRect jpegLookSource(const QRect& area, const QSize& size)
{
    const QRect inside = area & QRect(QPoint(0, 0), size);
    if (inside.isEmpty())
        return {};
    // Whole blocks (the encoder's 16-pixel units), and one more on each side:
    // the colour of a pixel is smoothed from its neighbours' blocks.
    const auto start = [](int at) { return qMax(0, at / kJpegBlock * kJpegBlock - kJpegBlock); };
    const auto end = [](int at, int limit) {
        return qMin(limit, (at + kJpegBlock - 1) / kJpegBlock * kJpegBlock + kJpegBlock);
    };
    const int left = start(inside.left());
    const int top = start(inside.top());
    return QRect(left, top, end(inside.left() + inside.width(), size.width()) - left,
                 end(inside.top() + inside.height(), size.height()) - top);
}

// Shows how the area would look after saving at this quality, without encoding the whole picture.
// The result covers only the part of the area inside the picture; a null image means that nothing
// was left, that encoding or decoding failed, or that the run was cancelled.
QImage jpegLook(const QImage& picture, const QRect& area, int quality, const std::atomic_bool* cancel)
{
    if (picture.isNull() || picture.depth() != 32 || picture.hasAlphaChannel())
        return {};
    const QRect inside = area & picture.rect();
    const QRect source = jpegLookSource(inside, picture.size());
    if (source.isEmpty())
        return {};
    int code = 0;
    char text[JMSG_LENGTH_MAX] = {};
    Outcome outcome = Outcome::Written;
    QByteArray bytes = encode(pictureRows(picture, source), quality, cancel, &outcome, &code, text);
    if (outcome != Outcome::Written || bytes.isEmpty())
        return {};
    // Read back by the toolkit's reader, as the editor reads every picture file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    QImage decoded;
    // The size must match exactly, because the crop below counts in the coordinates of the encoded
    // piece.
    if (!reader.read(&decoded) || decoded.size() != source.size())
        return {};
    decoded = decoded.convertToFormat(QImage::Format_RGB32);
    if (inside == source)
        return decoded;
    // Moves the wanted area into the piece's coordinates and cuts off the extra blocks: an area
    // starting at column 40 in a piece starting at 16 is cut from column 24.
    return decoded.copy(inside.translated(-source.topLeft()));
}

} // namespace mIntelJPEGLibrary
