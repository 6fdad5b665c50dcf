/*
 * Computes what a page of 20 rows by 16 bytes shows and where each move leads. Nothing is stored:
 * callers pass the file size and page start each time, and nextLine and nextPage also take the row
 * count and end flag of the page on view. Moves that can't go further return nothing or are
 * clamped to position 1.
 */
#include "hexview/pagemath.h"

#include "hexview/ansi.h"

#include <algorithm>
#include <cmath>

namespace hexview::PageMath {

// With 100 bytes from position 1, 99 / 16 is 6, so 7 rows: six full and one with four bytes.
int rowsFor(qint64 fileSize, qint64 pageStart)
{
    const qint64 remain = fileSize - pageStart;
    // floor division: a page start past the end leaves a negative remainder
    const qint64 n = remain >= 0 ? remain / 16 : -((-remain + 15) / 16);
    if (n >= kRows)
        return kRows;
    return int(std::max<qint64>(n, 1) + 1);
}

bool endReached(qint64 fileSize, qint64 pageStart, int rows)
{
    // A page filled exactly doesn't count as ended: 320 bytes in 20 rows compares 320 > 320.
    return pageStart - 1 + qint64(rows) * kColumns > fileSize;
}

QString pageCaption(qint64 fileSize, qint64 pageStart)
{
    qint64 total = 1;
    qint64 current = 1;
    if (fileSize > 0) {
        total = (fileSize - 1) / kPageBytes + 1;
        // With 1000 bytes there are 4 pages; page start 321 leaves 679 bytes, two whole pages
        // back, so it reads as page 2. A start past the end counts as the last page.
        const qint64 back = fileSize >= pageStart ? (fileSize - pageStart) / kPageBytes : 0;
        current = std::max<qint64>(1, total - back);
    }
    return QStringLiteral("%1  of  %2").arg(current).arg(total);
}

QString formatOffset(qint64 offset, bool inHex)
{
    if (inHex)
        return QString::number(quint64(offset), 16).toUpper().rightJustified(10, QLatin1Char('0'));
    return QString::number(offset).rightJustified(10, QLatin1Char('0'));
}

QString byteToHex(int value)
{
    if (value < 0)
        return QStringLiteral("0");
    return QString::number(value & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString byteToChar(int value)
{
    if (value < 0)
        return QString();
    // The blank, 32, shows as a dot too.
    if (value < 33)
        return QStringLiteral(".");
    return QString(Ansi::charOf(std::uint8_t(value)));
}

QString byteToHex(const QString& decimal)
{
    bool ok = false;
    const int v = decimal.trimmed().toInt(&ok);
    // Unreadable text becomes -1, which the int overload treats as no byte.
    return byteToHex(ok ? v : -1);
}

QString byteToChar(const QString& decimal)
{
    bool ok = false;
    const int v = decimal.trimmed().toInt(&ok);
    return byteToChar(ok ? v : -1);
}

int hexToByte(const QString& text)
{
    if (text == QLatin1String("-1"))
        return 0;
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok, 16);
    // Larger values give 0 and are not cut to their low byte: "1FF" gives 0.
    return ok && v <= 0xFF ? int(v) : 0;
}

qint64 firstPage()
{
    return 1;
}

std::optional<qint64> previousPage(qint64 pageStart)
{
    if (pageStart <= 1)
        return std::nullopt;
    return std::max<qint64>(pageStart - kPageBytes, 1);
}

qint64 previousLine(qint64 pageStart)
{
    return std::max<qint64>(pageStart - kColumns, 1);
}

std::optional<qint64> nextLine(qint64 fileSize, qint64 pageStart, int rows, bool endReached)
{
    if (rows < kRows || endReached || pageStart + kColumns > fileSize)
        return std::nullopt;
    return pageStart + kColumns;
}

std::optional<qint64> nextPage(qint64 fileSize, qint64 pageStart, int rows, bool endReached)
{
    if (rows < kRows || endReached)
        return std::nullopt;
    if (pageStart + kPageBytes < fileSize)
        return pageStart + kPageBytes;
    return std::max<qint64>(fileSize / 16 * 16 - kPageBytes + 1, 1);
}

qint64 lastPage(qint64 fileSize)
{
    // Leaves 19 full lines and any part line after them: 1000 bytes give 992 + 1 - 304 = 689.
    return std::max<qint64>(fileSize / 16 * 16 + 1 - 304, 1);
}

qint64 pageStartForThumb(qint64 fileSize, double top, double range)
{
    const double percent = range > 0 ? top * 100.0 / range : 0.0;
    // The size is rounded up to a whole line before a page is taken off, so with 1000 bytes the
    // bottom of the range gives 689, as lastPage does. The start is not rounded to a line: halfway
    // gives 345.
    qint64 last = fileSize / 16 * 16 - kPageBytes;
    if (fileSize % 16 != 0)
        last += 16;
    const qint64 start = 1 + qint64(std::floor(double(last) * (percent / 100.0)));
    return std::max<qint64>(start, 1);
}

double thumbForPageStart(qint64 fileSize, qint64 pageStart, double range)
{
    const qint64 last = fileSize / 16 * 16 - kPageBytes;
    // Sizes from 320 to 335 would divide by zero here; smaller ones give a negative place, which
    // the clamp below turns into 0.
    if (last == 0)
        return 0.0;
    const double top = (double(pageStart) / double(last) * 100.0) * range / 100.0;
    return std::max(0.0, std::min(top, range));
}

qint64 pageCount(qint64 fileSize)
{
    // Rounds up: 320 bytes are one page, 321 are two.
    return fileSize <= 0 ? 1 : (fileSize + kPageBytes - 1) / kPageBytes;
}

} // namespace hexview::PageMath
