// Fuzzes the calculator's reading rule: any text reads to a finite value or an
// overflow, never infinity or NaN, and the value's own texts read back to it.
#include "calculator/numbertext.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const calculator::NumberText::Reading r = calculator::NumberText::read(text);
    if (r.overflow)
        return 0;
    if (!std::isfinite(r.value))
        std::abort();
    // The largest doubles print with 15 digits just beyond the range; below it
    // every text the panel writes reads back within its precision.
    if (std::abs(r.value) < 1e308) {
        const double tolerance = std::abs(r.value) * 1e-14;
        for (const QString& written : {calculator::NumberText::signedForm(r.value),
                                       calculator::NumberText::plainForm(r.value, QLatin1Char('.'))}) {
            const calculator::NumberText::Reading back = calculator::NumberText::read(written);
            if (back.overflow || std::abs(back.value - r.value) > tolerance)
                std::abort();
        }
    }
    return 0;
}
