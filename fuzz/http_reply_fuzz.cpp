// The HTTP reply reader: bytes in arbitrary chunks, then the verdict.
#include "downloader/httpreply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the chunk length and whether a resume was asked for.
    const size_t chunk = 1 + (data[0] & 0x3f);
    const bool resume = data[0] & 0x40;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    HttpReplyReader reader;
    for (qsizetype at = 0; at < bytes.size() && reader.state() == HttpReplyReader::State::Reading;
         at += static_cast<qsizetype>(chunk))
        reader.feed(bytes.mid(at, static_cast<qsizetype>(chunk)));
    reader.finishWithoutHead();
    // The top bit: the file was begun with a validator (a tag, or a date when the chunk length is even) and a length.
    const bool kept = (data[0] & 0x80) != 0;
    const QString validator = !kept ? QString()
        : (chunk % 2 ? QStringLiteral("\"v1\"") : QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT"));
    const HttpVerdict v = judgeReply(reader, {resume, 3976, 5000, validator, kept ? 6000 : -1});
    if (reader.headText().size() > HttpReplyReader::kMaxHeader)
        __builtin_trap();
    if (v.kind == HttpVerdict::Write && reader.status() != 200 && reader.status() != 206)
        __builtin_trap();
    // Only a resume of a file whose length was kept is held to that length.
    if (v.lengthFromRecord && (!resume || !kept || v.totalSize != 6000))
        __builtin_trap();
    (void)reader.field(QStringLiteral("Location"));
    (void)reader.rangeStart();
    (void)reader.rangeEnd();
    (void)reader.rangeTotal();
    return 0;
}
