/*
 * Holds the magnifier's arithmetic, free of windows and state: rounding, checked integer
 * conversion, view geometry, percent text and its reading, grid lines and marker size. Numbers
 * read by leadingNumber may be infinite, so they go through ClampZoom or the toInt functions
 * before they are used as integers. ZoomAt works out each axis separately with fitAxis.
 */
#include "magnifier/zoommath.h"

#include <cmath>
#include <charconv>
#include <limits>

namespace ZoomMath {

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode goes to the even neighbour
}

std::optional<int> toInt16(double value)
{
    // The range is tested after rounding, so 32767.4 passes as 32767 while 32767.5 becomes 32768
    // and is refused.
    const double r = roundHalfEven(value);
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<int>(r);
}

std::optional<int> toInt32(double value)
{
    const double r = roundHalfEven(value);
    // A double holds both 32-bit limits exactly, so the comparison is exact. isfinite also refuses
    // NaN, which would pass both comparisons.
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<int>::min())
        || r > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(r);
}

namespace {

// One axis of the view: source start and length, destination length.
void fitAxis(double viewLength, int cursor, double zoom, int& start, int& sourceLength, int& destLength)
{
    int dest = static_cast<int>(roundHalfEven(viewLength));
    // The cursor's pixel lands near the middle of the view. The zoom has to be above 0, as it is a
    // divisor. The start can be negative near the left or top edge: cursor 10, view 390 and zoom 2
    // give -87.
    start = cursor - static_cast<int>(std::floor(dest / 2.0 / zoom));
    sourceLength = static_cast<int>(std::floor(dest / zoom));
    const int whole = static_cast<int>(std::floor(zoom * sourceLength));
    if (whole > dest) {
        dest = whole;
    } else if (whole < dest) {
        // One more source pixel is taken so that no gap stays at the far edge. A view of 387 at
        // zoom 2 holds 193 whole pixels, 386 wide; it becomes 194 pixels drawn 388 wide, one past
        // the view.
        sourceLength += 1;
        dest = static_cast<int>(roundHalfEven(whole + zoom));
    }
    destLength = dest;
}

} // namespace

ViewGeometry ZoomAt(QSize view, QPoint cursor, double zoom)
{
    int x = 0, y = 0, sw = 0, sh = 0, w = 0, h = 0;
    fitAxis(view.width(), cursor.x(), zoom, x, sw, w);
    fitAxis(view.height(), cursor.y(), zoom, y, sh, h);
    return ViewGeometry{QRect(x, y, sw, sh), QSize(w, h)};
}

float ClampZoom(float factor, int minPercent, int maxPercent)
{
    const float percent = factor * 100.0f;
    if (percent > static_cast<float>(maxPercent))
        return static_cast<float>(maxPercent) / 100.0f;
    if (percent < static_cast<float>(minPercent))
        return static_cast<float>(minPercent) / 100.0f;
    // A factor within the limits comes back untouched, without a trip through percent that could
    // change its last digits.
    return factor;
}

QString percentText(double percent)
{
    const double r = roundHalfEven(percent);
    if (!std::isfinite(r))
        return QStringLiteral("%");
    // Zero shows no digit, and 0.4 counts as zero after rounding; 199.6 gives "200%".
    if (r == 0.0)
        return QStringLiteral("%");
    return QString::number(r, 'f', 0) + QLatin1Char('%');
}

double leadingNumber(const QString& text)
{
    // Collects the number's characters, skipping blanks, and stops at the first
    // character that cannot continue it.
    QString number;
    // The parts only move forward, so a second point or a sign after a digit ends the number.
    // "200%" gives 200, "1 000" gives 1000 and "1d3" gives 1000.
    enum { Sign, Whole, Fraction, ExpSign, Exponent } part = Sign;
    bool digits = false;
    bool expDigits = false;
    QString accepted; // the longest prefix that forms a number
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (part == Sign && (c == QLatin1Char('+') || c == QLatin1Char('-'))) {
            number += c;
            part = Whole;
        } else if ((part == Sign || part == Whole) && digit) {
            number += c;
            part = Whole;
            digits = true;
        } else if ((part == Sign || part == Whole) && c == QLatin1Char('.')) {
            number += c;
            part = Fraction;
        } else if (part == Fraction && digit) {
            number += c;
            digits = true;
        } else if ((part == Whole || part == Fraction) && digits
                   && (c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d') || c == QLatin1Char('D'))) {
            // Both exponent letters are stored as e, the one that from_chars understands.
            number += QLatin1Char('e');
            part = ExpSign;
        } else if (part == ExpSign && (c == QLatin1Char('+') || c == QLatin1Char('-'))) {
            number += c;
            part = Exponent;
        } else if ((part == ExpSign || part == Exponent) && digit) {
            number += c;
            part = Exponent;
            expDigits = true;
        } else {
            break;
        }
        // An unfinished exponent does not count: "12e+" leaves "12" accepted.
        if (digits && (part == Whole || part == Fraction || expDigits))
            accepted = number;
        if (number.size() > 400)
            break; // longer than any double can use
    }
    if (accepted.isEmpty())
        return 0.0;
    // Past the double range the value is an infinity (which the callers' integer
    // conversions refuse), below it 0; no locale decides the decimal point.
    QByteArray latin = accepted.toLatin1();
    // from_chars takes a leading minus but no plus.
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    // from_chars reports too large and too small alike and leaves value unset, so the exponent's
    // sign decides: "1e-999" gives 0 and "-1e999" negative infinity.
    if (error == std::errc::result_out_of_range) {
        const qsizetype e = latin.indexOf('e');
        if (e >= 0 && latin.indexOf('-', e) > e)
            return 0.0;
        return latin.startsWith('-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return error == std::errc() ? value : 0.0;
}

QList<int> gridLines(double zoom, int extent)
{
    QList<int> lines;
    const float step = static_cast<float>(zoom);
    // A step of 0 would never end the loop below.
    if (zoom < GridFrom || !(step > 0.0f))
        return lines;
    // The exact position is summed and only the result is cut to whole pixels, so fractions are
    // not lost: steps of 7.5 over 20 give 0, 7 and 15.
    for (float x = 0.0f; x <= static_cast<float>(extent); x += step)
        lines.append(static_cast<int>(std::floor(x)));
    return lines;
}

int markerSideTwips(double percent)
{
    // The difference is a sixth of the percentage: 1000 gives 167 twips.
    return static_cast<int>(roundHalfEven(percent / 2.0 - percent / 3.0));
}

} // namespace ZoomMath
