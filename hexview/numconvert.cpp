/*
 * Converts number texts between bases, with decimal as the hub: each function goes from or to
 * decimal. Negative values pass through a cast between signed and unsigned 32-bit integers, which
 * keeps the bit pattern. Unusable decimal input gives an empty string, while unusable hexadecimal
 * or octal input gives "0".
 */
#include "hexview/numconvert.h"

#include <QRegularExpression>

#include <cstdint>
#include <limits>
#include <optional>

namespace hexview::NumConvert {
namespace {

// A decimal text in the signed 32-bit range (blanks around it allowed).
std::optional<std::int32_t> decimalValue(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(v);
}

// Empty text passes, so callers test for it first. A character that is neither a digit nor A to F
// counts as 99, above the bases used here.
bool onlyDigitsOf(const QString& text, int base)
{
    for (const QChar c : text) {
        const int d = c.isDigit() ? c.digitValue()
                      : (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'))
                          ? c.toUpper().unicode() - 'A' + 10
                          : 99;
        if (d >= base)
            return false;
    }
    return true;
}

} // namespace

QString cvDecToHex(const QString& decimal)
{
    const auto v = decimalValue(decimal);
    // The unsigned cast gives the two's complement: "-1" becomes FFFFFFFF.
    return v ? QString::number(std::uint32_t(*v), 16).toUpper() : QString();
}

QString cvDecToOct(const QString& decimal)
{
    const auto v = decimalValue(decimal);
    return v ? QString::number(std::uint32_t(*v), 8) : QString();
}

QString cvDecToBin(const QString& decimal)
{
    QString hex = cvDecToHex(decimal);
    if (hex.isEmpty())
        return QString();
    // The loop takes digits in pairs, one byte each: 300 is 12C, padded to 012C, which gives
    // 0000000100101100.
    if (hex.size() % 2 != 0)
        hex.prepend(QLatin1Char('0'));
    QString out;
    for (int i = 0; i < hex.size(); i += 2)
        out += QString::number(GetVal(hex.mid(i, 2)), 2).rightJustified(8, QLatin1Char('0'));
    return out;
}

QString cvHexToDec(const QString& hex)
{
    // Eight hexadecimal digits always fit 32 bits, so the conversion below can't overflow;
    // FFFFFFFF gives -1.
    if (hex.isEmpty() || hex.size() > 8 || !onlyDigitsOf(hex, 16))
        return QStringLiteral("0");
    return QString::number(std::int32_t(hex.toUInt(nullptr, 16)));
}

QString cvOctToDec(const QString& octal)
{
    if (octal.isEmpty() || !onlyDigitsOf(octal, 8))
        return QStringLiteral("0");
    bool ok = false;
    const qulonglong v = octal.toULongLong(&ok, 8);
    // Eleven octal digits can exceed 32 bits, hence the 64-bit reading first. The largest value
    // accepted, 37777777777, gives -1.
    if (!ok || v > 0xFFFFFFFFull)
        return QStringLiteral("0");
    return QString::number(std::int32_t(std::uint32_t(v)));
}

QString cvBinToDec(const QString& binary)
{
    quint64 sum = 0;
    quint64 place = 1;
    // The place becomes 0 after 64 shifts, so only the last 64 characters count. A character other
    // than 1 adds nothing but still takes a place: "101" and "1x1" both give 5.
    for (qsizetype i = binary.size() - 1; i >= 0 && place != 0; --i) {
        if (binary.at(i) == QLatin1Char('1'))
            sum += place;
        place <<= 1;
    }
    return QString::number(sum);
}

qint64 GetVal(const QString& hex)
{
    const QString t = hex.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 16);
    return ok ? v : 0;
}

} // namespace hexview::NumConvert
