/*
 * Builds the text of an empty table in two forms: plain HTML and `Response.Write` statements.
 * widthParts makes the width attribute for both forms at once; its `html` half fits AddTable and
 * its `script` half fits AddTableAsp, because the two builders insert it unchanged. The builders
 * loop over the counts they are given without checking them, so text typed by the user has to pass
 * through parseTableSize first.
 */
#include "corvello/tablewizard.h"

#include <algorithm>

namespace corvello {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString quoted(const QString& value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString cell(const QString& colour)
{
    return QStringLiteral("<TD VALIGN=TOP BGCOLOR=") + quoted(colour) + QStringLiteral(">") + kCrLf
         + QStringLiteral("<P>") + kCrLf + QStringLiteral("</P>") + kCrLf + QStringLiteral("</TD>") + kCrLf;
}

// Doubling keeps the HTML's quotes from ending the script's string: `<TD A="1">` becomes
// `Response.Write"<TD A=""1"">"`. Text that is already doubled must not come through here, or its
// quotes would be doubled again.
QString statement(QString html)
{
    html.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("Response.Write\"") + html + QLatin1Char('"');
}

} // namespace

WidthParts widthParts(bool writeWidth, const QString& value, bool inPercent)
{
    // Both halves stay empty, so either builder leaves the attribute out.
    if (!writeWidth)
        return {};
    const QString unit = inPercent ? QStringLiteral("%") : QString();
    return {QStringLiteral(" width=") + value + unit,
            QStringLiteral(" width=\"\"") + value + unit + QStringLiteral("\"\"")};
}

QString AddTable(const TableSpec& spec, int columns, int rows, const QString& widthPart)
{
    QString text = QStringLiteral("<TABLE Align=") + quoted(spec.align)
                 + QStringLiteral(" Border=") + quoted(spec.border)
                 + QStringLiteral(" bgcolor=") + quoted(spec.backColor)
                 + QStringLiteral(" bordercolor=") + quoted(spec.borderColor)
                 + QStringLiteral(" bordercolorlight=") + quoted(spec.borderColorLight)
                 + QStringLiteral(" bordercolordark=") + quoted(spec.borderColorDark)
                 + QStringLiteral(" cellpadding=") + quoted(spec.cellPadding)
                 + widthPart
                 + QStringLiteral(" cellspacing=") + quoted(spec.cellSpacing)
                 + QStringLiteral(">") + kCrLf;
    // The first column's colour wins in the top left corner. For 2 by 2, row 1 gets
    // firstColumnColor then firstRowColor, and row 2 gets firstColumnColor then backColor.
    for (int row = 1; row <= rows; ++row) {
        text += QStringLiteral("<TR>") + kCrLf;
        text += cell(spec.firstColumnColor);
        for (int column = 2; column <= columns; ++column)
            text += cell(row == 1 ? spec.firstRowColor : spec.backColor);
        text += QStringLiteral("</TR>");
    }
    text += QStringLiteral("</TABLE>") + kCrLf;
    return text;
}

QString AddTableAsp(const TableSpec& spec, int columns, int rows, const QString& widthPart)
{
    // The width part is in statement form already: keep it out of the doubling.
    const QString head = statement(QStringLiteral("<TABLE Align=") + quoted(spec.align)
                                   + QStringLiteral(" Border=") + quoted(spec.border)
                                   + QStringLiteral(" cellpadding=") + quoted(spec.cellPadding));
    // The join drops the closing quote of `head` and the `Response.Write"` of `tail`, leaving one
    // statement that ends in `cellpadding=""1"" width=""500"" cellspacing=""1"">"`.
    const QString tail = statement(QStringLiteral(" cellspacing=") + quoted(spec.cellSpacing)
                                   + QStringLiteral(">"));
    // Join the two statements' insides around the width part.
    QString text = head.left(head.size() - 1) + widthPart + tail.mid(QStringLiteral("Response.Write\"").size());
    text += kCrLf;
    for (int row = 1; row <= rows; ++row) {
        // Ends the previous row's "</TR>" statement, which has no line end of its own; before the
        // first row it leaves an empty line.
        text += kCrLf;
        text += statement(QStringLiteral("<TR>")) + kCrLf;
        text += statement(QStringLiteral("<TD>&nbsp;</TD>")) + kCrLf;
        for (int column = 2; column <= columns; ++column)
            text += statement(QStringLiteral("<TD>&nbsp;</TD>")) + kCrLf;
        text += statement(QStringLiteral("</TR>"));
    }
    text += kCrLf + statement(QStringLiteral("</TABLE>")) + kCrLf;
    return text;
}

TableSize parseTableSize(const QString& columnsText, const QString& rowsText)
{
    TableSize size;
    bool columnsOk = false;
    bool rowsOk = false;
    const long long columns = columnsText.trimmed().toLongLong(&columnsOk);
    const long long rows = rowsText.trimmed().toLongLong(&rowsOk);
    if (!columnsOk) {
        size.error = QStringLiteral("Columns must be a whole number (\"%1\").").arg(columnsText);
        return size;
    }
    if (!rowsOk) {
        size.error = QStringLiteral("Rows must be a whole number (\"%1\").").arg(rowsText);
        return size;
    }
    // Fewer than one column still writes one cell per row.
    const long long cells = std::max(columns, 1LL) * std::max(rows, 0LL);
    // 100 by 100 is just allowed, 101 by 100 is not. Each count is also tested alone, since 20000
    // columns with 0 rows make 0 cells. Small negative counts pass: -3 columns by 2 rows counts as
    // 2 cells.
    if (columns > kMaxTableCells || rows > kMaxTableCells || cells > kMaxTableCells) {
        size.error = QStringLiteral("A table of %1 columns and %2 rows is too large: at most %3 cells.")
                         .arg(columns).arg(rows).arg(kMaxTableCells);
        return size;
    }
    size.columns = static_cast<int>(columns);
    size.rows = static_cast<int>(rows);
    return size;
}

} // namespace corvello
