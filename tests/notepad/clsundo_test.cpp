// The keystroke undo on a real rich text box: keys typed through the toolkit,
// recorded, undone and redone.
#include "notepad/clsundo.h"

#include "platform/widgets/richtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh box and recorder, so no step leaks from one test into the next. Tests act
// on the box with key events, or call the recorder directly, then compare text, caret and step
// counts.
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.resize(400, 300);
        box.show();
        // The recorder must be given the box before the first key is sent. Reset then gives the
        // tests empty stacks to count from.
        undo.setRichBox(&box);
        undo.Reset();
    }

    void type(const QString& text)
    {
        // Only for Latin-1 text: toLatin1 turns any other character into 0. Keys whose text
        // matters beyond that are sent as a QKeyEvent, as in NoKeyTypesUnrecorded.
        for (const QChar c : text)
            QTest::keyClick(&box, c.toLatin1());
    }

    platform::RichTextBox box;
    // Declared after the box it was given, so it is destroyed first and does not outlive it.
    clsUndo undo;
};

TEST_F(UndoTest, EachTypedKeyIsOneStepUndoneAndRedoneInOrder)
{
    // Made after SetUp has called Reset, so the three signals counted below come from the three
    // keys alone.
    QSignalSpy changed(&undo, &clsUndo::StateChanged);
    type("ab");
    QTest::keyClick(&box, 'A', Qt::ShiftModifier);
    ASSERT_EQ(box.Text(), "abA");
    EXPECT_EQ(undo.UndoCount(), 3);
    EXPECT_EQ(changed.count(), 3);
    // The newest step is at the back of the stack, and it holds the letter as typed, with Shift
    // applied.
    EXPECT_EQ(undo.undoStack().back().SelRedoText, "A");

    undo.Undo();
    EXPECT_EQ(box.Text(), "ab");
    undo.Undo();
    EXPECT_EQ(box.Text(), "a");
    EXPECT_TRUE(undo.canRedo());
    undo.Redo();
    EXPECT_EQ(box.Text(), "ab");
    undo.Redo();
    EXPECT_EQ(box.Text(), "abA");
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(UndoTest, EmptyStacksChangeNothingAndRaiseNothing)
{
    QSignalSpy changed(&undo, &clsUndo::StateChanged);
    undo.Undo();
    undo.Redo();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(box.Text(), "");
}

TEST_F(UndoTest, ANewChangeEmptiesTheRedoStackUndoAndRedoNever)
{
    type("abc");
    undo.Undo();
    undo.Undo();
    // Three steps less two undone: one is left to undo and two can be redone, with only "a" in the
    // box.
    EXPECT_EQ(undo.RedoCount(), 2);
    undo.Redo();
    EXPECT_EQ(undo.RedoCount(), 1);
    // The step for "c" is still waiting to be redone here. Typing drops it, because its place in
    // the text no longer fits once "x" stands there.
    type("x");
    EXPECT_EQ(undo.RedoCount(), 0);
    EXPECT_EQ(box.Text(), "abx");
}

TEST_F(UndoTest, KeysThatTypeNothingRecordNothing)
{
    type("ab");
    // Caret keys, a function key, Escape and a lone modifier: the count must stay at the two steps
    // made by "ab".
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_F5, Qt::Key_Escape,
                              Qt::Key_Shift})
        QTest::keyClick(&box, key);
    EXPECT_EQ(undo.UndoCount(), 2);
    EXPECT_EQ(box.Text(), "ab");
    // Ctrl with Shift, and Ctrl+Z with Shift, do nothing.
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(box.Text(), "ab");
}

// A key the box would type is recorded, or it types nothing: no text goes in
// unrecorded, so the undo steps keep their places.
TEST_F(UndoTest, NoKeyTypesUnrecorded)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString typed; // "" when the key types nothing
    } rows[] = {
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "\t", "\t"},
        {"zero-width non-joiner", Qt::Key_Space, Qt::ShiftModifier, QString(QChar(0x200C)), QString(QChar(0x200C))},
        {"Alt with a letter", Qt::Key_X, Qt::AltModifier, "x", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        box.setText("abc");
        undo.Reset();
        box.setSelStart(1);
        // The event is built by hand so that the row decides which text travels with the key.
        QKeyEvent press(QEvent::KeyPress, r.key, r.modifiers, r.text);
        QApplication::sendEvent(&box, &press);
        // With the caret at 1, Shift+Tab turns "abc" into "a\tbc" and makes one step; Alt+X leaves
        // "abc" and makes none.
        EXPECT_EQ(box.Text(), "a" + r.typed + "bc");
        EXPECT_EQ(undo.UndoCount(), r.typed.isEmpty() ? 0 : 1);
        // For the Alt row the stack is empty and Undo does nothing, so the same final check serves
        // every row.
        undo.Undo();
        EXPECT_EQ(box.Text(), "abc");
    }
}

