#pragma once

#include <QString>

#include <cstdint>

// Rich-text helpers of the shell, shared with the downloader and the notepad.
namespace mNew {

// The RTF colour-table entry "\redR\greenG\blueB;" of a colour number (red in
// the lowest byte). The components are c mod 256, (c mod 65536) / 256 and
// c / 65536 with C++'s truncating division, so negative numbers (system colour
// codes) give negative components and numbers above 0xFFFFFF a blue above 255.
[[nodiscard]] QString RtfColorEntry(std::int32_t colour);

// The entry of a colour text whose last six characters are RRGGBB (the whole text
// when shorter). Each position holds a hexadecimal digit in either case; a
// character that is not one counts -1 and a missing one counts 0, so a broken
// pair gives a value below 0 or off by a multiple of 16.
[[nodiscard]] QString RtfColorEntry(const QString& colour);

} // namespace mNew
