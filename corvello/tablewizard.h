#pragma once

#include <QString>

// The text builders of Corvello's "Insert HTML Table" wizard: an empty table as
// HTML, or as server-script output statements, one statement per HTML line.
namespace corvello {

struct TableSpec {
    QString align = QStringLiteral("center");
    QString border = QStringLiteral("2");
    QString cellPadding = QStringLiteral("1");
    QString cellSpacing = QStringLiteral("1");
    // Colour texts ("#RRGGBB"); empty when none was chosen, written as an empty value.
    QString backColor;
    QString borderColor;
    QString borderColorLight;
    QString borderColorDark;
    QString firstColumnColor;
    QString firstRowColor;
};

struct WidthParts {
    QString html;   // ` width=500` / ` width=80%`: no quotes
    QString script; // ` width=""500""`: already in statement form
};

// Both width parts for the "Space Width" box, its value and unit.
[[nodiscard]] WidthParts widthParts(bool writeWidth, const QString& value, bool inPercent);

// Every line ends CR LF; a row's "</TR>" has none, so the next "<TR>" or the
// closing "</TABLE>" follows it on the same line. Fewer than one column still
// writes the first-column cell.
[[nodiscard]] QString AddTable(const TableSpec& spec, int columns, int rows, const QString& widthPart);

// `Response.Write"…"` statements with every quote of the HTML doubled; the
// width part is taken as it stands (it is already doubled).
[[nodiscard]] QString AddTableAsp(const TableSpec& spec, int columns, int rows, const QString& widthPart);

struct TableSize {
    int columns = 0;
    int rows = 0;
    QString error; // empty when both are usable
};

// The largest table the wizard writes; a bigger one would only freeze the editor.
inline constexpr long long kMaxTableCells = 10000;

// Columns and rows as typed: whole numbers (blanks around allowed), at most
// kMaxTableCells cells. Otherwise `error` says what is wrong.
[[nodiscard]] TableSize parseTableSize(const QString& columnsText, const QString& rowsText);

} // namespace corvello
