#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace picture {

// The rule that decides which changes of the canvas's stored picture are kept
// as numbered undo pictures, the counter with its cap, and the twenty entries of
// the "Undo Stuck" list.
class UndoPictures {
public:
    static constexpr int kCap = 50;
    static constexpr int kListEntries = 20;

    // The undo mark (the canvas's Tag): "0" backs up the next change, "1" skips
    // the next one, "3" skips the next two.
    [[nodiscard]] QString mark() const { return mark_; }
    void setMark(const QString& mark)
    {
        mark_ = mark;
        ++markChanges_;
    }
    // Counts the changes of the mark (set, or moved on by a change or an undo
    // step), so that a change made late can tell whether the mark moved since.
    [[nodiscard]] quint64 markChanges() const { return markChanges_; }

    [[nodiscard]] int counter() const { return counter_; }
    void resetCounter() { counter_ = 0; }
    // A new picture entered the editor: no step goes back past it, the list
    // offers none of the backups made before (nor the Undo Ghost), and its next
    // change is backed up.
    void startAfresh();

    // One change notification. Returns the backup number to write the working
    // image under when this change is backed up.
    std::optional<int> onChange();

    // One Undo step: the counter goes down; the result is the backup number to
    // load, or nothing when the picture file is to be restored (counter 0).
    std::optional<int> undoStep();

    // Entry i (1..20) of the list: its caption ("" while hidden) and backup number.
    [[nodiscard]] QString entryCaption(int entry) const;
    [[nodiscard]] std::optional<int> entryBackup(int entry) const;
    // The picture of `backup` could not be written: the list does not offer it until
    // a later change is backed up under its number.
    void unwritten(int backup);

    // Undo Ghost: every entry shows its own number.
    void showGhostEntries();

    [[nodiscard]] bool stuckShown() const { return stuckShown_; }
    [[nodiscard]] bool ghostShown() const { return ghostShown_; }

    // "Undo<n>.bmp".
    [[nodiscard]] static QString fileName(int backup);

private:
    QString mark_ = QStringLiteral("0");
    quint64 markChanges_ = 0;
    int counter_ = 0;
    int entryNumbers_[kListEntries + 1] = {};
    bool unwritten_[kCap + 1] = {};
    bool stuckShown_ = false;
    // No window offers the Undo Ghost: its undo pictures are its own, made in a
    // folder of its own, so none are left from before its first picture.
    bool ghostShown_ = false;
};

} // namespace picture
