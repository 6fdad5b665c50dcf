#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The block tools' text formats and range arithmetic.
namespace hexview::BlockTools {

enum class Format { Hex, Cpp, Pascal };

struct Range {
    qint64 first = 0; // 1-based positions, first ≤ last
    qint64 last = 0;
    [[nodiscard]] qint64 length() const { return last - first + 1; }
};

// Two 0-based offsets in either order to positions, each lowered to the data's length.
[[nodiscard]] Range rangeOf(qint64 startOffset, qint64 endOffset, qint64 size);

// The clipboard text of a block: sixteen entries a line, counted from the block's
// first byte, lines ended by CR LF (and a tab in the array formats).
[[nodiscard]] QString blockText(const QByteArray& bytes, Format format);

// The same text made piece by piece as the block is read, in ASCII bytes: a block of
// any length needs no more memory than its text.
class BlockTextWriter {
public:
    // `length`: the block's whole length, named in the arrays' first line.
    BlockTextWriter(Format format, qint64 length);
    void add(const char* bytes, qint64 count);
    // The whole text; the writer is done with.
    [[nodiscard]] QByteArray finish();
    // The text's length for a block of `length` bytes, reserved at the start.
    [[nodiscard]] static qint64 textLength(Format format, qint64 length);

private:
    Format format_;
    QByteArray text_;
    int counter_ = 0;
};

// An offset field's whole-number value (blanks around it allowed), or nothing.
[[nodiscard]] std::optional<qint64> offsetValue(const QString& text);

// The up arrow: the field's value plus one, at most size − 2, written with one
// leading blank when not negative. The down arrow: minus one, not below 0.
[[nodiscard]] QString stepUp(const QString& text, qint64 size);
[[nodiscard]] QString stepDown(const QString& text);

} // namespace hexview::BlockTools
