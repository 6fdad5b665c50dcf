/*
 * Checks the plain functions that turn a wizard's values into HTML, without a dialog. A test
 * starts from a values struct with its defaults, changes a few fields and compares the text,
 * blanks and line ends included. Such a struct is often reused within a test, so later
 * expectations rest on earlier assignments and the order of the lines matters. Where the two
 * builds write different text, the build is passed as the last argument.
 */
#include "pagewizards/wizardtext.h"

#include <gtest/gtest.h>

using namespace htmleditor::wizards;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

// Two ways of reading a number: leadingNumber takes what stands at the front and ignores the rest,
// so "120px" is 120 and "abc" is 0, while wholeCount wants the whole text to be a number and gives
// no value for "3x". Sizes use the lenient one, and counts the strict one.
TEST(WizardNumbers, LeadingNumbersCountsAndRounding)
{
    struct Case {
        const char* text;
        const char* leading;
    } cases[] = {{"120", "120"}, {"120px", "120"}, {"40.50", "40.5"}, {"50%", "50"}, {"", "0"},
                 {"abc", "0"},   {"-3", "-3"},     {".5em", "0.5"},   {" 7 ", "7"}};
    for (const Case& c : cases)
        EXPECT_EQ(numberText(leadingNumber(c.text)), c.leading) << c.text;

    // Halves go to the even neighbour, so 2.5 and 3.5 move in different directions. The row and
    // column counts below follow the same rule.
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(wholeCount("2.5"), 2);
    EXPECT_EQ(wholeCount(" 3.5 "), 4);
    EXPECT_FALSE(wholeCount("3x").has_value());
    EXPECT_FALSE(wholeCount("").has_value());
    EXPECT_FALSE(wholeCount("1e12").has_value()) << "outside 32 bits";
}

TEST(InsertTableDialog, AttributeTexts)
{
    InsertTableValues values;
    EXPECT_EQ(insertTableAttrs(values), " align=center border=2 cellpadding=1 cellspacing=1 width=500");
    EXPECT_EQ(insertTableCellAttrs(values), " valign=top ");

    // These two values hold a whole attribute with its leading blank and are put in as they are;
    // the light border value holds the bare colour, and the function adds the attribute name.
    values.backColorTag = " bgColor=#FF0000";
    values.borderColorTag = " borderColor=#00FF00";
    values.borderColorLightTag = "#111111";
    values.widthInPercent = true;
    values.width = "80";
    EXPECT_EQ(insertTableAttrs(values), " align=center border=2 bgColor=#FF0000 borderColor=#00FF00 "
                                        "bordercolorlight=#111111 cellpadding=1 cellspacing=1 width=80%");
    // Two blanks, since the cell text ends in one after valign=top and the colour value begins
    // with one. The table's background colour is repeated on its cells.
    EXPECT_EQ(insertTableCellAttrs(values), " valign=top  bgColor=#FF0000");
    // Wins over the width of 80 and the percent flag, which are both still set.
    values.writeWidth = false;
    EXPECT_FALSE(insertTableAttrs(values).contains("width"));
}

