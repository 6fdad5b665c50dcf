#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// The calculator's three ways between numbers and text. None of them follows the
// C locale or Qt's number grouping: the texts must read back the same in every
// locale and under every locale Qt sets for printf.
namespace calculator::NumberText {

// A value as the entry holds it: up to 15 significant digits, "E" exponents from
// 1E+15 up and below 1E-04, no "0" before the point, a leading blank unless the
// value is negative (so -0 reads " 0"): " 16", " .5", "-.25", " 1E+16".
[[nodiscard]] QString signedForm(double value);
// The same for a single-precision value (7 significant digits).
[[nodiscard]] QString signedFormSingle(float value);

// The same digits without the blank, with the "0" before the point and
// `decimalPoint` as the separator; never grouped: "0.5", "1234.5", "1E+16".
[[nodiscard]] QString plainForm(double value, QChar decimalPoint);

// What a text is worth. Blanks, tabs and line feeds are skipped wherever they
// stand; then an optional sign, digits with at most one ".", an optional "E" or
// "D" exponent; reading stops at the first other character. "&H" and "&O" start
// hexadecimal and octal whole numbers. A text without a number is worth 0.
// A value beyond the double range is reported as an overflow, never as infinity.
struct Reading {
    double value = 0.0;
    bool overflow = false;
};
[[nodiscard]] Reading read(QStringView text);

// Whether `text` is a number as the plain form writes it (with `decimalPoint`).
[[nodiscard]] bool isPlainNumber(QStringView text, QChar decimalPoint);

} // namespace calculator::NumberText
