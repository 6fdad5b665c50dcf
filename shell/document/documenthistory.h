#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace shell {

// The whole-text history of one document window: up to 500 snapshots of the
// document's rich text with the caret beside each, plus a live slot that keeps the
// text the user stood at when he first stepped back.
//
// Slots 0 to 499 hold snapshots; slot 500 is the live slot. pos() is the snapshot
// the document stands at, last() the newest one; the slots above pos() up to
// last() are the redo history. Always 0 <= pos() <= last() <= 499.
//
// Undo moves back first and restores afterwards, so the first undo after new
// snapshots restores slot last() - 1: snapshots are taken just before a blank or
// Enter, and stepping back then lands on the text before the last word typed.
// A full history keeps its oldest snapshots and overwrites slot 499.
//
// Memory: snapshots are kept as UTF-8 cut into pieces at line ends chosen by
// their content, and a piece that several snapshots share (a picture's data,
// the text before and after the word typed) is held once. When the pieces held
// pass the byte budget, the oldest snapshots are dropped first (the slots move
// down, pos() and last() with them); the snapshot the document stands at, the
// redo history and the live slot are never dropped.
class DocumentHistory {
public:
    static constexpr int kSlots = 501;
    static constexpr int kNewest = 499;
    static constexpr int kLive = 500;
    static constexpr qint64 kDefaultByteBudget = qint64(256) * 1024 * 1024;

    explicit DocumentHistory(qint64 byteBudget = kDefaultByteBudget) : budget_(byteBudget) {}

    struct Snapshot {
        QString text;
        int caret = 0;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // What a redo asks of the window.
    struct RedoStep {
        std::optional<Snapshot> restore; // the text to put into the document, if any
        bool disableRedo = false;        // the history stands at its top now
    };

    // Takes a snapshot after the current position; the redo history above it goes.
    void push(const QString& text, int caret);

    // Starts afresh from the current text: slot 0 and slot 1 both hold it and the
    // document stands at slot 1. Clears the typed-since-click flag.
    void reset(const QString& text, int caret);

    // Steps back one snapshot and returns it; nothing at slot 0. `live` is asked
    // for the document's current text only when it goes to the live slot (the
    // document stands at its newest snapshot).
    [[nodiscard]] std::optional<Snapshot> undo(const std::function<Snapshot()>& live);

    // Steps forward one snapshot; at the top, restores the live slot once (when it
    // holds a text) and asks for Redo to be disabled.
    [[nodiscard]] RedoStep redo();

    // The snapshot triggers of the text control. A key going down asks for a
    // snapshot before it takes effect when it is a blank or Enter (key codes 32, 13
    // or 10) and the document is not empty; every key sets the typed flag. A mouse
    // press asks for one when something was typed since the last press, except with
    // the right button; every press clears the flag.
    [[nodiscard]] bool keyDown(int keyCode, bool documentEmpty);
    [[nodiscard]] bool mouseDown(bool rightButton);

    [[nodiscard]] int pos() const { return pos_; }
    [[nodiscard]] int last() const { return last_; }
    [[nodiscard]] bool typedSinceClick() const { return typedSinceClick_; }
    // Slot 0 to 500.
    [[nodiscard]] Snapshot slot(int index) const;
    // The bytes the snapshots hold, shared pieces counted once.
    [[nodiscard]] qint64 storedBytes() const { return bytes_; }

private:
    struct Stored {
        QList<QByteArray> pieces; // shared with pool_
        int caret = 0;
    };
    void assign(int index, const QString& text, int caret);
    void releaseSlot(int index);
    void keepWithinBudget();

    std::array<Stored, kSlots> slots_{};
    QHash<QByteArray, int> pool_; // each piece held, and how many slots use it
    qint64 bytes_ = 0;
    qint64 budget_;
    int pos_ = 0;
    int last_ = 0;
    bool typedSinceClick_ = false;
};

} // namespace shell
