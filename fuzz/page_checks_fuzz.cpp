// The page loader's text checks on any bytes: reading never loses a byte of a
// page read without a byte-order mark, the checks' verdict is one of the three,
// and the media mask comes off again leaving the text as it was.
#include "editorutils/medialinks.h"
#include "htmleditor/pagefile.h"

#include "platform/core/textfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    platform::TextEncoding encoding = platform::TextEncoding::Utf8;
    const QString text = platform::TextFile::decode(bytes, &encoding);
    if (encoding == platform::TextEncoding::Utf8 || encoding == platform::TextEncoding::Windows1252) {
        if (PageFile::encode(text, encoding) != bytes)
            __builtin_trap();
    }

    const PageFile::Failure verdict = PageFile::checkText(bytes, text);
    if (verdict.number != 0 && verdict.number != PageFile::kNotSupported && verdict.number != PageFile::kServerScript)
        __builtin_trap();
    if (bytes.left(PageFile::kBinaryWindow).contains('\0') && !bytes.startsWith("\xFF\xFE")
        && !bytes.startsWith("\xFE\xFF") && verdict.number != PageFile::kNotSupported)
        __builtin_trap();

    (void)PageFile::isFrameset(text);
    (void)PageFile::embedsMedia(text);
    const PageFile::HeadScan scan = PageFile::scanHead(text);
    if (scan.second != 0 && scan.second <= scan.first)
        __builtin_trap();

    QString masked = text;
    Declares::MaskMediaLinks(masked);
    if (!text.contains(QString::fromUtf16(Declares::kMediaMarker)) && Declares::UnmaskMediaLinks(masked) != text)
        __builtin_trap();
    return 0;
}
