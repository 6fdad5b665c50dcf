#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace platform {
class SettingsStore;
}

namespace scrivane {

// A stretch of the editor's plain text.
struct TextRange {
    int start = 0;
    int length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// What the find and replace logic needs of the notepad's editor. Positions and
// lengths count as the editor's plain text does (a line end is two characters).
class FindEditor {
public:
    virtual ~FindEditor() = default;

    // Searches `text` from `start` to the end with the options (2 whole word,
    // 4 match case). A match is selected and its position returned; -1 when there
    // is none. A start past the end of the text finds nothing.
    virtual int find(const QString& text, int start, int options) = 0;
    [[nodiscard]] virtual QString selectedText() const = 0;
    // Replaces the selection (or inserts at the caret) as one undo element.
    // `update` false leaves the undo state's change notice to updateStateChange().
    virtual void insertText(const QString& text, bool update) = 0;
    // One change notice for a run of insertions made with `update` false.
    virtual void updateStateChange() = 0;
    // Caret at `position` with nothing selected.
    virtual void setCaret(int position) = 0;
    // Puts the focus on the editor, so a match shows selected.
    virtual void focusEditor() {}

    // The whole plain text, in which Replace All looks for its matches.
    [[nodiscard]] virtual QString text() const = 0;
    // Replace All's change: each range of text() (in order, none overlapping) is
    // replaced by `replacement` as its own undo element, recorded as if they had
    // been replaced one after the other from the first, and the document changes
    // once. The change notice waits for updateStateChange().
    virtual void replaceRanges(const std::vector<TextRange>& ranges, const QString& replacement) = 0;
};

// Search options of the find dialog, as the editor's find operation takes them.
enum FindOptions : int { FindWholeWord = 2, FindMatchCase = 4 };

// A find or replacement history: texts in the order first used, each at most
// once, compared without regard to case.
class FindHistory {
public:
    [[nodiscard]] const QStringList& items() const { return items_; }
    // Appends `text` unless it is empty or already listed (ignoring case).
    // Returns whether it was appended.
    bool add(const QString& text);
    [[nodiscard]] bool contains(const QString& text) const;

    // Reads "Text 0" .. "Text 9" of `section`, in order, as add() takes them.
    void load(const platform::SettingsStore& store, const QString& app, const QString& section);
    // Stores the first ten items that hold more than blanks under the key of
    // their index; keys with no item stay as they are.
    void save(platform::SettingsStore& store, const QString& app, const QString& section) const;

private:
    QStringList items_;
};

// What the find logic tells the window around it.
struct FindHooks {
    // "Text not found.", the count of a Replace All.
    std::function<void(const QString& text)> message;
    // Lets pending events run, so Cancel (or closing the dialog) can be seen.
    std::function<void()> processEvents;
    // The notepad's "document changed" mark.
    std::function<void()> setDocumentChanged;
    // Keeps the editor's change and selection handlers quiet while Replace All runs.
    std::function<void(bool busy)> setEditorBusy;
    // Replace becomes possible (a match is selected) or not.
    std::function<void(bool enabled)> setReplaceEnabled;
    // Freezes and thaws the drawing of the main window.
    std::function<void(bool locked)> lockUpdates;
};

// The search state of one open find dialog: where the next search starts, the
// options, Replace All's running and cancel flags. The dialog builds a fresh
// one each time it opens.
class FindReplace {
public:
    FindReplace(FindEditor& editor, FindHooks hooks);

    void setOptions(bool matchCase, bool wholeWord);
    [[nodiscard]] int options() const { return options_; }

    [[nodiscard]] int nextStart() const { return nextStart_; }
    [[nodiscard]] int lastMatch() const { return lastMatch_; }
    // A changed find text starts the search at the top again.
    void findTextChanged() { nextStart_ = 0; }

    // Selects the next match from the search position; true when one was found.
    // Not found: the message "Text not found." and the next search starts at the top.
    bool findNext(const QString& findText);
    // Replaces the selection when it is exactly the find text, else searches
    // first and replaces what that selected when it is exactly the find text.
    // Marks the document changed either way. Returns whether it replaced.
    bool replace(const QString& findText, const QString& replacement);
    // Replaces every match from the search position on, each its own undo
    // element, then reports the count. The matches are looked for in the text as
    // it stands and replaced together, so the document changes once however many
    // there are; a match is looked for after the replacements before it, as if
    // each had been made in turn. Stops before the next search when cancel() was
    // called meanwhile; what was found until then is replaced. Returns the count.
    int replaceAll(const QString& findText, const QString& replacement);

    [[nodiscard]] bool running() const { return running_; }
    // During Replace All: stop before the next search. Returns whether a run was stopped.
    bool cancel();

    // " item replaced" / " items replaced" after the count.
    [[nodiscard]] static QString countMessage(int count);

private:
    void notFound();

    FindEditor& editor_;
    FindHooks hooks_;
    int options_ = 0;
    int nextStart_ = 0;
    int lastMatch_ = 0;
    bool running_ = false;
    bool looping_ = false;
    bool cancelRequested_ = false;
};

} // namespace scrivane
