// Any bytes as an Internet shortcut file for Lumbrae's address reader: no crash,
// no read past the end, and the address is a trimmed piece of one line of the
// decoded file.
#include "editorutils/declares.h"

#include "platform/core/textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString address = Declares::ReadUrlFromShortcutBytes(bytes);
    if (address.contains(QLatin1Char('\n')) || address.contains(QLatin1Char('\r')))
        std::abort();
    if (address != address.trimmed())
        std::abort();
    if (!platform::TextFile::decode(bytes).contains(address))
        std::abort();
    return 0;
}
