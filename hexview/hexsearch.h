#pragma once

#include "hexview/hexfile.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// The hex editor's search and replace engine. The data is read window by window
// (memory stays bounded whatever the file's size); consecutive windows share the
// last L − 1 bytes, so an occurrence across a seam lies whole in one window and is
// seen once. Inside a window the search tests sixteen places at a time on the
// pattern's first and last bytes (on a folded copy for the case-insensitive kind),
// so the time is linear in the bytes read and close to the speed of reading them.
namespace hexview::HexSearch {

// How a pattern is compared.
enum Kind : int { HexBytes = 0, TextInsensitive = 1, TextExact = 2 };

// Large reads: few system calls for a big file, still a bounded buffer.
inline constexpr qint64 kWindow = qint64(1) << 20;

// Hex pair text ("4D 5A 90 "): read in groups of three characters, each trimmed
// and taken as a hexadecimal byte, 00 when it is not one.
[[nodiscard]] QByteArray parseHexPairs(const QString& text);
// Bytes as hex pair text: two upper-case digits and a blank per byte.
[[nodiscard]] QString toHexPairs(const QByteArray& bytes);

struct Pattern {
    QByteArray bytes;   // folded already for TextInsensitive
    bool fold = false;
    bool matchable = true; // false when a character has no byte: it can occur nowhere
    [[nodiscard]] qint64 length() const { return bytes.size(); }
};

// The pattern of a search field: kind 0 hex pair text; otherwise text whose
// characters become bytes by the Windows-1252 table (any other kind is exact).
[[nodiscard]] Pattern makePattern(const QString& text, int kind);

// The first occurrence starting at or after `start`, or -1.
[[nodiscard]] qint64 findFrom(const ByteStore& data, const Pattern& pattern, qint64 start,
                              qint64 window = kWindow);
// The last occurrence starting at or before `last`, or -1.
[[nodiscard]] qint64 findBackFrom(const ByteStore& data, const Pattern& pattern, qint64 last,
                                  qint64 window = kWindow);
// Whether an occurrence starts at `position`.
[[nodiscard]] bool occursAt(const ByteStore& data, const Pattern& pattern, qint64 position);
// Overwrites every occurrence in the data as it was before the call (overlapping
// ones included, in ascending order) with `replacement` (cut to the pattern's
// length) and returns how many there were. A write the data refuses ends the run:
// `refused` is set and the count is of the occurrences written before it.
// `progress`, told after each window how far the run has read of how much, answers
// false to stop there: every occurrence before the stop is replaced, none after it.
using Progress = std::function<bool(qint64 done, qint64 total)>;
qint64 replaceAll(ByteStore& data, const Pattern& pattern, const QByteArray& replacement,
                  qint64 window = kWindow, bool* refused = nullptr, const Progress& progress = {});

// An in-memory store (tests, fuzzing, small data).
class MemoryStore final : public ByteStore {
public:
    explicit MemoryStore(QByteArray bytes = {}) : bytes_(std::move(bytes)) {}
    [[nodiscard]] qint64 size() const override { return bytes_.size(); }
    qint64 read(qint64 position, char* buffer, qint64 count) const override;
    bool write(qint64 position, const char* data, qint64 count) override;
    [[nodiscard]] const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

} // namespace hexview::HexSearch
