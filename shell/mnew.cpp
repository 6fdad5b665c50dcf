#include "shell/mnew.h"

namespace mNew {

namespace {

QString entry(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    return QStringLiteral("\\red%1\\green%2\\blue%3;").arg(red).arg(green).arg(blue);
}

// The digit at `index` of `text`: 0 to 15 for a hexadecimal digit, -1 for any
// other character, 0 when the text is too short to have one.
int digitAt(const QString& text, qsizetype index)
{
    if (index >= text.size())
        return 0;
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    return static_cast<int>(digits.indexOf(text.at(index), 0, Qt::CaseInsensitive));
}

} // namespace

QString RtfColorEntry(std::int32_t colour)
{
    return entry(colour % 256, (colour % 65536) / 256, colour / 65536);
}

QString RtfColorEntry(const QString& colour)
{
    const QString last = colour.right(6);
    const auto pair = [&last](qsizetype first) { return digitAt(last, first) * 16 + digitAt(last, first + 1); };
    return entry(pair(0), pair(2), pair(4));
}

} // namespace mNew
