/*
 * Drives the find dialog against the fake host by filling its combo boxes and calling its click
 * handlers, then reads the editor, the settings and the message boxes caught by a recorder.
 * Replace all runs to its end inside the click call, so a close or cancel in the middle is queued
 * beforehand with atTurn() and delivered by the loop itself. Closing stores the history and leaves
 * the deletion pending, so tests call flushDeletes() before checking that the dialog is gone.
 */
#include "notepad/commands/frmfind.h"
#include "notepad/commands/notepadcommands.h"

#include "tests/notepad/commands/fakehost.h"
#include "tests/support/testenv.h"

#include "platform/widgets/windowplacement.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace scrivane;

// The test body runs outside an event loop, so a posted deletion would stay pending. The null
// receiver delivers it for whichever object it belongs to.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The space before the backslash is part of the key, though settingsApp() returns the name without
// it. Seeding and reading must use the same spelling.
const QString kHistoryApp = QStringLiteral("Quarn Pad \\Quarn Pad");

// Runs `action` in the `turn`-th pass of the event loop from now: a pass lets
// through only what was posted before it began, so each hop waits for the next.
void atTurn(QObject* context, int turn, std::function<void()> action)
{
    // Queued, so nothing runs during the call itself. For turn 3 the first pass posts turn 2, the
    // second posts turn 1 and the third runs the action. If the context object is deleted first,
    // the pending call is dropped.
    QMetaObject::invokeMethod(
        context,
        [context, turn, action = std::move(action)]() mutable {
            if (turn <= 1)
                action();
            else
                atTurn(context, turn - 1, std::move(action));
        },
        Qt::QueuedConnection);
}

TEST(frmFind, ReplaceAllOnTheEditorUndoesOneReplacementAtATime)
{
    FakeHost host;
    host.editor()->setText("gamma beta gamma\r\ngamma");
    auto* find = new frmFind(host, host.mainWindow());
    testenv::MessageRecorder boxes;
    find->cboFind->setEditText("gamma");
    find->cboReplace->setEditText("GAMMA!");
    find->cmdReplaceAll_Click();

    EXPECT_EQ(host.editor()->Text(), "GAMMA! beta GAMMA!\r\nGAMMA!");
    ASSERT_EQ(host.insertions.size(), 3);
    for (const auto& i : host.insertions)
        EXPECT_FALSE(i.update);
    // One state change serves all three insertions, each of which was made with update off.
    EXPECT_EQ(host.stateChanges, 1);
    EXPECT_TRUE(host.changed);
    EXPECT_EQ(host.busyLog, (QList<bool>{true, false}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().text, "3 items replaced");
    EXPECT_EQ(boxes.shown.first().title, "Quarn Pad");

    // Only the newest insertion is taken back, so the first two replacements stay.
    ASSERT_TRUE(host.undo());
    EXPECT_EQ(host.editor()->Text(), "GAMMA! beta GAMMA!\r\ngamma");
    find->close();
    flushDeletes();
}

TEST(frmFind, ClosingDuringReplaceAllStopsBeforeTheNextSearch)
{
    FakeHost host;
    host.editor()->setText("a a a a a a");
    // Becomes null when the dialog is deleted, so the test can check that it survives the running
    // click and is gone after the flush.
    QPointer<frmFind> find = new frmFind(host, host.mainWindow());
    find->show();
    testenv::MessageRecorder boxes;
    // The loop lets events through before each search: the close arrives
    // before the third.
    atTurn(find.data(), 3, [&] { find->close(); });
    find->cboFind->setEditText("a");
    find->cboReplace->setEditText("b");
    find->cmdReplaceAll_Click();

    // The two matches found before the close are still written to the editor.
    EXPECT_EQ(host.insertions.size(), 2);
    EXPECT_EQ(host.editor()->Text(), "b b a a a a");
    // Closed but not yet deleted: cmdReplaceAll_Click was still running on this object when the
    // close arrived.
    EXPECT_FALSE(find->isVisible());
    EXPECT_EQ(host.editEnables, 1);
    flushDeletes();
    EXPECT_TRUE(find.isNull());
    // The history was stored on the way out.
    EXPECT_EQ(host.settings().value(kHistoryApp, "FindText", "Text 0"), "a");
    EXPECT_EQ(host.settings().value(kHistoryApp, "ReplaceText", "Text 0"), "b");
}

TEST(frmFind, CancelDuringReplaceAllKeepsTheDialogOpen)
{
    FakeHost host;
    host.editor()->setText("a a a");
    auto* find = new frmFind(host, host.mainWindow());
    find->show();
    testenv::MessageRecorder boxes;
    // While a run is active the cancel button stops it and leaves the dialog open. Arriving before
    // the second search, it lets one replacement through.
    atTurn(find, 2, [&] { find->cmdCancel->click(); });
    find->cboFind->setEditText("a");
    find->cboReplace->setEditText("b");
    find->cmdReplaceAll_Click();
    EXPECT_EQ(host.insertions.size(), 1);
    EXPECT_TRUE(find->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().text, "1 item replaced");
    find->close();
    flushDeletes();
}

TEST(frmFind, ASearchStartPastTheEndFindsNothing)
{
    FakeHost host;
    host.editor()->setText("xx abcdef");
    auto* find = new frmFind(host, host.mainWindow());
    testenv::MessageRecorder boxes;
    find->cboFind->setEditText("abcdef");
    find->cboReplace->setEditText("z");
    find->cmdReplace_Click(); // next search start 9, the text now 4 long
    ASSERT_EQ(host.editor()->Text(), "xx z");
    ASSERT_GT(find->search().nextStart(), host.editor()->textLength());
    // Starts at 9 in a text of 4 characters. This has to count as not found, with the start set
    // back to 0 and Replace disabled, as after any failed search.
    find->cmdFindNext_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().text, "Text not found.");
    EXPECT_EQ(find->search().nextStart(), 0);
    EXPECT_FALSE(find->cmdReplace->isEnabled());
    find->close();
    flushDeletes();
}

