/*
 * Compares exact output, down to line endings and attribute order, for the table generator and for
 * the shortcut, text and tool commands of the editor. Most tests call free functions directly, and
 * the text that widthParts returns is handed on to both table builders. The dialog test instead
 * drives a wizard through child widgets found by object name and watches its insertText signal.
 * There the colour chooser and the message hook stand in for the user, so its steps depend on
 * their order.
 */
#include "corvello/editorcommands.h"
#include "corvello/frmtables.h"
#include "corvello/tablewizard.h"

#include "platform/widgets/messagebox.h"
#include "tests/support/unwrittenpipe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvello;

namespace {

// Expected markup of one cell. An empty colour still leaves an empty BGCOLOR attribute in the
// output.
QString cell(const QString& colour)
{
    return "<TD VALIGN=TOP BGCOLOR=\"" + colour + "\">\r\n<P>\r\n</P>\r\n</TD>\r\n";
}

// The table line for a default TableSpec. Unset colours are written as empty attributes, and the
// width stands unquoted between cellpadding and cellspacing, where AddTable places the width part.
const QString kPlainTableLine = QStringLiteral(
    "<TABLE Align=\"center\" Border=\"2\" bgcolor=\"\" bordercolor=\"\" bordercolorlight=\"\" "
    "bordercolordark=\"\" cellpadding=\"1\" width=500 cellspacing=\"1\">\r\n");

} // namespace

// Columns come before rows in the arguments: 2, 1 means one row of two cells.
TEST(TableWizard, HtmlTablesRowByRow)
{
    const QString width = widthParts(true, "500", false).html;
    EXPECT_EQ(AddTable({}, 2, 1, width), kPlainTableLine + "<TR>\r\n" + cell("") + cell("") + "</TR></TABLE>\r\n");
    // Zero rows: the table line and the closing tag only.
    EXPECT_EQ(AddTable({}, 3, 0, width), kPlainTableLine + "</TABLE>\r\n");
    // No column (or fewer): each row still holds the first-column cell.
    for (int columns : {1, 0, -4})
        EXPECT_EQ(AddTable({}, columns, 1, width), kPlainTableLine + "<TR>\r\n" + cell("") + "</TR></TABLE>\r\n")
            << columns;

    // Colours: the first column, the first row beyond it, the back colour below.
    TableSpec spec;
    spec.backColor = "#0000FF";
    spec.firstColumnColor = "#FF0000";
    spec.firstRowColor = "#00FF00";
    spec.align = "justify-ish"; // typed into the combo: written unchanged
    // An empty width part must leave exactly one space between cellpadding and cellspacing,
    // because the part carries its own leading space.
    const QString text = AddTable(spec, 2, 2, QString());
    EXPECT_TRUE(text.startsWith("<TABLE Align=\"justify-ish\" Border=\"2\" bgcolor=\"#0000FF\""));
    EXPECT_TRUE(text.contains("cellpadding=\"1\" cellspacing=\"1\">")) << "no width part";
    // Row one is red then green, row two red then blue. The corner cell belongs to both the first
    // column and the first row, and the column colour takes it.
    EXPECT_TRUE(text.contains("<TR>\r\n" + cell("#FF0000") + cell("#00FF00") + "</TR><TR>\r\n" + cell("#FF0000")
                              + cell("#0000FF") + "</TR></TABLE>\r\n"))
        << qPrintable(text);
}

TEST(TableWizard, ServerScriptStatements)
{
    // Inside a Response.Write string a double quote is written twice, so each attribute quote
    // appears doubled here. The head already ends its line, so the further line break in the
    // expectations below gives the empty line.
    const QString head = QStringLiteral(
        "Response.Write\"<TABLE Align=\"\"center\"\" Border=\"\"2\"\" cellpadding=\"\"1\"\" width=\"\"500\"\" "
        "cellspacing=\"\"1\"\">\"\r\n");
    EXPECT_EQ(AddTableAsp({}, 1, 1, widthParts(true, "500", false).script),
              head + "\r\nResponse.Write\"<TR>\"\r\nResponse.Write\"<TD>&nbsp;</TD>\"\r\n"
                     "Response.Write\"</TR>\"\r\nResponse.Write\"</TABLE>\"\r\n");
    // Zero rows: the table statement, one empty line, the closing statement.
    EXPECT_EQ(AddTableAsp({}, 1, 0, widthParts(true, "500", false).script),
              head + "\r\nResponse.Write\"</TABLE>\"\r\n");
    // The width part is already in statement form and is not doubled again.
    EXPECT_TRUE(AddTableAsp({}, 2, 1, widthParts(true, "80", true).script).contains(" width=\"\"80%\"\" "));
    // 3 columns by 2 rows make 6 cells.
    EXPECT_EQ(AddTableAsp({}, 3, 2, {}).count("<TD>&nbsp;</TD>"), 6);
}

