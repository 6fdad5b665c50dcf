#include "platform/core/colortext.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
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

// `text` with each comment a blank, as a CSS reader skips them.
QString withoutComments(const QString& text)
{
    QString out;
    qsizetype at = 0;
    for (qsizetype open = text.indexOf(u"/*"); open >= 0; open = text.indexOf(u"/*", at)) {
        out += QStringView(text).mid(at, open - at);
        out += u' ';
        const qsizetype close = text.indexOf(u"*/", open + 2);
        at = close < 0 ? text.size() : close + 2;
    }
    out += QStringView(text).mid(at);
    return out;
}

// The function call a colour text starts with ("rgb(1, 2, 3)" of "rgb(1, 2, 3) !important"),
// or nothing when it starts with no name directly followed by "(". The end of the text
// closes a call left open, as it closes a sheet's last declaration.
std::optional<QString> functionAtStart(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && (text[n].isLetterOrNumber() || text[n] == u'-' || text[n] == u'_'))
        ++n;
    if (n == 0 || n >= text.size() || text[n] != u'(' || text[0].isDigit())
        return std::nullopt;
    const qsizetype close = text.indexOf(u')', n);
    return text.left(close < 0 ? text.size() : close + 1);
}

// One argument of a colour function: a number, or a percentage when it ends in "%".
struct Argument {
    double value = 0;
    bool percentage = false;
    bool integer = false; // written without a point or an exponent
};

// An argument as CSS reads it, white space around it aside: a sign, digits with at most
// one point, an exponent, perhaps "%"; nothing for anything else.
std::optional<Argument> argument(QStringView text)
{
    static const QRegularExpression numberText(
        QStringLiteral("^[-+]?(?:([0-9]*\\.)?[0-9]+)([eE][-+]?[0-9]+)?(%)?$"));
    const QRegularExpressionMatch m = numberText.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    Argument out;
    out.percentage = m.hasCaptured(3);
    out.integer = !m.hasCaptured(1) && !m.hasCaptured(2);
    const QStringView digits = text.trimmed();
    bool ok = false;
    out.value = (out.percentage ? digits.chopped(1) : digits).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return out;
}

// A channel of 0 to 1 as a byte: what lies outside the screen's range is clipped to it,
// and a half is rounded up.
std::uint32_t channel(double fraction)
{
    return static_cast<std::uint32_t>(std::floor(std::clamp(fraction, 0.0, 1.0) * 255.0 + 0.5));
}

// A hue's red, green or blue part between m1 and m2 (the conversion CSS gives for hsl()).
double hueToRgb(double m1, double m2, double hue)
{
    hue -= std::floor(hue);
    if (hue < 1.0 / 6.0)
        return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5)
        return m2;
    if (hue < 2.0 / 3.0)
        return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
    return m1;
}