TEST(frmFind, ABlankFindTextDisablesTheCommands)
{
    FakeHost host;
    auto* find = new frmFind(host, host.mainWindow());
    // Goes from usable to blank and back, so the buttons must be switched on again as well as off.
    for (const char* text : {"x", "   ", "", "y"}) {
        SCOPED_TRACE(text);
        find->cboFind->setEditText(text);
        const bool on = QString(text).trimmed().size() > 0;
        EXPECT_EQ(find->cmdFindNext->isEnabled(), on);
        EXPECT_EQ(find->cmdReplace->isEnabled(), on);
        EXPECT_EQ(find->cmdReplaceAll->isEnabled(), on);
    }
    find->close();
    flushDeletes();
}

TEST(frmFind, HistoryComesBackFromTextKeysOnceEach)
{
    FakeHost host;
    // "ALPHA" repeats the first entry in another case and is dropped, and the unused keys between
    // 1 and 9 are skipped, which leaves two items.
    host.settings().setValue(kHistoryApp, "FindText", "Text 0", "alpha");
    host.settings().setValue(kHistoryApp, "FindText", "Text 1", "ALPHA");
    host.settings().setValue(kHistoryApp, "FindText", "Text 9", "omega");
    host.settings().setValue(kHistoryApp, "ReplaceText", "Text 3", "r");
    host.editor()->setText("alpha Alpha");
    auto* find = new frmFind(host, host.mainWindow());
    EXPECT_EQ(find->findHistory().items(), (QStringList{"alpha", "omega"}));
    EXPECT_EQ(find->cboFind->count(), 2);
    EXPECT_EQ(find->replaceHistory().items(), QStringList{"r"});

    find->cboFind->setEditText("Alpha");
    find->cmdFindNext_Click(); // already listed in another case
    find->cboFind->setEditText("beta");
    // Needed before this search because "beta" is not in the text, so a message box comes up.
    testenv::MessageRecorder boxes;
    find->cmdFindNext_Click();
    EXPECT_EQ(find->cboFind->count(), 3);
    find->close();
    flushDeletes();
    // Items are stored by their place in the list, not under the key they came from: alpha is 0,
    // omega moves from 9 to 1 and beta follows at 2.
    EXPECT_EQ(host.settings().value(kHistoryApp, "FindText", "Text 2"), "beta");
}

TEST(frmFind, ClosingPutsAnAlwaysOnTopWindowBackOnTop)
{
    for (bool onTop : {false, true}) {
        SCOPED_TRACE(onTop);
        FakeHost host;
        host.onTop = onTop;
        // Must be set before the dialog is built, since building it takes the window out of the
        // topmost state.
        platform::setTopmost(host.mainWindow(), onTop);
        auto* find = new frmFind(host, host.mainWindow());
        EXPECT_FALSE(platform::isTopmost(host.mainWindow())); // taken out while the dialog is open
        find->close();
        flushDeletes();
        EXPECT_EQ(platform::isTopmost(host.mainWindow()), onTop);
        EXPECT_EQ(host.editEnables, 1);
    }
}

TEST(frmFind, EscapeClosesAndStoresTheHistory)
{
    FakeHost host;
    QPointer<frmFind> find = new frmFind(host, host.mainWindow());
    find->show();
    find->cboFind->setEditText("kept");
    // The editor is empty, so the search fails with a message. The text enters the history all the
    // same.
    testenv::MessageRecorder boxes;
    find->cmdFindNext_Click();
    QTest::keyClick(find.data(), Qt::Key_Escape);
    EXPECT_EQ(host.editEnables, 1);
    flushDeletes();
    EXPECT_TRUE(find.isNull());
    EXPECT_EQ(host.settings().value(kHistoryApp, "FindText", "Text 0"), "kept");
}

TEST(frmFind, TheEditMenuCommandOpensItWithTheSelection)
{
    FakeHost host;
    host.editor()->setText("one two three");
    // Position 4 with length 3 selects "two", which the dialog should offer as its find text.
    host.editor()->select(4, 3);
    NotepadCommands commands(host);
    commands.mnuEditFind_Click();
    ASSERT_NE(commands.findDialog(), nullptr);
    EXPECT_TRUE(commands.findDialog()->isVisible());
    EXPECT_EQ(commands.findDialog()->cboFind->currentText(), "two");
    commands.findDialog()->close();
    flushDeletes();
    // The commands object must not hold on to a deleted dialog, so its accessor returns null after
    // the flush.
    EXPECT_EQ(commands.findDialog(), nullptr);
}

} // namespace
