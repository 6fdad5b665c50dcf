// HTML at the page's selection, file links, the display-change handler and the context
// menu: tables against the fake control, and the web-engine control offscreen.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "htmleditor/dialogs/frmproperties.h"
#include "htmleditor/dialogs/inserttabledlg.h"
#include "tests/htmleditor/fakeeditcontrol.h"
#include "tests/support/pagescript.h"
#include "tests/support/testenv.h"
#include "tests/htmleditor/realpage.h"

#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/dhtmledit/dhtmledit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Checks how the main window works on the page's selection: inserting, wrapping and linking HTML,
// following display changes and filling the context menu. The first fixture puts a scripted fake
// behind MainForm: a test sets statuses, failures and selection text, calls the form's handler,
// then compares the commands, queries and pasted HTML the fake has logged. FileLinkTest adds real
// files in a temporary folder to that. The last fixture runs the same form over the web-engine
// control, where a page must be loaded and a selection made before a command, and the result is
// read back from the page's body. Both kinds share the application's clipboard, so each test
// clears it when it ends.
constexpr int kWait = 30000 * testenv::kSlowdown;

using realpage::optionsIn;

// Empty both when the clipboard holds nothing and when it holds plain text only, so a comparison
// with an empty string means "no HTML", not "no text".
QString clipboardHtml()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasHtml() ? data->html() : QString();
}

// ---------------------------------------------------------------- fake control

class SelectionFakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture keeps a bare pointer for scripting the fake and never deletes it; the same
        // object is handed to the form on the next line.
        control = new FakeEditControl;
        form = std::make_unique<MainForm>(control, optionsIn(dir));
        // Reading the selection goes through a scratch page, so that page has to be a fake as well
        // for these tests to do without a web engine.
        form->setScratchFactory([] { return new FakeEditControl; });
        // Records each menu the form hands over, so a test can count the openings and check which
        // menu it was.
        form->setPopupHook([this](QMenu* menu, const QPoint&) { popped.append(menu); });
        form->Form_Load(QString());
        // Loading the form already talks to the control. Draining that work and then emptying both
        // logs leaves only what the test itself causes in them; clearing before the drain could
        // let late entries in.
        control->drain();
        control->commands.clear();
        control->queries.clear();
    }

    // What the tests put on the clipboard does not outlive them.
    void TearDown() override { QApplication::clipboard()->clear(); }

    // Menu items are found by object name with the index in brackets, so 14 looks up
    // "mnuPopup(14)". An index without an item gives null, and callers do not check for it.
    QAction* popup(int index) const { return form->findChild<QAction*>(QStringLiteral("mnuPopup(%1)").arg(index)); }
    QLabel* panel2() const { return form->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2")); }

    QTemporaryDir dir;
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    QList<QMenu*> popped;
};

// Drives the handler with one status for all five buttons and a separate one for the block format,
// as the two follow different rules: a button is pressed at exactly 7, while the block format is
// shown at 3 and at 7.
TEST_F(SelectionFakeTest, DisplayChangeLatchesOnlyOnStatusSevenAndFillsTheBlockFormat)
{
    // Toolbar key and the command whose status decides whether that button is pressed.
    const std::pair<const char*, int> buttons[] = {{"Bold", 5000}, {"Italic", 5023}, {"Underline", 5048},
                                                   {"Numbers", 5030}, {"Bullets", 5051}};
    // The fake answers 5011 with this text. The list is given the same entry on the next line, so
    // that there is an item for the handler to make current.
    control->values.insert(5011, QStringLiteral("Heading 1"));
    form->findChild<QComboBox*>(QStringLiteral("List1"))->addItems({QStringLiteral("Paragraph"), QStringLiteral("Heading 1")});
    struct Row {
        int status;
        bool pressed;
        int blockStatus;
        const char* block;
    };
    // The order matters as well as the values. "Heading 1" is followed by a row that must empty
    // the box again, and the last row pairs pressed buttons with block status 2, which shows that
    // the box does not follow the buttons. Status 11 is above 7 and still presses nothing.
    for (const Row& row : {Row{7, true, 3, "Heading 1"}, Row{11, false, 7, "Heading 1"}, Row{3, false, 1, ""},
                           Row{1, false, 0, ""}, Row{7, true, 2, ""}}) {
        SCOPED_TRACE(row.status);
        for (const auto& [key, id] : buttons)
            control->statuses.insert(id, row.status);
        control->statuses.insert(5011, row.blockStatus);
        // The order check below looks for the first 5000 in the log, so queries from the row
        // before must be gone.
        control->queries.clear();
        form->DHTMLEdit1_DisplayChanged();
        for (const auto& [key, id] : buttons)
            EXPECT_EQ(form->toolbarButton(QString::fromLatin1(key))->isChecked(), row.pressed) << key;
        EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("List1"))->currentText(), QString::fromLatin1(row.block));
        // The status display asks first; then the eight buttons in their order, then the font
        // boxes, and the block format last.
        const qsizetype first = control->queries.indexOf(5000);
        // The buttons' queries do not start at index 0, so their start is searched for. A result
        // of -1 would mean Bold was never asked about, and the slice below would say nothing about
        // the order.
        ASSERT_GE(first, 0);
        EXPECT_EQ(control->queries.mid(first, 8), (QList<int>{5000, 5023, 5048, 5025, 5024, 5026, 5030, 5051}));
        EXPECT_EQ(control->queries.last(), 5011);
    }
    // The alignment group: the latched one is pressed, and none when none latches.
    const std::pair<const char*, int> group[] = {{"Left", 5025}, {"Center", 5024}, {"Right", 5026}};
    // Each round must also release the button pressed in the round before: 5025 presses Left, then
    // 5024 must press Center and let Left go. The 0 matches no command, so all three get status 3
    // and Right, pressed last, has to come up.
    for (const int latched : {5025, 5024, 5026, 0}) {
        SCOPED_TRACE(latched);
        for (const auto& [key, id] : group)
            control->statuses.insert(id, id == latched ? 7 : 3);
        form->DHTMLEdit1_DisplayChanged();
        for (const auto& [key, id] : group)
            EXPECT_EQ(form->toolbarButton(QString::fromLatin1(key))->isChecked(), id == latched) << key;
    }

    // A failing step shows its description; a page that is gone keeps "Link Error".
    control->statuses.insert(5011, 3);
    // The last table row left 5011 at 2, where the block format stays empty. It is back at 3 by
    // now, so the handler goes on to the step that this failure breaks.
    control->failures.insert(5011, {5, QStringLiteral("no block format here")});
    form->DHTMLEdit1_DisplayChanged();
    EXPECT_EQ(panel2()->property("picture").toString(), QStringLiteral("ERR"));
    EXPECT_EQ(panel2()->text(), QStringLiteral("no block format here"));
    // The failure for 5011 is still in place, so this also shows that a page that is gone wins
    // over the description of a single failing step.
    control->dead = true;
    form->DHTMLEdit1_DisplayChanged();
    EXPECT_EQ(panel2()->property("picture").toString(), QStringLiteral("ERR"));
    EXPECT_EQ(panel2()->text(), QStringLiteral("Link Error"));
    // The fake still holds status 7 for 5000 from the last table row, so an unpressed Bold shows
    // that the handler does not keep or trust the old state once the page is gone.
    EXPECT_FALSE(form->toolbarButton(QStringLiteral("Bold"))->isChecked());
}

