#pragma once

#include <QString>
#include <QtGlobal>

// The number converter's conversions: one signed 32-bit value as decimal,
// hexadecimal, base 2 and octal text; negative values as their two's complement.
// Text typed into the base-2 field is read as an unsigned number.
namespace hexview::NumConvert {

[[nodiscard]] QString cvDecToHex(const QString& decimal);
[[nodiscard]] QString cvDecToOct(const QString& decimal);
[[nodiscard]] QString cvDecToBin(const QString& decimal);
[[nodiscard]] QString cvHexToDec(const QString& hex);
[[nodiscard]] QString cvOctToDec(const QString& octal);
[[nodiscard]] QString cvBinToDec(const QString& binary);
[[nodiscard]] qint64 GetVal(const QString& hex);

} // namespace hexview::NumConvert
