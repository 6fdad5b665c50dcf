/*
 * Keeps the numbering of undo backups and which of them the list entries offer; the pictures
 * themselves are handled elsewhere. A textual mark decides whether a change gets a new backup
 * number, and undoing sets that mark so that the following changes are passed over. Entries refer
 * to backups by number, and a backup flagged as unwritten is not offered.
 */
#include "picture/undopictures.h"

#include <algorithm>

namespace picture {

std::optional<int> UndoPictures::onChange()
{
    ++markChanges_;
    bool isNumber = false;
    const int value = mark_.trimmed().toInt(&isNumber);
    // Text that is no number counts as 0, the state that takes a backup. After a backup the next
    // change is skipped (1 to 0); after an undo the next two are (3 to 1 to 0).
    const int mark = isNumber ? value : 0;
    if (mark == 1) {
        mark_ = QStringLiteral("0");
        return std::nullopt;
    }
    if (mark == 3) {
        mark_ = QStringLiteral("1");
        return std::nullopt;
    }
    if (mark != 0)
        return std::nullopt;
    mark_ = QStringLiteral("1");
    stuckShown_ = true;
    ghostShown_ = false;
    // At the cap the same number is handed out again, so its unwritten flag must be cleared for
    // the new picture.
    counter_ = std::min(counter_ + 1, kCap);
    unwritten_[counter_] = false;
    if (counter_ <= kListEntries) {
        entryNumbers_[counter_] = counter_;
    } else {
        // The list slides to the latest backups, with the newest in the last entry.
        for (int entry = 1; entry <= kListEntries; ++entry)
            entryNumbers_[entry] = counter_ - kListEntries + entry;
    }
    return counter_;
}

void UndoPictures::startAfresh()
{
    setMark(QStringLiteral("0"));
    counter_ = 0;
    std::fill(std::begin(entryNumbers_), std::end(entryNumbers_), 0);
    std::fill(std::begin(unwritten_), std::end(unwritten_), false);
    stuckShown_ = false;
    // The backups on disk before this picture entered are another picture's:
    // offered again as a ghost, they would bring that picture back.
    ghostShown_ = false;
}

std::optional<int> UndoPictures::undoStep()
{
    ++markChanges_;
    counter_ -= 1;
    mark_ = QStringLiteral("3");
    // From 3 this returns 2; from 1 or 0 there is no backup left and the counter rests at 0.
    if (counter_ < 1) {
        counter_ = 0;
        return std::nullopt;
    }
    return counter_;
}

void UndoPictures::unwritten(int backup)
{
    if (backup >= 1 && backup <= kCap)
        unwritten_[backup] = true;
}

QString UndoPictures::entryCaption(int entry) const
{
    if (!entryBackup(entry))
        return {};
    return QStringLiteral("Backup %1").arg(entryNumbers_[entry]);
}

std::optional<int> UndoPictures::entryBackup(int entry) const
{
    // The range test must come first, as it guards the array index. Number 0 marks an empty entry.
    if (entry < 1 || entry > kListEntries || entryNumbers_[entry] == 0 || unwritten_[entryNumbers_[entry]])
        return std::nullopt;
    return entryNumbers_[entry];
}

void UndoPictures::showGhostEntries()
{
    ghostShown_ = false;
    stuckShown_ = true;
    for (int entry = 1; entry <= kListEntries; ++entry)
        entryNumbers_[entry] = entry;
}

QString UndoPictures::fileName(int backup)
{
    return QStringLiteral("Undo%1.bmp").arg(backup);
}

} // namespace picture
