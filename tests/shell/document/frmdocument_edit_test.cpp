// The document window's editing commands, ruler, format mirroring and the find
// and replace dialog, driven on the real window offscreen.
#include "shell/document/frmdocument.h"

#include "platform/core/spellchecker.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/spelldialog.h"
#include "shell/document/frmfind.h"
#include "shell/document/ruler.h"
#include "tests/shell/document/fakes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// Builds real document windows whose surroundings are fakes held by the fixture. Windows are
// locals of a test body, so they go before the host and the dialog state they use. What make()
// hands over by assignment (dictionary folders, spell dialog handler) must be set before the
// window is made; the state in `dialogs` can still be changed afterwards.
class EditingDocument : public ::testing::Test {
protected:
    std::unique_ptr<frmDocument> make()
    {
        // The services are moved into the window, so each window needs a set of its own.
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs);
        // An empty optional stands for having no printer page width, which keeps the layout from
        // depending on the machine's printer.
        services.printerPageWidth = [] { return std::optional<int>(); };
        services.dictionaryFolders = dictionaryFolders;
        services.runSpellDialog = runSpellDialog;
        auto window = std::make_unique<frmDocument>(host, std::move(services));
        window->ReserUndoCounter();
        // The find dialog works on this pointer, so the window made last is the one searched. A
        // test with two windows has to set it again itself.
        host.findTarget.active = window.get();
        return window;
    }

    // A window holding `text` as an opened file would: the history starts there.
    std::unique_ptr<frmDocument> makeWith(const QString& text)
    {
        auto w = make();
        w->rtfText()->setText(text);
        // make() has already restarted the history, but setting the text comes after that.
        // Restarting it again makes the given text the state that undo goes back to.
        w->ReserUndoCounter();
        return w;
    }

    // Finds the action by its object name. An unknown name gives null, and the callers use the
    // result unchecked, so a renamed action crashes the test rather than failing an expectation.
    QAction* item(frmDocument& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }

    template <typename T>
    T* control(const char* name)
    {
        // Asks the host for the dialog on each call, so a test needs no set-up before reaching a
        // control. T must be the control's class or a base of it, otherwise findChild gives null.
        return host.findDialog()->findChild<T*>(QLatin1String(name));
    }

    // Sets the text as typing would. On an editable combo box setCurrentText takes any text, not
    // just an entry from the list.
    void setFindText(const QString& text) { control<QComboBox>("cboFind")->setCurrentText(text); }

    fakes::FakeHost host;
    // Shared with the fake dialogs of each window. An answer left unset acts as a cancel, and the
    // `Shown` list records what the font dialog was opened with.
    fakes::FakeDialogs::State dialogs;
    QStringList dictionaryFolders;
    // Takes the place of running the spelling dialog on screen: it gets the dialog, works it, and
    // returns true to accept the result or false to cancel.
    std::function<bool(platform::SpellDialog&)> runSpellDialog;
};

// ---- Find and replace ----

TEST_F(EditingDocument, ReplaceAllOfATextByOneHoldingItEndsAndOneUndoBringsItBack)
{
    // The replacement holds the text searched for, so the search must go on behind each inserted
    // "aa"; looking at it again would never end. The matches at 1, 3 and 5 each grow by one
    // character, taking the text from 6 to 9.
    auto w = makeWith(QStringLiteral("banana"));
    frmFind* find = host.findDialog();
    find->cmdReplace_Click(); // expands the dialog
    ASSERT_TRUE(find->expanded());
    setFindText(QStringLiteral("a"));
    control<QComboBox>("cboReplace")->setCurrentText(QStringLiteral("aa"));
    find->cmdReplaceAll_Click();

    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("baanaanaa"));
    // Compared exactly: no blank follows "searched." and nothing follows the bar.
    EXPECT_EQ(host.findTarget.errors,
              QStringList{QStringLiteral("The specified region has been searched.3 replacements have been made.|")});
    // With the whole text done, the dialog is back where a new search starts: the plain caption,
    // and nothing selected to replace.
    EXPECT_EQ(control<QPushButton>("cmdFind")->text(), QStringLiteral("&Find"));
    EXPECT_FALSE(control<QPushButton>("cmdReplace")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("cmdReplaceAll")->isEnabled());
    EXPECT_EQ(w->rtfText()->Tag(), QStringLiteral("Document Changed"));

    // One undo must take back all three replacements, so they count as a single step in the
    // history.
    w->mnuEditUndo_Click();
    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("banana"));
}

