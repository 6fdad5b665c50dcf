/*
 * Turns numbers into the signed and the plain text form and reads text back into doubles. Writing
 * takes its digits from to_chars and then adjusts sign, leading zero, exponent letter and
 * separator. Reading gathers the digits and a power of ten by hand and leaves the rounding to
 * from_chars. Both library functions ignore the locale, so the separator passed in by the caller
 * is the only part that can vary with it. No state is kept between calls.
 */
#include "calculator/numbertext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace calculator::NumberText {

namespace {

// The shortest general text of `value` with `digits` significant digits, "e" as
// to_chars writes it.
std::string generalText(double value, int digits)
{
    // to_chars writes no terminating zero, so the string ends at result.ptr. A long text such as
    // -1.23456789012345e-308 has 22 characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

// The entry's text of `value`: 15 significant digits, unless rounding to 15
// digits carries the value past the largest double (1.79769313486232E+308 reads
// back as an overflow); then the shortest text that reads back as the value.
std::string entryText(double value)
{
    std::string text = generalText(value, 15);
    double back = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    if (result.ec == std::errc::result_out_of_range || !std::isfinite(back)) {
        char buffer[64];
        const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
        text.assign(buffer, shortest.ptr);
    }
    return text;
}

std::string generalText(float value, int digits)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

QString signedFrom(std::string text)
{
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.erase(0, 1);
    }
    // The minus is already cut off here, so "-0" also ends as " 0".
    if (text == "0")
        return QStringLiteral(" 0");
    if (text.size() > 1 && text[0] == '0' && text[1] == '.')
        text.erase(0, 1);
    return (negative ? QStringLiteral("-") : QStringLiteral(" ")) + QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= '0' && u <= '9')
        d = u - '0';
    else if (u >= 'a' && u <= 'f')
        d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        d = u - 'A' + 10;
    // A digit too large for the base ends the number: "8" gives -1 in base 8.
    return d < base ? d : -1;
}

// Significant digits kept for the conversion; more cannot change a double.
constexpr std::size_t kMaxDigits = 800;
// Exponents are clamped here: any larger one is out of range either way.
constexpr std::int64_t kExponentLimit = 1000000;

Reading wholeNumber(QStringView text, qsizetype at, int base)
{
    Reading r;
    double value = 0.0;
    for (; at < text.size(); ++at) {
        if (isBlank(text[at]))
            continue;
        const int d = digitValue(text[at], base);
        if (d < 0)
            break;
        // The sum is a double, so nothing wraps or turns negative: "FF" in base 16 gives 15, then
        // 15 * 16 + 15 = 255.
        value = value * base + d;
        if (!std::isfinite(value)) {
            r.overflow = true;
            return r;
        }
    }
    r.value = value;
    return r;
}

} // namespace

QString signedForm(double value)
{
    return signedFrom(entryText(value));
}

QString signedFormSingle(float value)
{
    return signedFrom(generalText(value, 7));
}

QString plainForm(double value, QChar decimalPoint)
{
    std::string text = entryText(value);
    if (text == "-0")
        text = "0";
    QString out = QString::fromLatin1(text.data(), qsizetype(text.size()));
    out.replace(QLatin1Char('e'), QLatin1Char('E'));
    out.replace(QLatin1Char('.'), decimalPoint);
    return out;
}