// Checks the menu group by group: one command's status decides for every item of its group, and
// the command is asked about once however many items depend on it.
TEST_F(SelectionFakeTest, ContextMenuShowsEachGroupByItsStatusAskingOncePerGroup)
{
    // Items per group: the status asked, and which items it enables (e) or shows (s).
    struct Row {
        const char* name;
        int id;
        QList<int> enabled;
        QList<int> shown;
    };
    // One status can work in two ways: for copy it enables item 4 and shows or hides item 11. The
    // table group has six items that appear and vanish together.
    const Row rows[] = {
        {"cut", 5003, {3}, {}},
        {"copy", 5002, {4}, {11}},
        {"paste", 5032, {5}, {}},
        {"select all", 5035, {7}, {}},
        {"font", 5009, {}, {8, 9}},
        {"table", 5021, {}, {16, 17, 18, 19, 20, 21}},
        {"remove format", 5034, {}, {22, 23}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The limit is 3 for both kinds of item: 0 and 1 switch them off, while 3, 7 and 11 switch
        // them on. So 11 counts as available here, although it does not press a toolbar button.
        for (const int status : {0, 1, 3, 7, 11}) {
            control->statuses.insert(row.id, status);
            form->DHTMLEdit1_ShowContextMenu();
            for (int item : row.enabled)
                EXPECT_EQ(popup(item)->isEnabled(), status >= 3) << item << " at " << status;
            for (int item : row.shown)
                EXPECT_EQ(popup(item)->isVisible(), status >= 3) << item << " at " << status;
        }
    }
    // The position pair: 7 offers 1D, 3 offers 2D, anything else neither (nor its separator).
    for (const auto& [status, oneD, twoD] : {std::tuple{7, true, false}, std::tuple{3, false, true}, std::tuple{1, false, false},
                                             std::tuple{11, false, false}, std::tuple{7, true, false}}) {
        // Status 7 comes round again at the end, after 1 and 11 have hidden the whole group, so
        // items that were hidden must also come back.
        SCOPED_TRACE(status);
        control->statuses.insert(5028, status);
        form->DHTMLEdit1_ShowContextMenu();
        // Item 13 is the pair's separator and goes with whichever of the two is offered; it must
        // not stand alone when neither is.
        EXPECT_EQ(popup(13)->isVisible(), oneD || twoD);
        EXPECT_EQ(popup(14)->isVisible(), oneD);
        EXPECT_EQ(popup(15)->isVisible(), twoD);
    }
    EXPECT_EQ(popup(14)->text(), QStringLiteral("Set Position to 1D"));
    // The two blanks after "Set" belong to the item's text and are compared exactly.
    EXPECT_EQ(popup(15)->text(), QStringLiteral("Set  Position to 2D"));

    // Both logs are emptied so that they hold exactly one opening. The query list below is then
    // the full sequence, with 5002 and 5021 in it once although several items hang on each.
    control->queries.clear();
    popped.clear();
    form->DHTMLEdit1_ShowContextMenu();
    EXPECT_EQ(control->queries, (QList<int>{5003, 5002, 5032, 5035, 5009, 5028, 5021, 5034}));
    ASSERT_EQ(popped.size(), 1);
    EXPECT_EQ(popped.first(), form->popupMenu());
    EXPECT_EQ(form->popupMenu()->objectName(), QStringLiteral("POP"));
    EXPECT_EQ(form->popupMenu()->title(), QStringLiteral("mnuPOP"));
    // Undo, Redo and the fixed separators are never changed.
    for (int item : {0, 1, 2, 6, 10})
        EXPECT_TRUE(popup(item)->isVisible() && popup(item)->isEnabled()) << item;
}

TEST_F(SelectionFakeTest, EditObjectAndPropertiesAppearTogetherWithTheEditMenusItem)
{
    auto* editObject = form->findChild<QAction*>(QStringLiteral("nmuEditObj2"));
    // A selection of type Control shows the items. For type Text the tag decides: TABLE shows
    // them, P and A do not.
    for (const auto& [type, tag, shown] : {std::tuple{"Control", "IMG", true}, std::tuple{"Text", "P", false},
                                           std::tuple{"Text", "A", false}, std::tuple{"Text", "TABLE", true}}) {
        SCOPED_TRACE(tag);
        control->selectionType = QString::fromLatin1(type);
        control->activeTag = QString::fromLatin1(tag);
        // Has to run before the menu is opened: it brings the Edit menu's item up to date with the
        // selection, and popup items 12 and 24 are expected to agree with that item. The check
        // after it is fatal because the rest of the round rests on it.
        form->UpdateSelectionStatus();
        ASSERT_EQ(editObject->isVisible(), shown);
        form->DHTMLEdit1_ShowContextMenu();
        EXPECT_EQ(popup(12)->isVisible(), shown);
        EXPECT_EQ(popup(24)->isVisible(), shown);
    }
}

// Calls the click handler by index, without opening the menu, and compares the one command it
// runs. Items 11, 12 and 24 are not in the table because they fill the code pane, which is checked
// further down.
TEST_F(SelectionFakeTest, ContextMenuPicksRunTheirCommands)
{
    struct Row {
        int index;
        int id; // 0: nothing runs
        int option;
    };
    // Only item 9 passes an option other than 0. Items 14 and 15 run the same command, 5028, so
    // the two texts stand for the two directions of one switch. The indexes 25 and -1 must be
    // passed over without running anything.
    const Row rows[] = {{0, 5049, 0}, {1, 5033, 0}, {2, 0, 0},     {3, 5003, 0},  {4, 5002, 0},  {5, 5032, 0},
                        {6, 0, 0},    {7, 5035, 0}, {8, 0, 0},     {9, 5009, 1},  {10, 0, 0},    {13, 0, 0},
                        {14, 5028, 0}, {15, 5028, 0}, {16, 0, 0},  {17, 5021, 0}, {18, 5020, 0}, {19, 0, 0},
                        {20, 5007, 0}, {21, 5006, 0}, {22, 0, 0},  {23, 5034, 0}, {25, 0, 0},    {-1, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        control->commands.clear();
        form->mnuPopup_Click(row.index);
        if (row.id == 0) {
            EXPECT_TRUE(control->commands.isEmpty());
            // With nothing logged, the checks below would read the first entry of an empty list.
            continue;
        }
        ASSERT_EQ(control->commands.size(), 1);
        EXPECT_EQ(control->commands.first().id, row.id);
        EXPECT_EQ(control->commands.first().option, row.option);
    }
    // A refused command is passed over without a word (an unexpected box fails the test).
    control->failures.insert(5021, {0x80040100u, QStringLiteral("refused")});
    form->mnuPopup_Click(17);

    // Edit Object puts the selected element into the code pane; Edit Source the selection's
    // HTML read through the scratch page; Properties opens the inspector as well.
    control->selectionType = QStringLiteral("Control");
    control->activeHtml = QStringLiteral("<img src=\"a.png\">");
    form->mnuPopup_Click(12);
    EXPECT_EQ(form->codePaneText(), control->activeHtml);
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));

    // The tag is emptied before each pick, so "Insert2" must come from the pick being tested and
    // not from the one before.
    form->Tag.clear();
    control->selectionHtml = QStringLiteral("some <b>bold</b> text");
    form->mnuPopup_Click(11);
    // The pane holds the selection's HTML here, not activeHtml, which is what Edit Object put
    // there a moment ago.
    EXPECT_EQ(form->codePaneText(), control->selectionHtml);
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
    EXPECT_EQ(clipboardHtml(), control->selectionHtml) << "the clipboard keeps the copied selection";

    form->Tag.clear();
    form->mnuPopup_Click(24);
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
    EXPECT_EQ(form->codePaneText(), control->activeHtml);
    // Looked up among the form's children, so the inspector is found only if it was made under the
    // main window; the parent check below asks for the form itself, not a widget between them.
    auto* inspector = form->findChild<htmleditor::frmProperties*>();
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(inspector->parentWidget(), form.get());
    inspector->close();
}

