/*
 * Drives a live DhtmlEdit control through its numbered commands and checks the page that results.
 * The tests write a small page to a temporary folder, load it, place the selection by script, ask
 * QueryStatus or run ExecCommand, and then read the page back through scripts run in it. Order
 * matters: a page has to be complete before it is queried, and the selection has to be set before
 * a status or command that depends on it. Most edits are then undone, and some redone, and the
 * markup is compared as text, so a command that leaves traces or takes more than one undo step
 * fails.
 */
#include "platform/dhtmledit/dhtmledit.h"

#include "tests/support/pagescript.h"
#include "tests/support/slowdown.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

using platform::DhtmlEdit;
using platform::DhtmlResult;
namespace Cmd = platform::DhtmlCmd;
namespace DhtmlError = platform::DhtmlError;
namespace DhtmlStatus = platform::DhtmlStatus;
namespace Opt = platform::DhtmlExecOpt;

namespace {

// Longest wait, in milliseconds, for a load or a script's answer: 30 seconds times the factor for
// slow test environments. It is an upper bound only; a wait ends as soon as its signal or answer
// arrives.
constexpr int kWait = 30000 * testenv::kSlowdown;

// Holds one control and one temporary folder per test. GoogleTest builds a new fixture for each
// test, so no page, undo history or prompt carries over from one to the next.
class DhtmlCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        edit = std::make_unique<DhtmlEdit>();
        edit->resize(480, 320);
    }

    // Wraps `body` in a bare html, head and body frame, writes it to a new file and returns once
    // the control reports the document complete. A test may call it repeatedly; the control stays
    // the same and only the page changes.
    void load(const QByteArray& body)
    {
        // The counter goes up before use, so the first page is p1.html and the next p2.html: no
        // load in a test reuses an earlier page's file name.
        const QString path = dir.filePath(QStringLiteral("p%1.html").arg(++pages));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><head></head><body>" + body + "</body></html>");
        file.close();
        // The spy has to exist before LoadDocument is called, since a completion signalled earlier
        // than the spy would be missed and the wait would run out.
        QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
        ASSERT_TRUE(edit->LoadDocument(path).ok());
        ASSERT_TRUE(complete.wait(kWait));
    }

    // Runs a script in the application world, the one the control's page is scripted in here, and
    // returns its value. With no answer within kWait it records a failure and returns an empty
    // QVariant, so the caller goes on with an empty string, 0 or false instead of stopping.
    QVariant evaluate(const QString& code)
    {
        const std::optional<QVariant> answer =
            testenv::runPageScript(edit->view()->page(), code, QWebEngineScript::ApplicationWorld, kWait);
        EXPECT_TRUE(answer.has_value()) << code.toStdString();
        return answer.value_or(QVariant());
    }

    // Puts the caret at the start of the element `selector` (or selects from the start of
    // `selector` to the end of `to`), then lets the control take the new state.
    void select(const QString& selector, const QString& to = QString())
    {
        // The range starts at offset 0 of the element's first child, or of the element itself when
        // it is empty. With `to` it ends after the last child: at the text's length for a text
        // node, at the child count otherwise, so "#p" to "#p" over "word" selects characters 0 to
        // 4. Without `to` the range collapses to its start. Both selectors are put between single
        // quotes in the script, so they must not contain any themselves.
        evaluate(QStringLiteral("(function(){var r=document.createRange(),a=document.querySelector('%1');"
                                "r.setStart(a.firstChild||a,0);var b='%2'?document.querySelector('%2'):null;"
                                "if(b){var e=b.lastChild||b;r.setEnd(e,e.nodeType===3?e.data.length:e.childNodes.length);}"
                                "else r.collapse(true);var s=getSelection();s.removeAllRanges();s.addRange(r);})()")
                     .arg(selector, to));
        // The names returned are ignored; the command is run for its trip through the control, so
        // that a status asked next is judged by the new selection.
        ASSERT_TRUE(edit->ExecCommand(Cmd::GetBlockFmtNames).ok());
    }

    QString body() { return evaluate(QStringLiteral("document.body.innerHTML")).toString(); }
    // Cells per row of the page's first table, "2,2" for a two-by-two table.
    QString shape()
    {
        // Counts cell elements, not the columns they span: after A and B of a two-by-two table are
        // merged, the result is "1,2". A page without a table gives "none".
        return evaluate(QStringLiteral("(function(){var t=document.querySelector('table');return t?"
                                       "Array.prototype.map.call(t.rows,function(r){return r.cells.length;}).join(','):'none';})()"))
            .toString();
    }

    // Declared before `edit`, so it is destroyed after it: the control is gone before the folder
    // with its page files is removed.
    QTemporaryDir dir;
    std::unique_ptr<DhtmlEdit> edit;
    int pages = 0;
};