TEST_F(EditingDocument, ReplaceAllKeepsEachMatchsFormatAndReportsNothingWithoutMatches)
{
    auto w = makeWith(QStringLiteral("cat and cat"));
    platform::RichTextBox* text = w->rtfText();
    // The second "cat" starts at 8. Making just this one bold shows whether each replacement takes
    // the format of its own match or one format for all.
    text->select(8, 3);
    text->setSelBold(true);
    frmFind* find = host.findDialog();
    find->cmdReplace_Click();
    setFindText(QStringLiteral("cat"));
    control<QComboBox>("cboReplace")->setCurrentText(QStringLiteral("dog"));
    find->cmdReplaceAll_Click();
    EXPECT_EQ(text->Text(), QStringLiteral("dog and dog"));
    text->select(8, 3);
    EXPECT_EQ(text->SelBold(), std::optional<bool>(true));
    text->select(0, 3);
    EXPECT_EQ(text->SelBold(), std::optional<bool>(false));
    EXPECT_EQ(text->SelStart(), 0);

    // The first run left a summary here; without clearing it the check below could not tell that
    // the second run reports nothing.
    host.findTarget.errors.clear();
    // The first run disabled this button and reset the caption. Both are put back by hand so that
    // the second run, which finds no "cat" in "dog and dog", can be seen to reset them again.
    control<QPushButton>("cmdReplaceAll")->setEnabled(true);
    control<QPushButton>("cmdFind")->setText(QStringLiteral("&Find Next"));
    find->cmdReplaceAll_Click();
    EXPECT_TRUE(host.findTarget.errors.isEmpty()) << "no summary without a replacement";
    EXPECT_EQ(control<QPushButton>("cmdFind")->text(), QStringLiteral("&Find"));
    EXPECT_FALSE(control<QPushButton>("cmdReplaceAll")->isEnabled());
}

TEST_F(EditingDocument, ReplaceAllCountsVeryManyMatches)
{
    // More matches than a 16-bit counter holds, past position 32,767.
    const int matches = 40000;
    // Two characters per match give 80,000 characters, with the last "x" at 79,998. Since "yz" is
    // longer than "x", the positions also shift as the replacing goes on.
    auto w = makeWith(QStringLiteral("x ").repeated(matches));
    frmFind* find = host.findDialog();
    find->cmdReplace_Click();
    setFindText(QStringLiteral("x"));
    control<QComboBox>("cboReplace")->setCurrentText(QStringLiteral("yz"));
    find->cmdReplaceAll_Click();
    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("yz ").repeated(matches));
    EXPECT_EQ(host.findTarget.errors,
              QStringList{QStringLiteral("The specified region has been searched.40000 replacements have been made.|")});
}

TEST_F(EditingDocument, FindStartsAtTheStartThenGoesOnWithWholeWordAndMatchCase)
{
    // "Cat" is at 0, "cat" at 4, the end of "concat" at 11 and the last "cat" at 15. Each
    // combination of options therefore stops at different places.
    auto w = makeWith(QStringLiteral("Cat cat concat cat"));
    platform::RichTextBox* text = w->rtfText();
    frmFind* find = host.findDialog();
    QPushButton* cmdFind = control<QPushButton>("cmdFind");
    setFindText(QStringLiteral("cat"));
    control<QCheckBox>("chkMatchCase")->setChecked(true);
    control<QCheckBox>("chkWholeWord")->setChecked(true);
    text->setSelStart(10); // the first search ignores the caret

    find->cmdFind_Click();
    // Match case passes over the capital "Cat" at 0.
    EXPECT_EQ(text->SelStart(), 4);
    EXPECT_EQ(text->SelLength(), 3);
    EXPECT_EQ(cmdFind->text(), QStringLiteral("&Find Next"));
    EXPECT_TRUE(item(*w, "mnuEditFindNext")->isEnabled());

    find->cmdFind_Click();
    EXPECT_EQ(text->SelStart(), 15) << "whole word skips concat";
    // Nothing follows the match at 15, and the search does not wrap round to 4. It reports the
    // failure and goes back to the state of a first search.
    find->cmdFind_Click();
    EXPECT_EQ(host.findTarget.errors, QStringList{QStringLiteral("Text not found| !!!")});
    EXPECT_EQ(cmdFind->text(), QStringLiteral("&Find"));
    EXPECT_FALSE(control<QPushButton>("cmdReplace")->isEnabled());
    EXPECT_FALSE(item(*w, "mnuEditFindNext")->isEnabled());

    // Without the options the first match is the capital one and concat counts.
    control<QCheckBox>("chkMatchCase")->setChecked(false);
    control<QCheckBox>("chkWholeWord")->setChecked(false);
    // The failed search reset the caption, so this one starts at the beginning again. The three
    // clicks stop at 0, 4 and 11.
    find->cmdFind_Click();
    EXPECT_EQ(text->SelStart(), 0);
    find->cmdFind_Click();
    find->cmdFind_Click();
    EXPECT_EQ(text->SelStart(), 11);

    // A failed first search reports with two blanks and keeps the caption.
    host.findTarget.errors.clear();
    // The caption is what marks a first search. The last click left "&Find Next", so it is set
    // back by hand to make the next click start anew.
    cmdFind->setText(QStringLiteral("&Find"));
    setFindText(QStringLiteral("dog"));
    find->cmdFind_Click();
    // The two blanks after the bar tell this report from that of a search that had already found
    // something, which has one.
    EXPECT_EQ(host.findTarget.errors, QStringList{QStringLiteral("Text not found|  !!!")});
    EXPECT_EQ(cmdFind->text(), QStringLiteral("&Find"));
}