TEST_F(SelectionFakeTest, InsertionsFrameTheHtmlAndReportAFailureOnceAtTheEnd)
{
    // Collects the message boxes, so the test can tell that none appeared at first and exactly one
    // at the end.
    testenv::MessageRecorder messages;
    // A known text on the clipboard makes any touch by the two empty calls visible.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    form->InsertHTMLAtSelection(QString());
    form->ReplaceSelectionHTML(QString());
    EXPECT_TRUE(control->commands.isEmpty());
    EXPECT_TRUE(control->pasted.isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept")) << "empty HTML leaves the clipboard alone";

    // With a selection: inserting keeps it behind the HTML, replacing drops it; either way it
    // ends on the clipboard, in place of what was there.
    control->selectionHtml = QStringLiteral("<b>word</b>");
    // The HTML is pasted over the selection, so inserting has to carry the old selection along
    // behind it: "<i>new</i>" over "<b>word</b>" is pasted as "<i>new</i><b>word</b>". Replacing
    // pastes its HTML alone.
    form->InsertHTMLAtSelection(QStringLiteral("<i>new</i>"));
    form->ReplaceSelectionHTML(QStringLiteral("<u>other</u>"));
    EXPECT_EQ(control->pasted, (QList<QString>{QStringLiteral("<i>new</i><b>word</b>"), QStringLiteral("<u>other</u>")}));
    EXPECT_EQ(clipboardHtml(), QStringLiteral("<b>word</b>"));
    EXPECT_TRUE(messages.shown.isEmpty());

    // Without one: the HTML alone, and the clipboard is left empty.
    control->selectionHtml.clear();
    control->pasted.clear();
    form->InsertHTMLAtSelection(QStringLiteral("<br>"));
    EXPECT_EQ(control->pasted, QList<QString>{QStringLiteral("<br>")});
    // The selection from the calls before was still on the clipboard, so an insertion at a caret
    // clears it rather than leaving it there.
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());

    // Two steps fail in one call, the copy with "first" and then the paste. One box must appear,
    // and it must carry the later failure.
    control->failures.insert(5002, {5, QStringLiteral("first")});
    control->failures.insert(FakeEditControl::kPasteHtmlFailure, {0x80004005u, QStringLiteral("the range refuses it")});
    form->InsertHTMLAtSelection(QStringLiteral("<hr>"));
    ASSERT_EQ(messages.shown.size(), 1);
    // The number is shown as a signed 32-bit value: 0x80004005 is 2147500037, and less 4294967296
    // that is -2147467259. The spelling of the title is part of what is compared.
    EXPECT_EQ(messages.shown.first().title, QStringLiteral("DeActivate UI Objrct error -2147467259"));
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("DeActivate UI Objrct: the range refuses it"));
    EXPECT_EQ(messages.shown.first().icon, platform::MsgIcon::Critical);
}