TEST(InsertTableDialog, CountsAndPreviews)
{
    const QString rowsMessage = "Please specify a positive integer for the number of table rows.";
    const QString columnsMessage = "Please specify a positive integer for the number of table columns.";
    // Rows are judged before columns, so "x" by "y" complains about the rows. Rounding comes
    // before the test for a positive count: 0.4 becomes 0 and is refused. A table that is too
    // large gets the rows message too: 100 x 100 = 10000 cells pass, 101 x 100 = 10100 do not, nor
    // does a product beyond 32 bits. Refused input leaves the row count at 0.
    struct Case {
        const char* rows;
        const char* columns;
        QString message;
        int expectedRows;
    } cases[] = {
        {"", "3", rowsMessage, 0},        {"abc", "3", rowsMessage, 0},  {"0", "3", rowsMessage, 0},
        {"-2", "3", rowsMessage, 0},      {"0.4", "3", rowsMessage, 0},  {"2", "", columnsMessage, 0},
        {"x", "y", rowsMessage, 0},       {"2.5", "1", "", 2},           {"3.5", "1", "", 4},
        {"101", "100", rowsMessage, 0},   {"100", "100", "", 100},       {"100000", "100000", rowsMessage, 0},
    };
    for (const Case& c : cases) {
        const TableCounts counts = insertTableCounts(c.rows, c.columns);
        EXPECT_EQ(counts.message, c.message) << c.rows << " x " << c.columns;
        EXPECT_EQ(counts.rows, c.expectedRows) << c.rows;
    }

    // The preview needs a line to draw, so text that is no number and values below 1 give 1; 4.5
    // rounds to the even 4.
    for (auto [text, width] : {std::pair{"abc", 1}, {"0", 1}, {"-3", 1}, {"4.5", 4}, {"7", 7}})
        EXPECT_EQ(previewOutlineWidth(text), width) << text;
    // Each unit of spacing takes 8 from both sides of a cell that measures 353 by 323 at spacing
    // 0: spacing 3 gives 353 - 24 = 329 and 323 - 24 = 299. At 44 the width is still 1, but the
    // height would be -29, so it stays at 315. Text that is no number gives the same size as 1.
    struct Size {
        const char* spacing;
        int width;
        int height;
    } sizes[] = {{"3", 329, 299}, {"0", 353, 323}, {"x", 345, 315}, {"1", 345, 315}, {"44", 1, 315}};
    for (const Size& s : sizes) {
        const TwipsSize size = previewCellSize(s.spacing);
        EXPECT_EQ(size.width, s.width) << s.spacing;
        EXPECT_EQ(size.height, s.height) << s.spacing;
    }
    // A size that would be negative keeps the previous one.
    EXPECT_EQ(previewCellSize("60", {329, 299}).height, 299);
    // Here both sides fall below zero, 353 - 480 = -127 for the width, so both keep the size
    // passed in.
    EXPECT_EQ(previewCellSize("60", {329, 299}).width, 329);
}

TEST(TableWizard, TextsByteForByte)
{
    const QString head = "<TABLE Align=\"center\" Border=\"2\" bgcolor=\"\" bordercolor=\"\" bordercolorlight=\"\" "
                         "bordercolordark=\"\" cellpadding=\"1\" width=500 cellspacing=\"1\">\r\n";
    // One cell with its line ends. There is none after the closing TR, so rows follow each other
    // directly.
    auto cell = [](const QString& colour, const QString& valign = "top") {
        return "<TD VALIGN=" + valign + " BGCOLOR=\"" + colour + "\">\r\n<P>\r\n&nbsp;</P>\r\n</TD>\r\n";
    };
    // The text brings its own leading blank and goes between cellpadding and cellspacing.
    const QString width = tableWizardWidth(true, "500", false);
    const QString row3 = "<TR>\r\n" + cell("") + cell("") + cell("") + "</TR>";
    // Columns come before rows in the arguments. No rows, or fewer, leave an empty table.
    EXPECT_EQ(tableWizardText({}, 3, 3, width), head + row3 + row3 + row3 + "</TABLE>\r\n");
    EXPECT_EQ(tableWizardText({}, 3, 0, width), head + "</TABLE>\r\n");
    EXPECT_EQ(tableWizardText({}, 3, -1, width), head + "</TABLE>\r\n");
    // Unlike rows, columns below 1 still write one cell in each row.
    for (int columns : {1, 0, -1})
        EXPECT_EQ(tableWizardText({}, columns, 1, width), head + "<TR>\r\n" + cell("") + "</TR></TABLE>\r\n");

    // The first row's colour goes before the first column's, so the corner cell is #FF0000. In
    // later rows the first cell takes the column colour and the others the back colour.
    TableWizardValues colours;
    colours.backColor = "#0000FF";
    colours.firstRowColor = "#FF0000";
    colours.firstColumnColor = "#00FF00";
    colours.valign = "baseLine";
    const QString oneRow = tableWizardText(colours, 2, 1, {});
    EXPECT_TRUE(oneRow.endsWith("<TR>\r\n" + cell("#FF0000", "baseLine") + cell("#FF0000", "baseLine")
                                + "</TR></TABLE>\r\n"));
    // The search is case-sensitive: upper-case BGCOLOR occurs in cells only, as the table's own
    // attribute is written in lower case.
    EXPECT_FALSE(oneRow.contains("BGCOLOR=\"#0000FF\"")) << "one row takes the first-row colour only";
    EXPECT_TRUE(tableWizardText(colours, 2, 2, {}).contains("</TR><TR>\r\n" + cell("#00FF00", "baseLine")
                                                             + cell("#0000FF", "baseLine") + "</TR>"));
    EXPECT_TRUE(oneRow.contains("cellpadding=\"1\" cellspacing=\"1\">")) << "no width";
    EXPECT_EQ(tableWizardWidth(true, "80", true), " width=80%");

    // Insert: a count that is not a number, or a table too large, gives the empty text.
    EXPECT_TRUE(tableWizardInsertText({}, "x", "3", width).isEmpty());
    EXPECT_TRUE(tableWizardInsertText({}, "101", "100", width).isEmpty());
    // The counts arrive as typed text and are rounded half to even, so 2.5 columns become 2.
    EXPECT_EQ(tableWizardInsertText({}, "2.5", "1", width), tableWizardText({}, 2, 1, width));
}

