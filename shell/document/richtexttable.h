#pragma once

#include <QList>
#include <QString>

// The document window's ready-made tables: two rows (bold labels, then text)
// of one to six equal columns across 8600 twips, single cell borders and a
// double line above and below, as a rich-text piece for SelRTF.
namespace RichTextTable {

inline constexpr int kTotalWidth = 8600;
inline constexpr int kMaxColumns = 6;

// 8600 / columns, rounded.
[[nodiscard]] int columnWidth(int columns);
// The right boundary of each column: the width times the column number (so
// three columns end at 8601 and six at 8598).
[[nodiscard]] QList<int> boundaries(int columns);
// The table of 1 to 6 columns (clamped) as RTF.
[[nodiscard]] QString rtf(int columns);

} // namespace RichTextTable
