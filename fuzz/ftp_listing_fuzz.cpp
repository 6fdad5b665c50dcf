// The listing parser with its date builder.
#include "downloader/ftpsupport.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

// Parses the input as a listing and traps on a negative file size, then hands its first three
// words directly to the date builder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CFTPFiles files = ParseFtpListing(text, 2026);
    for (const CFTPFile& f : files) {
        // A file may carry no size, so presence is tested before the value is read.
        if (f.FileSize && *f.FileSize < 0)
            __builtin_trap();
    }
    const QStringList words = text.split(QLatin1Char(' '));
    // Splitting keeps empty parts, so "a", two spaces and "b" give three words, the middle one
    // empty.
    if (words.size() >= 3)
        (void)BuildListingDate(words[0], words[1], words[2], 2026);
    return 0;
}
