#include "imaging/minteljpeglibrary.h"

#include "imaging/cdibsection.h"
#include "imaging/wholefile.h"

#include <QByteArray>
#include <QCoreApplication>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace mIntelJPEGLibrary {

namespace {

// libjpeg's own handler ends the process; ours jumps back with the code.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr) {}

enum class Outcome { Written, InitFailed, WriteFailed };

// Only plain data lives here, so the jump skips no destructor.
Outcome compress(const imaging::cDIBSection& section, int quality, unsigned char** buffer, unsigned long* size,
                 int* code, char (&text)[JMSG_LENGTH_MAX])
{
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    volatile bool created = false;
    if (setjmp(errors.jump)) {
        *code = errors.base.msg_code;
        (*errors.base.format_message)(reinterpret_cast<j_common_ptr>(&info), text);
        const bool wasCreated = created;
        if (wasCreated)
            jpeg_destroy_compress(&info);
        return wasCreated ? Outcome::WriteFailed : Outcome::InitFailed;
    }
    jpeg_create_compress(&info);
    created = true;
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(section.Width());
    info.image_height = static_cast<JDIMENSION>(section.Height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The rows are stored bottom-up: the picture's top row is the last one; the
    // pad bytes after each row are skipped by the stride.
    const std::uint8_t* bits = section.DIBSectionBitsPtr();
    const long stride = section.BytesPerScanLine();
    const long height = section.Height();
    JSAMPROW rows[16];
    while (info.next_scanline < info.image_height) {
        JDIMENSION count = 0;
        while (count < 16 && info.next_scanline + count < info.image_height) {
            const long y = static_cast<long>(info.next_scanline + count);
            rows[count] = const_cast<JSAMPROW>(bits + (height - 1 - y) * stride);
            ++count;
        }
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return Outcome::Written;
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

bool WriteJpegFile(const imaging::cDIBSection& section, const QString& path, int quality, QString* message)
{
    auto fail = [message](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    if (!section.DIBSectionBitsPtr() || section.Width() <= 0 || section.Height() <= 0)
        return fail(saveFailedMessage(path, QStringLiteral("the picture is empty.")));
    if (section.Width() > JPEG_MAX_DIMENSION || section.Height() > JPEG_MAX_DIMENSION)
        return fail(saveFailedMessage(
            path, QStringLiteral("the picture is larger than %1 pixels on a side.").arg(JPEG_MAX_DIMENSION)));

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    int code = 0;
    char text[JMSG_LENGTH_MAX] = {};
    const Outcome outcome = compress(section, quality, &buffer, &size, &code, text);
    QByteArray bytes;
    if (outcome == Outcome::Written && buffer)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    if (outcome == Outcome::InitFailed)
        return fail(initFailedMessage(code));
    if (outcome == Outcome::WriteFailed || bytes.isEmpty())
        return fail(saveFailedMessage(path, QString::fromLocal8Bit(text) + QLatin1Char('.')));
    QString reason;
    if (!imaging::writeWholeFile(path, bytes, &reason))
        return fail(saveFailedMessage(path, reason));
    if (message)
        message->clear();
    return true;
}

} // namespace mIntelJPEGLibrary