TEST_F(EditingDocument, ReplaceTakesASnapshotReplacesTheSelectionAndFindsTheNext)
{
    auto w = makeWith(QStringLiteral("one two one"));
    platform::RichTextBox* text = w->rtfText();
    frmFind* find = host.findDialog();
    QPushButton* cmdReplace = control<QPushButton>("cmdReplace");
    EXPECT_EQ(cmdReplace->text(), QStringLiteral("&Replace..."));
    EXPECT_FALSE(control<QComboBox>("cboReplace")->isVisibleTo(find));

    // The first click only expands, even with nothing to find.
    setFindText(QString());
    // Expanding also drops the dots from the caption, because from now on the button replaces
    // instead of opening more of the dialog.
    find->cmdReplace_Click();
    EXPECT_EQ(cmdReplace->text(), QStringLiteral("&Replace"));
    EXPECT_TRUE(control<QComboBox>("cboReplace")->isVisibleTo(find));
    find->cmdReplace_Click();
    EXPECT_EQ(text->Text(), QStringLiteral("one two one")) << "an empty find text replaces nothing";

    setFindText(QStringLiteral("one"));
    control<QComboBox>("cboReplace")->setCurrentText(QStringLiteral("1"));
    // Replace works on the selection, so a match has to be found and selected first.
    find->cmdFind_Click();
    ASSERT_EQ(text->SelStart(), 0);
    ASSERT_EQ(text->SelLength(), 3);
    ASSERT_TRUE(find->expanded());
    // Read after the expanding click and the click with an empty find text, so that the counts
    // below cover real replacements and nothing else.
    const int before = w->history().last();
    find->cmdReplace_Click();
    EXPECT_EQ(text->Text(), QStringLiteral("1 two one"));
    EXPECT_EQ(w->history().last(), before + 1);
    // "one" was at 8 in the old text. Putting "1" for the first "one" shortens the text by two, so
    // the next match is at 6.
    EXPECT_EQ(text->SelStart(), 6) << "the next match is selected";
    EXPECT_EQ(text->SelLength(), 3);
    // Replaces the last match, then finds no other: the text is changed and the failed search is
    // still reported.
    find->cmdReplace_Click();
    EXPECT_EQ(text->Text(), QStringLiteral("1 two 1"));
    EXPECT_EQ(host.findTarget.errors, QStringList{QStringLiteral("Text not found| !!!")});
    EXPECT_EQ(control<QPushButton>("cmdFind")->text(), QStringLiteral("&Find"));
    EXPECT_EQ(w->history().last(), before + 2) << "one snapshot per replacement";
    // A history slot keeps RTF, so it is loaded into a spare text box to compare the plain text.
    platform::RichTextBox snapshot;
    snapshot.setTextRTF(w->history().slot(before + 2).text);
    EXPECT_EQ(snapshot.Text(), QStringLiteral("1 two one")) << "taken just before the second replacement";
}