// One table command, the selection it runs on, and the result expected from a table that starts as
// "2,2".
struct TableCase {
    const char* name;
    int command;
    const char* from; // where the selection starts
    const char* to;   // where it ends; empty for a caret
    // What shape() must return after the command has run once.
    const char* shape;
};

// Each row gets a freshly loaded table with A and B above C and D. The command is first refused
// with the caret outside the table, then run inside it, then taken back by a single Undo.
TEST_F(DhtmlCommandsTest, TableCommandsReshapeTheTableAsOneUndoStep)
{
    // The shapes follow from the cell selected. A new row at B gives a third row of two, a new
    // column widens both rows, but a new cell widens B's row only: "3,2". Deleting the row of C
    // leaves one row, "2", while deleting the column of A leaves one cell in each row, "1,1".
    const TableCase cases[] = {
        {"insert row", Cmd::InsertRow, "#b", "", "2,2,2"},
        {"insert column", Cmd::InsertCol, "#b", "", "3,3"},
        {"insert cell", Cmd::InsertCell, "#b", "", "3,2"},
        {"delete row", Cmd::DeleteRows, "#c", "", "2"},
        {"delete column", Cmd::DeleteCols, "#a", "", "1,1"},
        {"delete cell", Cmd::DeleteCells, "#d", "", "2,1"},
        {"merge cells", Cmd::MergeCells, "#a", "#b", "1,2"},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        load("<p id=\"out\">outside</p><table><tbody><tr><td id=\"a\">A</td><td id=\"b\">B</td></tr>"
             "<tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>");
        // Read back from the engine rather than taken from the source string, so the later
        // comparisons do not depend on how the engine spells the markup.
        const QString before = body();
        // Outside a table the status and the command must agree: one says Disabled, the other
        // returns NotSupported, and the markup does not change.
        select(QStringLiteral("#out"));
        EXPECT_EQ(edit->QueryStatus(c.command), DhtmlStatus::Disabled);
        EXPECT_EQ(edit->ExecCommand(c.command).number, DhtmlError::NotSupported) << "refused outside a table";
        EXPECT_EQ(body(), before);

        select(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(edit->QueryStatus(c.command), DhtmlStatus::Enabled);
        const DhtmlResult r = edit->ExecCommand(c.command);
        ASSERT_TRUE(r.ok()) << r.description.toStdString();
        EXPECT_EQ(shape(), QString::fromLatin1(c.shape)) << body().toStdString();
        EXPECT_TRUE(edit->IsDirty());
        // One Undo must restore the whole markup. A command that reached the history as several
        // steps would leave the table half changed here.
        ASSERT_TRUE(edit->ExecCommand(Cmd::Undo).ok());
        EXPECT_EQ(body(), before);
    }
}

// Follows one row of three cells through merge and split. The third cell, E, is not part of the
// merge, so the final count of 3 shows that the split gives back exactly the one cell the merge
// took.
TEST_F(DhtmlCommandsTest, MergedCellsKeepTheirTextAndSplitBack)
{
    load("<table><tbody><tr><td id=\"a\">A</td><td id=\"b\">B</td><td id=\"e\">E</td></tr></tbody></table>");
    select(QStringLiteral("#a"));
    EXPECT_EQ(edit->QueryStatus(Cmd::MergeCells), DhtmlStatus::Disabled) << "a caret merges nothing";
    EXPECT_EQ(edit->QueryStatus(Cmd::SplitCell), DhtmlStatus::Disabled) << "a single cell does not split";
    select(QStringLiteral("#a"), QStringLiteral("#b"));
    ASSERT_TRUE(edit->ExecCommand(Cmd::MergeCells).ok());
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('td').colSpan")).toInt(), 2);
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('td').textContent")).toString(), QStringLiteral("AB"));
    // Selected by tag, which finds the first cell in the row, here the merged one, whatever id it
    // carries.
    select(QStringLiteral("td"));
    ASSERT_EQ(edit->QueryStatus(Cmd::SplitCell), DhtmlStatus::Enabled);
    ASSERT_TRUE(edit->ExecCommand(Cmd::SplitCell).ok());
    EXPECT_EQ(shape(), QStringLiteral("3"));
    // The attribute itself has to go; a leftover colspan of 1 would look the same on screen but
    // would change the saved markup.
    EXPECT_FALSE(body().contains(QStringLiteral("colspan"))) << body().toStdString();
}

// Checks that the parameters shape the table without bringing in elements of their own, that the
// insertion is one step to undo and redo, and that unusable sizes are refused.
TEST_F(DhtmlCommandsTest, InsertTableBuildsFromItsParametersOnly)
{
    load("<p id=\"p\">text</p>");
    const QString before = body();
    select(QStringLiteral("#p"));
    EXPECT_EQ(edit->QueryStatus(Cmd::InsertTable), DhtmlStatus::Enabled);
    // TableAttrs goes on past its attributes with a closing bracket and an img element, and
    // Caption contains markup. Only the attributes may take effect, and the caption has to show
    // its tags as plain text.
    const QVariantMap param{{QStringLiteral("NumRows"), 2},
                            {QStringLiteral("NumCols"), 3},
                            {QStringLiteral("TableAttrs"), QStringLiteral("border=\"1\" width=\"50%\"><img id=\"smuggled\" src=\"x\">")},
                            {QStringLiteral("CellAttrs"), QStringLiteral("bgcolor=\"#FF0000\"")},
                            {QStringLiteral("Caption"), QStringLiteral("<i>Title</i>")}};
    const DhtmlResult r = edit->ExecCommand(Cmd::InsertTable, Opt::Default, param);
    ASSERT_TRUE(r.ok()) << r.description.toStdString();
    EXPECT_EQ(shape(), QStringLiteral("3,3"));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('table').getAttribute('border')")).toString(), QStringLiteral("1"));
    // Two rows of three cells: CellAttrs must reach all 6.
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('td[bgcolor=\"#FF0000\"]').length")).toInt(), 6);
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('caption').textContent")).toString(), QStringLiteral("<i>Title</i>"));
    // Counts both the img from TableAttrs and an i element inside the caption, so either one
    // turning into a real element makes the count non-zero.
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('#smuggled, caption i').length")).toInt(), 0)
        << body().toStdString();
    ASSERT_TRUE(edit->ExecCommand(Cmd::Undo).ok());
    EXPECT_EQ(body(), before);
    ASSERT_TRUE(edit->ExecCommand(Cmd::Redo).ok());
    EXPECT_EQ(shape(), QStringLiteral("3,3"));

    // Zero rows, a negative column count, and 100000 by 100000, whose product of 10,000,000,000
    // does not fit a 32-bit integer. All three must be answered with NotSupported.
    for (const auto& [rows, cols] : {std::pair{0, 2}, std::pair{2, -1}, std::pair{100000, 100000}}) {
        const QVariantMap bad{{QStringLiteral("NumRows"), rows}, {QStringLiteral("NumCols"), cols}};
        EXPECT_EQ(edit->ExecCommand(Cmd::InsertTable, Opt::Default, bad).number, DhtmlError::NotSupported) << rows << "x" << cols;
    }
}

// Takes an unpositioned element through positioning, stacking and locking, then back to having no
// style. MakeAbsolute and LockElement are toggles: the status reads Latched while the state is on,
// and a second call turns it off.
TEST_F(DhtmlCommandsTest, PositionStackOrderAndLockWorkOnPositionedElements)
{
    load("<div id=\"d\">box</div><div id=\"o\" style=\"position:absolute;z-index:4\">other</div>");
    select(QStringLiteral("#d"));
    EXPECT_EQ(edit->QueryStatus(Cmd::MakeAbsolute), DhtmlStatus::Enabled);
    EXPECT_EQ(edit->QueryStatus(Cmd::BringToFront), DhtmlStatus::Disabled) << "only positioned elements stack";
    EXPECT_EQ(edit->QueryStatus(Cmd::LockElement), DhtmlStatus::Disabled);
    ASSERT_TRUE(edit->ExecCommand(Cmd::MakeAbsolute).ok());
    EXPECT_EQ(evaluate(QStringLiteral("document.body.firstElementChild.style.position")).toString(), QStringLiteral("absolute")) << body().toStdString();

    // Matches the first div in the body, the same element the checks read as firstElementChild.
    select(QStringLiteral("body > div"));
    EXPECT_EQ(edit->QueryStatus(Cmd::MakeAbsolute), DhtmlStatus::Latched);
    // The other element stays at z-index 4, so the front is 4 + 1 = 5 and the back is 4 - 1 = 3.
    // The single steps move by one, 5 to 4 and back to 5, and the two text commands switch the
    // sign, 3 to -3 to 3. Each row starts from the value the previous one left, so the rows cannot
    // be reordered.
    const struct {
        int command;
        int z;
    } order[] = {{Cmd::BringToFront, 5}, {Cmd::SendBackward, 4}, {Cmd::BringForward, 5}, {Cmd::SendToBack, 3},
                 {Cmd::SendBelowText, -3}, {Cmd::BringAboveText, 3}};
    for (const auto& step : order) {
        SCOPED_TRACE(step.command);
        select(QStringLiteral("body > div"));
        ASSERT_TRUE(edit->ExecCommand(step.command).ok());
        EXPECT_EQ(evaluate(QStringLiteral("document.body.firstElementChild.style.zIndex")).toString(), QString::number(step.z));
    }
    select(QStringLiteral("body > div"));
    EXPECT_EQ(edit->QueryStatus(Cmd::LockElement), DhtmlStatus::Enabled);
    ASSERT_TRUE(edit->ExecCommand(Cmd::LockElement).ok());
    select(QStringLiteral("body > div"));
    EXPECT_EQ(edit->QueryStatus(Cmd::LockElement), DhtmlStatus::Latched);
    ASSERT_TRUE(edit->ExecCommand(Cmd::LockElement).ok());
    select(QStringLiteral("body > div"));
    EXPECT_EQ(edit->QueryStatus(Cmd::LockElement), DhtmlStatus::Enabled);

    ASSERT_TRUE(edit->ExecCommand(Cmd::MakeAbsolute).ok()) << "a second time takes the position back";
    // The style attribute must be absent, not merely empty: getAttribute gives null for a missing
    // attribute, which arrives as an empty QVariant, whereas an empty attribute would arrive as a
    // string.
    EXPECT_EQ(evaluate(QStringLiteral("document.body.firstElementChild.getAttribute('style')")), QVariant());
}

// Makes three changes to one element, records its attributes after each, and then walks the
// history back and forward over the recorded states.
TEST_F(DhtmlCommandsTest, PositionStackOrderAndPropertiesAreUndoSteps)
{
    load("<div id=\"d\" class=\"c\">box</div>");
    // Lists the attributes as name=value in the order the element holds them, "id=d class=c" at
    // the start, so a lost, added or reordered attribute shows up as a difference.
    const auto attributes = [&] {
        return evaluate(QStringLiteral("(function(){var d=document.body.firstElementChild;return Array.prototype.map.call("
                                       "d.attributes,function(a){return a.name+'='+a.value;}).join(' ');})()"))
            .toString();
    };
    const QString start = attributes();
    select(QStringLiteral("#d"));
    ASSERT_TRUE(edit->ExecCommand(Cmd::MakeAbsolute).ok());
    const QString placed = attributes();
    select(QStringLiteral("#d"));
    ASSERT_TRUE(edit->ExecCommand(Cmd::BringForward).ok());
    const QString raised = attributes();
    select(QStringLiteral("#d"));
    // The map names only the id, and the result expected is "id=e" alone: class and style go, so
    // the properties given replace the element's attributes rather than being merged into them.
    ASSERT_TRUE(edit->ExecCommand(Cmd::Properties, Opt::DontPromptUser, QVariantMap{{QStringLiteral("id"), QStringLiteral("e")}}).ok());
    EXPECT_EQ(attributes(), QStringLiteral("id=e"));
    for (const QString& expected : {raised, placed, start}) {
        ASSERT_TRUE(edit->ExecCommand(Cmd::Undo).ok());
        EXPECT_EQ(attributes(), expected);
    }
    // Without these two checks, a command that changed nothing would go unnoticed whenever
    // neighbouring states were equal.
    EXPECT_NE(placed, start);
    EXPECT_NE(raised, placed);
    for (const QString& expected : {placed, raised, QStringLiteral("id=e")}) {
        ASSERT_TRUE(edit->ExecCommand(Cmd::Redo).ok());
        EXPECT_EQ(attributes(), expected);
    }
}

// The status is asked again without a new selection, so the word must still be selected after Bold
// for it to read Latched. The markup must be a plain b element, not a styled span.
TEST_F(DhtmlCommandsTest, BoldOnAWordLatchesAndUndoes)
{
    load("<p id=\"p\">word</p>");
    select(QStringLiteral("#p"), QStringLiteral("#p"));
    EXPECT_EQ(edit->QueryStatus(Cmd::Bold), DhtmlStatus::Enabled);
    ASSERT_TRUE(edit->ExecCommand(Cmd::Bold, Opt::DontPromptUser).ok());
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\"><b>word</b></p>"));
    EXPECT_EQ(edit->QueryStatus(Cmd::Bold), DhtmlStatus::Latched);
    ASSERT_TRUE(edit->ExecCommand(Cmd::Undo).ok());
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\">word</p>"));
}

