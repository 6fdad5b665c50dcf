/*
 * Drives a MainForm whose edit control is a FakeEditControl, so that a test can set what the
 * control answers (statuses, failures, selectionHtml, dead) and then read what the form sent to it
 * (commands, pasted). The fixture builds and loads the form on a temporary folder, and the tests
 * act through the form's own slots or through widgets and actions found by object name. They
 * compare the tool bar with a fixed table, then follow command states into the menus, refusals
 * into the status panel, and text into pastes. The last test shows the window and compares drawn
 * pixels, since layout and pictures cannot be judged on a hidden form.
 */
#include "htmleditor/mainform.h"
#include "tests/htmleditor/fakeeditcontrol.h"

#include "htmleditor/dialogs/inserttabledlg.h"
#include "platform/core/settingsstore.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ToolbarTest : public ::testing::Test {
protected:
    // Declared before the form, so it is destroyed after it: the settings file and both roots lie
    // in this folder for as long as the form lives.
    QTemporaryDir dir;
    // Handed to the form in SetUp and never deleted here; tests use it only while the form exists.
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;

    void SetUp() override
    {
        MainForm::Options options;
        options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
        options.suiteRoot = dir.filePath(QStringLiteral("root"));
        options.workingDirectory = dir.path();
        control = new FakeEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        form->Form_Load(QString());
        // Draining comes before clearing, so that commands sent while the load finishes do not
        // count in a test's list. The tests compare exact sizes, often 1, and would fail on a
        // leftover.
        control->drain();
        control->commands.clear();
    }

    QLabel* panel2() const { return form->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2")); }
    QAction* item(const QString& name) const { return form->findChild<QAction*>(name); }
};

// One expected entry of the tool bar. A command of 0 makes the loop check only the key, tooltip
// and kind and skip the click.
struct Row {
    const char* key; // nullptr: a separator
    const char* tooltip;
    char style; // p plain, c check, g group, d drop-down
    int command;
    int option;
};

TEST_F(ToolbarTest, ButtonsFollowTheTableAndRunTheirCommands)
{
    const Row rows[] = {
        {"New", "Open a new HTML Document ", 'p', 0, 0}, {"Open", "Open  Files ", 'p', 0, 0},
        {"Save", "Save File", 'p', 0, 0},                {nullptr, nullptr, 'p', 0, 0},
        {"Print", "Print Document", 'p', 0, 0},          {"Preview", "Preview Document", 'p', 0, 0},
        {nullptr, nullptr, 'p', 0, 0},                   {"Cut", "Cut ", 'p', 5003, 0},
        {"Copy", "Copy", 'p', 5002, 0},                  {"Paste", "Paste", 'p', 5032, 0},
        {nullptr, nullptr, 'p', 0, 0},                   {"Bold", "Bold", 'c', 5000, 2},
        {"Italic", "Italic", 'c', 5023, 2},              {"Underline", "Underline", 'c', 5048, 2},
        {nullptr, nullptr, 'p', 0, 0},                   {"Left", "Left", 'g', 5025, 2},
        {"Center", "Center", 'g', 5024, 2},              {"Right", "Right", 'g', 5026, 2},
        {nullptr, nullptr, 'p', 0, 0},                   {"Bullets", "Bullets", 'c', 5051, 2},
        {"Numbers", "Numbers", 'c', 5030, 2},            {nullptr, nullptr, 'p', 0, 0},
        {"Outdent", "Outdent", 'p', 5031, 0},            {"Indent", "Indent", 'p', 5018, 0},
        {nullptr, nullptr, 'p', 0, 0},                   {"Color", "Color", 'd', 0, 0},
        {"Font", "Font", 'p', 5009, 1},                  {nullptr, nullptr, 'p', 0, 0},
        {"Picture", "Picture", 'p', 0, 0},               {"Hyperlink", "Hyperlink", 'p', 5016, 1},
        {"Table", "Table", 'p', 0, 0},
    };
    // The list runs in tool bar order with separators included, which is why separators have rows
    // too: action i is compared with rows[i]. The size is asserted first because the loop indexes
    // the table by the action's position.
    const QList<QAction*> actions = form->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->actions();
    ASSERT_EQ(actions.size(), int(std::size(rows)));
    control->statuses[5016] = EditControl::kEnabled; // a selection a link can go on
    for (int i = 0; i < actions.size(); ++i) {
        const Row& row = rows[i];
        QAction* button = actions[i];
        SCOPED_TRACE(row.key ? row.key : "separator");
        ASSERT_EQ(button->isSeparator(), row.key == nullptr);
        if (!row.key)
            continue;
        EXPECT_EQ(button->data().toString(), QString::fromLatin1(row.key));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(row.tooltip));
        // Both 'c' and 'g' buttons can be checked, but only 'g' ones belong to an action group:
        // Bold is checkable without a group, while Left, Center and Right are checkable within
        // one.
        EXPECT_EQ(button->isCheckable(), row.style == 'c' || row.style == 'g');
        EXPECT_EQ(button->actionGroup() != nullptr, row.style == 'g');
        EXPECT_EQ(button->menu() != nullptr, row.style == 'd');
        if (row.command == 0)
            continue;
        // Cleared for each button, so a size of 1 shows that this click sent exactly one command;
        // the assertion also guards the reads of commands[0].
        control->commands.clear();
        form->Toolbar1_ButtonClick(QString::fromLatin1(row.key));
        ASSERT_EQ(control->commands.size(), 1);
        EXPECT_EQ(control->commands[0].id, row.command);
        EXPECT_EQ(control->commands[0].option, row.option);
    }
    // Keys go exactly: another case, or a key of no button, does nothing.
    control->commands.clear();
    form->Toolbar1_ButtonClick(QStringLiteral("bold"));
    form->Toolbar1_ButtonClick(QStringLiteral("Strike"));
    EXPECT_TRUE(control->commands.isEmpty());

    const QList<QAction*> colours = form->toolbarButton(QStringLiteral("Color"))->menu()->actions();
    ASSERT_EQ(colours.size(), 3);
    const char* entries[][2] = {{"Text Force Color", "Color1"}, {"Text Back Color", "Color2"}, {"Page Link Color", "Color3"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(colours[i]->text(), QString::fromLatin1(entries[i][0]));
        EXPECT_EQ(colours[i]->data().toString(), QString::fromLatin1(entries[i][1]));
    }
}

