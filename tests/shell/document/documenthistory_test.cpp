/*
 * Drives the snapshot history of a document window without any window. The helper Doc plays the
 * window's part: it owns the current text, asks keyDown whether a snapshot is due, pushes it, and
 * copies back what undo and redo return. The tests then check slot contents, the position against
 * the last slot, the full history, and the separate live slot that keeps the text from before the
 * first Undo. A history is expected to be reset before use, and one test shows how it acts when it
 * was not.
 */
#include "shell/document/documenthistory.h"

#include <gtest/gtest.h>

namespace {

using shell::DocumentHistory;
using Snapshot = DocumentHistory::Snapshot;

// The history of a document that holds `text`: reset as a new window is.
struct Doc {
    DocumentHistory history;
    QString text;

    Doc() { history.reset(text, 0); }
    // Types a word and a blank: a snapshot goes before the blank when the text is
    // not empty, as the key goes down.
    void typeWord(const QString& word)
    {
        text += word;
        // The blank is not in the text yet, so typing "one" and a blank pushes "one" with the
        // caret at 3, while the text goes on as "one ".
        if (history.keyDown(32, text.isEmpty()))
            history.push(text, static_cast<int>(text.size()));
        text += QLatin1Char(' ');
    }
    bool undo()
    {
        // The history cannot see the window's text, so undo gets a callback that supplies it for
        // the live slot. A refused undo leaves the text alone and gives false.
        const auto s = history.undo([this] { return Snapshot{text, static_cast<int>(text.size())}; });
        if (s)
            text = s->text;
        return s.has_value();
    }
    bool redo()
    {
        const auto step = history.redo();
        if (step.restore)
            text = step.restore->text;
        // Unlike undo above, the result does not say whether a text was restored, but whether Redo
        // is to be disabled now.
        return step.disableRedo;
    }
};

TEST(DocumentHistory, ResetHoldsTheTextTwiceAndStandsAtSlotOne)
{
    DocumentHistory h;
    h.reset(QStringLiteral("abc"), 2);
    EXPECT_EQ(h.pos(), 1);
    EXPECT_EQ(h.last(), 1);
    EXPECT_EQ(h.slot(0), (Snapshot{QStringLiteral("abc"), 2}));
    EXPECT_EQ(h.slot(1), (Snapshot{QStringLiteral("abc"), 2}));
}

// Typing "one two " in a new window, then stepping back and forth to the end.
TEST(DocumentHistory, TwoWordsBackAndForth)
{
    Doc d;
    d.typeWord(QStringLiteral("one"));
    d.typeWord(QStringLiteral("two"));
    ASSERT_EQ(d.text, QStringLiteral("one two "));
    EXPECT_EQ(d.history.slot(2).text, QStringLiteral("one"));
    EXPECT_EQ(d.history.slot(3).text, QStringLiteral("one two"));

    struct Step {
        const char* action;
        bool acts;
        const char* text;
        bool redoDisabled;
    };
    // Slots 0 to 3 hold "", "", "one" and "one two". The first Undo goes to slot 2, since slot 3
    // is where the history stands; two more reach the two empty slots and the fourth is refused.
    // Redo climbs the same slots and ends with the live text, whose trailing blank is in no
    // numbered slot.
    const Step steps[] = {
        {"undo", true, "one", false},  {"undo", true, "", false},        {"undo", true, "", false},
        {"undo", false, "", false},    {"redo", false, "", false},       {"redo", false, "one", false},
        {"redo", false, "one two", false}, {"redo", false, "one two ", true},
    };
    int row = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << row++ << " " << step.action);
        if (QLatin1String(step.action) == QLatin1String("undo")) {
            EXPECT_EQ(d.undo(), step.acts);
        } else {
            EXPECT_EQ(d.redo(), step.redoDisabled);
        }
        EXPECT_EQ(d.text, QString::fromLatin1(step.text));
    }
    // The second and third Undo ran while the text was "one" and "", yet the live slot still holds
    // the text from the first.
    EXPECT_EQ(d.history.slot(DocumentHistory::kLive).text, QStringLiteral("one two "));
}