// A selection inside one font gives Enabled for both get commands; stretched over two paragraphs
// that differ in face and size, it gives Ninched, the answer for a mixed value.
TEST_F(DhtmlCommandsTest, MixedFontsAndSizesAreNinched)
{
    load("<p id=\"a\"><font face=\"Courier New\" size=\"2\">one</font></p><p id=\"b\"><font face=\"Arial\" size=\"5\">two</font></p>");
    select(QStringLiteral("#a"), QStringLiteral("#a"));
    EXPECT_EQ(edit->QueryStatus(Cmd::GetFontName), DhtmlStatus::Enabled);
    EXPECT_EQ(edit->QueryStatus(Cmd::GetFontSize), DhtmlStatus::Enabled);
    select(QStringLiteral("#a"), QStringLiteral("#b"));
    EXPECT_EQ(edit->QueryStatus(Cmd::GetFontName), DhtmlStatus::Ninched);
    EXPECT_EQ(edit->QueryStatus(Cmd::GetFontSize), DhtmlStatus::Ninched);
}

// Block formats are set and read by display name, not by tag: "Heading 2" turns the paragraph into
// an h2 and is also what GetBlockFmt then returns.
TEST_F(DhtmlCommandsTest, BlockFormatsGoByTheirNames)
{
    load("<p id=\"p\">line</p>");
    const DhtmlResult names = edit->ExecCommand(Cmd::GetBlockFmtNames);
    ASSERT_TRUE(names.ok());
    const QStringList list = names.value.toStringList();
    EXPECT_TRUE(list.contains(QStringLiteral("Heading 1")) && list.contains(QStringLiteral("Paragraph"))) << list.join(u',').toStdString();
    select(QStringLiteral("#p"));
    EXPECT_EQ(edit->ExecCommand(Cmd::GetBlockFmt).value.toString(), QStringLiteral("Paragraph"));
    ASSERT_TRUE(edit->ExecCommand(Cmd::SetBlockFmt, Opt::DontPromptUser, QStringLiteral("Heading 2")).ok());
    // Compared without the closing bracket, so the element may carry attributes such as the
    // paragraph's id.
    EXPECT_TRUE(body().startsWith(QStringLiteral("<h2"))) << body().toStdString();
    EXPECT_EQ(edit->ExecCommand(Cmd::GetBlockFmt).value.toString(), QStringLiteral("Heading 2"));
}