TEST_F(EditingDocument, FindNextWithoutTheDialogSearchesForTheSelection)
{
    // The match lies beyond position 32,767.
    const QString filler = QStringLiteral("-").repeated(40000);
    // "ab " takes 0 to 2, the filler 3 to 40,002 and the blank 40,003, so the second "ab" starts
    // at 40,004.
    auto w = makeWith(QStringLiteral("ab ") + filler + QStringLiteral(" ab"));
    platform::RichTextBox* text = w->rtfText();
    text->select(0, 2);
    // With no dialog open the command loads one itself and takes the selection as the text to
    // find. The dialog stays hidden, but it holds the find text for the next call.
    w->mnuEditFindNext_Click();
    ASSERT_NE(host.find, nullptr);
    EXPECT_FALSE(host.find->isVisible()) << "loaded, not shown";
    EXPECT_EQ(host.find->findText(), QStringLiteral("ab"));
    EXPECT_EQ(text->SelStart(), 40004);

    w->mnuEditFindNext_Click();
    // This report goes to the host itself and not to the find target as the dialog's own reports
    // do, and its text has a blank before the bar.
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("Text not found | !!!")});
    // A failed search switches off Find Next and resets the dialog, just as a failed search from
    // the dialog does.
    EXPECT_FALSE(item(*w, "mnuEditFindNext")->isEnabled());
    EXPECT_EQ(control<QPushButton>("cmdFind")->text(), QStringLiteral("&Find"));
    EXPECT_FALSE(control<QPushButton>("cmdReplaceAll")->isEnabled());
}

TEST_F(EditingDocument, TheDialogActsOnTheActiveDocumentAndUnloadsOnCancel)
{
    auto first = makeWith(QStringLiteral("alpha"));
    auto second = makeWith(QStringLiteral("beta alpha"));
    // Making the second window made it the active one, so the first is set back before its Find
    // command is used.
    host.findTarget.active = first.get();
    first->rtfText()->select(0, 5);
    first->mnuEditFind_Click();
    // A QPointer turns null when the dialog is deleted, which is how the end of the test sees that
    // it is gone. A plain pointer would be left dangling.
    QPointer<frmFind> find = host.find;
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->findText(), QStringLiteral("alpha"));
    EXPECT_EQ(host.findTarget.assistant, QStringList{QStringLiteral("Searching")});

    // The search goes to whichever document is active now.
    host.findTarget.active = second.get();
    // Switched off by hand so that the check below shows whether the search in the second window
    // touches the first one's menu.
    item(*first, "mnuEditFindNext")->setEnabled(false);
    find->cmdFind_Click();
    EXPECT_EQ(second->rtfText()->SelStart(), 5);
    EXPECT_TRUE(item(*second, "mnuEditFindNext")->isEnabled());
    EXPECT_FALSE(item(*first, "mnuEditFindNext")->isEnabled()) << "only the document searched";

    // No document active (a browser window): the search reports and changes nothing.
    host.findTarget.active = nullptr;
    host.findTarget.errors.clear();
    find->cmdFind_Click();
    ASSERT_EQ(host.findTarget.errors.size(), 1);
    EXPECT_TRUE(host.findTarget.errors.first().endsWith(QStringLiteral("| ")));

    // Closing the dialog switches off Find Next in the active document, so there has to be one
    // again for the last check.
    host.findTarget.active = second.get();
    find->cmdCancel_Click();
    // The dialog is deleted through a deferred delete event. No event loop runs in the test, so
    // the event has to be delivered by hand before the pointer can turn null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(find.isNull()) << "closing unloads the dialog";
    EXPECT_EQ(host.findTarget.assistant.last(), QStringLiteral("Stop"));
    EXPECT_FALSE(item(*second, "mnuEditFindNext")->isEnabled());
}

// ---- Editing commands ----

