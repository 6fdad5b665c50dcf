// The FTP reply reader: complete replies, reply codes, the 227 parser and MDTM times.
#include "downloader/ftpsupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Take replies one after another, as the connection does.
    while (!buffer.isEmpty()) {
        const qsizetype length = FtpReply::completeLength(buffer);
        if (length < 0 || length > buffer.size())
            __builtin_trap();
        if (length == 0)
            break;
        const QString reply = QString::fromLatin1(buffer.left(length));
        buffer.remove(0, length);
        try {
            const int code = FtpReply::GetReplyCode(reply);
            if (code < 0 || code > 999)
                __builtin_trap();
            (void)FtpReply::MapFtpReply(code);
        } catch (const FtpTypeMismatch&) {
        }
        if (const auto a = FtpReply::parse227(reply)) {
            if (a->port == 0)
                __builtin_trap();
        }
        // An MDTM answer's time, bounded as the connection bounds it.
        const QString stamp = reply.mid(4).trimmed().left(32);
        if (FtpReply::stampText(stamp).isEmpty() != stamp.isEmpty())
            __builtin_trap();
    }
    return 0;
}