TEST_F(DhtmlCommandsTest, PastedHtmlLosesItsBodyFrameAndUndoes)
{
    // The frame may end in CR LF, in LF or in nothing, or be missing altogether. The result is the
    // same in all four cases, so a line end directly after the tag must go with it; kept, it would
    // stand in front of the i element.
    for (const char* frame : {"<body>\r\n", "<body>\n", "<body>", ""}) {
        SCOPED_TRACE(frame);
        load("<p id=\"p\">x</p>");
        select(QStringLiteral("#p"), QStringLiteral("#p"));
        ASSERT_TRUE(edit->PasteHTML(QString::fromLatin1(frame) + QStringLiteral("<i>in</i>")).ok());
        EXPECT_EQ(body(), QStringLiteral("<p id=\"p\"><i>in</i></p>"));
        ASSERT_TRUE(edit->ExecCommand(Cmd::Undo).ok());
        EXPECT_EQ(body(), QStringLiteral("<p id=\"p\">x</p>"));
    }
}

// Embedded objects and frames go in as given (the engine's own insertion drops
// them), run nothing in the design view, and the insertion is one undo step.
TEST_F(DhtmlCommandsTest, PastedObjectsAndFramesAreKeptAndRunNothing)
{
    // The selectors check structure as well as presence. In the first, the embed must still follow
    // the param inside the object, so an element that was moved or unwrapped is not found.
    const struct {
        const char* html;
        const char* kept; // a selector that finds the inserted element
    } cases[] = {
        {"<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" width=\"100\" height=\"50\">"
         "<param name=\"movie\" value=\"m.swf\"><embed src=\"m.swf\" width=\"100\" height=\"50\"></object>",
         "p > object > param[name=movie] + embed[src='m.swf']"},
        {"<embed src=\"tune.mid\" autostart=\"true\">", "p > embed[src='tune.mid'][autostart]"},
        {"<applet code=\"Clock.class\" width=\"80\" height=\"20\"><param name=\"tz\" value=\"1\"></applet>",
         "p > applet[code='Clock.class'] > param[name=tz]"},
        {"<iframe src=\"other.html\" width=\"50\" height=\"20\"></iframe>", "p > iframe[src='other.html']"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        load("<p id=\"p\">ab</p>");
        // Kept so that the check after the paste can tell whether the inserted frame or script
        // made the design view navigate.
        const QString address = evaluate(QStringLiteral("location.href")).toString();
        select(QStringLiteral("#p"));
        // The script comes last and would set the title to "ran" if it were executed. The caret is
        // in front of "ab", so the new markup has to end up between the start of the paragraph and
        // that text.
        ASSERT_TRUE(edit->PasteHTML(QStringLiteral("<body>\r\n<b>in</b>") + QString::fromLatin1(c.html)
                                    + QStringLiteral("<script>document.title = 'ran';</script>")).ok());
        const QString after = body();
        EXPECT_TRUE(after.startsWith(QStringLiteral("<p id=\"p\"><b>in</b>"))) << after.toStdString();
        // The selector is placed in a double-quoted script string, which is why the table above
        // uses single quotes within its selectors.
        EXPECT_TRUE(evaluate(QStringLiteral("!!document.querySelector(\"%1\")").arg(QString::fromLatin1(c.kept))).toBool())
            << after.toStdString();
        EXPECT_TRUE(after.endsWith(QStringLiteral("ab</p>"))) << after.toStdString();
        EXPECT_NE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("ran"));
        EXPECT_EQ(evaluate(QStringLiteral("location.href")).toString(), address);
        ASSERT_TRUE(edit->ExecCommand(Cmd::Undo).ok());
        EXPECT_EQ(body(), QStringLiteral("<p id=\"p\">ab</p>"));
        ASSERT_TRUE(edit->ExecCommand(Cmd::Redo).ok());
        EXPECT_EQ(body(), after);
    }
}

