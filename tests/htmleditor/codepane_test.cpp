// The main window's code pane: the split and its bar in twips, the pane's
// buttons, Edit Source and Edit Object, the properties button's place, against
// the fake control and against the web-engine control.
#include "htmleditor/codepanelayout.h"
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "codeview/frmcodeeditor.h"
#include "htmleditor/dialogs/frmproperties.h"
#include "tests/htmleditor/fakeeditcontrol.h"

#include "platform/codeedit/codemax.h"
#include "platform/codeedit/codemaxsettings.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"

#include "about/frmabout.h"

#include "tests/support/clicktaken.h"
#include "tests/support/pagescript.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

using htmleditor::CodePaneLayout;

namespace {

// Tests the split between the design area and the code pane, and the way markup travels between
// the page, the pane and the source editor window. The first tests run the layout arithmetic
// alone, in twips, with no window. CodePaneTest then drives a MainForm over a fake control, whose
// fields supply the selection and whose lists record what was written back. CodePanePageTest
// repeats the important paths on a real web page, where clicks and selections are reported later
// and have to be waited for. Both fixtures hold a MessageLog, so a test can check which message
// boxes appeared.
const QString kApp = QStringLiteral("Quarn Web Edit");
const QString kSection = QStringLiteral("Settings");

// ---------------------------------------------------------------- the split in twips

// A window of 6000 twips outer height with the code pane shown at its designed height:
// design area 6000 - 700 - 300 - 1395 - 840 = 2765, bar at 3465, code pane at 3495.
CodePaneLayout shownSplit()
{
    CodePaneLayout l;
    // The second value is the client height, which normalLayout measures from, and the third the
    // outer height, which codePaneLayout measures from. 700 is the top of the design area, and
    // both layouts also take off the 300.
    l.window = {11400, 5200, 6000, 700, 300};
    l.normalLayout();
    l.codePaneLayout();
    return l;
}

TEST(CodePaneSplit, CodePaneLayoutTakesTheRoomBelowTheDesignArea)
{
    const CodePaneLayout l = shownSplit();
    EXPECT_FLOAT_EQ(l.picture1.height, 2765);
    EXPECT_FLOAT_EQ(l.dhtmlEdit.height, 2765);
    EXPECT_FLOAT_EQ(l.dhtmlEdit.width, l.picture1.width);
    EXPECT_FLOAT_EQ(l.barTop, 3465);
    EXPECT_FLOAT_EQ(l.codePane.top, 3495);
    // The bar sits on the design area's bottom edge, 700 + 2765 = 3465, and the pane starts 30
    // twips below it.
    EXPECT_FLOAT_EQ(l.codePane.height, 1395);
    EXPECT_FLOAT_EQ(l.codePane.width, 11380);
}

TEST(CodePaneSplit, DragsMoveTheBarAndResizeThePanesWithinTheLimits)
{
    // Within the limits the bar moves by moveY - 60, and the rest follows from it: design height
    // is barTop - 700, pane top is barTop + 30, and the pane loses what the bar moved down. For
    // "up 500", -440 - 60 = -500 gives 2965, 2265, 2995 and 1395 + 500 = 1895.
    struct Row {
        const char* name;
        int button;
        float moveY; // relative to the bar, pressed at 60
        float barTop, picture1, codeTop, codeHeight;
    };
    // Limits: 1900 and outer height - 1090 = 4910.
    const Row rows[] = {
        {"down 300", 1, 360, 3765, 3065, 3795, 1095},
        {"up 500", 1, -440, 2965, 2265, 2995, 1895},
        {"exactly at 1900", 1, 60 - 1565, 1900, 1200, 1930, 2960},
        {"just above 1900: bar only", 1, 60 - 1566, 1899, 2765, 3495, 1395},
        {"exactly at the lower limit: a height below zero is skipped", 1, 60 + 1445, 4910, 4210, 4940, 1395},
        {"just below the lower limit: bar only", 1, 60 + 1446, 4911, 2765, 3495, 1395},
        {"right button", 2, 360, 3465, 2765, 3495, 1395},
        {"left and right together", 3, 360, 3465, 2765, 3495, 1395},
        {"middle button", 4, 360, 3465, 2765, 3495, 1395},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh split, since a drag changes the pane height that later
        // layouts use.
        CodePaneLayout l = shownSplit();
        l.mouseDown(row.button, 100, 60);
        // The press position is stored for every button in the table, but the move that follows
        // drags only when the left button is held alone.
        EXPECT_EQ(l.splitterStartY, 60);
        l.mouseMove(row.button, 100, row.moveY);
        EXPECT_FLOAT_EQ(l.barTop, row.barTop);
        EXPECT_FLOAT_EQ(l.picture1.height, row.picture1);
        EXPECT_FLOAT_EQ(l.dhtmlEdit.height, row.picture1);
        EXPECT_FLOAT_EQ(l.codePane.top, row.codeTop);
        EXPECT_FLOAT_EQ(l.codePane.height, row.codeHeight);
        // Releasing puts the bar on the design area's bottom edge.
        l.mouseUp(row.button, 100, row.moveY);
        // This also brings back a bar that went past a limit: from 1899 it returns to 700 + 2765 =
        // 3465, because the panes did not follow it there.
        EXPECT_FLOAT_EQ(l.barTop, 700 + row.picture1);
    }
}

TEST(CodePaneSplit, PressRoundsAndReleaseWithoutMovingPutsTheBarOnTheDesignArea)
{
    CodePaneLayout l = shownSplit();
    // A wrong bar position is planted so that the release visibly has to work the place out from
    // the design area, not from where the bar was.
    l.barTop = 123;
    l.mouseDown(1, 0, 44.6f);
    // The start position is a whole number, and 44.6 rounds up to 45 where cutting off the
    // fraction would give 44.
    EXPECT_EQ(l.splitterStartY, 45);
    l.mouseUp(1, 0, 44.6f);
    EXPECT_FLOAT_EQ(l.barTop, 700 + 2765);
    EXPECT_FLOAT_EQ(l.codePane.height, 1395);
}

TEST(CodePaneSplit, ADraggedSplitHoldsForTheNextShowingAndANormalLayoutCoversThePane)
{
    CodePaneLayout l = shownSplit();
    l.mouseDown(1, 0, 60);
    l.mouseMove(1, 0, 360); // code pane 300 shorter
    l.mouseUp(1, 0, 360);

    l.normalLayout();
    EXPECT_FLOAT_EQ(l.picture1.top, 700);
    // This layout measures from the client height: 5200 - 300 - 700 - 50 = 4150, which runs down
    // over the pane.
    EXPECT_FLOAT_EQ(l.picture1.height, 5200 - 300 - 700 - 50);
    // The pane is moved up to 703, just under the design area's top, and so lies behind it. Its
    // height stays at the dragged 1395 - 300 = 1095, which is what the next showing uses.
    EXPECT_FLOAT_EQ(l.codePane.top, 703);
    EXPECT_FLOAT_EQ(l.codePane.height, 1095);
    EXPECT_FLOAT_EQ(l.barTop, 5200 - 2700);
    EXPECT_FLOAT_EQ(l.buttons.top, 5200 - 1090);

    l.codePaneLayout();
    // The shortened pane leaves its 300 twips to the design area: 6000 - 700 - 300 - 1095 - 840 =
    // 3065, the same height the drag had produced.
    EXPECT_FLOAT_EQ(l.picture1.height, 6000 - 700 - 300 - 1095 - 840);
    EXPECT_FLOAT_EQ(l.codePane.top, 700 + l.picture1.height + 30);

    // A client of 3800 twips or less keeps the design area's height.
    l.window.clientHeight = 3800;
    // 3800 is the limit value itself, so this pins down that the height is kept at exactly that
    // client height and not only below it.
    const float before = l.picture1.height;
    l.normalLayout();
    EXPECT_FLOAT_EQ(l.picture1.height, before);
}

// ---------------------------------------------------------------- the window, fake control

// Records the message boxes shown and answers each with Ok.
class MessageLog {
public:
    MessageLog()
    {
        // The hook captures this object's address, so the log must stay where it was made and the
        // destructor has to put another hook in its place.
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            shown.append(r);
            return platform::MsgAnswer::Ok;
        });
    }
    ~MessageLog()
    {
        // This hook stays behind after the log is gone. In the fixtures the log is declared after
        // the form and so is destroyed before it, which makes a box shown while the window is
        // being torn down a test failure.
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.title.toStdString();
            return platform::MsgAnswer::Cancel;
        });
    }
    QList<platform::MessageRequest> shown;
};