// The colour of rgb(), rgba(), hsl() or hsla() as CSS Color Level 3 writes them: arguments
// parted by commas, rgb's three all integers or all percentages, hsl's an integer hue in
// degrees and two percentages, the a-forms' fourth a number for the opacity (0 paints
// nothing, so it names no colour of its own). Nothing for any other call.
std::optional<std::int32_t> functionColour(const QString& call)
{
    const qsizetype open = call.indexOf(u'(');
    const QString name = call.left(open).toLower();
    QStringView inside = QStringView(call).mid(open + 1);
    if (inside.endsWith(u')'))
        inside.chop(1);
    const bool alpha = name == u"rgba" || name == u"hsla";
    if (name != u"rgb" && name != u"hsl" && !alpha)
        return std::nullopt;
    QList<Argument> args;
    for (const QStringView piece : inside.split(u',')) {
        const std::optional<Argument> a = argument(piece);
        if (!a)
            return std::nullopt;
        args.append(*a);
    }
    if (args.size() != (alpha ? 4 : 3))
        return std::nullopt;
    if (alpha) {
        const Argument& a = args[3];
        if (a.percentage || a.value <= 0)
            return std::nullopt;
    }
    double r = 0;
    double g = 0;
    double b = 0;
    if (name.startsWith(u"rgb")) {
        const auto integer = [](const Argument& a) { return !a.percentage && a.integer; };
        if (std::all_of(args.cbegin(), args.cbegin() + 3, integer)) {
            r = args[0].value / 255.0;
            g = args[1].value / 255.0;
            b = args[2].value / 255.0;
        } else if (std::all_of(args.cbegin(), args.cbegin() + 3, [](const Argument& a) { return a.percentage; })) {
            r = args[0].value / 100.0;
            g = args[1].value / 100.0;
            b = args[2].value / 100.0;
        } else {
            return std::nullopt;
        }
    } else {
        if (args[0].percentage || !args[0].integer || !args[1].percentage || !args[2].percentage)
            return std::nullopt;
        const double h = args[0].value / 360.0;
        const double s = std::clamp(args[1].value / 100.0, 0.0, 1.0);
        const double l = std::clamp(args[2].value / 100.0, 0.0, 1.0);
        const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - (l * s);
        const double m1 = 2.0 * l - m2;
        r = hueToRgb(m1, m2, h + 1.0 / 3.0);
        g = hueToRgb(m1, m2, h);
        b = hueToRgb(m1, m2, h - 1.0 / 3.0);
    }
    return static_cast<std::int32_t>(channel(r) | channel(g) << 8 | channel(b) << 16);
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

std::optional<std::int32_t> cssToColor(const QString& text)
{
    // The colour keywords of CSS and the colours they name, as 0xRRGGBB.
    static const QHash<QString, std::uint32_t> named = {
        {"aliceblue", 0xF0F8FF},
        {"antiquewhite", 0xFAEBD7},
        {"aqua", 0x00FFFF},
        {"aquamarine", 0x7FFFD4},
        {"azure", 0xF0FFFF},
        {"beige", 0xF5F5DC},
        {"bisque", 0xFFE4C4},
        {"black", 0x000000},
        {"blanchedalmond", 0xFFEBCD},
        {"blue", 0x0000FF},
        {"blueviolet", 0x8A2BE2},
        {"brown", 0xA52A2A},
        {"burlywood", 0xDEB887},
        {"cadetblue", 0x5F9EA0},
        {"chartreuse", 0x7FFF00},
        {"chocolate", 0xD2691E},
        {"coral", 0xFF7F50},
        {"cornflowerblue", 0x6495ED},
        {"cornsilk", 0xFFF8DC},
        {"crimson", 0xDC143C},
        {"cyan", 0x00FFFF},
        {"darkblue", 0x00008B},
        {"darkcyan", 0x008B8B},
        {"darkgoldenrod", 0xB8860B},
        {"darkgray", 0xA9A9A9},
        {"darkgreen", 0x006400},
        {"darkgrey", 0xA9A9A9},
        {"darkkhaki", 0xBDB76B},
        {"darkmagenta", 0x8B008B},
        {"darkolivegreen", 0x556B2F},
        {"darkorange", 0xFF8C00},
        {"darkorchid", 0x9932CC},
        {"darkred", 0x8B0000},
        {"darksalmon", 0xE9967A},
        {"darkseagreen", 0x8FBC8F},
        {"darkslateblue", 0x483D8B},
        {"darkslategray", 0x2F4F4F},
        {"darkslategrey", 0x2F4F4F},
        {"darkturquoise", 0x00CED1},
        {"darkviolet", 0x9400D3},
        {"deeppink", 0xFF1493},
        {"deepskyblue", 0x00BFFF},
        {"dimgray", 0x696969},
        {"dimgrey", 0x696969},
        {"dodgerblue", 0x1E90FF},
        {"firebrick", 0xB22222},
        {"floralwhite", 0xFFFAF0},
        {"forestgreen", 0x228B22},
        {"fuchsia", 0xFF00FF},
        {"gainsboro", 0xDCDCDC},
        {"ghostwhite", 0xF8F8FF},
        {"gold", 0xFFD700},
        {"goldenrod", 0xDAA520},
        {"gray", 0x808080},
        {"green", 0x008000},
        {"greenyellow", 0xADFF2F},
        {"grey", 0x808080},
        {"honeydew", 0xF0FFF0},
        {"hotpink", 0xFF69B4},
        {"indianred", 0xCD5C5C},
        {"indigo", 0x4B0082},
        {"ivory", 0xFFFFF0},
        {"khaki", 0xF0E68C},
        {"lavender", 0xE6E6FA},
        {"lavenderblush", 0xFFF0F5},
        {"lawngreen", 0x7CFC00},
        {"lemonchiffon", 0xFFFACD},
        {"lightblue", 0xADD8E6},
        {"lightcoral", 0xF08080},
        {"lightcyan", 0xE0FFFF},
        {"lightgoldenrodyellow", 0xFAFAD2},
        {"lightgray", 0xD3D3D3},
        {"lightgreen", 0x90EE90},
        {"lightgrey", 0xD3D3D3},
        {"lightpink", 0xFFB6C1},
        {"lightsalmon", 0xFFA07A},
        {"lightseagreen", 0x20B2AA},
        {"lightskyblue", 0x87CEFA},
        {"lightslategray", 0x778899},
        {"lightslategrey", 0x778899},
        {"lightsteelblue", 0xB0C4DE},
        {"lightyellow", 0xFFFFE0},
        {"lime", 0x00FF00},
        {"limegreen", 0x32CD32},
        {"linen", 0xFAF0E6},
        {"magenta", 0xFF00FF},
        {"maroon", 0x800000},
        {"mediumaquamarine", 0x66CDAA},
        {"mediumblue", 0x0000CD},
        {"mediumorchid", 0xBA55D3},
        {"mediumpurple", 0x9370DB},
        {"mediumseagreen", 0x3CB371},
        {"mediumslateblue", 0x7B68EE},
        {"mediumspringgreen", 0x00FA9A},
        {"mediumturquoise", 0x48D1CC},
        {"mediumvioletred", 0xC71585},
        {"midnightblue", 0x191970},
        {"mintcream", 0xF5FFFA},
        {"mistyrose", 0xFFE4E1},
        {"moccasin", 0xFFE4B5},
        {"navajowhite", 0xFFDEAD},
        {"navy", 0x000080},
        {"oldlace", 0xFDF5E6},
        {"olive", 0x808000},
        {"olivedrab", 0x6B8E23},
        {"orange", 0xFFA500},
        {"orangered", 0xFF4500},
        {"orchid", 0xDA70D6},
        {"palegoldenrod", 0xEEE8AA},
        {"palegreen", 0x98FB98},
        {"paleturquoise", 0xAFEEEE},
        {"palevioletred", 0xDB7093},
        {"papayawhip", 0xFFEFD5},
        {"peachpuff", 0xFFDAB9},
        {"peru", 0xCD853F},
        {"pink", 0xFFC0CB},
        {"plum", 0xDDA0DD},
        {"powderblue", 0xB0E0E6},
        {"purple", 0x800080},
        {"rebeccapurple", 0x663399},
        {"red", 0xFF0000},
        {"rosybrown", 0xBC8F8F},
        {"royalblue", 0x4169E1},
        {"saddlebrown", 0x8B4513},
        {"salmon", 0xFA8072},
        {"sandybrown", 0xF4A460},
        {"seagreen", 0x2E8B57},
        {"seashell", 0xFFF5EE},
        {"sienna", 0xA0522D},
        {"silver", 0xC0C0C0},
        {"skyblue", 0x87CEEB},
        {"slateblue", 0x6A5ACD},
        {"slategray", 0x708090},
        {"slategrey", 0x708090},
        {"snow", 0xFFFAFA},
        {"springgreen", 0x00FF7F},
        {"steelblue", 0x4682B4},
        {"tan", 0xD2B48C},
        {"teal", 0x008080},
        {"thistle", 0xD8BFD8},
        {"tomato", 0xFF6347},
        {"turquoise", 0x40E0D0},
        {"violet", 0xEE82EE},
        {"wheat", 0xF5DEB3},
        {"white", 0xFFFFFF},
        {"whitesmoke", 0xF5F5F5},
        {"yellow", 0xFFFF00},
        {"yellowgreen", 0x9ACD32},
    };
    const auto number = [](std::uint32_t rgb) {
        return static_cast<std::int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    };
    const QString value = withoutComments(text).trimmed();
    if (const std::optional<QString> call = functionAtStart(value))
        return functionColour(*call);
    // "!important" may follow the colour without a blank, as minified sheets write it.
    const QString word = value.section(u' ', 0, 0, QString::SectionSkipEmpty).section(u'!', 0, 0).toLower();
    if (const auto it = named.constFind(word); it != named.cend())
        return number(*it);
    const bool hash = word.startsWith(u'#');
    const QString digits = hash ? word.mid(1) : word;
    for (const QChar c : digits)
        if (hexDigit(c) < 0)
            return std::nullopt;
    const auto digit = [&digits](qsizetype i) { return static_cast<std::uint32_t>(hexDigit(digits[i])); };
    // Alpha digits of 0 make the colour transparent, which paints nothing.
    if ((digits.size() == 4 && digit(3) == 0) || (digits.size() == 8 && digit(6) == 0 && digit(7) == 0))
        return std::nullopt;
    switch (digits.size()) {
    case 3:
    case 4:
        if (digits.size() == 4 && !hash)
            return std::nullopt;
        return number(digit(0) * 0x110000 + digit(1) * 0x1100 + digit(2) * 0x11);
    case 6:
    case 8:
        if (digits.size() == 8 && !hash)
            return std::nullopt;
        return number(digit(0) << 20 | digit(1) << 16 | digit(2) << 12 | digit(3) << 8 | digit(4) << 4 | digit(5));
    default: return std::nullopt;
    }
}

} // namespace platform::ColorText