// HTML put into the page (a model file inserted, HTML text from another program) with
// server script where the engine would take it as text: put in, a save would write the
// server's script back escaped. It is refused with the reason and the page stays as it was.
TEST_F(DhtmlCommandsTest, PastedHtmlWithServerScriptIsRefusedAndThePageKept)
{
    // Three places where the parser sees text: a paragraph, a title, and what follows a comment
    // that opens and closes as "<!-->". In the last, the server script stands after the comment,
    // not inside it.
    for (const char* html : {"<p>Time: <% =Now %></p>", "<title><?php echo 1 ?></title><p>a</p>",
                             "<!--><p><%= x %></p>"}) {
        SCOPED_TRACE(html);
        load("<p id=\"p\">ab</p>");
        select(QStringLiteral("#p"));
        const DhtmlResult put = edit->PasteHTML(QStringLiteral("<body>\r\n") + QString::fromLatin1(html));
        EXPECT_EQ(put.number, platform::DhtmlError::FilterServerScript) << put.description.toStdString();
        EXPECT_EQ(body(), QStringLiteral("<p id=\"p\">ab</p>"));
    }
    // Server script where the engine keeps it as it stands goes in.
    load("<p id=\"p\">ab</p>");
    select(QStringLiteral("#p"));
    EXPECT_TRUE(edit->PasteHTML(QStringLiteral("<i title=\"<%= t %>\">in</i>")).ok());
    EXPECT_TRUE(body().contains(QStringLiteral("<i title=\"<%= t %>\">in</i>"))) << body().toStdString();
}

