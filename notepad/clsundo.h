#pragma once

#include "notepad/breakends.h"

#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QKeyEvent;
class QInputMethodEvent;

namespace platform {
class RichTextBox;
}

// One recorded change of the text. Positions and lengths count in the box's
// plain-text characters (a line end is CR LF, two characters).
struct clsUndoElement {
    int SelStart = 0;
    int SelUndoLength = 0; // what undo selects at SelStart (nothing for a deletion)
    int SelRedoLength = 0; // what redo selects at SelStart
    QString SelUndoText;   // what undo puts there (rich text, or plain text)
    QString SelRedoText;   // what redo puts there (plain text)
    int UndoTabPosition = -1; // caret after undo; -1: where the edit leaves it
    int RedoTabPosition = -1; // caret after redo
    bool Action = false;      // true: a deletion
    // Line breaks went in at a line's end, nothing replaced: the line kept its own end,
    // and the breaks typed come after it.
    bool AtLineEnd = false;
    // The line breaks the change took away and the ones it put in, each with the end the
    // file has there, so that undo and redo give back each break as the one it was.
    std::vector<BreakEnds::Break> UndoEnds;
    std::vector<BreakEnds::Break> RedoEnds;
    // The same for the characters: where each came from (the file's own, or typed).
    std::vector<BreakEnds::Run> UndoKept;
    std::vector<BreakEnds::Run> RedoKept;
    friend bool operator==(const clsUndoElement&, const clsUndoElement&) = default;
};

// The notepad's keystroke undo: it watches one rich text box, carries out the
// editing keys itself and records every change of the text as one element, so
// that undo and redo of any depth replay them. Every way text can enter the box
// goes through it: typed keys and input-method text are recorded before the box
// types them, Delete, Backspace, cut, paste, Shift+Insert are done here, and the
// middle-button paste is refused. Keys that type nothing are not recorded.
class clsUndo : public QObject {
    Q_OBJECT

public:
    explicit clsUndo(QObject* parent = nullptr);
    ~clsUndo() override;

    // Binds the object to the box's keys (and stops watching the previous one).
    void setRichBox(platform::RichTextBox* box);
    [[nodiscard]] platform::RichTextBox* RichBox() const { return box_; }

    // Follows the box's line breaks through every change recorded (none when not set).
    void setBreakEnds(BreakEnds* ends) { ends_ = ends; }
    // Freezes the drawing of the window while a change is applied.
    void setUpdateLock(std::function<void(bool locked)> lock) { lock_ = std::move(lock); }
    // Sees every key first (the window's live colouring); true: the key was
    // handled there and goes no further.
    void setKeyPreview(std::function<bool(QKeyEvent*)> preview) { preview_ = std::move(preview); }

    [[nodiscard]] bool canUndo() const { return recording_ && !undo_.empty(); }
    [[nodiscard]] bool canRedo() const { return recording_ && !redo_.empty(); }
    [[nodiscard]] int UndoCount() const { return int(undo_.size()); }
    [[nodiscard]] int RedoCount() const { return int(redo_.size()); }
    [[nodiscard]] const std::vector<clsUndoElement>& undoStack() const { return undo_; }
    [[nodiscard]] const std::vector<clsUndoElement>& redoStack() const { return redo_; }

    void Reset();
    void Undo();
    void Redo();
    // While `ignore`, changes are made but not recorded.
    void IgnoreChange(bool ignore) { recording_ = !ignore; }
    [[nodiscard]] bool recording() const { return recording_; }
    void Cut();
    void Copy();
    void Paste();
    void Delete();
    // Backspace: the selection, or the character before the caret (a line end
    // counting as one).
    void DeleteBackward();
    void SelectAll();
    void SelectAbove();
    void SelectBelow();
    // Replaces the selection by `text`, recorded; StateChanged when `update`.
    void InsertText(const QString& text, bool update);
    void UpdateStateChange() { emit StateChanged(); }
    // Replaces each (start, length) of the box's text, in order and apart, by
    // `text`: one undo element each, recorded as InsertText would have recorded
    // them one after the other from the first, but the document changes once,
    // so that a thousand replacements cost about what one does. The caret stays
    // where it was. No StateChanged.
    void ReplaceRanges(const std::vector<std::pair<int, int>>& ranges, const QString& text);

    // What the key handler does with a key: true when the key was handled here
    // and must not reach the box.
    bool handleKey(QKeyEvent* key);

signals:
    void StateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void push(clsUndoElement element);
    void recordTyped(const QString& typed, int typedLength, bool tab);
    void deleteRange(int start, int length, int recordedLength);
    void apply(int start, int length, const QString& text, bool rich, int caret);
    void lock(bool on);
    // The ends of the line breaks in `length` characters of the box's text at `start`.
    [[nodiscard]] std::vector<BreakEnds::Break> breaksIn(int start, int length) const;
    // After text went in at `start` of the box's text: its breaks are `ends`.
    void giveBreaks(int start, const std::vector<BreakEnds::Break>& ends);
    // Where the characters in `length` characters of the box's text at `start` came from.
    [[nodiscard]] std::vector<BreakEnds::Run> keptIn(int start, int length) const;
    // After text went in at `start` of the box's text: its characters are `runs`.
    void giveKept(int start, const std::vector<BreakEnds::Run>& runs);
    void beforeEdit();
    // Puts the selection on the clipboard, its breaks' ends kept for a paste here.
    void copy();
    // Text of `length` went in at `start` with nothing replaced: at a line's end, the
    // line keeps its own end (`e` notes it).
    void keepLineEnd(int start, int length, clsUndoElement* e);
    void insert(const QString& text, bool update, const std::vector<BreakEnds::Break>* ends,
                const std::vector<BreakEnds::Run>* kept = nullptr);

    platform::RichTextBox* box_ = nullptr;
    std::vector<clsUndoElement> undo_;
    std::vector<clsUndoElement> redo_;
    bool recording_ = true;
    std::function<void(bool)> lock_;
    std::function<bool(QKeyEvent*)> preview_;
    BreakEnds* ends_ = nullptr;
    // The text this window last put on the clipboard and its breaks, until another puts
    // something there.
    QString copiedText_;
    std::vector<BreakEnds::Break> copiedEnds_;
    std::vector<BreakEnds::Run> copiedKept_;
    bool copying_ = false;
};