// Runs the main window over a FakeEditControl. Tests set the fake's fields to say what the page
// has selected, call the window's handlers directly, and read the pane, the Tag and the fake's
// lists.
class CodePaneTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::SettingsStore settings{dir.filePath(QStringLiteral("config"))};
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    MessageLog messages;

    void SetUp() override { start(); }

    // Builds a new window on the same settings and folders. SetUp calls it once, and a test that
    // changes stored settings calls it again so that a window is loaded with them. After a second
    // call, control and form name the new pair, and pointers taken from the earlier window are no
    // longer valid.
    void start()
    {
        form.reset();
        MainForm::Options options;
        options.settings = settings;
        options.suiteRoot = dir.filePath(QStringLiteral("root"));
        options.workingDirectory = dir.path();
        control = new FakeEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        form->Form_Load(QString());
        control->drain();
    }

    platform::CodeMax* pane() const { return form->codePane(); }

    // Makes the fake report a selection. The three fields are set before DisplayChanged is
    // emitted, because the window's handler asks the control about its selection in answer to that
    // signal.
    void select(const char* type, const char* tag, const QString& html)
    {
        control->selectionType = QString::fromLatin1(type);
        control->activeTag = QString::fromLatin1(tag);
        control->activeHtml = html;
        emit control->DisplayChanged();
        control->drain();
    }
};