TEST(MarqueeWizard, Texts)
{
    MarqueeValues values;
    values.text = "Hello";
    values.backgroundColor = "#C0C0C0";
    EXPECT_EQ(marqueeText(values), "<Marquee align=\"Left\" behavior=\"Scroll\" bgcolor=\"#C0C0C0\" "
                                   "direction=\"Left\" scrollamount=\"10\" scrolldelay=\"90\">Hello</Marquee>");
    // Width and height count only once this is set; the height is still unset and comes out as 0.
    values.sized = true;
    values.width = "300";
    EXPECT_TRUE(marqueeText(values).startsWith("<Marquee Style = \"WIDTH: 300px; HEIGHT: 0px;\" align="));
    // Units are cut off and the number is written anew: "120px" gives 120, "40.50" gives 40.5, and
    // px is added again.
    values.width = "120px";
    values.height = "40.50";
    EXPECT_TRUE(marqueeText(values).contains("\"WIDTH: 120px; HEIGHT: 40.5px;\""));
    EXPECT_FALSE(marqueeText(values, Build::Corvello).contains("Style")) << "Corvello writes no size";
    // The flag alone decides: the width still holds "120px" here, yet no style is written.
    values.sized = false;
    values.height = "40";
    EXPECT_FALSE(marqueeText(values).contains("Style")) << "height alone writes no style";
    values.align = "Right";
    values.behavior = "Alternate";
    EXPECT_TRUE(marqueeText(values).contains("align=\"Right\" behavior=\"Alternate\""));
}

TEST(FormActionWizard, Texts)
{
    FormActionValues values;
    EXPECT_EQ(formActionText(values), "<form name=\"form1_Name\" action=http://www. method=\"post\">\r\n</form>");
    // Without a name the attribute is left out but its blank stays, hence the two blanks after
    // "form".
    values.formName.clear();
    values.methodGet = true;
    values.target = "_blank";
    values.encoding = FormActionValues::Encoding::Text;
    EXPECT_EQ(formActionText(values),
              "<form  action=http://www. method=\"get\" enctype=\"text/plain\" target=\"_blank\">\r\n</form>");

    FormActionValues fields;
    // The fields follow a line end after the form tag. An unticked one keeps the blank where
    // "checked" would stand.
    fields.checkBox = fields.radio = true;
    fields.radioChecked = true;
    EXPECT_TRUE(formActionText(fields).contains(
        ">\r\n<input type=\"checkbox\" name=\"check1\" value=\"check_value\" >check1  "
        "<input type=\"radio\" name=\"radio1\" value=\"radio1_value\" checked>radio1  </form>"));

    FormActionValues list;
    list.list = true;
    EXPECT_TRUE(formActionText(list).contains("<select size=3 name=\"\">\r\n<option value=\"list_value1\">"));
    EXPECT_TRUE(formActionText(list, Build::Corvello).contains("<select name=\"\">\r\n"));

    FormActionValues area;
    area.area = true;
    EXPECT_TRUE(formActionText(area).contains("<textarea name=Area1_Name\r\n cols=\"30\" rows=\"5\">\r\n</textarea>\r\n"));

    FormActionValues tail;
    // Hidden field, Submit and Reset come last, in this order and with no line ends between them.
    tail.hidden = tail.submit = tail.reset = true;
    EXPECT_TRUE(formActionText(tail).endsWith(
        ">\r\n<input type=\"hidden\" name=\"hidden1_name\" value=\"hidden1_value\"><input type=\"submit\" "
        "value=\"Submit\"><input type=\"reset\" value=\"Reset\"></form>"));

    FormActionValues text;
    text.textField = text.password = text.combo = true;
    const QString all = formActionText(text);
    EXPECT_TRUE(all.contains("<input type=\"text\" name=\"Text1_Name\" size=\"40\" maxlength=\"256\" > \r\n"
                             "<input type=\"password\" name=\"Pasword1_Name\" size=\"40\" maxlength=\"256\" > \r\n"
                             "<select name=\"Combo1_Name\">\r\n<option value=\"combo_value1\">Combo_Name1</option>\r\n"));
}