// Takes the prefix or sign, then the mantissa into `digits` and `scale`, then the exponent.
// "12.50" becomes the digits 1250 with scale -2, and from_chars gets "1250e-2".
Reading read(QStringView text)
{
    qsizetype at = 0;
    const qsizetype n = text.size();
    const auto skipBlanks = [&] {
        while (at < n && isBlank(text[at]))
            ++at;
    };
    skipBlanks();
    if (at < n && text[at] == QLatin1Char('&')) {
        ++at;
        skipBlanks();
        if (at < n && (text[at] == QLatin1Char('H') || text[at] == QLatin1Char('h')))
            return wholeNumber(text, at + 1, 16);
        if (at < n && (text[at] == QLatin1Char('O') || text[at] == QLatin1Char('o')))
            return wholeNumber(text, at + 1, 8);
        return Reading{};
    }
    bool negative = false;
    if (at < n && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+'))) {
        negative = text[at] == QLatin1Char('-');
        ++at;
    }
    // The digits of the mantissa without the point; `scale` is the power of ten
    // of the last digit kept.
    std::string digits;
    std::int64_t scale = 0;
    bool dropped = false;
    bool point = false;
    bool anyDigit = false;
    for (; at < n; ++at) {
        const QChar c = text[at];
        if (isBlank(c))
            continue;
        if (c == QLatin1Char('.')) {
            if (point)
                break;
            point = true;
            continue;
        }
        const char16_t u = c.unicode();
        if (u < '0' || u > '9')
            break;
        anyDigit = true;
        // Leading zeros are not stored, but after the point they still shift the scale: "0.05"
        // keeps the digit 5 with scale -2.
        if (digits.empty() && u == '0') {
            if (point)
                --scale;
            continue;
        }
        if (digits.size() < kMaxDigits) {
            digits.push_back(char(u));
            if (point)
                --scale;
        } else {
            // Past the limit a digit before the point still multiplies the value by ten; one after
            // it matters only if it is not zero.
            dropped = dropped || u != '0';
            if (!point)
                ++scale;
        }
    }
    // A mantissa of zeros leaves here whatever its exponent, so "-0" and "0E999" are plain zero.
    if (!anyDigit || digits.empty())
        return Reading{};
    std::int64_t exponent = 0;
    if (at < n) {
        const char16_t e = text[at].unicode();
        // An exponent letter without digits counts as exponent 0: "5E" reads as 5.
        if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
            ++at;
            skipBlanks();
            bool expNegative = false;
            if (at < n && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+'))) {
                expNegative = text[at] == QLatin1Char('-');
                ++at;
            }
            for (; at < n; ++at) {
                if (isBlank(text[at]))
                    continue;
                const char16_t u = text[at].unicode();
                if (u < '0' || u > '9')
                    break;
                // Further digits are read but no longer added, so the exponent stays below ten
                // million and cannot overflow.
                if (exponent < kExponentLimit)
                    exponent = exponent * 10 + (u - '0');
            }
            if (expNegative)
                exponent = -exponent;
        }
    }
    if (dropped) {
        // A sticky digit keeps the rounding of a cut-off tail right.
        digits.push_back('1');
        // The added digit stands one place lower, so the scale goes down with it.
        --scale;
    }
    const std::int64_t power = scale + exponent;
    // The value lies in [10^(magnitude-1), 10^magnitude).
    const std::int64_t magnitude = power + std::int64_t(digits.size());
    Reading r;
    // The digits 1250 with power -2 have magnitude 2, as 10 <= 12.5 < 100. Above 310 the value is
    // at least 1E+310 and surely out of range; cases near the limit are left to from_chars.
    if (magnitude > 310) {
        r.overflow = true;
        return r;
    }
    // Such a value is below the smallest subnormal double and counts as zero, not as a failure.
    if (magnitude < -330)
        return r;
    std::string number = digits + "e" + std::to_string(power);
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range || !std::isfinite(value)) {
        // from_chars reports too large and too small with the same error; the magnitude tells them
        // apart.
        if (magnitude > 0) {
            r.overflow = true;
            return r;
        }
        value = 0.0;
    }
    r.value = negative ? -value : value;
    // The comparison also holds for -0.0, which becomes 0.0 here.
    if (r.value == 0.0)
        r.value = 0.0;
    return r;
}

// Stricter than `read`: no blanks, no leading plus, a capital "E" only, and at least one digit
// beside the point. With a comma as separator "1.5" fails at the point.
bool isPlainNumber(QStringView text, QChar decimalPoint)
{
    qsizetype at = 0;
    const qsizetype n = text.size();
    if (at < n && text[at] == QLatin1Char('-'))
        ++at;
    qsizetype digits = 0;
    // isDigit also accepts digits of other scripts; the limit of 128 leaves only "0" to "9".
    while (at < n && text[at].isDigit() && text[at].unicode() < 128) {
        ++at;
        ++digits;
    }
    if (at < n && text[at] == decimalPoint) {
        ++at;
        while (at < n && text[at].unicode() >= '0' && text[at].unicode() <= '9') {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (at < n && text[at] == QLatin1Char('E')) {
        ++at;
        if (at < n && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
            ++at;
        qsizetype expDigits = 0;
        while (at < n && text[at].unicode() >= '0' && text[at].unicode() <= '9') {
            ++at;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return at == n;
}

} // namespace calculator::NumberText