TEST(TableWizard, WidthParts)
{
    // The arguments are whether a width is wanted, its digits, and whether it is a percentage. The
    // html form has no quotes, while the script form has doubled ones.
    EXPECT_EQ(widthParts(true, "80", true).html, " width=80%");
    EXPECT_EQ(widthParts(true, "500", false).script, " width=\"\"500\"\"");
    // With the first argument false, the digits and the percent flag are ignored.
    EXPECT_TRUE(widthParts(false, "500", true).html.isEmpty());
    EXPECT_TRUE(widthParts(false, "500", true).script.isEmpty());
}

TEST(TableWizard, SizesThatAreRefused)
{
    // Surrounding spaces are accepted and zero is a valid size, but empty, fractional and
    // non-numeric text is not. 100 by 100 (10000 cells) passes, while 101 by 100 (10100) and 1 by
    // 10001 are refused. 99999999999 does not fit a 32-bit int.
    struct Case {
        const char* columns;
        const char* rows;
        bool ok;
    } cases[] = {
        {"3", "3", true},   {" 4 ", "2", true}, {"0", "0", true},   {"100", "100", true}, {"x", "3", false},
        {"3", "2.5", false}, {"", "1", false},  {"101", "100", false}, {"1", "10001", false},
        {"99999999999", "1", false},
    };
    for (const Case& c : cases) {
        const TableSize size = parseTableSize(c.columns, c.rows);
        EXPECT_EQ(size.error.isEmpty(), c.ok) << c.columns << " x " << c.rows << ": " << qPrintable(size.error);
    }
}

TEST(TableWizard, DialogInsertsOnlyAWellFormedTable)
{
    frmTables wizard;
    wizard.setColourChooser([](QWidget*, const QColor&) { return QColor(); }); // every choice cancelled
    QSignalSpy inserted(&wizard, &frmTables::insertText);

    // "Back color" after "First row color": the back colour wins, and cancelling gives white.
    wizard.colourButton_Click(wizard.findChild<QPushButton*>("Command4"));
    wizard.setColourChooser([](QWidget*, const QColor&) { return QColor(0x12, 0x34, 0x56); });
    wizard.colourButton_Click(wizard.findChild<QPushButton*>("cmdBackColor"));
    EXPECT_EQ(wizard.spec().firstRowColor, "#123456");
    EXPECT_EQ(wizard.spec().firstColumnColor, "#123456");
    // A default-constructed QColor is invalid, which is how the chooser reports a cancelled
    // choice. The border then becomes white instead of keeping its former value.
    wizard.setColourChooser([](QWidget*, const QColor&) { return QColor(); });
    wizard.colourButton_Click(wizard.findChild<QPushButton*>("cmdBorderColor"));
    EXPECT_EQ(wizard.spec().borderColor, "#FFFFFF");

    QStringList boxes;
    // Answers the message box in code and records its text. The lambda refers to the local list,
    // so the hook must not outlive this test.
    platform::setMessageHook([&](const platform::MessageRequest& request) {
        boxes << request.text;
        return platform::MsgAnswer::Ok;
    });
    // Shown first, so that the visibility checks below can tell a wizard that stayed open from one
    // that closed.
    wizard.show();
    wizard.findChild<QLineEdit*>("Text1")->setText("many");
    wizard.Command1_Click();
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(wizard.isVisible()) << "the wizard stays open for a correction";

    wizard.findChild<QLineEdit*>("Text1")->setText("2");
    wizard.findChild<QLineEdit*>("Text2")->setText("1");
    // With this option checked the table comes out as script statements, hence the doubled quotes
    // around 80% expected below.
    wizard.findChild<QRadioButton*>("Option1_1")->setChecked(true);
    wizard.findChild<QLineEdit*>("Text6")->setText("80");
    wizard.findChild<QCheckBox*>("Check2")->setChecked(true);
    wizard.Command1_Click();
    // Removed before the ASSERT, which returns from the test on failure and would leave the hook
    // pointing at a destroyed list.
    platform::setMessageHook({});
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).toString(), wizard.TableText());
    EXPECT_TRUE(wizard.TableText().contains(" width=\"\"80%\"\" "));
    EXPECT_FALSE(wizard.isVisible());
}

