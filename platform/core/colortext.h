#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// Colour numbers and the colour text of pages and style sheets. A colour number
// is a 32-bit signed integer with red in the lowest byte, green in the next and
// blue in the third; the colour text is "#" and six hexadecimal digits in red,
// green, blue order.
namespace ColorText {

// The button-face system colour, given for a colour text that does not fit 32 bits.
inline constexpr std::int32_t kButtonFace = static_cast<std::int32_t>(0x8000000Fu);

// "#RRGGBB" in upper case. The number is written in hexadecimal (32-bit two's
// complement for negative numbers), padded to six digits, and its last, middle
// and first digit pairs are swapped; eight-digit values go through the same rule,
// so -1 gives "#FFFFFF" and the button face 0x8000000F gives "#0F0080".
[[nodiscard]] QString colorToHtml(std::int32_t colour);

// Hexadecimal text (letters in either case) to a number. Texts of 256 characters
// or more, texts with any character that is not a hexadecimal digit, and the
// empty text give 0. A digit whose value would carry the sum beyond 2147483647
// is skipped and the lower digits still count.
[[nodiscard]] std::int32_t hexToLong(const QString& hex);

// Colour text, with or without "#", to a colour number: the text is taken in
// pairs from the left (the last pair of an odd length has one character), pair k
// adds its value x 256^k, and a pair that is not hexadecimal counts 0. A sum
// beyond the 32-bit signed range gives kButtonFace.
[[nodiscard]] std::int32_t htmlToColor(const QString& text);

// The colour a style sheet's colour text names, as a colour number, comments left aside:
// its first word (what follows a blank or a "!", such as "!important", aside) when that is a
// colour keyword of CSS ("red", "RebeccaPurple", any case) or "#" and 3, 4, 6 or 8
// hexadecimal digits (each digit of the short forms doubled, the alpha digits left out), or 3
// or 6 such digits without "#" as older pages write them; or the rgb(), rgba(), hsl() or
// hsla() call it starts with, in the comma-separated form of CSS Color Level 3 (channels
// outside the range clipped, the opacity left out). Nothing for any other text, for
// "transparent", an opacity of 0 and "currentcolor", which paint no colour of their own, and
// for the empty text.
[[nodiscard]] std::optional<std::int32_t> cssToColor(const QString& text);

} // namespace ColorText
} // namespace platform