// Mixes body attribute changes with an ordinary paste to show that they share one history in the
// order they were made: a.jpg, paste, b.jpg, c.jpg.
TEST_F(DhtmlCommandsTest, BodyAttributeStepsTakeTheirPlaceInTheUndoHistory)
{
    load("<p id=\"p\">x</p>");
    const auto background = [&] { return edit->BodyAttribute(QStringLiteral("background")); };
    select(QStringLiteral("#p"), QStringLiteral("#p"));
    ASSERT_TRUE(edit->SetBodyAttribute(QStringLiteral("background"), QStringLiteral("a.jpg"), true).ok());
    // The user's selection stays where it was.
    EXPECT_EQ(edit->SelectionText(), QStringLiteral("x"));
    ASSERT_TRUE(edit->PasteHTML(QStringLiteral("<i>in</i>")).ok());
    ASSERT_TRUE(edit->SetBodyAttribute(QStringLiteral("background"), QStringLiteral("b.jpg"), true).ok());
    ASSERT_TRUE(edit->SetBodyAttribute(QStringLiteral("background"), QStringLiteral("c.jpg"), true).ok());
    // Nothing of the history's bookkeeping reaches the page.
    EXPECT_FALSE(edit->DocumentHTML().contains(QStringLiteral("position:fixed")));
    EXPECT_EQ(edit->PageNodes().size(), 5); // html, head, body, p, i

    // Each step back takes exactly one change back, in the order they were made.
    struct Step {
        int command;
        const char* background;
        const char* body;
    };
    // Four undos go back through all four changes; the third takes back the paste and leaves a.jpg
    // in place. Three redos then stop at b.jpg, so c.jpg is still waiting to be redone when the
    // loop ends.
    const Step steps[] = {
        {Cmd::Undo, "b.jpg", "<p id=\"p\"><i>in</i></p>"},
        {Cmd::Undo, "a.jpg", "<p id=\"p\"><i>in</i></p>"},
        {Cmd::Undo, "a.jpg", "<p id=\"p\">x</p>"},
        {Cmd::Undo, "", "<p id=\"p\">x</p>"},
        {Cmd::Redo, "a.jpg", "<p id=\"p\">x</p>"},
        {Cmd::Redo, "a.jpg", "<p id=\"p\"><i>in</i></p>"},
        {Cmd::Redo, "b.jpg", "<p id=\"p\"><i>in</i></p>"},
    };
    int at = 0;
    for (const Step& step : steps) {
        // Traced by position, because the same command appears several times in the table.
        SCOPED_TRACE(at++);
        ASSERT_TRUE(edit->ExecCommand(step.command).ok());
        EXPECT_EQ(background(), QString::fromLatin1(step.background));
        EXPECT_EQ(body(), QString::fromLatin1(step.body));
    }
    EXPECT_FALSE(edit->DocumentHTML().contains(QStringLiteral("position:fixed")));

    // A new edit after an undo ends the way forward, as for any edit.
    ASSERT_TRUE(edit->ExecCommand(Cmd::Undo).ok());
    // The undo just before went back to a.jpg, with b.jpg and c.jpg ahead. Clearing the attribute
    // is a new edit, so Redo must now fail, and the next Undo takes back the clearing and returns
    // to a.jpg.
    ASSERT_TRUE(edit->SetBodyAttribute(QStringLiteral("background"), QString(), true).ok());
    EXPECT_EQ(background(), QString());
    EXPECT_FALSE(edit->ExecCommand(Cmd::Redo).ok());
    EXPECT_EQ(background(), QString());
    ASSERT_TRUE(edit->ExecCommand(Cmd::Undo).ok());
    EXPECT_EQ(background(), QStringLiteral("a.jpg"));
}