TEST(CorvelloCommands, ShortcutAddress)
{
    struct Case {
        QByteArray bytes;
        QString address;
    } cases[] = {
        {"[InternetShortcut]\r\nURL=http://example.test/a\r\n", "example.test/a"},
        {"[DEFAULT]\r\nBASEURL=https://example.test/\r\n", "https://example.test/"},
        // A comma belongs to the address.
        {"[InternetShortcut]\r\nURL=http://example.test/a,b?c=1,2\r\n", "example.test/a,b?c=1,2"},
        {"\"URL=http://quoted.test/\"\n", "quoted.test/"},
        {"[InternetShortcut]\r\nURL=ftp://files.test/\r\n", ""},
        {"", ""},
        {QByteArray("URL=http://nul.test/\0x", 22), "nul.test/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getSortcutFromBytes(c.bytes), c.address) << c.bytes.toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath("site.URL");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[InternetShortcut]\r\nURL=http://example.test/page\r\n");
    // Closing flushes the buffered bytes, so the read below finds the whole shortcut.
    file.close();
    EXPECT_EQ(getSortcut(path).address, "example.test/page");
    const ShortcutRead missing = getSortcut(dir.filePath("gone.URL"));
    EXPECT_FALSE(missing.readable);
    EXPECT_FALSE(missing.error.isEmpty());
    // A pipe, a link to it, a folder or a device named like a shortcut is refused
    // at once, not waited on.
    testenv::UnwrittenPipe pipe(dir.filePath("pipe.URL"));
    ASSERT_TRUE(pipe.made());
    for (const QString& special : testenv::notRegularFiles(dir.path(), "site2.URL", pipe)) {
        SCOPED_TRACE(special.toStdString());
        ShortcutRead read;
        // Opening a pipe for reading normally blocks until a writer appears, so the read runs
        // under a helper that checks it ends without one.
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { read = getSortcut(special); }));
        EXPECT_FALSE(read.readable);
        EXPECT_TRUE(read.error.contains("not a regular file")) << read.error.toStdString();
    }
}

TEST(CorvelloCommands, TextCommands)
{
    // A line break goes in only where one tag directly follows another. The text x keeps its tags
    // on one line, and in the next case a single space is enough to prevent the break.
    EXPECT_EQ(breakLines("<p><b>x</b></p>"), "<p>\r\n<b>x</b>\r\n</p>");
    EXPECT_EQ(breakLines("a> <b"), "a> <b");
    EXPECT_EQ(colourMemoryText("#000000", "red"), "color=#000000 red");
    EXPECT_EQ(backgroundMusicText(),
              "<embed src=\"INSERT FILE NAME\" hidden=\"False\">\r\n<bgsound src=\"INSERT FILE NAME\">");
}

TEST(CorvelloCommands, ToolsArguments)
{
    // Arguments are a list, so a path with spaces or shell characters stays one item. "None" is
    // what the path panel shows for a window without a file: tools 2 and 6 pass it on, tool 3
    // drops it. Tool 3 also takes PAGE.HTM and page.shtml but not notes.txt. Index 7 yields an
    // empty program name.
    struct Case {
        int index;
        QString path;
        QString program;
        QStringList arguments;
    } cases[] = {
        {1, "/p/a.html", "capture", {}},
        {2, "None", "Scrivane", {"None"}},
        {2, "", "Scrivane", {}},
        {2, "/my docs/a b.txt", "Scrivane", {"/my docs/a b.txt"}},
        {3, "/w/PAGE.HTM", "Lumbrae", {"/w/PAGE.HTM"}},
        {3, "/w/page.shtml", "Lumbrae", {"/w/page.shtml"}},
        {3, "/w/notes.txt", "Lumbrae", {}},
        {3, "None", "Lumbrae", {}},
        {4, "/w/a.txt", "Calc", {}},
        {5, "/w/a.txt", "Stylumen", {}},
        {6, "None", "Tamboret", {"None"}},
        {6, "/w/$(x);y.bin", "Tamboret", {"/w/$(x);y.bin"}},
        {7, "/w/a.txt", "", {}},
    };
    for (const Case& c : cases) {
        const ToolCommand command = toolCommand(c.index, c.path);
        EXPECT_EQ(command.program, c.program) << c.index;
        EXPECT_EQ(command.arguments, c.arguments) << c.index << " " << qPrintable(c.path);
    }
}