TEST_F(SelectionFakeTest, WrapSelectionReplacesTheSelectionWithItsWrappedHtml)
{
    control->selectionHtml = QStringLiteral("<b>word</b>");
    // The wrapped HTML is both returned to the caller and pasted, and the two must be the same
    // text.
    EXPECT_EQ(form->WrapSelection(QStringLiteral("supscript")), QStringLiteral("<SUP><b>word</b></SUP>"));
    EXPECT_EQ(control->pasted, QList<QString>{QStringLiteral("<SUP><b>word</b></SUP>")});
    // Read through the scratch page, then replaced: a copy for the reading and one for the
    // replacement, never a second edit of the page.
    EXPECT_EQ(control->commandIds(), (QList<int>{5002, 5002}));
}

// Adds real files to the fake control: sources and the page's folder lie under the fixture's
// temporary directory, so copies can be checked on disk while the link commands are only logged.
class FileLinkTest : public SelectionFakeTest {
protected:
    // Creates the folder if needed and replaces a file already there. The file is closed when the
    // function returns, so the bytes are on disk for the code under test to read.
    QString write(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        // A marker instead of an empty array, so a file that is missing cannot pass for one that
        // is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
};

TEST_F(FileLinkTest, RefusalsLeaveThePageAlone)
{
    testenv::MessageRecorder messages;
    // At status 1 the link command is not available, which sends the form to its fallback; there
    // the element's tag decides between a refusal and pasted HTML.
    control->statuses.insert(5016, 1);
    // The folder ends in a slash because file names are appended to it directly, here and in the
    // tests below.
    const QString page = dir.filePath(QStringLiteral("page")) + QLatin1Char('/');
    const QString source = write(dir.filePath(QStringLiteral("files")), QStringLiteral("a.png"), "new");
    // The texts are compared letter for letter, including the blank at the end of each.
    const std::pair<const char*, const char*> rows[] = {
        {"TABLE", "You cant Put Hyperlink on this Table, mark a object in the table. "},
        {"BUTTON", "You cant Put Hyperlink on this Button , Use code to do that "},
        {"EMBED", "You cant Put Hyperlink on this <EMBED> Object Unmark object. "},
        {"INPUT", "You cant Put Hyperlink on this <INPUT> Object Unmark object. "},
        {"SELECT", "You cant Put Hyperlink on this <SELECT> Object Unmark object. "},
        {"HR", "You cant Put Hyperlink on this <HR> Object Unmark object. "},
        {"DIV", "You cant Put Hyperlink on this <DIV> Object Unmark object. "},
    };
    for (const auto& [tag, text] : rows) {
        SCOPED_TRACE(tag);
        messages.shown.clear();
        // The form reads the current element's tag from the status bar's tool tip, so setting that
        // is enough to stand in for a selection.
        form->statusBar()->setToolTip(QString::fromLatin1(tag));
        form->InsertFileHyperlink(source, page);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().text, QString::fromLatin1(text));
        EXPECT_EQ(messages.shown.first().title, MainForm::kAppName);
        EXPECT_TRUE(control->pasted.isEmpty());
        EXPECT_FALSE(QFile::exists(page + QStringLiteral("a.png"))) << "nothing is copied";
    }
    // Looks at the whole log after all rows: the unavailable link command was not tried for any of
    // the tags.
    EXPECT_EQ(control->commandIds().count(5016), 0);
}