TEST_F(ToolbarTest, RefusedCommandsReportAllButTheSilentNumbers)
{
    const struct {
        std::uint32_t number;
        bool reported;
    } cases[] = {{0x8000FFFFu, false}, {32755u, false}, {0x80040100u, true}, {5u, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Both the text and the picture are reset each round, because a reported refusal changes
        // them. Number 5 leaves "refused 5" and "ERR", while 32755 must leave "before" and no
        // picture.
        panel2()->setText(QStringLiteral("before"));
        panel2()->setProperty("picture", QString());
        // The refusal is keyed by 5000, the command that Bold sends.
        control->failures.insert(5000, {c.number, QStringLiteral("refused %1").arg(c.number)});
        form->Toolbar1_ButtonClick(QStringLiteral("Bold"));
        EXPECT_EQ(panel2()->text(), c.reported ? QStringLiteral("refused %1").arg(c.number) : QStringLiteral("before"));
        EXPECT_EQ(panel2()->property("picture").toString(), c.reported ? QStringLiteral("ERR") : QString());
    }
    control->failures.clear();
    panel2()->setText(QStringLiteral("before"));
    form->Toolbar1_ButtonClick(QStringLiteral("Bold"));
    EXPECT_EQ(panel2()->text(), QStringLiteral("before")) << "success leaves the panel alone";
}

TEST_F(ToolbarTest, MenusFollowTheCommandStates)
{
    // The position in the array is the item's number: TableSub(3) takes its state from 5021 and
    // D2DSub(9) from 5027. A 0 marks an item without a command, such as TableSub(14).
    EXPECT_EQ(form->tableCmdIds(), (std::array<qint32, 15>{5022, 5022, 0, 5021, 5020, 5019, 0, 5007, 5006, 5005, 0, 5029, 5047, 0, 0}));
    EXPECT_EQ(form->d2dCmdIds(), (std::array<qint32, 10>{5028, 5041, 5040, 5037, 5036, 5039, 5038, 0, 0, 5027}));

    // The values that enable an item (3, 7 and 11) all have bit 2 set, while 1 and 0 lack it. Item
    // 12 asks for 5047, which has no entry here, and comes out disabled.
    control->statuses = {{5022, 3}, {5021, 7}, {5020, 1}, {5019, 11}, {5007, 0}};
    QAction* editTable = item(QStringLiteral("TableSub(14)"));
    // Enabled by hand, so that finding it enabled afterwards shows that opening the menu skipped
    // it.
    editTable->setEnabled(true);
    form->TableSub_Open();
    const std::pair<int, bool> table[] = {{0, true}, {1, true}, {3, true}, {4, false}, {5, true}, {7, false}, {12, false}};
    for (const auto& [index, enabled] : table)
        EXPECT_EQ(item(QStringLiteral("TableSub(%1)").arg(index))->isEnabled(), enabled) << index;
    EXPECT_TRUE(editTable->isEnabled()) << "identifier 0 leaves the item alone";

    // Bit 4 decides the check mark: 7 gives item 9 both enabled and checked. With 3 it must lose
    // the mark on the next opening, so the update has to clear marks as well as set them.
    control->statuses = {{5027, 7}, {5028, 3}, {5041, 1}};
    form->D2D_Click();
    EXPECT_TRUE(item(QStringLiteral("D2DSub(9)"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("D2DSub(9)"))->isChecked());
    EXPECT_FALSE(item(QStringLiteral("D2DSub(1)"))->isEnabled());
    control->statuses[5027] = 3;
    form->D2D_Click();
    EXPECT_FALSE(item(QStringLiteral("D2DSub(9)"))->isChecked());

    control->commands.clear();
    control->statuses[5028] = 7;
    form->D2DSub_Click(9);
    ASSERT_EQ(control->commands.size(), 1);
    EXPECT_EQ(control->commands[0].id, 5027);
    EXPECT_EQ(control->commands[0].option, 0);
    // Item 0 follows 5028 after every click: bit 4 chooses the text and bit 2 the enabled state.
    // So 7 gives "1D", 3 gives "2D", and 1 gives "2D" on a disabled item.
    const struct {
        int state;
        const char* text;
        bool enabled;
    } position[] = {{7, "Set Position to 1D", true}, {3, "Set Position to 2D", true}, {1, "Set Position to 2D", false}};
    for (const auto& p : position) {
        control->statuses[5028] = p.state;
        form->D2DSub_Click(7); // no item: runs nothing, still sets item 0
        EXPECT_EQ(item(QStringLiteral("D2DSub(0)"))->text(), QString::fromLatin1(p.text));
        EXPECT_EQ(item(QStringLiteral("D2DSub(0)"))->isEnabled(), p.enabled);
    }
    // Still the one command from item 9: position 7 holds identifier 0, so the three clicks in the
    // loop added none.
    EXPECT_EQ(control->commands.size(), 1);

    control->dead = true;
    form->TableSub_Open();
    EXPECT_FALSE(item(QStringLiteral("TableSub(0)"))->isEnabled()) << "a failing query counts as 0";
}

TEST_F(ToolbarTest, TableButtonOpensTheDialogModalAndTheMenuModeless)
{
    form->Toolbar1_ButtonClick(QStringLiteral("Table"));
    // A QPointer, because the dialog may be destroyed by its own Insert; it then turns null and
    // the close below is skipped. The click has already returned with the dialog visible, so the
    // modal dialog does not block the caller.
    QPointer<htmleditor::InsertTableDlg> modal = form->insertTableDialog();
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(modal->isVisible());
    EXPECT_NE(modal->windowModality(), Qt::NonModal);
    EXPECT_EQ(modal->parentWidget(), form.get());

    // The dialog's Insert reaches the page through the window: cut, the table with its
    // parameters, paste.
    control->commands.clear();
    modal->gridPick(2, 3);
    modal->OkCmd_Click();
    QList<int> ids;
    QVariantMap param;
    for (const FakeEditControl::Command& c : control->commands) {
        ids.append(c.id);
        if (c.id == 5022)
            param = c.value.toMap();
    }
    EXPECT_EQ(ids, (QList<int>{5003, 5022, 5032}));
    // If no 5022 command came, param is empty and a missing key reads as 0, so comparing with 0
    // also catches absent parameters.
    EXPECT_GT(param.value(QStringLiteral("NumRows")).toInt(), 0);
    EXPECT_GT(param.value(QStringLiteral("NumCols")).toInt(), 0);
    if (modal)
        modal->close();

    // Triggering a disabled action does nothing, and this test never opens the menu to have the
    // item's state computed, so it is enabled by hand.
    item(QStringLiteral("TableSub(0)"))->setEnabled(true);
    item(QStringLiteral("TableSub(0)"))->trigger();
    htmleditor::InsertTableDlg* modeless = form->insertTableDialog();
    ASSERT_NE(modeless, nullptr);
    EXPECT_TRUE(modeless->isVisible());
    EXPECT_EQ(modeless->windowModality(), Qt::NonModal);
    // Without a parent widget, Qt's parent ownership does not remove this dialog together with the
    // form, so the test closes it itself.
    EXPECT_EQ(modeless->parentWidget(), nullptr);
    modeless->close();
}

TEST_F(ToolbarTest, HtmlClipboardStartInsertsTheClipboardTextOnce)
{
    // Each round builds its own window, because the start word is passed to Form_Load and the
    // fixture's form has already been loaded with an empty one. The clipboard is filled before
    // that call.
    for (const QString& text : {QStringLiteral("<b>clip</b>"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        QApplication::clipboard()->setText(text);
        MainForm::Options options;
        options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
        options.suiteRoot = dir.filePath(QStringLiteral("root"));
        options.workingDirectory = dir.path();
        auto* started = new FakeEditControl;
        MainForm window(started, std::move(options));
        window.Form_Load(QStringLiteral("CLIPPASTE_HTM_OBJECT"));
        started->drain();
        // The whole list is compared, so a second paste of the same text would fail, and an empty
        // clipboard must paste nothing at all. Tag has to end up empty in both rounds.
        EXPECT_EQ(started->pasted, text.isEmpty() ? QList<QString>{} : QList<QString>{text});
        EXPECT_TRUE(window.Tag.isEmpty());
    }
}

TEST_F(ToolbarTest, WrapSelectionSurroundsTheSelectionByKind)
{
    // The selection is read through a scratch page of its own.
    form->setScratchFactory([] { return new FakeEditControl; });
    control->selectionHtml = QStringLiteral("a <b>word</b>");
    // The kinds are spelled in differing case on purpose of coverage: "supscript" gives SUP,
    // "STRIKE" gives STRIKE and "SubScript" gives SUB. Markup inside the selection is kept as it
    // is.
    const std::pair<const char*, const char*> cases[] = {{"supscript", "<SUP>a <b>word</b></SUP>"},
                                                         {"STRIKE", "<STRIKE>a <b>word</b></STRIKE>"},
                                                         {"SubScript", "<SUB>a <b>word</b></SUB>"}};
    for (const auto& [kind, wrapped] : cases) {
        SCOPED_TRACE(kind);
        control->pasted.clear();
        EXPECT_EQ(form->WrapSelection(QString::fromLatin1(kind)), QString::fromLatin1(wrapped));
        // The wrapped text is both returned and pasted, exactly once per call.
        EXPECT_EQ(control->pasted, QList<QString>{QString::fromLatin1(wrapped)});
    }
    control->pasted.clear();
    EXPECT_EQ(form->WrapSelection(QStringLiteral("SUPER")), QString());
    EXPECT_TRUE(control->pasted.isEmpty()) << "another word changes nothing";
    // STRIKE worked above, so the empty result now comes from the dead control and not from the
    // word.
    control->dead = true;
    EXPECT_EQ(form->WrapSelection(QStringLiteral("STRIKE")), QString());
    EXPECT_TRUE(control->pasted.isEmpty());
}

} // namespace

namespace {

// Whether `button` draws something besides its face: a picture, here.
bool drawsAPicture(QToolButton* button)
{
    // An empty twin with the same parent, size, enabled state and auto-raise paints the same face,
    // so any differing pixel comes from the button's content. Leaving out one of these settings
    // could make a button without a picture seem to have one. The twin is a local object and
    // leaves its parent when the function ends.
    QToolButton blank(button->parentWidget());
    blank.setEnabled(button->isEnabled());
    blank.setGeometry(button->geometry());
    blank.setAutoRaise(button->autoRaise());
    return button->grab().toImage() != blank.grab().toImage();
}

} // namespace

// At the window's first size every button of the tool bar stands in it, none behind
// the overflow arrow, each showing a picture; the status bar's buttons show pictures.
TEST_F(ToolbarTest, EveryButtonIsShownWithItsPictureAtTheFirstSize)
{
    form->show();
    // Lets the layout run first; before that the buttons have no final geometry and the overflow
    // is not decided.
    QApplication::processEvents();
    auto* toolbar = form->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(toolbar, nullptr);
    int buttons = 0;
    for (QAction* action : toolbar->actions()) {
        if (action->isSeparator())
            continue;
        ++buttons;
        SCOPED_TRACE(action->data().toString().toStdString());
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(toolbar->rect().contains(button->geometry()));
        EXPECT_TRUE(drawsAPicture(button));
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(action->icon().isNull());
    }
    // Keeps the loop from passing on a bar that holds only separators or nothing.
    EXPECT_GT(buttons, 0);
    for (const char* name : {"cmdData", "cmdPreview", "cmdCode"}) {
        SCOPED_TRACE(name);
        auto* button = form->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        // Text would also differ from the empty twin, so it must be absent or hidden before
        // drawsAPicture can stand for a picture.
        EXPECT_TRUE(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(drawsAPicture(button));
    }
}