TEST_F(EditingDocument, CaseConversionsKeepFormattingAndTheClipboard)
{
    auto w = makeWith(QStringLiteral("the QUICK brown fox"));
    platform::RichTextBox* text = w->rtfText();
    text->select(4, 5);
    text->setSelBold(true);
    // A known clipboard text shows up any conversion that works by cutting and pasting.
    QApplication::clipboard()->setText(QStringLiteral("keep me"));
    const int snapshots = w->history().last();

    struct Row {
        const char* item;
        const char* expected;
    };
    // Each row works on the result of the one before, so the order matters: the last must be lower
    // case for the check at the end. "SentenceCase" raises the first letter of every word and
    // lowers the rest, so "QUICK" becomes "Quick".
    const Row rows[] = {{"SentenceCase", "The Quick Brown Fox"},
                        {"UpperCase", "THE QUICK BROWN FOX"},
                        {"LowerCase", "the quick brown fox"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        // The format checks below move the selection, so the whole text is selected again for each
        // row.
        text->select(0, text->textLength());
        item(*w, r.item)->trigger();
        EXPECT_EQ(text->Text(), QString::fromLatin1(r.expected));
        EXPECT_EQ(text->SelLength(), text->textLength()) << "the selection stays";
        // Changing case keeps the length of this text, so the bold word is still at 4 to 8 after
        // each row.
        text->select(4, 5);
        EXPECT_EQ(text->SelBold(), std::optional<bool>(true));
        text->select(0, 3);
        EXPECT_EQ(text->SelBold(), std::optional<bool>(false));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("keep me"));
    }
    EXPECT_EQ(w->history().last(), snapshots) << "conversions take no snapshot";

    text->setSelStart(2);
    w->UpperCase_Click();
    EXPECT_EQ(text->Text(), QStringLiteral("the quick brown fox")) << "nothing selected, nothing changed";
}

TEST_F(EditingDocument, ScriptOffsetsAndSelectAll)
{
    auto w = makeWith(QStringLiteral("H2O and x2"));
    platform::RichTextBox* text = w->rtfText();
    text->select(1, 1);
    w->SubScript_Click();
    EXPECT_EQ(text->SelCharOffset(), std::optional<int>(-55));
    // The two fallbacks differ (0 here, -1 below) so that two missing sizes do not pass as equal.
    const double size = text->SelFontSize().value_or(0);
    w->NOScript_Click();
    EXPECT_EQ(text->SelCharOffset(), std::optional<int>(0));
    EXPECT_EQ(text->SelFontSize().value_or(-1), size) << "the font size is not changed";
    text->select(9, 1);
    w->SuperScript_Click();
    EXPECT_EQ(text->SelCharOffset(), std::optional<int>(55));

    text->setSelStart(4);
    item(*w, "SelectAll")->trigger();
    EXPECT_EQ(text->SelStart(), 0);
    EXPECT_EQ(text->SelLength(), text->textLength());
}

TEST_F(EditingDocument, FontAndColourDialogsApplyTheChoiceAndACancelChangesNothing)
{
    auto w = makeWith(QStringLiteral("word"));
    platform::RichTextBox* text = w->rtfText();
    text->select(0, 4);
    const std::optional<QString> family = text->SelFontName();

    // No answer has been set yet, so the fake dialog acts as cancelled and the selection must keep
    // its font.
    w->mnuEditFont_Click(); // cancelled
    EXPECT_EQ(text->SelFontName(), family);
    EXPECT_EQ(text->SelBold(), std::optional<bool>(false));

    shell::FontChoice choice;
    choice.family = QStringLiteral("DejaVu Serif");
    choice.size = 14;
    choice.bold = true;
    choice.italic = true;
    choice.strikeOut = true;
    choice.colour = 0x0000FF;
    dialogs.fontAnswer = choice;
    w->mnuEditFont_Click();
    EXPECT_EQ(text->SelFontName(), std::optional<QString>(QStringLiteral("DejaVu Serif")));
    EXPECT_EQ(text->SelFontSize(), std::optional<double>(14));
    EXPECT_EQ(text->SelBold(), std::optional<bool>(true));
    EXPECT_EQ(text->SelItalic(), std::optional<bool>(true));
    EXPECT_EQ(text->SelStrikeThru(), std::optional<bool>(true));
    EXPECT_EQ(text->SelColor(), std::optional<std::int32_t>(0x0000FF));
    // Opened once more only to record what it is given; the earlier two openings were the
    // cancelled one and the one that set the choice, hence three entries.
    w->mnuEditFont_Click();
    ASSERT_EQ(dialogs.fontShown.size(), 3);
    EXPECT_EQ(dialogs.fontShown.last(), std::optional<shell::FontChoice>(choice)) << "the dialog shows the last choice";

    w->mnuEditColor_Click(); // cancelled
    // The host's colour button hears of a colour only when one was chosen, not when the dialog was
    // cancelled.
    EXPECT_TRUE(host.colourButton.isEmpty());
    dialogs.colourAnswer = 0x00FF00;
    w->mnuEditColor_Click();
    EXPECT_EQ(text->SelColor(), std::optional<std::int32_t>(0x00FF00));
    EXPECT_EQ(host.colourButton, QList<std::int32_t>{0x00FF00});
}