// A copy into the page folder that cannot be made (a link planted under the file's
// name, a folder of that name) is said with its reason; what stands there is left as
// it was and nothing is written through the link.
TEST_F(FileLinkTest, ACopyThatCannotBeMadeIsSaidAndWritesNothing)
{
    const QString page = dir.filePath(QStringLiteral("page")) + QLatin1Char('/');
    const QString source = write(dir.filePath(QStringLiteral("files")), QStringLiteral("a.png"), "new");
    const QString thesis = write(dir.path(), QStringLiteral("thesis.txt"), "thesis");
    const QString target = page + QStringLiteral("a.png");
    // The link command is available, so the failing copy is the only thing that can stop the link.
    control->statuses.insert(5016, 3);
    for (const bool planted : {true, false}) {
        SCOPED_TRACE(planted ? "a link at the name" : "a folder at the name");
        // The link and the folder are made inside the page's folder, which therefore has to exist
        // first.
        QDir().mkpath(page);
        ASSERT_TRUE(planted ? QFile::link(thesis, target) : QDir().mkpath(target));
        testenv::MessageRecorder messages;
        form->InsertFileHyperlink(source, page);
        ASSERT_EQ(messages.shown.size(), 1);
        // The box must name the full target path, so the user can tell which file is in the way.
        EXPECT_TRUE(messages.shown.first().text.contains(target)) << messages.shown.first().text.toStdString();
        EXPECT_EQ(messages.shown.first().icon, platform::MsgIcon::Critical);
        EXPECT_EQ(QFileInfo(target).isSymLink(), planted);
        // isDir follows a link, and thesis.txt is a plain file, so this is false in the link's
        // round and true in the folder's.
        EXPECT_EQ(QFileInfo(target).isDir(), !planted);
        EXPECT_EQ(read(thesis), QByteArray("thesis"));
        EXPECT_EQ(read(source), QByteArray("new"));
        // Removes the link and not the file it points to, which frees the name for the folder
        // round. The folder of the last round is left for the temporary directory to clear away.
        QFile::remove(target);
    }
}

TEST_F(FileLinkTest, LinksTheBareNameAndCopiesOnlyFromAnotherFolder)
{
    const QString page = dir.filePath(QStringLiteral("page")) + QLatin1Char('/');
    // A name with a blank and quotes has to go two ways: unchanged to the copy and the link
    // command, and with &quot; in pasted HTML.
    const QString source = write(dir.filePath(QStringLiteral("files")), QStringLiteral("a \"b\".png"), "new");
    write(page, QStringLiteral("a \"b\".png"), "old");

    // The older file of that name beside the page is the user's: kept when they say
    // No, and then nothing is linked.
    control->statuses.insert(5016, 3);
    {
        // The inner block ends this recorder, which answers No, before the next one is set up to
        // answer Yes.
        testenv::MessageRecorder messages(platform::MsgAnswer::No);
        form->InsertFileHyperlink(source, page);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().buttons, platform::MsgButtons::YesNo);
        // The question comes before the link: after No, neither the file nor the page has changed.
        EXPECT_TRUE(control->commandIds().isEmpty());
        EXPECT_EQ(read(page + QStringLiteral("a \"b\".png")), QByteArray("old"));
    }
    // Yes: replaced, and the link command takes the selection.
    testenv::MessageRecorder messages(platform::MsgAnswer::Yes);
    form->InsertFileHyperlink(source, page);
    ASSERT_EQ(messages.shown.size(), 1);
    ASSERT_EQ(control->commandIds(), QList<int>{5016});
    EXPECT_EQ(control->commands.first().option, 2);
    // The link's value is the bare name without a folder, as the copy lies beside the page.
    EXPECT_EQ(control->commands.first().value.toString(), QStringLiteral("a \"b\".png"));
    EXPECT_EQ(read(page + QStringLiteral("a \"b\".png")), QByteArray("new")) << "the older file is replaced";

    // Unavailable on a paragraph: a new paragraph with the link in front of the selection,
    // the name written as text.
    control->statuses.insert(5016, 1);
    form->statusBar()->setToolTip(QStringLiteral("P"));
    // This file is already in the page's folder, so it is linked where it is; its bytes are
    // compared below to show that it was not copied over itself.
    const QString inPage = write(page, QStringLiteral("here.png"), "here");
    form->InsertFileHyperlink(inPage, page);
    form->InsertFileHyperlink(source, page);
    EXPECT_EQ(control->pasted,
              (QList<QString>{QStringLiteral("<p><a href=\"here.png\"> here.png</a></p>"),
                              QStringLiteral("<p><a href=\"a &quot;b&quot;.png\"> a &quot;b&quot;.png</a></p>")}));
    EXPECT_EQ(read(inPage), QByteArray("here"));

    // An address is linked whole and nothing is copied; nor is anything without a destination.
    control->commands.clear();
    control->statuses.insert(5016, 3);
    form->InsertFileHyperlink(QStringLiteral("http://example.org/a/b.html"), QString());
    ASSERT_EQ(control->commands.size(), 1);
    // The whole address is kept; cutting it down to its last part, as is done for files, would
    // give "b.html".
    EXPECT_EQ(control->commands.first().value.toString(), QStringLiteral("http://example.org/a/b.html"));
    const QString other = write(dir.filePath(QStringLiteral("other")), QStringLiteral("c.png"), "c");
    // A lone slash counts as no destination, so no copy of the file may turn up in the page's
    // folder.
    form->InsertFileHyperlink(other, QStringLiteral("/"));
    EXPECT_FALSE(QFile::exists(page + QStringLiteral("c.png")));
}

// ---------------------------------------------------------------- web-engine control

