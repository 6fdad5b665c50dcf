// The editing control's find dialog, its grid for dragged positioned elements and its
// display aids, on the web engine.
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/dhtmledit/dhtmlfind.h"

#include "tests/support/pagescript.h"
#include "tests/support/slowdown.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

using platform::DhtmlEdit;
using platform::DhtmlResult;
namespace DhtmlCmd = platform::DhtmlCmd;
namespace DhtmlStatus = platform::DhtmlStatus;

namespace {

// Upper limit in milliseconds for each wait, 30 seconds times the slowdown factor of the test
// environment. Waits end as soon as their answer arrives, so a large value only costs time when
// something fails.
constexpr int kWait = 30000 * testenv::kSlowdown;

// Each test gets a fresh control and a temporary directory of its own. The helpers load a page
// from a file, run script in it and play mouse drags, and each one waits for the page, so the
// tests read as plain sequences.
class DhtmlFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes gtest skip the test body, so the tests can use the
        // directory and the control unchecked.
        ASSERT_TRUE(dir.isValid());
        edit = std::make_unique<DhtmlEdit>();
        // The pages place their element within the first 170 by 100 pixels, so the points that are
        // pressed and dragged to stay inside the viewport.
        edit->resize(480, 320);
    }

    // Writes the bytes to the same file each time and returns once the control reports the
    // document complete. The assertions leave only this helper: after a failure the calling test
    // still runs on, with the failure recorded.
    void load(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("p.html"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // The spy has to exist before the load starts, or the signal could be missed.
        QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
        const DhtmlResult r = edit->LoadDocument(path);
        ASSERT_TRUE(r.ok()) << r.description.toStdString();
        ASSERT_TRUE(complete.wait(kWait));
    }

    // Runs the code in the application world, which shares the DOM with the page but not its
    // script variables. Without an answer the test is marked failed and an invalid QVariant comes
    // back, which toInt() reads as 0.
    QVariant evaluate(const QString& code)
    {
        const std::optional<QVariant> answer =
            testenv::runPageScript(edit->view()->page(), code, QWebEngineScript::ApplicationWorld, kWait);
        EXPECT_TRUE(answer.has_value()) << code.toStdString();
        return answer.value_or(QVariant());
    }

    // The mouse goes down at (x, y) of the page, moves by (dx, dy) and comes up.
    void drag(int x, int y, int dx, int dy)
    {
        // The element under the starting point is kept in t and receives the whole sequence, even
        // once the pointer has left it. The halfway move gives the drag two steps: for 30, 17 from
        // 14, 50 they are 29, 58.5 and then 44, 67.
        evaluate(QStringLiteral(
                     "(function(){function send(type,x,y,t){(t||document.elementFromPoint(x,y)||document).dispatchEvent("
                     "new MouseEvent(type,{bubbles:true,cancelable:true,clientX:x,clientY:y,button:0,buttons:1}));}"
                     "var t=document.elementFromPoint(%1,%2);send('mousedown',%1,%2,t);"
                     "send('mousemove',%1+%3/2,%2+%4/2,t);send('mousemove',%1+%3,%2+%4,t);"
                     "send('mouseup',%1+%3,%2+%4,t);})()")
                     .arg(x)
                     .arg(y)
                     .arg(dx)
                     .arg(dy));
    }

    // Whether the page holds changes, as it stands now: a command's answer brings the page's
    // own state along.
    bool dirtyNow()
    {
        (void)edit->ExecCommand(DhtmlCmd::GetBlockFmt);
        return edit->IsDirty();
    }

    // Declared before the control so that it is destroyed after it: the loaded file outlives the
    // control that shows it.
    QTemporaryDir dir;
    std::unique_ptr<DhtmlEdit> edit;
};