TEST_F(EditingDocument, SpellCheckCorrectsInPlaceAfterASnapshot)
{
    // The window made below has no dictionary folders set, so the test needs an installed
    // dictionary and is skipped where there is none.
    platform::SpellChecker probe;
    if (!probe.load())
        GTEST_SKIP() << "no en_US dictionary installed";
    QApplication::clipboard()->setText(QStringLiteral("keep me"));
    QStringList shown;
    // Plays the user: at each word the dialog stops on, it notes the word, types "This" and
    // presses on. The loop ends when no word is left, which also relies on changeWord() moving
    // forward.
    runSpellDialog = [&shown](platform::SpellDialog& dialog) {
        while (dialog.atWord()) {
            shown.append(dialog.findChild<QLabel*>(QStringLiteral("NotInDictionary"))->text());
            dialog.findChild<QLineEdit*>(QStringLiteral("ChangeTo"))->setText(QStringLiteral("This"));
            dialog.changeWord();
        }
        return true;
    };
    auto w = makeWith(QStringLiteral("Ths is good"));
    platform::RichTextBox* text = w->rtfText();
    text->select(0, 3);
    text->setSelBold(true);
    const int snapshots = w->history().last();
    item(*w, "SpellCheck99")->trigger();
    // Only the misspelt word was offered; "is" and "good" passed without a stop.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Ths")});
    EXPECT_EQ(text->Text(), QStringLiteral("This is good"));
    EXPECT_EQ(w->history().last(), snapshots + 1);
    // The correction is one letter longer than "Ths", so four characters are checked. The added
    // letter must be bold as well.
    text->select(0, 4);
    EXPECT_EQ(text->SelBold(), std::optional<bool>(true)) << "the corrected word keeps its format";
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("keep me"));

    // A cancelled check changes nothing.
    runSpellDialog = [](platform::SpellDialog&) { return false; };
    // A new window is needed, because the first one was given the earlier handler when it was
    // made.
    auto cancelled = makeWith(QStringLiteral("Ths"));
    cancelled->SpellCheck99_Click();
    EXPECT_EQ(cancelled->rtfText()->Text(), QStringLiteral("Ths"));
}

TEST_F(EditingDocument, SpellCheckWithoutADictionaryNamesThePackage)
{
    QTemporaryDir empty;
    // An existing but empty folder means that no dictionary can be found, whatever the machine has
    // installed.
    dictionaryFolders = {empty.path()};
    auto w = makeWith(QStringLiteral("Ths"));
    w->SpellCheck99_Click();
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors.first().contains(QStringLiteral("hunspell-en-us"))) << host.errors.first().toStdString();
    EXPECT_TRUE(host.errors.first().endsWith(QStringLiteral("| Spelling check ")));
    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("Ths"));
}

// ---- Ruler and format mirroring ----

TEST_F(EditingDocument, MirroringFollowsTheSelection)
{
    auto w = makeWith(QStringLiteral("bold centred\r\nplain"));
    platform::RichTextBox* text = w->rtfText();
    text->select(0, 4);
    text->setSelBold(true);
    text->setSelAlignment(platform::RichTextBox::AlignCenter);
    // Drops the reports made while formatting, so that the list can only fill again from the caret
    // move below.
    host.formats.clear();

    text->setSelStart(2);
    ASSERT_FALSE(host.formats.isEmpty());
    shell::SelectionFormat caret = host.formats.last();
    EXPECT_TRUE(caret.bold);
    EXPECT_TRUE(caret.center);
    // The five flags are checked together: any one set makes the whole expression true and fails
    // the test.
    EXPECT_FALSE(caret.alignLeft || caret.alignRight || caret.italic || caret.underline || caret.bullet);
    EXPECT_FALSE(caret.hasSelection);
    EXPECT_FALSE(item(*w, "mnuEditCut")->isEnabled());
    EXPECT_FALSE(item(*w, "mnuEditCopy")->isEnabled());
    EXPECT_FALSE(item(*w, "mnuEditObject")->isVisible());
    EXPECT_TRUE(item(*w, "mnuEditFont")->isVisible());

    // Covers "ld" in bold and " c" in plain. A format that holds for only part of the selection is
    // shown as off.
    text->select(2, 4); // bold and plain
    const shell::SelectionFormat mixed = host.formats.last();
    EXPECT_FALSE(mixed.bold);
    EXPECT_TRUE(mixed.hasSelection);
    EXPECT_TRUE(item(*w, "mnuEditCut")->isEnabled());
    EXPECT_TRUE(mixed.fontName.has_value());

    // Position 14 lies in "plain" whether the line break counts as one character or two, so the
    // second line gets a font of its own.
    text->select(14, 2);
    text->setSelFontName(QStringLiteral("DejaVu Serif"));
    text->select(0, text->textLength());
    EXPECT_FALSE(host.formats.last().fontName.has_value()) << "mixed fonts leave the box";
    EXPECT_FALSE(host.formats.last().center) << "mixed alignment releases";
}