TEST_F(UndoTest, EnterIsALineEndOfTwoCharacters)
{
    type("a");
    QTest::keyClick(&box, Qt::Key_Return);
    type("b");
    ASSERT_EQ(box.Text(), "a\r\nb");
    // Index 1 is the Enter, after the "a" at index 0. Its length must be 2: with 1, undo would
    // leave half of the CR LF behind.
    EXPECT_EQ(undo.undoStack()[1].SelUndoLength, 2);
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(box.Text(), "a");
}

TEST_F(UndoTest, TypingOverASelectionIsOneStepThatPutsTheFormattedTextBack)
{
    type("hello");
    box.select(1, 3);
    box.setSelBold(true);
    // Selected again so that "X" replaces exactly the bold "ell".
    box.select(1, 3);
    type("X");
    ASSERT_EQ(box.Text(), "hXo");
    // Five letters and one replacement. Making the text bold is not a step, and taking the
    // selection out is not counted apart from typing the "X".
    EXPECT_EQ(undo.UndoCount(), 6);
    undo.Undo();
    EXPECT_EQ(box.Text(), "hello");
    box.select(1, 3);
    // The letters must come back bold, so the step has to keep the formatting of what it took and
    // not just its characters.
    EXPECT_EQ(box.SelBold(), std::optional<bool>(true));
    undo.Redo();
    EXPECT_EQ(box.Text(), "hXo");
}

// Whatever the taken text holds, undo puts exactly it back and redo takes
// exactly it again: a form feed or an escape of a text file, an object
// placeholder, a text that looks like rich text.
TEST_F(UndoTest, UndoAndRedoGiveBackExactlyTheTextTheChangeTook)
{
    const QString taken[] = {QStringLiteral("x\fy"), QStringLiteral("\x1B[1m"), QString(QChar(0xFFFC)),
                             QStringLiteral("{\\rtf1 hi}")};
    enum Change { Delete, Cut, TypeOver, Insert };
    for (const QString& text : taken) {
        for (const Change change : {Delete, Cut, TypeOver, Insert}) {
            // The number in the trace is the enum's value: 0 for Delete, 1 for Cut, 2 for
            // TypeOver, 3 for Insert.
            SCOPED_TRACE(text.toStdString() + " " + std::to_string(int(change)));
            // The letters on both sides show at once if undo or redo takes one character too many
            // or too few.
            box.setText("A" + text + "Z");
            undo.Reset();
            box.select(1, int(text.size()));
            switch (change) {
            case Delete: undo.Delete(); break;
            case Cut: undo.Cut(); break;
            case TypeOver: type("q"); break;
            case Insert: undo.InsertText("q", true); break;
            }
            // Redo is compared with whatever the change itself left, so one check fits all four
            // ways of changing the text.
            const QString changed = box.Text();
            undo.Undo();
            EXPECT_EQ(box.Text(), "A" + text + "Z");
            undo.Redo();
            EXPECT_EQ(box.Text(), changed);
        }
    }

    // Pasted text that looks like rich text is typed again as it was.
    QApplication::clipboard()->setText("{\\rtf1 hi}");
    box.setText("AZ");
    undo.Reset();
    box.setSelStart(1);
    undo.Paste();
    undo.Undo();
    undo.Redo();
    EXPECT_EQ(box.Text(), "A{\\rtf1 hi}Z");
}

TEST_F(UndoTest, DeleteAndBackspaceTakeALineEndWhole)
{
    box.setText("ab\r\ncd");
    undo.Reset();
    // Position 2 is just before the CR. Delete has to take both characters, since a lone LF left
    // behind would not give "abcd".
    box.setSelStart(2);
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_EQ(box.Text(), "abcd");
    undo.Undo();
    EXPECT_EQ(box.Text(), "ab\r\ncd");

    // Position 4 is just after the LF (two letters and two line end characters), so Backspace
    // meets the same line end from the other side.
    box.setSelStart(4);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.Text(), "abcd");
    EXPECT_TRUE(undo.undoStack().back().Action);
    undo.Undo();
    EXPECT_EQ(box.Text(), "ab\r\ncd");
    undo.Redo();
    EXPECT_EQ(box.Text(), "abcd");

    // Backspace at the start, Delete at the end: nothing to record.
    const int steps = undo.UndoCount();
    box.setSelStart(0);
    QTest::keyClick(&box, Qt::Key_Backspace);
    box.setSelStart(box.textLength());
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_EQ(undo.UndoCount(), steps);
}