TEST(MenuWizard, TextsAndTargets)
{
    std::array<MenuRow, 10> rows;
    const QString fixedHead = "<BODY>\r\n<P>\r\n<FORM> \r\n<SELECT style=\"WIDTH: 165px\" name=\"liste1\" size=\"1\"> \r\n";
    // With no usable row the list still gets its closing OPTION and SELECT.
    const QString empty = menuText(rows);
    EXPECT_TRUE(empty.startsWith(fixedHead + "</OPTION></SELECT>\r\n<INPUT "));
    EXPECT_TRUE(empty.endsWith("alert('Please choose from menu.')\">\r\n</FORM></P>\r\n"));

    // The caption decides whether a row is written: row 1 has a target but no caption and is
    // skipped, while row 7 has a caption but no target and is kept with an empty value. Gaps
    // between rows leave no trace.
    rows[1] = {"", "skipped.html"};
    rows[3] = {"Home", "index.html"};
    rows[7] = {"No file", ""};
    rows[9] = {"A > b", "my page.html"};
    EXPECT_TRUE(menuText(rows).startsWith(fixedHead
                                          + "<OPTION value=index.html>Home\r\n<OPTION value=>No file\r\n"
                                            "<OPTION value=my page.html>A > b\r\n</OPTION></SELECT>\r\n"));

    // Works on the path texts alone. The page folder may come with or without its final slash; a
    // file outside it is reached through "..", and an empty path stays empty.
    EXPECT_EQ(menuTargetFor("/site/", "/site/a.html"), "a.html");
    EXPECT_EQ(menuTargetFor("/site", "/site/docs/a.html"), "docs/a.html");
    EXPECT_EQ(menuTargetFor("/site/", "/img/a.gif"), "../img/a.gif");
    EXPECT_EQ(menuTargetFor("/site/", ""), "");
}

TEST(IframeWizard, Texts)
{
    IframeValues values;
    values.source = "http://www.";
    EXPECT_EQ(iframeText(values), "<IFRAME SRC=\"http://www.\" NAME=\"\" WIDTH=120 HEIGHT=120 ALIGN=top FRAMEBORDER=0 "
                                  "MARGINWIDTH=0 MARGINHEIGHT=0></IFRAME>\r\n");
    // The sizes keep only their leading number, so "abc" gives 0 and "50%" loses its percent sign.
    // An unknown alignment is passed through as it is.
    values.source = "abc";
    values.width = "abc";
    values.height = "50%";
    values.align = "weird";
    EXPECT_EQ(iframeText(values), "<IFRAME SRC=\"abc\" NAME=\"\" WIDTH=0 HEIGHT=50 ALIGN=weird FRAMEBORDER=0 "
                                  "MARGINWIDTH=0 MARGINHEIGHT=0></IFRAME>\r\n");
    // The ending is compared without regard to case.
    EXPECT_TRUE(iframeSourceIsPage("a.HTM"));
    EXPECT_TRUE(iframeSourceIsPage("b.shtml"));
    EXPECT_FALSE(iframeSourceIsPage("c.gif"));
}