TEST_F(DhtmlFormatTest, FindShowsOurDialogAndCountsMatches)
{
    load("<html><body><p>alpha beta gamma Beta betamax</p></body></html>");
    edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    EXPECT_EQ(edit->QueryStatus(DhtmlCmd::Find), DhtmlStatus::Enabled);

    ASSERT_TRUE(edit->ExecCommand(DhtmlCmd::Find, platform::DhtmlExecOpt::Default).ok());
    // The cast gives null both for a missing dialog and for one of another type, so the check
    // below covers the two cases.
    auto* dialog = qobject_cast<platform::DhtmlFindDialog*>(edit->findDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The children are looked up by object name and type; changing either in the dialog breaks
    // this test.
    auto* what = dialog->findChild<QLineEdit*>(QStringLiteral("findWhat"));
    auto* matchCase = dialog->findChild<QCheckBox*>(QStringLiteral("matchCase"));
    auto* next = dialog->findChild<QPushButton*>(QStringLiteral("findNext"));
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("findStatus"));
    ASSERT_TRUE(what && matchCase && next && status);

    struct Row {
        const char* text;
        bool matchCase;
        int matches;
        const char* status;
    };
    // Matching is by substring: without case, "beta" hits "beta", "Beta" and the start of
    // "betamax", which makes 3. With case, "Beta" hits once.
    const Row rows[] = {
        {"beta", false, 3, "1 of 3"},
        {"Beta", true, 1, "1 of 1"},
        {"zeta", false, 0, "Not found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        what->setText(QString::fromLatin1(row.text));
        matchCase->setChecked(row.matchCase);
        // A new spy for each row keeps first() on this row's result. The answer must come after
        // click() returns, since wait() counts only signals that arrive while it runs.
        QSignalSpy searched(dialog, &platform::DhtmlFindDialog::searched);
        next->click();
        ASSERT_TRUE(searched.wait(kWait));
        // The second argument of the signal is the number of matches.
        EXPECT_EQ(searched.first().at(1).toInt(), row.matches);
        EXPECT_EQ(status->text(), QString::fromLatin1(row.status));
    }
    // Searching marks nothing in the page.
    EXPECT_FALSE(dirtyNow());
    // The page's own text has no "mark" in it, so a hit could only come from markup left behind by
    // the search.
    EXPECT_FALSE(edit->DocumentHTML().contains(QStringLiteral("mark")));

    // Told not to ask, a given text is searched for at once, through the same dialog.
    dialog->hide();
    QSignalSpy searched(dialog, &platform::DhtmlFindDialog::searched);
    ASSERT_TRUE(edit->ExecCommand(DhtmlCmd::Find, platform::DhtmlExecOpt::DontPromptUser, QStringLiteral("gamma")).ok());
    ASSERT_TRUE(searched.wait(kWait));
    EXPECT_EQ(searched.first().at(1).toInt(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DhtmlFormatTest, DraggedPositionedElementsLandOnTheGridWhenSnapping)
{
    struct Row {
        const char* name;
        bool snap;
        bool locked;
        int dx, dy;
        // Expected offsets after the drag. The snapped ones fit the nearest multiple of 8: 13 + 30
        // = 43 gives 40, 21 + 17 = 38 gives 40, and with -2 the sums 11 and 19 give 8 and 16.
        int left, top;
    };
    // The element starts at 13, 21; it is taken by its left edge.
    const Row rows[] = {
        {"free drag keeps the offset", false, false, 30, 17, 43, 38},
        {"snapping rounds to the grid", true, false, 30, 17, 40, 40},
        {"snapping rounds down as well", true, false, -2, -2, 8, 16},
        {"a locked element stays", true, true, 30, 17, 13, 21},
    };
    // Points of the page are found only in a page that is shown.
    edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the load on purpose: the mode has to carry over to the newly loaded document.
        edit->setSnapToGrid(row.snap);
        load(QByteArray("<html><body><div id=\"d\" ") + (row.locked ? "data-locked " : "") +
             "style=\"position: absolute; left: 13px; top: 21px; width: 120px; height: 60px;\">text</div></body></html>");
        EXPECT_EQ(edit->SnapToGrid(), row.snap);
        // The element covers 13 to 133 across and 21 to 81 down, so the press lands one pixel
        // inside its left edge.
        drag(14, 50, row.dx, row.dy);
        const QVariantList at =
            evaluate(QStringLiteral("(function(){var d=document.getElementById('d');return [d.offsetLeft, d.offsetTop];})()"))
                .toList();
        ASSERT_EQ(at.size(), 2);
        EXPECT_EQ(at[0].toInt(), row.left);
        EXPECT_EQ(at[1].toInt(), row.top);
        EXPECT_EQ(dirtyNow(), !row.locked);
        if (!row.locked) {
            // The move is one step of the undo history.
            ASSERT_TRUE(edit->ExecCommand(DhtmlCmd::Undo).ok());
            // One undo has to bring back both coordinates.
            EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('d').offsetLeft")).toInt(), 13);
            EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('d').offsetTop")).toInt(), 21);
        }
    }
    // Inside the element, away from its edge, the mouse selects text and moves nothing.
    edit->setSnapToGrid(true);
    load("<html><body><div id=\"d\" style=\"position: absolute; left: 13px; top: 21px; width: 120px; height: 60px;\">"
         "text</div></body></html>");
    // This press is 57 pixels from the left edge and 29 from the top.
    drag(70, 50, 30, 17);
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('d').offsetLeft")).toInt(), 13);
    EXPECT_FALSE(dirtyNow());
}

TEST_F(DhtmlFormatTest, ARealMouseDragMovesAPositionedElementOntoTheGrid)
{
    edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    edit->setSnapToGrid(true);
    load("<html><body><div id=\"d\" style=\"position: absolute; left: 13px; top: 21px; width: 120px; height: 60px;\">"
         "text</div></body></html>");
    // The web engine takes its input in the view's focus proxy; mouse events sent to the view
    // itself would not reach the page.
    QWidget* target = edit->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    // Asking the page also runs the event loop, which gives the input just sent time to be
    // handled.
    const auto left = [this] { return evaluate(QStringLiteral("document.getElementById('d').offsetLeft")).toInt(); };
    // A page that has only just been shown may not take input yet: try again until it does.
    for (int attempt = 0; attempt < 50 && left() == 13; ++attempt) {
        // Repeating is harmless: while the left offset is still 13, the same point still grips the
        // edge. The pointer travels 30, 17 in total, as in the table of the scripted drags, so 40,
        // 40 is expected again.
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(14, 50));
        QTest::mouseMove(target, QPoint(30, 58));
        QTest::mouseMove(target, QPoint(44, 67));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(44, 67));
    }
    EXPECT_EQ(left(), 40);
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('d').offsetTop")).toInt(), 40);
}

