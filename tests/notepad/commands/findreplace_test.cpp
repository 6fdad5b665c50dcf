/*
 * Exercises the search and replace logic without a window. StringEditor stands in for the text box
 * over a plain string, and hooksFor() supplies callbacks that write to a Recorded. A test sets the
 * text, drives FindReplace and then compares the string, the selection and the recorded calls. The
 * FindHistory tests at the end cover the list of past texts and its storage in a temporary
 * settings folder.
 */
#include "notepad/commands/findreplace.h"

#include "platform/core/settingsstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace scrivane;

// An editor over a string, with an undo element per insertion.
class StringEditor : public FindEditor {
public:
    explicit StringEditor(QString text) : content(std::move(text)) {}

    // Selects the match and returns its position. On -1 the old selection stays as it was.
    int find(const QString& what, int start, int options) override
    {
        ++searches;
        // A start equal to the length is let through, and a non-empty text is then simply not
        // found; a start beyond it is refused here.
        if (start < 0 || start > content.size())
            return -1;
        const auto cs = (options & FindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // A match refused by the whole word check moves the search on by one character only, so
        // overlapping candidates are tried too.
        for (qsizetype at = content.indexOf(what, start, cs); at >= 0; at = content.indexOf(what, at + 1, cs)) {
            // Positions off either end count as no word character, so a match at the very start or
            // end of the text can still be a whole word.
            const auto word = [&](qsizetype i) {
                return i >= 0 && i < content.size() && (content.at(i).isLetterOrNumber() || content.at(i) == QLatin1Char('_'));
            };
            if ((options & FindWholeWord) && (word(at - 1) || word(at + what.size())))
                continue;
            selStart = int(at);
            selLength = int(what.size());
            return int(at);
        }
        return -1;
    }
    QString selectedText() const override { return content.mid(selStart, selLength); }
    void insertText(const QString& s, bool update) override
    {
        // The record has to come before the replacement, because selectedText() reads the content
        // that is about to change.
        undoStack.append({selStart, selectedText(), s});
        content.replace(selStart, selLength, s);
        // Leaves an empty selection behind the new text, as typing would.
        selStart += int(s.size());
        selLength = 0;
        updates.append(update);
    }
    void updateStateChange() override { ++stateChanges; }
    void setCaret(int position) override
    {
        selStart = position;
        selLength = 0;
    }
    QString text() const override { return content; }
    void replaceRanges(const std::vector<TextRange>& ranges, const QString& s) override
    {
        // Ranges are positions in the untouched text, in ascending order. For "a" at 0, 4 and 8
        // replaced by "xyz", shift grows by 2 each time and the insertions land at 0, 6 and 12.
        int shift = 0;
        for (const TextRange& r : ranges) {
            selStart = r.start + shift;
            selLength = r.length;
            insertText(s, false);
            shift += int(s.size()) - r.length;
        }
        // Counted per call and not per range, so a test can tell one batch from several.
        ++replaceRuns;
    }
    void undo()
    {
        // Needs at least one element on the stack. Elements must be undone newest first, since
        // each start belongs to the text of its own moment.
        const auto e = undoStack.takeLast();
        content.replace(e.start, e.inserted.size(), e.replaced);
    }

    struct Element {
        int start;
        QString replaced;
        QString inserted;
    };
    QString content;
    int selStart = 0;
    int selLength = 0;
    int searches = 0;
    int stateChanges = 0;
    int replaceRuns = 0;
    QList<bool> updates;
    QList<Element> undoStack;
};

// The hooks keep a reference to this object, so it must outlive the FindReplace that holds them.
struct Recorded {
    QStringList messages;
    int changedMarks = 0;
    QList<bool> busy;
    QList<bool> replaceEnabled;
};

// The processEvents hook is not set here; the cancel test adds its own.
FindHooks hooksFor(Recorded& r)
{
    FindHooks h;
    h.message = [&r](const QString& m) { r.messages.append(m); };
    h.setDocumentChanged = [&r] { ++r.changedMarks; };
    h.setEditorBusy = [&r](bool b) { r.busy.append(b); };
    h.setReplaceEnabled = [&r](bool b) { r.replaceEnabled.append(b); };
    return h;
}

TEST(FindReplace, FindNextWalksTheMatchesThenReportsAndStartsAtTheTopAgain)
{
    StringEditor editor(QStringLiteral("cat dog cat"));
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    EXPECT_TRUE(search.findNext("cat"));
    EXPECT_EQ(editor.selStart, 0);
    // The next search starts at the end of the match, 0 + 3.
    EXPECT_EQ(search.nextStart(), 3);
    EXPECT_TRUE(search.findNext("cat"));
    EXPECT_EQ(editor.selStart, 8);
    // The search from 11, the end of the text, finds nothing. It does not wrap within the same
    // call: it reports, disables replacing and sets the start back to 0, so only the following
    // call finds the first match again.
    EXPECT_FALSE(search.findNext("cat"));
    EXPECT_EQ(r.messages, QStringList{"Text not found."});
    EXPECT_EQ(search.nextStart(), 0);
    EXPECT_EQ(r.replaceEnabled.last(), false);
    EXPECT_TRUE(search.findNext("cat"));
    EXPECT_EQ(editor.selStart, 0);
}

TEST(FindReplace, AChangedFindTextStartsAtTheTop)
{
    StringEditor editor(QStringLiteral("ab ab"));
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    ASSERT_TRUE(search.findNext("ab"));
    ASSERT_TRUE(search.findNext("ab"));
    // The second match ends at 5, the end of the text, so without this reset the third search
    // would fail instead of finding position 0.
    search.findTextChanged();
    ASSERT_TRUE(search.findNext("ab"));
    EXPECT_EQ(editor.selStart, 0);
}

TEST(FindReplace, OptionsReachTheEditor)
{
    // Each row's expected position is the first of the four words its options admit, so a dropped
    // option would stop at an earlier word.
    struct Row {
        const char* name;
        bool matchCase;
        bool wholeWord;
        int firstMatch;
    } rows[] = {
        {"neither", false, false, 0},    // "Cats"
        {"match case", true, false, 9},  // "cats"
        {"whole word", false, true, 14}, // "CAT"
        {"both", true, true, 18},        // "cat"
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringEditor editor(QStringLiteral("Cats and cats CAT cat"));
        Recorded r;
        FindReplace search(editor, hooksFor(r));
        search.setOptions(row.matchCase, row.wholeWord);
        ASSERT_TRUE(search.findNext("cat"));
        EXPECT_EQ(editor.selStart, row.firstMatch);
    }
}

TEST(FindReplace, ReplaceTakesAnExactSelectionWithoutSearching)
{
    StringEditor editor(QStringLiteral("one two one"));
    // Selects the last "one". A search from the top would have taken the first one instead, so the
    // result shows which path was used.
    editor.selStart = 8;
    editor.selLength = 3;
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    EXPECT_TRUE(search.replace("one", "1"));
    EXPECT_EQ(editor.content, "one two 1");
    EXPECT_EQ(editor.searches, 0);
    EXPECT_EQ(r.changedMarks, 1);
    // A single replacement passes true for update, whereas replaceAll passes false and reports the
    // state change once at the end.
    EXPECT_EQ(editor.updates, QList<bool>{true});
}

TEST(FindReplace, ReplaceWithAnotherSelectionSearchesFirst)
{
    StringEditor editor(QStringLiteral("one two one"));
    // Selects "two", which differs from the find text, so replace has to search from the top and
    // takes the "one" at 0.
    editor.selStart = 4;
    editor.selLength = 3;
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    EXPECT_TRUE(search.replace("one", "1"));
    EXPECT_EQ(editor.content, "1 two one");
    // The match covered 0 to 3, while its replacement ends at 1, so the next search skips two
    // characters of the new text.
    EXPECT_EQ(search.nextStart(), 3); // after the match as found, not the replacement
}

TEST(FindReplace, ACaseDifferentMatchIsSelectedButNotReplaced)
{
    StringEditor editor(QStringLiteral("ONE"));
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    // The search ignores case by default and selects "ONE", but the replacement needs the selected
    // text to equal the find text exactly, so replace returns false.
    EXPECT_FALSE(search.replace("one", "1"));
    EXPECT_EQ(editor.content, "ONE");
    EXPECT_EQ(editor.selectedText(), "ONE");
    EXPECT_EQ(r.changedMarks, 1); // marked changed either way
}

TEST(FindReplace, ReplaceAllMakesOneUndoElementPerReplacement)
{
    StringEditor editor(QStringLiteral("a-b-a-b-a"));
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    EXPECT_EQ(search.replaceAll("a", "xyz"), 3);
    EXPECT_EQ(editor.content, "xyz-b-xyz-b-xyz");
    EXPECT_EQ(editor.undoStack.size(), 3);
    // No insertion asks for an update of its own; the single state change checked next covers the
    // whole run.
    EXPECT_EQ(editor.updates, (QList<bool>{false, false, false}));
    EXPECT_EQ(editor.stateChanges, 1);
    EXPECT_EQ(editor.replaceRuns, 1);
    EXPECT_EQ(r.messages, QStringList{"3 items replaced"});
    EXPECT_EQ(r.busy, (QList<bool>{true, false}));
    EXPECT_EQ(r.changedMarks, 1);
    // The last insertion left the caret at 15, the end of the text, so this shows it being moved
    // back to the top afterwards.
    EXPECT_EQ(editor.selStart, 0);
    EXPECT_EQ(editor.selLength, 0);

    // Takes back only the insertion at 12, which turns the last "xyz" into "a" and leaves the
    // other two.
    editor.undo();
    EXPECT_EQ(editor.content, "xyz-b-xyz-b-a");
}

TEST(FindReplace, ReplaceAllFindsAsIfEachReplacementHadBeenMadeInTurn)
{
    // The whole word rows check the text as it stands after the earlier replacements. In "xa-a-"
    // the first "a-" follows the letter x and stays, while the second follows a hyphen and is
    // removed, which gives "xa-".
    struct Row {
        const char* name;
        const char* text;
        const char* find;
        const char* replacement;
        bool matchCase;
        bool wholeWord;
        const char* expected;
    } rows[] = {
        {"neither", "Cats and cats CAT cat", "cat", "dog", false, false, "dogs and dogs dog dog"},
        {"match case", "Cats and cats CAT cat", "cat", "dog", true, false, "Cats and dogs CAT dog"},
        {"whole word", "Cats and cats CAT cat", "cat", "dog", false, true, "Cats and cats dog dog"},
        {"both", "Cats and cats CAT cat", "cat", "dog", true, true, "Cats and cats CAT dog"},
        // The replacement ends in a word character, which now stands before the
        // next match: that one is no longer a whole word.
        {"whole word after a replacement", "a-a-", "a-", "b_", false, true, "b_a-"},
        {"whole word inside a word is left", "xa-a-", "a-", "", false, true, "xa-"},
        // With nothing put in, what stood before the first match stands before the next.
        {"whole word at the start after an empty replacement", "a-a-", "a-", "", false, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringEditor editor(QString::fromLatin1(row.text));
        Recorded r;
        FindReplace search(editor, hooksFor(r));
        search.setOptions(row.matchCase, row.wholeWord);
        search.replaceAll(QString::fromLatin1(row.find), QString::fromLatin1(row.replacement));
        EXPECT_EQ(editor.content, QString::fromLatin1(row.expected));
    }
}

TEST(FindReplace, ReplaceAllWithTheFindTextInsideTheReplacementEndsAfterOnePass)
{
    StringEditor editor(QStringLiteral("go go"));
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    // Replaced text is not searched again. Otherwise the "go" inside each "gogo" would match anew
    // and the run would not end.
    EXPECT_EQ(search.replaceAll("go", "gogo"), 2);
    EXPECT_EQ(editor.content, "gogo gogo");
}

TEST(FindReplace, ReplaceAllWithoutAMatchReportsNotFoundThenZero)
{
    StringEditor editor(QStringLiteral("abc"));
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    EXPECT_EQ(search.replaceAll("x", "y"), 0);
    // The failed search reports first and the count follows, so the user gets two messages.
    // Neither the state change nor the changed mark is triggered when nothing was replaced.
    EXPECT_EQ(r.messages, (QStringList{"Text not found.", "0 items replaced"}));
    EXPECT_EQ(editor.stateChanges, 0);
    EXPECT_EQ(r.changedMarks, 0);
}

TEST(FindReplace, ReplaceAllStartsAtTheSearchPosition)
{
    StringEditor editor(QStringLiteral("x x x"));
    Recorded r;
    FindReplace search(editor, hooksFor(r));
    ASSERT_TRUE(search.findNext("x"));
    // findNext left the start at 1, so the first x is passed over and only those at 2 and 4 are
    // replaced.
    EXPECT_EQ(search.replaceAll("x", "y"), 2);
    EXPECT_EQ(editor.content, "x y y");
}

TEST(FindReplace, CancelStopsReplaceAllBeforeItsNextSearch)
{
    StringEditor editor(QStringLiteral("a a a a a"));
    Recorded r;
    FindHooks hooks = hooksFor(r);
    // The hook has to exist before the FindReplace that it cancels, so it reaches the object
    // through a pointer filled in afterwards.
    FindReplace* self = nullptr;
    int turns = 0;
    hooks.processEvents = [&] {
        // The hook runs before each search. Cancelling on its third call therefore lets two
        // searches through, and their two matches are still replaced and counted.
        if (++turns == 3) {
            EXPECT_TRUE(self->cancel());
        }
    };
    FindReplace search(editor, std::move(hooks));
    self = &search;
    EXPECT_EQ(search.replaceAll("a", "b"), 2);
    EXPECT_EQ(editor.content, "b b a a a");
    EXPECT_FALSE(search.running());
    EXPECT_EQ(r.messages, QStringList{"2 items replaced"});
    EXPECT_FALSE(search.cancel()); // nothing left to stop
}

TEST(FindReplace, CountMessage)
{
    // Only a count of one takes the singular; zero is plural.
    EXPECT_EQ(FindReplace::countMessage(0), "0 items replaced");
    EXPECT_EQ(FindReplace::countMessage(1), "1 item replaced");
    EXPECT_EQ(FindReplace::countMessage(5), "5 items replaced");
}

TEST(FindHistory, ListsEachTextOnceWhateverItsCase)
{
    FindHistory h;
    EXPECT_TRUE(h.add("Alpha"));
    // Comparison ignores case and the first spelling is the one kept. An empty text is refused as
    // well.
    EXPECT_FALSE(h.add("alpha"));
    EXPECT_FALSE(h.add("ALPHA"));
    EXPECT_FALSE(h.add(""));
    EXPECT_TRUE(h.add("beta"));
    EXPECT_EQ(h.items(), (QStringList{"Alpha", "beta"}));
}

TEST(FindHistory, StoresTheFirstTenUnderTextKeysAndLeavesTheRest)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    const QString app = QStringLiteral("Quarn Pad\\Quarn Pad");
    // Stored beforehand so the test can see whether saving overwrites or removes a key whose item
    // is blank.
    store.setValue(app, "FindText", "Text 9", "kept");
    FindHistory h;
    for (int i = 0; i < 9; ++i)
        h.add(QStringLiteral("t%1").arg(i));
    // Blanks are accepted as an item, unlike an empty text. With t0 to t8 at 0 to 8, this one
    // takes place 9 and "eleventh" takes place 10, past the last stored key.
    h.add("   ");
    h.add("eleventh");
    h.save(store, app, "FindText");
    EXPECT_EQ(store.value(app, "FindText", "Text 0"), "t0");
    EXPECT_EQ(store.value(app, "FindText", "Text 8"), "t8");
    EXPECT_EQ(store.value(app, "FindText", "Text 9"), "kept"); // blank item: key left alone
    EXPECT_FALSE(store.contains(app, "FindText", "Text 10"));

    FindHistory loaded;
    loaded.load(store, app, "FindText");
    // Nine saved items and the older "kept" under Text 9 make ten.
    EXPECT_EQ(loaded.items().size(), 10);
    EXPECT_EQ(loaded.items().first(), "t0");
    EXPECT_EQ(loaded.items().last(), "kept");
}

} // namespace