TEST_F(CodePaneTest, ThePaneColoursHtmlInTheStoredSettings)
{
    // The key comes from the same index, 4, that GetColor is asked for below, so the test does not
    // depend on how the key is spelled.
    settings.setValue(kApp, kSection, QString::fromLatin1(platform::CodeMaxSettings::colorKeys()[4]), QStringLiteral("255"));
    settings.setValue(kApp, kSection, QStringLiteral("name"), QStringLiteral("No Such Font Here"));
    settings.setValue(kApp, kSection, QStringLiteral("size"), QStringLiteral("12"));
    settings.setBool(kApp, kSection, QStringLiteral("numbering"), false);
    // The window from SetUp was loaded before these values were stored, so a second one is needed
    // to read them.
    start();
    EXPECT_EQ(pane()->LanguageName(), QStringLiteral("html"));
    EXPECT_EQ(pane()->GetColor(4), 255);
    // The font does not have to exist: the pane gives back the stored name and not that of a
    // substitute.
    EXPECT_EQ(pane()->Font().Name, QStringLiteral("No Such Font Here"));
    EXPECT_DOUBLE_EQ(pane()->Font().Size, 12.0);
    EXPECT_FALSE(pane()->NumberLines());
}

TEST_F(CodePaneTest, TheBarDragsThePanesInTheWindow)
{
    form->resize(800, 600);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Edit Object shows the pane only when something is selected, so the drag needs a selected
    // element first.
    select("Control", "IMG", QStringLiteral("<img src=\"a.gif\">"));
    form->nmuEditObj2_Click();
    ASSERT_TRUE(form->codePaneShown());
    auto* bar = form->findChild<QWidget*>(QStringLiteral("Picture2"));
    auto* design = form->findChild<QWidget*>(QStringLiteral("Picture1"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(design, nullptr);
    // An inch has 1440 twips, so at 96 dots per inch a pixel is 15 twips and the 20-pixel drag
    // below is 300.
    const double tpp = 1440.0 / platform::logicalDpi(form.get());
    const int paneBefore = pane()->height();
    const int designBefore = design->height();
    const float paneTwips = form->codePaneLayout().codePane.height;

    const QPointF grab(5, 1);
    // Sends the event straight to the bar, which handles it before the call returns. The global
    // position is worked out anew each time, so it takes in any move the bar has made since the
    // last event.
    const auto send = [bar](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // Down by 20 pixels, then a move with the right button added does nothing.
    send(QEvent::MouseMove, grab + QPointF(0, 20), Qt::NoButton, Qt::LeftButton);
    // Positions are relative to the bar. Once it has moved down 20 pixels, a pointer that also
    // moved 20 is back at the grab point in the bar's own coordinates.
    const QPointF afterFirst = grab; // the bar followed the pointer
    send(QEvent::MouseMove, afterFirst + QPointF(0, 20), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    send(QEvent::MouseButtonRelease, afterFirst, Qt::LeftButton, Qt::NoButton);

    // Only the first move counts: the pane lost 20 pixels and not 40. The layout is exact in
    // twips, while the widgets are rounded to whole pixels and get a tolerance of one.
    EXPECT_NEAR(form->codePaneLayout().codePane.height, paneTwips - 20 * tpp, 0.01);
    EXPECT_NEAR(pane()->height(), paneBefore - 20, 1);
    EXPECT_NEAR(design->height(), designBefore + 20, 1);
    EXPECT_EQ(bar->y(), design->y() + design->height());

    // A window resize lays the design area over the pane again; the split holds for
    // the next showing.
    form->resize(820, 620);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->codePaneShown());
    EXPECT_GT(design->geometry().bottom(), pane()->geometry().top());
    // The selection is still the picture, so Edit Object can show the pane again, now at the
    // dragged height.
    form->nmuEditObj2_Click();
    EXPECT_NEAR(pane()->height(), paneBefore - 20, 1);
}

TEST_F(CodePaneTest, CopyButtonCopiesAllTheSelectionOrTheCaretsLine)
{
    // The left button takes the selection, or the whole text when there is none. The right button
    // takes the line the caret is on, with its line end, and on an empty line copies nothing.
    struct Row {
        const char* name;
        int button;
        int line, from, to; // selection (from == to: caret) on `line`
        const char* clipboard;
    };
    const Row rows[] = {
        {"left, nothing selected: all", 1, 0, 2, 2, "one\r\n\r\nthree"},
        {"left, a selection: only it", 1, 0, 1, 3, "ne"},
        {"right: the caret's line", 2, 0, 1, 1, "one\r\n"},
        {"right on an empty line: nothing", 2, 1, 0, 0, "kept"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pane()->SetText(QStringLiteral("one\r\n\r\nthree"));
        pane()->setSelection(row.line, row.from, row.line, row.to);
        // A known text is put on the clipboard first, so that a button that copies nothing can be
        // told from one that copies an empty string.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        form->cmdHtmlCopy_MouseDown(row.button);
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(row.clipboard));
    }
    // Copying all leaves all selected.
    pane()->SetText(QStringLiteral("abc"));
    form->cmdHtmlCopy_MouseDown(1);
    EXPECT_EQ(pane()->SelectedText(), QStringLiteral("abc"));
}

TEST_F(CodePaneTest, PasteButtonPastesAtTheCaretOrReplacesThePane)
{
    // The left button inserts at the caret and keeps the text. The right button empties the pane
    // before it pastes, so with an empty clipboard the pane ends up empty.
    struct Row {
        const char* name;
        int button;
        const char* clipboard; // null: empty
        const char* pane;
    };
    const Row rows[] = {
        {"left: at the caret", 1, "X", "abX"},
        {"right: clear and paste", 2, "X", "X"},
        {"right, empty clipboard: empty", 2, nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pane()->SetText(QStringLiteral("ab"));
        // The caret is put behind "ab", so a paste there gives "abX" and one at the start of the
        // text would show up as "Xab".
        pane()->setCursorPosition(0, 2);
        if (row.clipboard)
            QApplication::clipboard()->setText(QString::fromLatin1(row.clipboard));
        else
            QApplication::clipboard()->clear();
        form->cmdHtmlPaste_MouseDown(row.button);
        EXPECT_EQ(pane()->Text(), QString::fromLatin1(row.pane));
    }
}

TEST(CodePaneBreakSource, BreaksBetweenTagsThatMeetDirectlyOrAcrossOneBlank)
{
    // A line break goes in wherever ">" is followed by "<", and a single blank between the two is
    // replaced by it. In "><><" this happens twice and gives ">\r\n<>\r\n<". Text without such a
    // pair comes back unchanged, including the empty string.
    const std::pair<const char*, const char*> rows[] = {
        {"<p><b>bold</b> <i>italic</i></p>", "<p>\r\n<b>bold</b>\r\n<i>italic</i>\r\n</p>"},
        {"<b> text</b> and <i>", "<b> text</b> and <i>"}, // a blank beside text stays
        {"<a>  <b>", "<a>  <b>"},                         // two blanks are not one
        {"><><", ">\r\n<>\r\n<"},
        {">> <", ">>\r\n<"},
        {"", ""},
        {">", ">"},
        {"> ", "> "},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(MainForm::breakSource(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// (Its time beside one QString::replace over the same text is in complexity_bench.)
TEST(CodePaneBreakSource, SixteenMebibytesBreak)
{
    // One unit holds both cases: a blank between the cells and tags that meet directly inside the
    // empty cell. Where units join, tags meet directly once more.
    const QString unit = QStringLiteral("<td>cell</td> <td></td>");
    QString text;
    // The division rounds down, so one is added to get past the 16 × 1024 × 1024 characters. A
    // unit has 23 of them, which makes 729444 + 1 units.
    const qsizetype units = (16 * 1024 * 1024) / unit.size() + 1;
    text.reserve(units * unit.size());
    for (qsizetype i = 0; i < units; ++i)
        text += unit;
    const QString broken = MainForm::breakSource(text);
    // A break adds one character where a blank was ("> <") and two where the tags
    // met ("><"): three per unit, and two where units meet.
    EXPECT_EQ(broken.size(), text.size() + units * 3 + (units - 1) * 2);
    EXPECT_TRUE(broken.startsWith(QStringLiteral("<td>cell</td>\r\n<td>\r\n</td>\r\n<td>")));
}

TEST_F(CodePaneTest, ZoomButtonBreaksOrOpensTheSourceEditorWindow)
{
    // Tag gets a known value first. The right button has to leave it alone, since it only
    // reformats the pane, while the left one changes it as it hands the text to the source editor
    // window.
    form->Tag = QStringLiteral("Edit");
    pane()->SetText(QStringLiteral("<p><b>x</b></p>"));
    form->CommanZoom_MouseDown(2);
    EXPECT_EQ(pane()->Text(), QStringLiteral("<p>\r\n<b>x</b>\r\n</p>"));
    EXPECT_EQ(form->Tag, QStringLiteral("Edit"));

    form->CommanZoom_MouseDown(1);
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
    EXPECT_TRUE(form->codeEditor()->isVisible());
    EXPECT_EQ(form->codeEditor()->CE1->Text(), pane()->Text());

    // While the map's Set button shows, the source editor window's text goes back to the map.
    auto* set = form->findChild<QToolButton*>(QStringLiteral("CommanSet"));
    ASSERT_NE(set, nullptr);
    // Showing the button by hand is enough to put the window in its map state, since the zoom
    // handler goes by whether that button is visible.
    set->show();
    form->CommanZoom_MouseDown(1);
    EXPECT_EQ(form->Tag, QStringLiteral("map"));
}

TEST_F(CodePaneTest, EditObjectAndEditSourceFillThePaneAndShowIt)
{
    // The pane holds earlier text so that the first case can show that nothing selected means
    // nothing changed: not the text, not the Tag, and the pane stays hidden.
    pane()->SetText(QStringLiteral("<p>earlier</p>"));
    form->Tag = QStringLiteral("Edit");
    select("None", "", QStringLiteral("<p>unused</p>"));
    form->nmuEditObj2_Click();
    EXPECT_FALSE(form->codePaneShown());
    EXPECT_EQ(form->Tag, QStringLiteral("Edit"));
    EXPECT_EQ(pane()->Text(), QStringLiteral("<p>earlier</p>"));

    struct Row {
        const char* type;
        const char* tag;
    };
    for (const Row& row : {Row{"Text", "B"}, Row{"Control", "IMG"}}) {
        SCOPED_TRACE(row.type);
        // The tag goes into the markup, giving "<B id=x>" and "<IMG id=x>", so the second pass
        // cannot succeed on text left over from the first.
        const QString html = QStringLiteral("<%1 id=x>").arg(QString::fromLatin1(row.tag));
        select(row.type, row.tag, html);
        form->Tag = QStringLiteral("Edit");
        form->nmuEditObj2_Click();
        EXPECT_TRUE(form->codePaneShown());
        EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
        EXPECT_EQ(pane()->Text(), html);
        // Laying out the window again covers the pane, so the next round has to show it anew.
        form->Form_Resize();
    }

    // Edit Source takes the selection's markup, where Edit Object above took that of the active
    // element. The two fields differ here, so a mix-up would show in the pane.
    control->selectionHtml = QStringLiteral("some <b>words</b>");
    form->Tag = QStringLiteral("Edit");
    form->mnuEditObj_Click();
    EXPECT_TRUE(form->codePaneShown());
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
    EXPECT_EQ(pane()->Text(), control->selectionHtml);
}

TEST_F(CodePaneTest, UpdateWritesThePaneBackOrReportsTheFailure)
{
    // From Edit Source: the selection takes the pane's text.
    control->selectionType = QStringLiteral("Text");
    control->selectionHtml = QStringLiteral("two");
    form->mnuEditObj_Click();
    pane()->SetText(QStringLiteral("<i>two</i>"));
    form->CmdUpdate_Click();
    // Text taken with Edit Source goes back by pasting over the selection, and the element
    // replacement must stay unused. The window has to remember which command filled the pane,
    // because the pane's text alone does not tell.
    EXPECT_EQ(control->pasted, QStringList{QStringLiteral("<i>two</i>")});
    EXPECT_TRUE(control->replacements.isEmpty());

    // From Edit Object: the pane holds the element's whole markup, which replaces it.
    select("Text", "P", QStringLiteral("<p>one two</p>"));
    form->nmuEditObj2_Click();
    pane()->SetText(QStringLiteral("<p>one 2</p>"));
    form->CmdUpdate_Click();
    EXPECT_EQ(control->replacements, QStringList{QStringLiteral("<p>one 2</p>")});
    // The one entry is the paste from the first half, so this update added none.
    EXPECT_EQ(control->pasted.size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());

    // A failure is reported; pane, layout and Tag stay.
    control->dead = true;
    form->CmdUpdate_Click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Quarn Web Edit: CmdUpdate_Click"));
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Critical);
    EXPECT_FALSE(messages.shown[0].text.isEmpty());
    EXPECT_EQ(pane()->Text(), QStringLiteral("<p>one 2</p>"));
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
    EXPECT_TRUE(form->codePaneShown());
}

// The pane's code is a piece of the page it was taken from: a page loaded anew (Save
// As and Save Code load the written page again) leaves the pane empty, and Update
// Code then writes nothing. The pane kept the old code, and Update Code wrote it over
// whatever the new page had selected.
TEST_F(CodePaneTest, ALoadedPageLeavesNoCodeOfTheOldOneInThePane)
{
    const QString path = dir.filePath(QStringLiteral("page.html"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "<html><body><p>one two</p></body></html>"));
    // Both commands are tried because each writes back by its own route, and neither may have
    // anything left to write after the load.
    for (const bool element : {true, false}) {
        SCOPED_TRACE(element ? "Edit Object" : "Edit Source");
        select("Text", "P", QStringLiteral("<p>one two</p>"));
        control->selectionHtml = QStringLiteral("two");
        if (element)
            form->nmuEditObj2_Click();
        else
            form->mnuEditObj_Click();
        // Without code in the pane at this point, finding it empty after the load would prove
        // nothing.
        ASSERT_FALSE(pane()->Text().isEmpty());
        // The load is handed a modifiable copy, so path is the same for both passes.
        QString page = path;
        form->DHTMLLoad2(page);
        control->drain();
        EXPECT_TRUE(pane()->Text().isEmpty()) << pane()->Text().toStdString();
        // The lists are emptied after the load, so that whatever they hold below was written by
        // Update Code.
        control->replacements.clear();
        control->pasted.clear();
        form->CmdUpdate_Click();
        EXPECT_TRUE(control->replacements.isEmpty());
        EXPECT_TRUE(control->pasted.isEmpty()) << control->pasted.join('|').toStdString();
    }
}

// The pane's code opened in the source editor window (Zoom), edited there and handed
// back with Update Code: the page took the edited code, and the pane went on showing
// the code from before, which its own Update Code then wrote back over the edit.
TEST_F(CodePaneTest, UpdateCodeFromTheSourceWindowLeavesThePaneShowingWhatThePageGot)
{
    for (const bool element : {true, false}) {
        SCOPED_TRACE(element ? "Edit Object" : "Edit Source");
        // Both passes use the same control, so what the first one wrote is cleared before the
        // second is checked.
        control->replacements.clear();
        control->rangeReplacements.clear();
        control->pasted.clear();
        select("Text", "P", QStringLiteral("<p>one two</p>"));
        control->selectionHtml = QStringLiteral("two");
        if (element)
            form->nmuEditObj2_Click();
        else
            form->mnuEditObj_Click();
        const QString before = pane()->Text();
        ASSERT_FALSE(before.isEmpty());
        form->CommanZoom_MouseDown(1);
        frmCodeEditor* editor = form->codeEditor();
        ASSERT_EQ(editor->CE1->Text(), before);
        // This differs from what either command puts in the pane, so the pane can show it only if
        // the source window's update passed it on.
        const QString edited = QStringLiteral("<p>one <i>2</i></p>");
        editor->CE1->SetText(edited);
        editor->CmdUpdate_Click();
        // An element is replaced as a whole. A selection is written through the range replacement,
        // a different list from the one the pane's own Update Code fills below.
        EXPECT_EQ((element ? control->replacements : control->rangeReplacements), QStringList{edited});
        EXPECT_EQ(pane()->Text(), edited);
        // The pane's own Update Code now writes what the page already holds.
        form->CmdUpdate_Click();
        if (element)
            EXPECT_EQ(control->replacements, (QStringList{edited, edited}));
        else
            EXPECT_EQ(control->pasted, QStringList{edited});
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A click at pixel p puts the button at p times the twips per pixel, less 600 across and 500 down,
// and at 10 where that comes out smaller. At 96 dots per inch (100, 80) gives 1500 - 600 = 900 and
// 1200 - 500 = 700, while y = 1 gives 15 - 500 and so 10.
TEST_F(CodePaneTest, PageClickPlacesThePropertiesButtonNeverAboveOrLeftOfTenTwips)
{
    const double tpp = 1440.0 / platform::logicalDpi(form.get());
    struct Row {
        QPoint at;
        double left, top;
    };
    const Row rows[] = {
        {{2, 3}, 10, 10},
        {{100, 80}, 100 * tpp - 600, 80 * tpp - 500},
        {{100, 1}, 100 * tpp - 600, 10},
        {{0, 90}, 10, 90 * tpp - 500},
    };
    auto* button = form->findChild<QToolButton*>(QStringLiteral("CommandProperties"));
    for (const Row& row : rows) {
        // Both coordinates go into one number that names the row in a failure message: (100, 80)
        // is shown as 100080.
        SCOPED_TRACE(row.at.x() * 1000 + row.at.y());
        control->clickPosition = row.at;
        emit control->onclick();
        EXPECT_NEAR(form->commandPropertiesTwips().x(), row.left, 0.001);
        EXPECT_NEAR(form->commandPropertiesTwips().y(), row.top, 0.001);
        // The widget sits on whole pixels, so it may be up to one pixel off the twips value.
        EXPECT_NEAR(button->x(), row.left / tpp, 1);
        EXPECT_NEAR(button->y(), row.top / tpp, 1);
    }
}

TEST_F(CodePaneTest, EditTableGivesTheSourceEditorTheTableNotThePanesEarlierText)
{
    // The earlier text is there to be replaced. If the command opened the source editor before it
    // refilled the pane, the editor would get this paragraph instead of the table.
    pane()->SetText(QStringLiteral("<p>earlier</p>"));
    select("Control", "TABLE", QStringLiteral("<table><tr><td>1</td></tr></table>"));
    form->EditTable_Click();
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
    EXPECT_EQ(pane()->Text(), control->activeHtml);
    EXPECT_EQ(form->codeEditor()->CE1->Text(), control->activeHtml);
}

TEST_F(CodePaneTest, SendSourceKeepsTheMediaMarkerAndAboutShowsLumbraesBox)
{
    // The marker in the file name has to reach the clipboard as it stands, so the copied text is
    // compared with the control's HTML character for character.
    control->html = QStringLiteral("<embed src=\"a.wavCLASSE2147418113\">");
    QApplication::clipboard()->setText(QStringLiteral("old"));
    QAction* copy = form->findChild<QAction*>(QStringLiteral("CopyHTML"));
    ASSERT_NE(copy, nullptr);
    // Triggering a disabled action does nothing, so without this check the failure would show up
    // only as an unchanged clipboard.
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), control->html);

    QAction* about = form->findChild<QAction*>(QStringLiteral("AboutLumbrae"));
    ASSERT_NE(about, nullptr);
    about->trigger();
    frmAbout* box = nullptr;
    // The box is looked for among the application's top-level windows, and hidden ones are passed
    // over, so an About box that exists but is not shown does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<frmAbout*>(w); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->program(), AboutProgram::Lumbrae);
    box->close();
}

// ---------------------------------------------------------------- the web-engine control

class CodePanePageTest : public ::testing::Test {
protected:
    void updateWithBrokenMarkup(const char* markup, const char* kept);
    QTemporaryDir dir;
    DhtmlEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    MessageLog messages;
    QList<int> prompts; // the commands that asked the user

    // Builds the window over the web-engine control and returns once the page has loaded. Each
    // test calls it first, since control and form are null until then. It returns nothing because
    // the ASSERT macros can be used only in a void function.
    void open(const QByteArray& page)
    {
        MainForm::Options options;
        options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
        options.suiteRoot = dir.filePath(QStringLiteral("root"));
        options.workingDirectory = dir.path();
        control = new DhtmlEditControl;
        // Records the command and answers false, so a command that would ask the user leaves its
        // number here and the test does not stop at a dialog.
        control->edit()->setPrompt([this](int id, QVariant*) {
            prompts.append(id);
            return false;
        });
        form = std::make_unique<MainForm>(control, std::move(options));
        // The window's display-change handler asks the page from inside the page's own
        // report and so re-enters itself; these tests bring the selection status up to
        // date themselves.
        QObject::disconnect(control, &EditControl::DisplayChanged, form.get(), nullptr);
        form->resize(900, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const QString path = dir.filePath(QStringLiteral("page.html"));
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), page));
        // The spy is set up before the load starts, so a completion that comes quickly is not
        // missed.
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        ASSERT_FALSE(control->LoadDocument(path).failed());
        ASSERT_TRUE(complete.wait(60000));
        ASSERT_EQ(control->CurrentDocumentPath().value, path);
    }

    // Runs a script in the page and waits for its value. It uses the application's script world,
    // which shares the document with the page but not the page's script variables. No answer
    // within a minute is a failure and gives an invalid value, which centreOf turns into the point
    // 0, 0.
    QVariant evaluate(const QString& code)
    {
        const std::optional<QVariant> answer =
            testenv::runPageScript(control->edit()->view()->page(), code, QWebEngineScript::ApplicationWorld, 60000);
        EXPECT_TRUE(answer.has_value()) << code.toStdString();
        return answer.value_or(QVariant());
    }

    // Clicks at `at` in the view until the page has reported the click.
    void clickAt(QPoint at)
    {
        QSignalSpy clicked(control, &EditControl::onclick);
        // The web view passes input to an inner widget, its focus proxy. Mouse events sent to the
        // view itself would not reach the page.
        QWidget* target = control->edit()->view()->focusProxy();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(testenv::clickUntilTaken(clicked, [&] {
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
            return true;
        })) << "the page took no click";
        // The window's own handlers of the click and the display change run next.
        QCoreApplication::processEvents();
    }

    // Gives the middle of the element in the page's own pixels, rounded to whole ones. They match
    // view pixels only at a zoom factor of 1, which is why the link test multiplies by the factor.
    QPoint centreOf(const QString& selector)
    {
        const QVariantList c =
            evaluate(QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                    "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];})()")
                         .arg(selector))
                .toList();
        return c.size() == 2 ? QPoint(c[0].toInt(), c[1].toInt()) : QPoint();
    }

    template <typename Condition>
    bool waitForDisplay(Condition done)
    {
        // The condition is checked before each wait, so one that already holds costs no time.
        // Fifty waits of 200 ms make a limit of about ten seconds, and the condition is asked once
        // more for the result.
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        for (int i = 0; i < 50 && !done(); ++i)
            changed.wait(200);
        return done();
    }

    // Selects by script, with no click. With contentsOnly the range covers what is inside the
    // element; without it, the element itself with its tags.
    void selectNode(const QString& selector, bool contentsOnly)
    {
        evaluate(QStringLiteral("(function(){var r=document.createRange();r.%1(document.querySelector('%2'));"
                                "var s=document.getSelection();s.removeAllRanges();s.addRange(r);})()")
                     .arg(contentsOnly ? QStringLiteral("selectNodeContents") : QStringLiteral("selectNode"), selector));
        // The page reports its state with its answer to a command.
        ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());
        // Confirms that the control has taken in the new selection before the test calls a handler
        // that depends on it.
        ASSERT_EQ(control->SelectionType().value, QStringLiteral("Text"));
    }
};

TEST_F(CodePanePageTest, ClicksPlaceThePropertiesButtonAndALinkGetsTheLinkDialog)
{
    // The wide margin leaves empty page in the corner for the first click and puts the link far
    // enough in for its position to be worth comparing.
    open("<html><head></head><body style=\"margin:40px\"><p><a id=\"l\" href=\"x.html\">a link</a></p>"
         "<p style=\"margin-top:100px\"><img id=\"i\" src=\"none.gif\" style=\"width:40px;height:40px\"></p></body></html>");
    // Near the top left: 10, 10 twips.
    clickAt(QPoint(3, 3));
    EXPECT_EQ(form->commandPropertiesTwips(), QPointF(10, 10));

    const QPoint link = centreOf(QStringLiteral("#l"));
    clickAt(link);
    const double tpp = 1440.0 / platform::logicalDpi(form.get());
    const double zoom = control->edit()->view()->page()->zoomFactor();
    // The link's centre was rounded to a whole pixel, so the result may be off by one pixel's
    // worth of twips.
    EXPECT_NEAR(form->commandPropertiesTwips().x(), link.x() * zoom * tpp - 600, tpp + 0.01);
    EXPECT_NEAR(form->commandPropertiesTwips().y(), link.y() * zoom * tpp - 500, tpp + 0.01);
    // A caret in the link is no selection; the link's text selected is.
    selectNode(QStringLiteral("#l"), true);
    ASSERT_EQ(control->ActiveElementTag().value, QStringLiteral("A"));
    // Called by hand because open() cut the window off from DisplayChanged. It brings the
    // properties button up to date with the link's selection.
    form->UpdateSelectionStatus();
    auto* button = form->findChild<QToolButton*>(QStringLiteral("CommandProperties"));
    ASSERT_TRUE(button->isVisible());
    button->click();
    // The button ran the link command, which asked through the prompt exactly once, and the
    // window's own properties dialog was not created.
    EXPECT_EQ(prompts, QList<int>{5016});
    EXPECT_EQ(form->findChild<htmleditor::frmProperties*>(), nullptr);
}

TEST_F(CodePanePageTest, EditObjectOnAClickedPictureIsEditedAndWrittenBack)
{
    open("<html><head></head><body><p>before <img id=\"i\" src=\"none.gif\" width=\"10\" "
         "style=\"width:40px;height:40px\"> after</p></body></html>");
    const QPoint at = centreOf(QStringLiteral("#i"));
    clickAt(at);
    // The click is reported before the selection is certain to be known, so the test waits until
    // the control calls the picture a control selection. The message prints the state it was stuck
    // in.
    ASSERT_TRUE(waitForDisplay([this] { return control->SelectionType().value == QLatin1String("Control"); }))
        << at.x() << "," << at.y() << " " << control->SelectionType().value.toStdString() << " "
        << control->ActiveElementTag().value.toStdString() << " " << control->DocumentHTML().value.toStdString();
    form->nmuEditObj2_Click();
    const QString html = form->codePane()->Text();
    ASSERT_TRUE(html.startsWith(QStringLiteral("<img")) && html.contains(QStringLiteral("width=\"10\"")))
        << html.toStdString();
    // The replacement is made on a copy, because replace changes the string it is called on and
    // html is constant.
    form->codePane()->SetText(QString(html).replace(QStringLiteral("width=\"10\""), QStringLiteral("width=\"20\"")));
    form->CmdUpdate_Click();
    const QString page = control->DocumentHTML().value;
    EXPECT_TRUE(page.contains(QStringLiteral("width=\"20\""))) << page.toStdString();
    // One picture means the edited markup took the old one's place. A paste beside it would leave
    // two.
    EXPECT_EQ(page.count(QStringLiteral("<img")), 1) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("before")) && page.contains(QStringLiteral("after"))) << page.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(CodePanePageTest, BreakSourceOnAParagraphsSource)
{
    open("<html><head></head><body><p id=\"p\"><b>bold</b> <i>italic</i></p></body></html>");
    // The paragraph is selected with its tags, so Edit Source brings them along and there is a
    // closing tag for the last break to stand before.
    selectNode(QStringLiteral("#p"), false);
    form->mnuEditObj_Click();
    ASSERT_TRUE(form->codePane()->Text().contains(QStringLiteral("<b>bold</b> <i>italic</i>")))
        << form->codePane()->Text().toStdString();
    form->CommanZoom_MouseDown(2);
    EXPECT_TRUE(form->codePane()->Text().contains(QStringLiteral("<b>bold</b>\r\n<i>italic</i>\r\n</p>")))
        << form->codePane()->Text().toStdString();
    // The break after the paragraph's start tag is checked from its closing bracket on, which
    // leaves open how the page writes that tag.
    EXPECT_TRUE(form->codePane()->Text().contains(QStringLiteral(">\r\n<b>bold</b>")));
}

// One page per process: the write-back leaves the clipboard changed from outside
// the page, and a second page in the same process can then wait on it.
void CodePanePageTest::updateWithBrokenMarkup(const char* markup, const char* kept)
{
    // The second paragraph marks the limit: it has to come through the update untouched, directly
    // after the first.
    open("<html><head></head><body><p id=\"a\">one <b id=\"w\">two</b> three</p><p id=\"z\">after</p></body></html>");
    selectNode(QStringLiteral("#w"), true);
    form->mnuEditObj_Click();
    // The selected element's whole text brings the element along.
    EXPECT_EQ(form->codePane()->Text(), QStringLiteral("<b id=\"w\">two</b>"));
    form->codePane()->SetText(QString::fromLatin1(markup));
    form->CmdUpdate_Click();
    const QString page = control->DocumentHTML().value;
    EXPECT_TRUE(page.contains(QString::fromLatin1(kept))) << page.toStdString();
    // The old word is gone, so the markup replaced the selection and was not added beside it.
    EXPECT_FALSE(page.contains(QStringLiteral(">two<"))) << page.toStdString();
    // A table cannot stand in a paragraph: the engine closes it before the table
    // and carries the rest on after it; nothing beyond the paragraph changes.
    EXPECT_TRUE(page.contains(QStringLiteral("three</p><p id=\"z\">after</p></body>"))) << page.toStdString();
    // The source holds no div, so an end tag in the page could only have come from the stray one,
    // which the HTML parser drops.
    EXPECT_FALSE(page.contains(QStringLiteral("</div>"))) << page.toStdString();
    EXPECT_LE(page.count(QStringLiteral("<table")), 1);
}

TEST_F(CodePanePageTest, UpdateWithAnUnclosedTableReplacesOnlyTheSelection)
{
    // The cell, row and table are left open, and the engine closes them itself, so the page is
    // searched for the finished cell.
    updateWithBrokenMarkup("<table><tr><td>x", "<td>x</td>");
}

TEST_F(CodePanePageTest, UpdateWithAStrayEndTagReplacesOnlyTheSelection)
{
    // Only the text after the end tag is expected to survive, since that tag has nothing to close.
    updateWithBrokenMarkup("</div>stray", "stray");
}

} // namespace
