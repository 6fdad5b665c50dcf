/*
 * Turns the values collected by the wizards into HTML text, and holds the number parsing and
 * preview arithmetic they need. The functions keep no state between calls and touch no widgets, so
 * the result depends on the arguments alone. Two ways of reading numbers run through the code:
 * leadingNumber accepts a numeric start and falls back to 0, while wholeCount demands that the
 * entire text be a number and reports failure. Attribute fragments are joined by plain
 * concatenation, so each must carry the spaces its neighbours leave out.
 */
#include "pagewizards/wizardtext.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace htmleditor::wizards {

namespace {

// Fixed line ending for the generated text, the same on every platform.
const QString kCrLf = QStringLiteral("\r\n");

QString q(const QString& value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

// Reads the number at the start of the text and ignores what follows: "12px" gives 12, " -3.5e1x"
// gives -35, and "abc" or an empty text gives 0.
double leadingNumber(const QString& text)
{
    // The exponent is optional as a whole, so the "e" in "2em" is left over and the result is 2.
    // Being static, the pattern is built once.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // A match can still be too large for a double, such as "1e999", and then counts as 0.
    return ok && std::isfinite(value) ? value : 0.0;
}

QString numberText(double value)
{
    // Negative zero also compares equal to 0.0, so it is written as "0" without a sign.
    if (value == 0.0)
        return QStringLiteral("0");
    // The 'g' format drops trailing zeros, so 12.50 becomes "12.5". From 1e15 upwards it switches
    // to exponent form.
    return QString::number(value, 'g', 15);
}

// Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 also gives 2.
double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
}

// Stricter than leadingNumber: "3 rows" yields nothing, while " 2.5 " yields 2. Zero and negative
// numbers pass, so callers set their own lower limit.
std::optional<int> wholeCount(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = roundHalfEven(value);
    // The range is tested while the value is still a double, because converting one that does not
    // fit into int is undefined behaviour.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

// backColorTag and borderColorTag are pasted in whole, so each must be empty or hold a complete
// attribute with its leading space. The light and dark border tags hold only the value, since
// their attribute names are added here.
QString insertTableAttrs(const InsertTableValues& v)
{
    QString text = QStringLiteral(" align=") + v.align + QStringLiteral(" border=") + v.border + v.backColorTag
                 + v.borderColorTag;
    if (!v.borderColorLightTag.isEmpty())
        text += QStringLiteral(" bordercolorlight=") + v.borderColorLightTag;
    if (!v.borderColorDarkTag.isEmpty())
        text += QStringLiteral(" bordercolordark=") + v.borderColorDarkTag;
    text += QStringLiteral(" cellpadding=") + v.cellPadding + QStringLiteral(" cellspacing=") + v.cellSpacing;
    if (v.writeWidth)
        text += QStringLiteral(" width=") + v.width + (v.widthInPercent ? QStringLiteral("%") : QString());
    return text;
}

// Reuses the complete backColorTag attribute from the table tag, so cells repeat the table's
// background.
QString insertTableCellAttrs(const InsertTableValues& v)
{
    return QStringLiteral(" valign=") + v.valign + QLatin1Char(' ') + v.backColorTag;
}

// Rows are checked before columns, so when both are wrong only the rows message is returned. On
// failure the counts keep their initial values, and on success the message is left untouched.
TableCounts insertTableCounts(const QString& rowsText, const QString& columnsText)
{
    static const QString rowsMessage =
        QStringLiteral("Please specify a positive integer for the number of table rows.");
    static const QString columnsMessage =
        QStringLiteral("Please specify a positive integer for the number of table columns.");
    TableCounts counts;
    const std::optional<int> rows = wholeCount(rowsText);
    if (!rows || *rows <= 0) {
        counts.message = rowsMessage;
        return counts;
    }
    const std::optional<int> columns = wholeCount(columnsText);
    if (!columns || *columns <= 0) {
        counts.message = columnsMessage;
        return counts;
    }
    // The product is formed in long long because two valid int counts can overflow int: 100000 by
    // 100000 is 10,000,000,000.
    if (static_cast<long long>(*rows) * *columns > kMaxTableCells) {
        counts.message = rowsMessage;
        return counts;
    }
    counts.rows = *rows;
    counts.columns = *columns;
    return counts;
}

// The result lies between 1 and 32767. "0" or unreadable text gives 1, "2.5" gives 2, and a width
// above the limit falls back to 1 instead of being clamped.
int previewOutlineWidth(const QString& borderText)
{
    const double width = std::max(1.0, leadingNumber(borderText));
    const double rounded = roundHalfEven(width);
    return rounded > 32767 ? 1 : static_cast<int>(rounded);
}

// Each step of spacing takes 8 off both sides. Spacing "2" gives k = 1 and a cell of 337 by 307;
// unreadable text leaves k at 0 and gives 345 by 315.
TwipsSize previewCellSize(const QString& spacingText, TwipsSize previous)
{
    bool ok = false;
    const double spacing = spacingText.trimmed().toDouble(&ok);
    long long k = 0;
    if (ok && std::isfinite(spacing)) {
        const double whole = std::floor(spacing) - 1;
        // Compared as a double before the cast. A spacing outside this range is treated like
        // unreadable text and leaves k at 0.
        if (whole >= -32768 && whole <= 32767)
            k = static_cast<long long>(whole);
    }
    TwipsSize size = previous;
    const long long width = 345 - 8 * k;
    const long long height = 315 - 8 * k;
    // Width and height are judged separately, and one that falls out of range keeps its previous
    // value. Spacing "42" gives k = 41, so the width becomes 17 while the height, at -13, stays as
    // it was.
    if (width >= 0 && width <= 32767)
        size.width = static_cast<int>(width);
    if (height >= 0 && height <= 32767)
        size.height = static_cast<int>(height);
    return size;
}

// The result starts with a space, or is empty when no width is wanted, so it can be pasted
// straight into a tag.
QString tableWizardWidth(bool writeWidth, const QString& value, bool inPercent)
{
    if (!writeWidth)
        return {};
    return QStringLiteral(" width=") + value + (inPercent ? QStringLiteral("%") : QString());
}

QString tableWizardText(const TableWizardValues& v, int columns, int rows, const QString& widthAttribute)
{
    QString text = QStringLiteral("<TABLE Align=") + q(v.align) + QStringLiteral(" Border=") + q(v.border)
                 + QStringLiteral(" bgcolor=") + q(v.backColor) + QStringLiteral(" bordercolor=") + q(v.borderColor)
                 + QStringLiteral(" bordercolorlight=") + q(v.borderColorLight)
                 + QStringLiteral(" bordercolordark=") + q(v.borderColorDark)
                 + QStringLiteral(" cellpadding=") + q(v.cellPadding) + widthAttribute
                 + QStringLiteral(" cellspacing=") + q(v.cellSpacing) + QStringLiteral(">") + kCrLf;
    // Builds one complete cell; only the background differs between calls.
    auto cell = [&](const QString& colour) {
        return QStringLiteral("<TD VALIGN=") + v.valign + QStringLiteral(" BGCOLOR=") + q(colour) + QStringLiteral(">")
             + kCrLf + QStringLiteral("<P>") + kCrLf + QStringLiteral("&nbsp;</P>") + kCrLf + QStringLiteral("</TD>")
             + kCrLf;
    };
    // The first row takes firstRowColor throughout, corner included. Later rows start with
    // firstColumnColor and continue in backColor, so a table of 2 rows and 3 columns has three,
    // one and two cells of these colours.
    for (int row = 1; row <= rows; ++row) {
        text += QStringLiteral("<TR>") + kCrLf;
        // The first cell is written outside the column loop, so a row has one cell even when
        // columns is 0 or negative.
        text += cell(row == 1 ? v.firstRowColor : v.firstColumnColor);
        for (int column = 2; column <= columns; ++column)
            text += cell(row == 1 ? v.firstRowColor : v.backColor);
        // No line break follows, so the next row or the closing table tag continues on this line.
        text += QStringLiteral("</TR>");
    }
    text += QStringLiteral("</TABLE>") + kCrLf;
    return text;
}

// Returns an empty text when a count cannot be read or the table would exceed kMaxTableCells.
// Unlike insertTableCounts, it accepts zero and negative counts.
QString tableWizardInsertText(const TableWizardValues& values, const QString& columnsText, const QString& rowsText,
                              const QString& widthAttribute)
{
    const std::optional<int> columns = wholeCount(columnsText);
    const std::optional<int> rows = wholeCount(rowsText);
    if (!columns || !rows)
        return {};
    // Counts the cells tableWizardText would really write: at least one per row, and none for zero
    // or negative rows. Columns -5 with rows 4 therefore count as 4 cells.
    const long long cells = static_cast<long long>(std::max(*columns, 1)) * std::max(*rows, 0);
    if (cells > kMaxTableCells)
        return {};
    return tableWizardText(values, *columns, *rows, widthAttribute);
}

QString marqueeText(const MarqueeValues& v, Build build)
{
    QString text = QStringLiteral("<Marquee");
    if (v.sized && build == Build::Lumbrae) {
        // The typed sizes are reduced to numbers first, so "200px" is written as "WIDTH: 200px"
        // and the unit is not doubled.
        text += QStringLiteral(" Style = ") + q(QStringLiteral("WIDTH: ") + numberText(leadingNumber(v.width))
                                                + QStringLiteral("px; HEIGHT: ")
                                                + numberText(leadingNumber(v.height)) + QStringLiteral("px;"));
    }
    text += QStringLiteral(" align=") + q(v.align) + QStringLiteral(" behavior=") + q(v.behavior)
          + QStringLiteral(" bgcolor=") + q(v.backgroundColor) + QStringLiteral(" direction=") + q(v.direction)
          + QStringLiteral(" scrollamount=") + q(v.amount) + QStringLiteral(" scrolldelay=") + q(v.delay)
          + QStringLiteral(">") + v.text + QStringLiteral("</Marquee>");
    return text;
}

QString formActionText(const FormActionValues& v, Build build)
{
    const QString name = v.formName.isEmpty() ? QString() : QStringLiteral("name=") + q(v.formName);
    const QString method = QStringLiteral(" method=") + q(v.methodGet ? QStringLiteral("get") : QStringLiteral("post"));
    // Stays empty for an encoding other than Mime or Text, and the form tag then has no enctype.
    QString encoding;
    if (v.encoding == FormActionValues::Encoding::Mime)
        encoding = QStringLiteral(" enctype=") + q(QStringLiteral("application/x-www-form-urlencoded"));
    else if (v.encoding == FormActionValues::Encoding::Text)
        encoding = QStringLiteral(" enctype=") + q(QStringLiteral("text/plain"));
    const QString target = v.target.isEmpty() ? QString() : QStringLiteral(" target=") + q(v.target);

    // The opening piece already ends in a space, so name brings none, while method, encoding and
    // target each start with their own.
    QString text = QStringLiteral("<form ") + name + QStringLiteral(" action=") + v.url + method + encoding + target
                 + QStringLiteral(">") + kCrLf;
    if (v.checkBox)
        text += QStringLiteral("<input type=\"checkbox\" name=\"check1\" value=\"check_value\" ")
              + (v.checkBoxChecked ? QStringLiteral("checked") : QString()) + QStringLiteral(">check1  ");
    if (v.radio)
        text += QStringLiteral("<input type=\"radio\" name=\"radio1\" value=\"radio1_value\" ")
              + (v.radioChecked ? QStringLiteral("checked") : QString()) + QStringLiteral(">radio1  ");
    if (v.textField)
        text += QStringLiteral("<input type=\"text\" name=") + q(v.textName)
              + QStringLiteral(" size=\"40\" maxlength=\"256\" > ") + kCrLf;
    if (v.password)
        text += QStringLiteral("<input type=\"password\" name=") + q(v.passwordName)
              + QStringLiteral(" size=\"40\" maxlength=\"256\" > ") + kCrLf;
    if (v.combo) {
        text += QStringLiteral("<select name=") + q(v.comboName) + QStringLiteral(">") + kCrLf;
        // arg replaces both %1 marks at once, so the second option has the value combo_value2 and
        // the label Combo_Name2.
        for (int n = 1; n <= 3; ++n)
            text += QStringLiteral("<option value=\"combo_value%1\">Combo_Name%1</option>").arg(n) + kCrLf;
        text += QStringLiteral("</select>") + kCrLf;
    }
    if (v.list) {
        // With size=3 a browser shows a list of three rows; without it the same element is a
        // drop-down.
        text += (build == Build::Lumbrae ? QStringLiteral("<select size=3 name=") : QStringLiteral("<select name="))
              + q(v.listName) + QStringLiteral(">") + kCrLf;
        for (int n = 1; n <= 3; ++n)
            text += QStringLiteral("<option value=\"list_value%1\">List_Name%1</option>").arg(n) + kCrLf;
        text += QStringLiteral("</select>") + kCrLf;
    }
    if (v.area) {
        text += QStringLiteral("<textarea name=") + v.areaName + QStringLiteral(" cols=\"30\" rows=\"5\">") + kCrLf
              + QStringLiteral("</textarea>") + kCrLf;
    }
    // The hidden field and both buttons are written without line breaks, so they share a line with
    // the closing form tag.
    if (v.hidden)
        text += QStringLiteral("<input type=\"hidden\" name=\"hidden1_name\" value=\"hidden1_value\">");
    if (v.submit)
        text += QStringLiteral("<input type=\"submit\" value=\"Submit\">");
    if (v.reset)
        text += QStringLiteral("<input type=\"reset\" value=\"Reset\">");
    text += QStringLiteral("</form>");
    return text;
}

QString menuText(const std::array<MenuRow, 10>& rows)
{
    QString text = QStringLiteral("<BODY>") + kCrLf + QStringLiteral("<P>") + kCrLf + QStringLiteral("<FORM> ") + kCrLf
                 + QStringLiteral("<SELECT style=\"WIDTH: 165px\" name=\"liste1\" size=\"1\"> ") + kCrLf;
    // The caption alone decides whether a row appears: a row with a target but no caption is
    // skipped, and the others keep their order.
    for (const MenuRow& row : rows) {
        if (!row.caption.isEmpty())
            text += QStringLiteral("<OPTION value=") + row.target + QStringLiteral(">") + row.caption + kCrLf;
    }
    // HTML lets a new option end the one before it, so only the last needs a written end tag.
    text += QStringLiteral("</OPTION></SELECT>") + kCrLf;
    // The script finds the list by the name liste1 given in the SELECT above, so both must change
    // together. A selectedIndex of -1 means nothing is chosen and brings up the alert.
    text += QStringLiteral(
                "<INPUT style=\"WIDTH: 46px; HEIGHT: 22px\" type=\"button\" value=\"OK\" onClick=\"if "
                "(form.liste1.selectedIndex != -1) location = form.liste1.options[form.liste1.selectedIndex].value; "
                "else alert('Please choose from menu.')\">")
          + kCrLf;
    text += QStringLiteral("</FORM></P>") + kCrLf;
    return text;
}

// With folder /site, picking /site/pages/a.htm gives pages/a.htm and picking /img/b.htm gives
// ../img/b.htm. Without a folder the picked path is kept whole, with forward slashes, and an empty
// pick gives an empty target.
QString menuTargetFor(const QString& documentFolder, const QString& pickedPath)
{
    if (pickedPath.isEmpty())
        return {};
    if (documentFolder.isEmpty())
        return QDir::fromNativeSeparators(pickedPath);
    return QDir(documentFolder).relativeFilePath(pickedPath);
}

QString iframeText(const IframeValues& v)
{
    // Sizes and margins are written as bare numbers: "300px" becomes 300 and an empty field
    // becomes 0.
    auto number = [](const QString& text) { return numberText(leadingNumber(text)); };
    return QStringLiteral("<IFRAME SRC=") + q(v.source) + QStringLiteral(" NAME=") + q(v.name)
         + QStringLiteral(" WIDTH=") + number(v.width) + QStringLiteral(" HEIGHT=") + number(v.height)
         + QStringLiteral(" ALIGN=") + v.align + QStringLiteral(" FRAMEBORDER=") + v.frameBorder
         + QStringLiteral(" MARGINWIDTH=") + number(v.marginWidth) + QStringLiteral(" MARGINHEIGHT=")
         + number(v.marginHeight) + QStringLiteral(">") + QStringLiteral("</IFRAME>") + kCrLf;
}

bool iframeSourceIsPage(const QString& fileName)
{
    // Four characters cover both endings: "page.Htm" gives ".HTM", while "index.html" gives
    // "HTML", with no room left for the dot. A shorter name is compared whole and does not match.
    const QString tail = fileName.right(4).toUpper();
    return tail == QStringLiteral(".HTM") || tail == QStringLiteral("HTML");
}

} // namespace htmleditor::wizards
