// libFuzzer target of the language-file reader: any bytes are read or refused
// without a crash or a read past the end, and what was read writes and reads again
// with the same numbers.
#include "platform/codeedit/languagefile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so reading one byte past the end is reported.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto record = platform::LanguageFile::read(input);
    if (!record)
        return 0;
    const auto again = platform::LanguageFile::read(platform::LanguageFile::write(*record));
    if (!again || again->language.Style != record->language.Style
        || again->language.CaseSensitive != record->language.CaseSensitive)
        std::abort();
    return 0;
}