TEST(DocumentHistory, BlankInEmptyTextTakesNoSnapshot)
{
    DocumentHistory h;
    h.reset(QString(), 0);
    EXPECT_FALSE(h.keyDown(32, true));
    // The key counts as typing even though it earned no snapshot.
    EXPECT_TRUE(h.typedSinceClick());
    EXPECT_EQ(h.last(), 1);
}

TEST(DocumentHistory, KeyAndMouseTriggers)
{
    struct Row {
        int key;
        bool empty;
        bool snapshot;
    };
    const Row rows[] = {{32, false, true}, {13, false, true}, {10, false, true},
                        {65, false, false}, {13, true, false}, {9, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "key " << r.key << " empty " << r.empty);
        // A fresh history for each row, so the typed flag can come from this row's key alone.
        DocumentHistory h;
        EXPECT_EQ(h.keyDown(r.key, r.empty), r.snapshot);
        EXPECT_TRUE(h.typedSinceClick());
    }

    DocumentHistory h;
    EXPECT_FALSE(h.mouseDown(false)) << "nothing typed yet";
    (void)h.keyDown(65, false);
    EXPECT_FALSE(h.mouseDown(true)) << "a right press takes no snapshot";
    EXPECT_FALSE(h.typedSinceClick()) << "but clears the flag";
    (void)h.keyDown(65, false);
    EXPECT_TRUE(h.mouseDown(false));
    EXPECT_FALSE(h.mouseDown(false)) << "once per typing";
}

TEST(DocumentHistory, FullHistoryOverwritesTheNewestSlot)
{
    DocumentHistory h;
    h.reset(QStringLiteral("s"), 0);
    // After reset the history stands at slot 1, so push number i lands in slot i and the last one
    // fills slot 499.
    for (int i = 2; i <= 499; ++i)
        h.push(QString::number(i), i);
    EXPECT_EQ(h.pos(), 499);
    EXPECT_EQ(h.slot(499).text, QStringLiteral("499"));
    h.push(QStringLiteral("next"), 1);
    h.push(QStringLiteral("again"), 2);
    EXPECT_EQ(h.pos(), 499);
    EXPECT_EQ(h.last(), 499);
    EXPECT_EQ(h.slot(499).text, QStringLiteral("again"));
    EXPECT_EQ(h.slot(498).text, QStringLiteral("498"));
    EXPECT_EQ(h.slot(2).text, QStringLiteral("2"));
}

TEST(DocumentHistory, RedoAfterUndoAndNewSnapshotRestoresTheLiveSlot)
{
    Doc d;
    d.typeWord(QStringLiteral("one"));
    d.typeWord(QStringLiteral("two"));
    ASSERT_TRUE(d.undo());
    ASSERT_EQ(d.text, QStringLiteral("one"));
    // The text becomes "oneX" and is pushed to slot 3 over "one two", which puts the history at
    // its top again. The live slot is not touched by a push, so Redo replaces "oneX " with "one
    // two ".
    d.typeWord(QStringLiteral("X"));
    EXPECT_EQ(d.history.pos(), d.history.last());
    EXPECT_TRUE(d.redo()) << "the top: Redo is disabled after this";
    EXPECT_EQ(d.text, QStringLiteral("one two ")) << "the text when the first Undo was chosen";
}

TEST(DocumentHistory, FreshRedoAndUndoAtSlotZero)
{
    DocumentHistory h;
    h.reset(QStringLiteral("x"), 0);
    // No Undo has run since the reset, so there is no live text to give back.
    const auto step = h.redo();
    EXPECT_FALSE(step.restore.has_value());
    EXPECT_TRUE(step.disableRedo);

    DocumentHistory fromText; // a window never reset stands at slot 0
    // Shows that a refused undo does not even ask for the current text.
    bool asked = false;
    EXPECT_FALSE(fromText.undo([&] {
        asked = true;
        return Snapshot{};
    }));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(fromText.redo().disableRedo) << "at slot 0 Redo does nothing at all";
}

} // namespace