TEST_F(EditingDocument, ASelectedPictureOffersEditPicture)
{
    auto w = makeWith(QStringLiteral("ab"));
    platform::RichTextBox* text = w->rtfText();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Inserts at the document level, without the clipboard. The picture counts as one character,
    // so the text becomes "a", picture, "b" and the picture sits at 1.
    QTextCursor cursor(text->document());
    cursor.setPosition(1);
    cursor.insertImage(picture);
    // Selecting a picture must be recognised without copying it, so this text has to survive the
    // selections below.
    QApplication::clipboard()->setText(QStringLiteral("keep me"));

    text->select(1, 1);
    EXPECT_TRUE(item(*w, "mnuEditObject")->isVisible());
    EXPECT_FALSE(item(*w, "mnuEditFont")->isVisible());
    EXPECT_FALSE(item(*w, "mnuEditColor")->isVisible());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("keep me")) << "the test does not use the clipboard";

    text->select(0, 1); // a letter
    EXPECT_FALSE(item(*w, "mnuEditObject")->isVisible());
    EXPECT_TRUE(item(*w, "mnuEditFont")->isVisible());
    // A selection that holds the picture together with letters is not a picture selection, so Edit
    // Picture is not offered.
    text->select(0, 3);
    EXPECT_FALSE(item(*w, "mnuEditObject")->isVisible());
}

// Pixels of a control's left edge for a place in twips.
int pixels(QWidget* w, int twips)
{
    // Uses the control's own resolution, so the expected places hold on any screen. With 1440
    // twips to the inch, 705 twips are 47 pixels at 96 dpi.
    return platform::twipsToPixels(twips, platform::logicalDpi(w));
}