TEST_F(DhtmlFormatTest, DisplayAidsAreScreenOnlyAndNeverPartOfThePage)
{
    // The table has no border and a style element is normally not displayed, so the dotted outline
    // and the block display can come only from the aids.
    const QByteArray page = "<html><head><style>p { color: red; }</style></head><body>"
                            "<table border=\"0\"><tbody><tr><td>c</td></tr></tbody></table><p>x</p></body></html>";
    load(page);
    // Taken from the control and not from the bytes above, so that differences made by parsing and
    // writing out the page don't count.
    const QString before = edit->DocumentHTML();
    edit->setShowBorders(true);
    edit->setShowDetails(true);
    edit->setSnapToGrid(true);
    // Each query is a round trip through the page, so the modes have arrived.
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('td')).outlineStyle")).toString(),
              QStringLiteral("dotted"));
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('style')).display")).toString(),
              QStringLiteral("block"));
    // Every rule of ours sits under the screen medium, so a printout shows the page alone.
    EXPECT_EQ(evaluate(QStringLiteral("(function(){var r=document.adoptedStyleSheets[0].cssRules;var m=[];"
                                      "for(var i=0;i<r.length;i++)m.push(r[i].media?r[i].media.mediaText:'none');"
                                      "return m.join(',');})()"))
                  .toString(),
              QStringLiteral("screen"));
    EXPECT_EQ(edit->DocumentHTML(), before);
    EXPECT_FALSE(dirtyNow());

    edit->setShowBorders(false);
    edit->setShowDetails(false);
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('td')).outlineStyle")).toString(),
              QStringLiteral("none"));
    EXPECT_EQ(edit->DocumentHTML(), before);
    EXPECT_FALSE(dirtyNow());
}

} // namespace