class SelectionRealTest : public ::testing::Test {
protected:
    // Neither a scratch factory nor Form_Load is used here: the form reads selections through its
    // own scratch page, and each test loads the page it needs.
    void SetUp() override
    {
        control = new DhtmlEditControl;
        form = std::make_unique<MainForm>(control, optionsIn(dir));
        form->setPopupHook([this](QMenu* menu, const QPoint&) { popped.append(menu); });
        form->resize(640, 480);
    }

    void TearDown() override { QApplication::clipboard()->clear(); }

    void load(const QString& body) { realpage::load(control, body); }
    QVariant evaluate(const QString& code) { return realpage::evaluate(control, code); }
    // Ends with a harmless command whose answer brings the control up to date with the new
    // selection, so tests can call the form straight afterwards. A selection made through evaluate
    // does not do that.
    void select(const QString& selector, int from, int to) { realpage::select(control, selector, from, to); }
    QString body() { return realpage::body(control); }

    QTemporaryDir dir;
    DhtmlEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    QList<QMenu*> popped;
};

TEST_F(SelectionRealTest, InsertAndReplaceAroundASelectedWord)
{
    struct Row {
        const char* name;
        bool insert;
        int from, to;
        const char* page;
        const char* clipboard;
    };
    // Offsets count letters in "one two three": 4 to 7 covers "two", and 4 to 4 is a caret in
    // front of it. The last column is the HTML left on the clipboard, empty for the caret as
    // nothing was selected.
    const Row rows[] = {
        {"insert before a word", true, 4, 7, "<p id=\"p\">one <i>new</i>two three</p>", "two"},
        {"replace a word", false, 4, 7, "<p id=\"p\">one <i>new</i> three</p>", "two"},
        {"insert at a caret", true, 4, 4, "<p id=\"p\">one <i>new</i>two three</p>", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Plain text put there beforehand, so the checks below can tell that the call replaced it
        // even when it leaves no HTML behind.
        QApplication::clipboard()->setText(QStringLiteral("earlier"));
        // A fresh page for each row, so that the text offsets hold and the undo at the end goes
        // back to this page and not to the row before.
        load(QStringLiteral("<p id=\"p\">one two three</p>"));
        select(QStringLiteral("#p"), row.from, row.to);
        if (row.insert)
            form->InsertHTMLAtSelection(QStringLiteral("<i>new</i>"));
        else
            form->ReplaceSelectionHTML(QStringLiteral("<i>new</i>"));
        // The engine keeps the blanks at the insertion's edges visible as non-breaking ones.
        EXPECT_EQ(body().replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")), QString::fromLatin1(row.page));
        EXPECT_EQ(clipboardHtml(), QString::fromLatin1(row.clipboard));
        EXPECT_NE(QApplication::clipboard()->text(), QStringLiteral("earlier"));
        // One step of the page's undo gives the page back.
        ASSERT_FALSE(control->ExecCommand(5049, EditControl::kDefault).error.failed());
        // Compared without turning &nbsp; into blanks, so undo has to bring back the plain blanks
        // too and not only the words.
        EXPECT_EQ(body(), QStringLiteral("<p id=\"p\">one two three</p>"));
    }
}

TEST_F(SelectionRealTest, SelectionHtmlComesBackWithoutTheScratchSkeletonAndRoundTrips)
{
    load(QStringLiteral("<p id=\"p\">one <b id=\"b\">two</b> three</p>"
                        "<p id=\"q\">a <a href=\"x.html\">link</a> and <span class=\"k\">more</span></p>"));
    select(QStringLiteral("#p"), 2, 2);
    EXPECT_EQ(form->GetSelectionHTML(), QString()) << "a caret";
    // Only the three letters inside the element are selected, yet the HTML has to come back with
    // the surrounding <b> and its id.
    select(QStringLiteral("#b"), 0, 3);
    EXPECT_EQ(form->GetSelectionHTML(), QStringLiteral("<b id=\"b\">two</b>"));
    EXPECT_EQ(clipboardHtml(), QStringLiteral("<b id=\"b\">two</b>")) << "the clipboard keeps the copied selection";
    select(QStringLiteral("#q"), -1, -1);
    const QString paragraph = QStringLiteral("<p id=\"q\">a <a href=\"x.html\">link</a> and <span class=\"k\">more</span></p>");
    EXPECT_EQ(form->GetSelectionHTML(), paragraph) << "the page's own markup, no styles added";

    // Copy and paste elsewhere gives the same markup back.
    evaluate(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents(document.getElementById('q'));"
                            "var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
    ASSERT_FALSE(control->ExecCommand(5002, EditControl::kDefault).error.failed());
    const QString inline_ = QStringLiteral("a <a href=\"x.html\">link</a> and <span class=\"k\">more</span>");
    EXPECT_EQ(clipboardHtml(), inline_);
    select(QStringLiteral("#p"), 0, 0);
    ASSERT_FALSE(control->ExecCommand(5032, EditControl::kDefault).error.failed());
    // The caret was at offset 0, so the pasted markup has to stand between the opening tag and
    // "one ".
    EXPECT_TRUE(body().startsWith(QStringLiteral("<p id=\"p\">") + inline_ + QStringLiteral("one ")))
        << body().toStdString();
    // Web engines may write computed styles into HTML they copy or paste; none may end up in the
    // page.
    EXPECT_FALSE(body().contains(QStringLiteral("style="))) << body().toStdString();

    // Cut takes the selection's markup and removes it, as one undo step.
    select(QStringLiteral("#b"), 0, 3);
    // Taken after the paste above, so a single undo has to bring back the cut word and leave the
    // paste in place.
    const QString before = body();
    ASSERT_FALSE(control->ExecCommand(5003, EditControl::kDefault).error.failed());
    EXPECT_EQ(clipboardHtml(), QStringLiteral("<b id=\"b\">two</b>"));
    EXPECT_FALSE(body().contains(QStringLiteral("two")));
    ASSERT_FALSE(control->ExecCommand(5049, EditControl::kDefault).error.failed());
    EXPECT_EQ(body(), before);
}

TEST_F(SelectionRealTest, WrapSelectionSurroundsABoldWordAsOneUndoStep)
{
    load(QStringLiteral("<p id=\"p\">one <b id=\"b\">two</b> three</p>"));
    select(QStringLiteral("#b"), 0, 3);
    // The returned text keeps <SUP> as it was written, while the body read below has <sup>,
    // because innerHTML spells the names of HTML elements in lower case.
    EXPECT_EQ(form->WrapSelection(QStringLiteral("supscript")), QStringLiteral("<SUP><b id=\"b\">two</b></SUP>"));
    EXPECT_EQ(body().replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")),
              QStringLiteral("<p id=\"p\">one <sup><b id=\"b\">two</b></sup> three</p>"));
    // Taking the word out and putting the wrapped one in must count as one step: a single undo
    // gives the first page back.
    ASSERT_FALSE(control->ExecCommand(5049, EditControl::kDefault).error.failed());
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\">one <b id=\"b\">two</b> three</p>"));
}

TEST_F(SelectionRealTest, BoldOnAWordPressesBold)
{
    load(QStringLiteral("<p id=\"p\">one two three</p>"));
    QAction* bold = form->toolbarButton(QStringLiteral("Bold"));
    select(QStringLiteral("#p"), 4, 7);
    ASSERT_FALSE(control->ExecCommand(5000, EditControl::kDontPrompt).error.failed());
    QSignalSpy toggled(bold, &QAction::toggled);
    // The button follows the page's report, which may arrive later. The state is looked at before
    // each wait, because a toggle that came before the spy was made would otherwise be waited for
    // in vain.
    while (!bold->isChecked())
        ASSERT_TRUE(toggled.wait(kWait));
    EXPECT_TRUE(body().contains(QStringLiteral("<b>two</b>"))) << body().toStdString();
    // Letters 0 to 2 lie in "one ", outside the new bold element, so the button has to come up
    // again without any command being run on it.
    select(QStringLiteral("#p"), 0, 2);
    while (bold->isChecked())
        ASSERT_TRUE(toggled.wait(kWait));
}

TEST_F(SelectionRealTest, PositionedDivOffersOneDThenTwoD)
{
    load(QStringLiteral("<div id=\"d\" style=\"position: absolute; left: 10px; top: 20px\">layer</div>"));
    // A caret inside the layer is enough; the element itself need not be selected for the position
    // items to apply.
    select(QStringLiteral("#d"), 1, 1);
    form->DHTMLEdit1_ShowContextMenu();
    ASSERT_EQ(popped.size(), 1);
    QMenu* menu = form->popupMenu();
    // Searches the popup menu itself rather than the whole form, so an item found here is known to
    // belong to the menu that opened.
    auto item = [menu](int i) { return menu->findChild<QAction*>(QStringLiteral("mnuPopup(%1)").arg(i)); };
    EXPECT_TRUE(item(14)->isVisible());
    EXPECT_FALSE(item(15)->isVisible());
    item(14)->trigger();
    EXPECT_FALSE(body().contains(QStringLiteral("absolute"))) << body().toStdString();
    // The menu is filled when it opens, so it is opened again to see the new state: with the
    // position gone, the offer changes from 1D to 2D.
    form->DHTMLEdit1_ShowContextMenu();
    EXPECT_FALSE(item(14)->isVisible());
    EXPECT_TRUE(item(15)->isVisible());
    EXPECT_EQ(item(15)->text(), QStringLiteral("Set  Position to 2D"));
}

TEST_F(SelectionRealTest, PropertiesSetsTheElementsAttributesAndCancelRaises32755)
{
    load(QStringLiteral("<p id=\"p\" class=\"a\" title=\"t\">text</p>"));
    select(QStringLiteral("#p"), 1, 1);
    QVariantMap offered;
    bool accept = true;
    // The answer goes both ways: on entry it holds the element's present attributes, on return the
    // ones to set, and returning false cancels. The function refers to offered and accept by
    // reference, so changing accept later changes the answer of the same prompt.
    control->edit()->setPrompt([&](int id, QVariant* answer) {
        EXPECT_EQ(id, 5052);
        offered = answer->toMap();
        if (!accept)
            return false;
        *answer = QVariantMap{{QStringLiteral("id"), QStringLiteral("p")}, {QStringLiteral("align"), QStringLiteral("center")}};
        return true;
    });
    EXPECT_EQ(control->QueryStatus(5052).value, EditControl::kEnabled);
    ASSERT_FALSE(control->ExecCommand(5052, EditControl::kPrompt).error.failed());
    EXPECT_EQ(offered, (QVariantMap{{QStringLiteral("id"), QStringLiteral("p")}, {QStringLiteral("class"), QStringLiteral("a")},
                                    {QStringLiteral("title"), QStringLiteral("t")}}));
    // The answer is the full new set and not a list of changes: class and title were offered but
    // not returned, so they are gone, while id stays and align is added.
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\" align=\"center\">text</p>"));

    accept = false;
    EXPECT_EQ(control->ExecCommand(5052, EditControl::kPrompt).error.number, 32755u);
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\" align=\"center\">text</p>"));
    // A name the page cannot hold changes nothing.
    EXPECT_TRUE(control->ExecCommand(5052, EditControl::kDontPrompt, QVariantMap{{QStringLiteral("a b"), QStringLiteral("x")}})
                    .error.failed());
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\" align=\"center\">text</p>"));
}

} // namespace