void mouse(QWidget* target, QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // `x` counts from the target's own left edge, wherever the target is at that moment. Once a
    // drag has moved the control, the same `x` means another place on the window.
    const QPointF at(x, 2);
    // By Qt's convention `button` is the one that caused the event and `buttons` those held
    // afterwards: a move has no causing button, and a release no longer lists the one let go.
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST_F(EditingDocument, MarkersFollowTheIndentsAndDroppingThemSetsThem)
{
    auto w = makeWith(QStringLiteral("first paragraph\r\nsecond"));
    platform::RichTextBox* text = w->rtfText();
    auto* first = w->findChild<QWidget*>(QStringLiteral("imgHindent"));
    auto* hanging = w->findChild<QWidget*>(QStringLiteral("ImgLindent"));
    auto* left = w->findChild<QWidget*>(QStringLiteral("ImgLindent2"));
    auto* right = w->findChild<QWidget*>(QStringLiteral("ImgRindent"));
    ASSERT_TRUE(first && hanging && left && right);

    text->select(0, 3);
    text->setSelIndent(600);
    text->setSelHangingIndent(-300);
    text->setSelRightIndent(0);
    // The markers are placed when the selection changes, so the caret goes to the second paragraph
    // and back to bring in the new indents.
    text->setSelStart(20);
    text->setSelStart(1);
    // The left markers stand 105 twips to the right of the indent: 600 + 105 = 705 for the first
    // line, and 600 - 300 + 105 = 405 for the hanging part.
    EXPECT_EQ(first->x(), pixels(w.get(), 705));
    EXPECT_EQ(hanging->x(), pixels(w.get(), 405));
    EXPECT_EQ(left->x(), pixels(w.get(), 405));
    EXPECT_EQ(right->x(), pixels(w.get(), 10280)) << "right indent 0 at text width 10400";

    // Both paragraphs, with different indents: the markers stay.
    text->select(0, text->textLength());
    EXPECT_EQ(first->x(), pixels(w.get(), 705));

    // Drag the left marker to the far left and drop it: SelIndent 20.
    text->setSelStart(1);
    mouse(left, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    // Far beyond the edge on any screen. Both markers stop at 125, so the 300 twips between them
    // are lost, and dropping there gives 125 - 105 = 20.
    mouse(left, QEvent::MouseMove, -2000, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(left->x(), pixels(w.get(), 125));
    EXPECT_EQ(first->x(), pixels(w.get(), 125));
    mouse(left, QEvent::MouseButtonRelease, -2000, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(text->SelIndent(), std::optional<int>(20));

    // A right-button drag moves nothing.
    mouse(right, QEvent::MouseButtonPress, 0, Qt::RightButton, Qt::RightButton);
    mouse(right, QEvent::MouseMove, -200, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(right->x(), pixels(w.get(), 10280));
    mouse(right, QEvent::MouseButtonRelease, -200, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(text->SelRightIndent(), std::optional<int>(0));
}

TEST_F(EditingDocument, TheSizerSetsTheTextWidthAndTheLinesFollowWhenDropped)
{
    auto w = makeWith(QStringLiteral("some text"));
    platform::RichTextBox* text = w->rtfText();
    auto* sizer = w->findChild<QWidget*>(QStringLiteral("imgSize"));
    ASSERT_NE(sizer, nullptr);
    EXPECT_EQ(sizer->x(), pixels(w.get(), 10400));

    const int step = pixels(w.get(), 3000);
    mouse(sizer, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    mouse(sizer, QEvent::MouseMove, -step, Qt::NoButton, Qt::LeftButton);
    // The sizer followed the first move, so 0 is now its new left edge and not the place where the
    // drag began; the width stays near 7280 instead of going back to 10400.
    mouse(sizer, QEvent::MouseMove, 0, Qt::NoButton, Qt::LeftButton);
    const int width = w->TextWidth();
    // The drag works in whole pixels, 15 twips each at 96 dpi, so the width in twips can be
    // slightly off.
    EXPECT_NEAR(width, 10400 - 3000 - 120, 30);
    EXPECT_EQ(text->width(), pixels(w.get(), width));
    mouse(sizer, QEvent::MouseButtonRelease, 0, Qt::LeftButton, Qt::NoButton);
    // During the drag only the box changes its width. The release sets the right margin, and with
    // it where the lines break.
    EXPECT_EQ(text->wrapMode(), platform::RichTextBox::WrapMode::FixedWidth);
    EXPECT_EQ(text->RightMargin(), width);

    // Far to the left: never below the usable minimum.
    mouse(sizer, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    // Further than the whole width, so without the limit the text width would go below zero.
    mouse(sizer, QEvent::MouseMove, -pixels(w.get(), 20000), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w->TextWidth(), shell::RulerGeometry::kMinTextWidth);
    mouse(sizer, QEvent::MouseButtonRelease, 0, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(text->RightMargin(), shell::RulerGeometry::kMinTextWidth);
}

} // namespace

namespace {

TEST(SpellingDialog, ChangeToCaptionShowsNoAmpersand)
{
    // Never loaded: the dialog is only built and measured here, so no dictionary is needed.
    platform::SpellChecker noDictionary;
    platform::SpellDialog dialog(noDictionary, QStringLiteral("text"));
    QLabel* caption = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Change &to:"))
            caption = label;
    ASSERT_NE(caption, nullptr);
    // Drawn as "Change to:" with its key marked, it takes the room of that text.
    QLabel plain(QStringLiteral("Change to:"));
    plain.setFont(caption->font());
    // QLabel hides the ampersand and marks the key only when the label has a buddy. Without one it
    // would draw the ampersand and be wider than the plain label, which is given the same font so
    // that the widths compare.
    EXPECT_EQ(caption->sizeHint().width(), plain.sizeHint().width());
    EXPECT_EQ(caption->buddy(), dialog.findChild<QLineEdit*>(QStringLiteral("ChangeTo")));
}

} // namespace
