#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The paged view's arithmetic: which bytes a page shows, how it is labelled, how
// the line and page moves and the scroll thumb change the page start. Positions
// are 1-based and 64-bit throughout.
namespace hexview::PageMath {

inline constexpr int kColumns = 16;
inline constexpr int kRows = 20;
inline constexpr qint64 kPageBytes = 320;

// Rows of the page that starts at `pageStart`: 20 when more than 320 bytes remain,
// else the rows the rest needs, at least 2 (the second one empty).
[[nodiscard]] int rowsFor(qint64 fileSize, qint64 pageStart);

// Whether a page of `rows` rows read short (its last row met the end of the data).
[[nodiscard]] bool endReached(qint64 fileSize, qint64 pageStart, int rows);

// "current  of  total", the current page counted back from the end; an empty file
// reads "1  of  1".
[[nodiscard]] QString pageCaption(qint64 fileSize, qint64 pageStart);

// Ten digits at least, decimal or upper-case hexadecimal, zero-padded.
[[nodiscard]] QString formatOffset(qint64 offset, bool inHex);

// Cell texts from a byte value given as decimal text, "-1" meaning no byte.
[[nodiscard]] QString byteToHex(const QString& decimal);
[[nodiscard]] QString byteToChar(const QString& decimal);
[[nodiscard]] QString byteToHex(int value);
[[nodiscard]] QString byteToChar(int value);
// A hex cell's text back to its byte: 0 for "-1" and for text that is no hex number.
[[nodiscard]] int hexToByte(const QString& text);

// The page start after a move, or nothing when the move does nothing.
// `rows` and `endReached` describe the page shown now.
[[nodiscard]] qint64 firstPage();
[[nodiscard]] std::optional<qint64> previousPage(qint64 pageStart);
[[nodiscard]] qint64 previousLine(qint64 pageStart);
[[nodiscard]] std::optional<qint64> nextLine(qint64 fileSize, qint64 pageStart, int rows, bool endReached);
[[nodiscard]] std::optional<qint64> nextPage(qint64 fileSize, qint64 pageStart, int rows, bool endReached);
[[nodiscard]] qint64 lastPage(qint64 fileSize);

// The scroll thumb: the page start its place stands for (`top` of `range` pixels),
// and its place for a page start (nothing when it stays at the top).
[[nodiscard]] qint64 pageStartForThumb(qint64 fileSize, double top, double range);
[[nodiscard]] double thumbForPageStart(qint64 fileSize, qint64 pageStart, double range);
// The thumb shows only when the data is longer than one page.
[[nodiscard]] inline bool thumbVisible(qint64 fileSize) { return fileSize > kPageBytes; }

// Pages of 320 bytes needed for the data, at least 1.
[[nodiscard]] qint64 pageCount(qint64 fileSize);
// Where page n starts.
[[nodiscard]] inline qint64 pageStartOf(qint64 page) { return kPageBytes * page - (kPageBytes - 1); }

} // namespace hexview::PageMath