// A page just opened, never clicked into: Insert on the table dialog puts the
// table into the page.
TEST_F(SelectionRealTest, InsertTableWorksOnAPageNeverClickedInto)
{
    load(QStringLiteral("<p id=\"p\">one two</p>"));
    // The premise of the test: the page has no selection at all, not even a caret, so the
    // insertion has to find its own place.
    ASSERT_EQ(evaluate(QStringLiteral("getSelection().rangeCount")).toInt(), 0);
    form->TableSub_Click(0);
    htmleditor::InsertTableDlg* dialog = form->insertTableDialog();
    ASSERT_NE(dialog, nullptr);
    // The first number is the rows and the second the cells in a row; the script below counts both
    // back from the page as "2x3".
    dialog->gridPick(2, 3);
    testenv::MessageRecorder boxes;
    dialog->OkCmd_Click();
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('table tr').length + 'x' + "
                                      "document.querySelectorAll('table tr:first-child td').length"))
                  .toString(),
              QStringLiteral("2x3"))
        << body().toStdString();
    // The table must come after the text that was there, with the paragraph unchanged.
    EXPECT_TRUE(body().startsWith(QStringLiteral("<p id=\"p\">one two</p>"))) << body().toStdString();
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A page shown for browsing takes no table: one box says so.
    control->SetBrowseMode(true);
    const QString before = body();
    form->TableSub_Click(0);
    // Fetched again after the second click rather than reusing the earlier pointer. The dialog
    // still opens in browse mode; the refusal comes only when it is accepted.
    dialog = form->insertTableDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->OkCmd_Click();
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(body(), before);
}


