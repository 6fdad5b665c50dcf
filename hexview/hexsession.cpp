/*
 * Holds the editor's undo records and bookmarks, and turns the text of the jump fields into
 * positions. The undo list is a fixed array filled from the back; the bookmarks are a growing
 * vector with a 1-based current index. The jump functions keep no state: lineStart and pageNumber
 * share the strict lineValue, while the spinner steps read just the leading digits.
 */
#include "hexview/hexsession.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace hexview {

// Each record moves one place towards the front, so the oldest at index 0 is overwritten and the
// newest sits at the back.
void UndoList::push(const UndoEntry& entry)
{
    std::move(entries_.begin() + 1, entries_.end(), entries_.begin());
    entries_.back() = entry;
}

std::optional<UndoEntry> UndoList::newest() const
{
    if (entries_.back().PageStart < 1)
        return std::nullopt;
    return entries_.back();
}

void UndoList::pop()
{
    // Copies from the back because source and target overlap; the blank record put in front keeps
    // count() right.
    std::move_backward(entries_.begin(), entries_.end() - 1, entries_.end());
    entries_.front() = UndoEntry{};
}

int UndoList::count() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const UndoEntry& e) { return e.PageStart >= 1; }));
}

void Bookmarks::add(qint64 position)
{
    list_.append(position);
    index_ = int(list_.size());
}

// A kept index may exceed the next list's size; add() sets it anew, and stepping clamps it into
// range.
void Bookmarks::clear(bool resetIndex)
{
    list_.clear();
    if (resetIndex)
        index_ = 0;
}

std::optional<qint64> Bookmarks::previous()
{
    if (list_.isEmpty())
        return std::nullopt;
    // After three adds the index is 3, so the first call returns bookmark 2; at bookmark 1 it
    // returns 1 again.
    index_ = std::clamp(index_ - 1, 1, int(list_.size()));
    return list_.at(index_ - 1);
}

std::optional<qint64> Bookmarks::next()
{
    if (list_.isEmpty())
        return std::nullopt;
    index_ = std::clamp(index_ + 1, 1, int(list_.size()));
    return list_.at(index_ - 1);
}

namespace GoTo {
namespace {

const QRegularExpression& hexForm()
{
    static const QRegularExpression re(QStringLiteral("^\\s*&[Hh]([0-9A-Fa-f]+)\\s*$"));
    return re;
}

const QRegularExpression& decimalForm()
{
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9]+)(?:[Ee]([+-]?[0-9]+))?\\s*$"));
    return re;
}

// Reads only the front of the text: "12abc" gives 12 and "1E5" gives 1. No digits gives 0, a
// number too large for 64 bits gives nothing.
std::optional<quint64> leadingNumber(const QString& text)
{
    static const QRegularExpression lead(QStringLiteral("^\\s*(?:&[Hh]([0-9A-Fa-f]+)|([0-9]+))"));
    const auto m = lead.match(text);
    if (!m.hasMatch())
        return quint64(0);
    bool ok = false;
    const quint64 v = m.captured(1).isEmpty() ? m.captured(2).toULongLong(&ok) : m.captured(1).toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(v) : std::nullopt;
}

} // namespace

bool readsAsNumber(const QString& text)
{
    return hexForm().match(text).hasMatch() || decimalForm().match(text).hasMatch();
}

std::optional<quint64> lineValue(const QString& text)
{
    bool ok = false;
    if (const auto m = hexForm().match(text); m.hasMatch()) {
        const quint64 v = m.captured(1).toULongLong(&ok, 16);
        return ok ? std::optional<quint64>(v) : std::nullopt;
    }
    const auto m = decimalForm().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    quint64 v = m.captured(1).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (!m.captured(2).isEmpty()) {
        const int exponent = m.captured(2).toInt(&ok);
        if (!ok)
            return std::nullopt;
        // Zero stays zero whatever the exponent, so the loops stop there (an
        // exponent may have ten digits).
        for (int i = 0; i < exponent && v != 0; ++i) {
            // Tested before multiplying, since unsigned overflow would wrap silently.
            if (v > std::numeric_limits<quint64>::max() / 10)
                return std::nullopt;
            v *= 10;
        }
        // Integer division drops the fraction: "15E-1" gives 1.
        for (int i = 0; i > exponent && v != 0; --i)
            v /= 10;
    }
    return v;
}

std::optional<qint64> lineStart(const QString& text, qint64 fileSize)
{
    const auto v = lineValue(text);
    if (!v)
        return std::nullopt;
    // Offsets count from 0, positions from 1, and the cap keeps the addition from overflowing.
    // With 100 bytes, offset 99 gives 100, and offset 100 is pulled back to 100.
    qint64 start = *v >= quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                     : qint64(*v) + 1;
    if (start > fileSize)
        start = fileSize;
    return std::max<qint64>(start, 1);
}

QString spinDown(const QString& text, qint64 fileSize)
{
    const auto v = leadingNumber(text);
    const qint64 base = v && *v < quint64(std::numeric_limits<qint64>::max() - 16) ? qint64(*v) : 0;
    // With 100 bytes, 90 goes to 98; the outer max keeps a file under two bytes at 0.
    return QString::number(std::max<qint64>(0, std::min(base + 16, fileSize - 2)));
}

QString spinUp(const QString& text)
{
    const auto v = leadingNumber(text);
    const qint64 base = v && *v < quint64(std::numeric_limits<qint64>::max()) ? qint64(*v) : 0;
    return QString::number(std::max<qint64>(base - 16, 0));
}

qint64 pageNumber(const QString& text, qint64 pageCount)
{
    const auto v = lineValue(text);
    // Unusable text and numbers past the end both give the last page; 0 gives page 1.
    if (!v || *v > quint64(pageCount))
        return pageCount;
    return std::max<qint64>(qint64(*v), 1);
}

} // namespace GoTo
} // namespace hexview
