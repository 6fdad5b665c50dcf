#pragma once

#include "platform/core/settingsstore.h"

#include <QMap>
#include <QString>

// What a resume needs beyond the bytes kept: where it starts, so that it fetches
// again a part of what is kept and that part can be compared, and what the server
// said of its file when the download began, kept across restarts of the program.
namespace ResumePoint {
// Bytes fetched again when no rollback amount is set: enough to tell another
// file from the one begun, small enough to cost nothing.
inline constexpr qint64 kCheckedBytes = 1024;
// The byte a resume of a file of `keptLength` bytes starts at: the rollback amount
// (when on and above 0) before the end, otherwise kCheckedBytes before it; never
// below 0. The bytes from there to the end are compared, not written.
[[nodiscard]] qint64 startOf(qint64 keptLength, bool rollbackOn, qint64 amount);
} // namespace ResumePoint

// What the server said of a file when its download began.
struct ResumeRecord {
    QString validator; // a strong ETag, the Last-Modified date or the MDTM time; empty: none
    qint64 total = -1; // the whole length it announced (Content-Length, Content-Range, listing); -1: none
    QString weakTag{}; // a weak ETag it named (no range rests on it, but another names another file); empty: none
    QString modified{}; // its Last-Modified date, kept beside a tag: a part must not name another; empty: none
    [[nodiscard]] bool empty() const
    {
        return validator.isEmpty() && total < 0 && weakTag.isEmpty() && modified.isEmpty();
    }
};

// The records per target file, one small file each in a folder of the program's own
// beside the user's settings, each the user's alone: a resume in a later run of the
// program checks the server's file against them, so a file the server replaced comes
// back whole. Keeping, reading or changing one record reads and writes that record's
// file alone, so its cost does not grow with the records kept (they are never capped:
// one dropped would let an older finished file pass for complete). Records an earlier
// version kept in the settings file itself move to the folder when met. A record is read
// only for the file in hand: one whose file is gone is dropped when it is met under
// another file's name (its folder gone and its number given to another), so a window's
// start costs the same however many records are kept.
class ResumeRecords {
public:
    explicit ResumeRecords(platform::SettingsStore store);

    // The folder that holds the records of `store`'s user.
    [[nodiscard]] static QString folderOf(const platform::SettingsStore& store);

    // Kept for `target` as begun from `url`; an empty record forgets it.
    void remember(const QString& target, const QString& url, const ResumeRecord& record);
    // The record kept for `target` when it was begun from `url`, or an empty one. A record
    // of an earlier version, which names no path, is given too, and takes the path.
    [[nodiscard]] ResumeRecord recordFor(const QString& target, const QString& url);
    void forget(const QString& target);
    // What this download left in `target` as it stopped writing (its file, length and
    // times), kept beside the record begun from `url`; nothing without such a record.
    // Asks the file system about `target` now.
    void noteLeft(const QString& target, const QString& url) { noteLeft(target, url, stampOf(target)); }
    // The same with the file's stamp as its writer's thread took it when it stopped writing:
    // asks nothing of the target's file system.
    void noteLeft(const QString& target, const QString& url, const QString& stamp);
    // What names the file `target` names now (links followed): its device, inode, length and
    // the times its bytes and its entry last changed, to the nanosecond; another program that
    // rewrites it in place or puts another file there changes one of them. Empty for no file;
    // `length` is set to its length when there is one. Asks the file system.
    [[nodiscard]] static QString stampOf(const QString& target, qint64* length = nullptr);
    // No longer known: the download writes the file again.
    void clearLeft(const QString& target);
    // Whether `target` is no longer the file this download left there: another program
    // rewrote or replaced it since. False when nothing was noted or no file is there.
    [[nodiscard]] bool changedSinceLeft(const QString& target, const QString& url);
    // The user chose to replace the file `target` names now with a download: its bytes are
    // the earlier file's, never a part to continue, whatever download resumes it later
    // (kept across windows and runs, until a download's file takes its place).
    void noteReplacing(const QString& target);
    // Whether `target` is still the file the user chose to replace (not rewritten or
    // replaced by another program since).
    [[nodiscard]] bool beingReplaced(const QString& target);
    // Asks the file system for the key `target`'s records are kept under (and nothing else):
    // asked on a thread of its own where the file system may not answer.
    [[nodiscard]] static QString askKeyOf(const QString& target);
    // Keeps `key` (askKeyOf's answer) for this target's later records, until another is
    // learned: the records a transfer keeps as it runs never wait on the file system.
    void learnKey(const QString& target, const QString& key);
    // A window's start: the settings file an earlier version kept records in becomes the
    // user's alone and its records move to the folder. No record is read.
    void prepare();

private:
    // One record's fields by name ("Url", "Validator", "Total", "Target", "WeakTag",
    // "Modified", "Left", "Replacing"); empty when none is kept.
    using Fields = QMap<QString, QString>;
    [[nodiscard]] QString keyOf(const QString& target) const;
    QString learnedPath_; // the target whose key was learned, as an absolute path
    QString learnedKey_;
    // The key an earlier version used: the path as spelled.
    [[nodiscard]] static QString spelledKeyOf(const QString& target);
    [[nodiscard]] QString fileOf(const QString& key) const;
    [[nodiscard]] Fields read(const QString& key) const;
    void write(const QString& key, const Fields& fields);
    void removeRecord(const QString& key);
    // The record of `target` as kept, an earlier spelling's or an earlier version's moved over.
    [[nodiscard]] Fields recordOf(const QString& target);
    void takeSpelledRecord(const QString& target);
    // Moves every record an earlier version kept in the settings file into the folder.
    void moveSettingsRecords();
    // What names a record's file as it stands now (its number, length and times; empty for none).
    [[nodiscard]] QString recordStampOf(const QString& key) const;
    platform::SettingsStore store_;
    QString folder_;
    // Records this object could not write or remove (the folder is not one, the disk is
    // full): what they hold now, kept for this window while their file stays as it was
    // then (the stamp), so its own Pause and Resume still check the server's file.
    struct Unsaved {
        Fields fields;
        QString stamp;
    };
    mutable QMap<QString, Unsaved> unsaved_;
};
