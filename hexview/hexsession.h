#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>

// The hex editor's remembered state beside the working copy: the byte undo list,
// the bookmark list, and the readings of the jump dialogs' fields.
namespace hexview {

// One written byte: the page it was written on, its cell, and the value it replaced.
struct UndoEntry {
    qint64 PageStart = 0; // 0: an empty record
    int Row = 0;
    int Col = 0;
    std::uint8_t OldByte = 0;
    [[nodiscard]] qint64 position() const { return PageStart + 16 * qint64(Row) + Col; }
};

// The 31 newest byte writes; older ones fall off.
class UndoList {
public:
    static constexpr int kSize = 31;

    void clear() { entries_.fill(UndoEntry{}); }
    void push(const UndoEntry& entry);
    // The newest record, or nothing when the list is empty.
    [[nodiscard]] std::optional<UndoEntry> newest() const;
    // Drops the newest record.
    void pop();
    [[nodiscard]] int count() const;

private:
    std::array<UndoEntry, kSize> entries_{}; // index kSize − 1 is the newest
};

// Byte positions in the order they were added; stepping stops at either end.
class Bookmarks {
public:
    void add(qint64 position);
    // Empties the list; `resetIndex` as Clear All Bookmarks does (opening keeps it).
    void clear(bool resetIndex);
    [[nodiscard]] std::optional<qint64> previous();
    [[nodiscard]] std::optional<qint64> next();
    [[nodiscard]] int count() const { return int(list_.size()); }
    [[nodiscard]] int index() const { return index_; }

private:
    QVector<qint64> list_; // element i is bookmark i + 1
    int index_ = 0;
};

namespace GoTo {

// Whether a Go to Line field reads as a number: decimal digits (also with an
// exponent, 1E5) or "&H" and hexadecimal digits.
[[nodiscard]] bool readsAsNumber(const QString& text);
// Its value: "&H…" read unsigned; nothing when it is not a number or too large.
[[nodiscard]] std::optional<quint64> lineValue(const QString& text);
// The page start Go to Line shows for the field: the offset's byte, or the last byte
// for an offset past the end; nothing (keep the page) when the value is unusable.
[[nodiscard]] std::optional<qint64> lineStart(const QString& text, qint64 fileSize);
// The spinner: down adds 16 up to size − 2, up subtracts 16 down to 0.
[[nodiscard]] QString spinDown(const QString& text, qint64 fileSize);
[[nodiscard]] QString spinUp(const QString& text);
// Go to Page: the page to show for a field that reads as a number.
[[nodiscard]] qint64 pageNumber(const QString& text, qint64 pageCount);

} // namespace GoTo
} // namespace hexview
