#include "platform/core/colortext.h"

#include <limits>

namespace platform::ColorText {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString colorToHtml(std::int32_t colour)
{
    QString hex = QString::number(static_cast<std::uint32_t>(colour), 16).toUpper();
    if (hex.size() < 6)
        hex = hex.rightJustified(6, u'0');
    return u'#' + hex.right(2) + hex.mid(2, 2) + hex.left(2);
}

std::int32_t hexToLong(const QString& hex)
{
    if (hex.size() >= 256)
        return 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t sum = 0;
    for (qsizetype p = 0; p < hex.size(); ++p) {
        const int digit = hexDigit(hex.at(hex.size() - 1 - p));
        if (digit < 0)
            return 0;
        if (digit == 0)
            continue;
        // From the ninth digit on, any non-zero digit is beyond the range.
        if (p >= 8)
            continue;
        const std::int64_t add = static_cast<std::int64_t>(digit) << (4 * p);
        if (sum + add <= kMax)
            sum += add;
    }
    return static_cast<std::int32_t>(sum);
}

std::int32_t htmlToColor(const QString& text)
{
    QString digits = text.startsWith(u'#') ? text.mid(1) : text;
    digits = digits.toUpper();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t sum = 0;
    for (qsizetype k = 0; 2 * k < digits.size(); ++k) {
        const std::int64_t value = hexToLong(digits.mid(2 * k, 2));
        if (value == 0)
            continue;
        if (k >= 4)
            return kButtonFace;
        sum += value << (8 * k);
        if (sum > kMax)
            return kButtonFace;
    }
    return static_cast<std::int32_t>(sum);
}

std::int32_t cssToColor(const QString& text)
{
    const auto hex = [](QChar c) { return c.isDigit() || (c.toUpper() >= u'A' && c.toUpper() <= u'F'); };
    if (text.size() >= 4 && text.front() == u'#' && hex(text[1]) && hex(text[2]) && hex(text[3])
        && (text.size() == 4 || text[4].isSpace())) {
        QString six = QStringLiteral("#");
        for (int i = 1; i <= 3; ++i)
            six += QString(2, text[i]);
        return htmlToColor(six);
    }
    return htmlToColor(text);
}

} // namespace platform::ColorText
