// Any bytes as an Internet shortcut file: the address reader must not crash, and
// what it returns is a piece of one line with the removed markers gone.
#include "corvello/editorcommands.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString address = corvello::getSortcutFromBytes(bytes);
    if (address.contains(QLatin1Char('\n')) || address.contains(QChar(0)))
        std::abort();
    if (address.size() > bytes.size())
        std::abort();
    return 0;
}