// The status panel's words as the author sees them: "{Text} <B>" drawn as written,
// and the loader's word still there once the page it refused is shown for browsing.
TEST_F(SelectionRealTest, StatusPanelShowsItsWordsAsWritten)
{
    auto* panel2 = form->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2"));
    ASSERT_NE(panel2, nullptr);
    form->show();
    // Compares pixels, as the label's text alone cannot show whether "<B>" was drawn as letters or
    // taken for a tag. The second label takes over alignment, margins, size and parent, so only
    // the way the text is read can make the pictures differ.
    const auto drawnAsPlainText = [&] {
        // The same words drawn as plain text, beside it in the same bar.
        QLabel plain(panel2->parentWidget());
        plain.setTextFormat(Qt::PlainText);
        plain.setAlignment(panel2->alignment());
        plain.setContentsMargins(panel2->contentsMargins());
        plain.setText(panel2->text());
        plain.setGeometry(panel2->geometry());
        const QImage shown = panel2->grab().toImage();
        const QImage expected = plain.grab().toImage();
        if (shown != expected) {
            // When they differ, both pictures are kept in the system's temporary folder for a look
            // after the run.
            shown.save(QDir::temp().filePath(QStringLiteral("panel2-shown.png")));
            expected.save(QDir::temp().filePath(QStringLiteral("panel2-expected.png")));
        }
        return shown == expected;
    };

    load(QStringLiteral("<p id=\"p\">one <b id=\"b\">two</b></p>"));
    QSignalSpy changes(control, &EditControl::DisplayChanged);
    select(QStringLiteral("#b"), 0, 3);
    // The panel may pass through other texts first, so it is checked after each change, up to 20
    // times. The waits share one kWait between them, 1500 ms each before the slowdown factor, and
    // a wait that runs out is no failure yet: the check after the loop decides.
    for (int i = 0; i < 20 && panel2->text() != QStringLiteral("{Text} <B>"); ++i)
        changes.wait(kWait / 20);
    ASSERT_EQ(panel2->text(), QStringLiteral("{Text} <B>"));
    EXPECT_TRUE(drawnAsPlainText());

    // A frameset is shown for browsing; the loader's word outlasts that view's own updates.
    const QString frameset = dir.filePath(QStringLiteral("frames.htm"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
        frameset), "<html><head><title>F</title></head><frameset cols=\"50%,50%\"><frame src=\"a.htm\"></frameset></html>"));
    testenv::MessageRecorder boxes;
    // Both spies are set up before the load, so signals sent during the call itself are counted
    // too.
    QSignalSpy complete(control, &EditControl::DocumentComplete);
    QSignalSpy displayed(control, &EditControl::DisplayChanged);
    QString path = frameset;
    form->DHTMLLoad2(path);
    ASSERT_EQ(boxes.shown.size(), 1);
    // The count is looked at first because wait only notices signals that come after it starts.
    ASSERT_TRUE(complete.count() > 0 || complete.wait(kWait));
    // The browse view reports its state once it is shown; the loader's word must
    // outlast that report, so the check waits for it.
    ASSERT_TRUE(!displayed.isEmpty() || displayed.wait(kWait));
    // Delivers events already queued, so an update of the panel that the report set off has had
    // its chance to replace the word before it is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(panel2->text(), QStringLiteral("FRAMESET"));
    EXPECT_TRUE(drawnAsPlainText());
}