TEST_F(UndoTest, TabUndoesToTheLineAndCaretAsTheyWere)
{
    // The start of the text, the end of the first line and the start of the second: the places
    // where a line end could shift the caret.
    for (const int caret : {0, 2, 4}) {
        SCOPED_TRACE(caret);
        box.setText("ab\r\ncd");
        undo.Reset();
        box.setSelStart(caret);
        QTest::keyClick(&box, Qt::Key_Tab);
        QString expected = "ab\r\ncd";
        expected.insert(caret, '\t');
        ASSERT_EQ(box.Text(), expected);
        EXPECT_EQ(box.SelStart(), caret + 1);
        undo.Undo();
        EXPECT_EQ(box.Text(), "ab\r\ncd");
        EXPECT_EQ(box.SelStart(), caret);
        undo.Redo();
        EXPECT_EQ(box.Text(), expected);
        EXPECT_EQ(box.SelStart(), caret + 1);
    }
}

TEST_F(UndoTest, CutAndPasteGoThroughTheClipboardAsPlainText)
{
    type("hello");
    box.select(1, 3);
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box.Text(), "ho");
    EXPECT_EQ(QApplication::clipboard()->text(), "ell");

    // A cut of nothing changes nothing and records nothing.
    const int steps = undo.UndoCount();
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(undo.UndoCount(), steps);

    // Paste with lone LF line ends: undo removes exactly what went in.
    QApplication::clipboard()->setText("1\n2");
    // The paste replaces "h". The LF goes in as CR LF, so three clipboard characters become four
    // in the box, and undo must remove four.
    box.select(0, 1);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.Text(), "1\r\n2o");
    undo.Undo();
    EXPECT_EQ(box.Text(), "ho");
    // This reaches the step before the paste, the Ctrl+X. The empty cut in between left no step to
    // get in the way.
    undo.Undo();
    EXPECT_EQ(box.Text(), "hello");

    // Shift+Insert is a recorded paste too.
    QApplication::clipboard()->setText("Z");
    box.setSelStart(0);
    QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(box.Text(), "Zhello");
    undo.Undo();
    EXPECT_EQ(box.Text(), "hello");
}

TEST_F(UndoTest, RecordingOffEditsButKeepsTheStacks)
{
    type("ab");
    undo.Undo();
    undo.IgnoreChange(true);
    // With recording off both answers are false, although one step still waits on each stack.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    type("c");
    EXPECT_EQ(box.Text(), "ac");
    // Typing "c" neither adds a step nor empties the redo stack, as it would with recording on.
    EXPECT_EQ(undo.UndoCount(), 1);
    EXPECT_EQ(undo.RedoCount(), 1);
    undo.IgnoreChange(false);
    EXPECT_TRUE(undo.canUndo());
}

TEST_F(UndoTest, InsertTextRaisesOnlyWhenAsked)
{
    QSignalSpy changed(&undo, &clsUndo::StateChanged);
    type("ab");
    // The two typed letters raised the signal already; only the insert is to be counted.
    changed.clear();
    box.setSelStart(1);
    undo.InsertText("12:00", false);
    EXPECT_EQ(box.Text(), "a12:00b");
    EXPECT_EQ(changed.count(), 0);
    undo.UpdateStateChange();
    EXPECT_EQ(changed.count(), 1);
    undo.Undo();
    EXPECT_EQ(box.Text(), "ab");
    undo.Redo();
    EXPECT_EQ(box.Text(), "a12:00b");
    // Redo leaves the caret behind the inserted text: position 1 plus five characters.
    EXPECT_EQ(box.SelStart(), 6);
}

TEST_F(UndoTest, TheMiddleButtonPastesNothing)
{
    // On X11 a middle click usually pastes this selection, which is separate from the clipboard.
    // Such a paste would put in text without a step.
    QApplication::clipboard()->setText("sel", QClipboard::Selection);
    QTest::mouseClick(box.viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(box.Text(), "");
    EXPECT_EQ(undo.UndoCount(), 0);
}

TEST_F(UndoTest, SelectAboveAndBelow)
{
    box.setText("one two three");
    box.setSelStart(4);
    // Ctrl+T selects from the start of the text up to the caret, here characters 0 to 4.
    QTest::keyClick(&box, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(box.SelStart(), 0);
    EXPECT_EQ(box.SelLength(), 4);
    box.select(4, 3);
    // Ctrl+B starts at the end of the selection, 4 + 3 = 7, and runs to the end of the 13
    // characters, which makes 6.
    QTest::keyClick(&box, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(box.SelStart(), 7);
    EXPECT_EQ(box.SelLength(), 6);
    box.setSelStart(0);
    QTest::keyClick(&box, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(box.SelLength(), 0);
}

} // namespace