TEST_F(DhtmlCommandsTest, TheUndoKeyTakesBackABodyAttributeStep)
{
    load("<p id=\"p\">x</p>");
    ASSERT_TRUE(edit->SetBodyAttribute(QStringLiteral("background"), QStringLiteral("a.jpg"), true).ok());
    // A key event made by script has no default action in the engine, so the attribute can change
    // only if a key handler in the page passes the key on to the control's own history. Ctrl+Y is
    // checked the same way for redo.
    evaluate(QStringLiteral("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'z', ctrlKey: true, bubbles: true}))"));
    EXPECT_EQ(edit->BodyAttribute(QStringLiteral("background")), QString());
    evaluate(QStringLiteral("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'y', ctrlKey: true, bubbles: true}))"));
    EXPECT_EQ(edit->BodyAttribute(QStringLiteral("background")), QStringLiteral("a.jpg"));
}

TEST_F(DhtmlCommandsTest, PromptingCommandsAskAndACancelIsReported)
{
    load("<p id=\"p\">site</p>");
    QString answer;
    // Stands in for the user's dialog: false means cancelled, true means the value was filled in.
    // It holds a reference to the local `answer`, so a later change to that string takes effect
    // without setting a new prompt, and no prompting command may run once the test body has ended.
    edit->setPrompt([&answer](int id, QVariant* value) {
        // Anything but Hyperlink is declined, so Font reports Cancelled whatever `answer` holds;
        // Hyperlink is declined only while the answer is empty.
        if (id != Cmd::Hyperlink || answer.isEmpty())
            return false;
        *value = answer;
        return true;
    });
    select(QStringLiteral("#p"), QStringLiteral("#p"));
    EXPECT_EQ(edit->ExecCommand(Cmd::Hyperlink, Opt::PromptUser).number, DhtmlError::Cancelled);
    EXPECT_EQ(edit->ExecCommand(Cmd::Font, Opt::PromptUser).number, DhtmlError::Cancelled);
    // Checked after both cancelled commands: neither may have touched the page before asking.
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\">site</p>"));
    answer = QStringLiteral("http://127.0.0.1/a.html");
    ASSERT_TRUE(edit->ExecCommand(Cmd::Hyperlink, Opt::PromptUser).ok());
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\"><a href=\"http://127.0.0.1/a.html\">site</a></p>"));
}

} // namespace
