#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A file on the disk as a program last read or wrote it: where it is, its device
// and inode, its size and the times its bytes and its entry last changed, to the
// nanosecond. Taken before a file is read, and given by the writer for each save of
// the program's own (as it wrote the file, never by a look at the name afterwards,
// when another program may already have changed it), it tells before the next save
// whether another program has changed, replaced or deleted the file meanwhile, so
// that a save never writes over someone else's work unasked.
//
// A file small enough to read at once is also remembered by a digest of its bytes,
// and judged by them: the file system stamps its times from a clock that moves in
// ticks (of some milliseconds, a second or two on some disks, where the change time
// is no more than the modification time a program may set back), so a rewrite of the
// same length in the tick the identity was taken in leaves them as they were; and
// they change when a program only touches the file, changes its permissions or
// writes the same bytes again, which leaves no work of its own to lose. A file of any
// size a window read whole (WholeRead) is remembered by the digest of the bytes it
// read, taken as they were read; one the writer wrote by the digest of the bytes it
// wrote (BytesDigest), taken as it wrote them. A larger file remembered by its bytes
// is judged first by its status (changed status is a change, without a read) and,
// when that is as it was, by its bytes, read again off the caller's thread.

class FileIdentity {
public:
    // Files up to this size are remembered by their bytes when looked at by name.
    static constexpr qint64 kDigestLimit = 4 * 1024 * 1024;

    enum class Change {
        None,    // the file is as it was (or nothing was recorded to compare with)
        Changed, // written to, replaced by another file, or its entry changed
        Deleted, // no file of that name any more
    };

    // Nothing recorded: every comparison answers None.
    FileIdentity() = default;
    // The file `path` names now (a symlink followed). For a name of no file the
    // identity is not known.
    [[nodiscard]] static FileIdentity of(const QString& path);
    // The file whose status is `st`, known under `path`.
    [[nodiscard]] static FileIdentity of(const struct stat& st, const QString& path);
    // No file under `path`, as the user was told ("deleted") and agreed to write there:
    // a file another program puts under the name afterwards is a change (isKnown()).
    [[nodiscard]] static FileIdentity absentAt(const QString& path);
    // The file `path` names now, or the record of no file there.
    [[nodiscard]] static FileIdentity ofOrAbsent(const QString& path);
    // For the writer: the file it wrote under `path`, whose status is `st` as its own
    // descriptor showed it, and `digest` that of the bytes it wrote, of any size.
    // Nothing is looked at by name.
    [[nodiscard]] static FileIdentity ofWrittenFile(const struct stat& st, const QString& path, QByteArray digest);
    // For a reader of the program's own that takes a file's bytes without the suite's
    // reader (a copy made by the system): the file whose status was `st` as the reading
    // began, known under `path`, and `digest` that of the bytes it took, of any size,
    // from those bytes (empty: judged by its status alone). Nothing is looked at by name.
    [[nodiscard]] static FileIdentity ofBytesRead(const struct stat& st, const QString& path, QByteArray digest);
    // The digest a file of `length` bytes is judged by, of the first `length` bytes of the
    // file open (readable) as `fd`: of a file the writer made that no other program has
    // seen yet (its new file before it takes the name). Empty for one that could not be
    // read.
    [[nodiscard]] static QByteArray writtenDigest(int fd, qint64 length);
    // The same, read on a thread of its own while `waiting` is called at short intervals
    // (so that a window keeps answering), for a file of any size; nullopt once `waiting`
    // answers false (the read then ends alone, on a descriptor of its own). Read on the
    // caller's thread where no thread is to be had.
    [[nodiscard]] static std::optional<QByteArray> writtenDigestMeanwhile(int fd, qint64 length,
                                                                          const std::function<bool()>& waiting);
    // The same of a file that holds exactly `bytes` (of any size): what the writer made,
    // from the bytes it meant to write, not from a look at the file afterwards (where
    // another program's same-length rewrite in the same tick of the clock would be taken
    // for its own).
    [[nodiscard]] static QByteArray digestOfBytes(QByteArrayView bytes);

    [[nodiscard]] bool isKnown() const { return known_; }
    [[nodiscard]] const QString& path() const { return path_; }
    // Whether `st` is the status of the very file recorded, unchanged.
    [[nodiscard]] bool sameAs(const struct stat& st) const;
    // What became of the recorded file since: None when nothing was recorded.
    [[nodiscard]] Change changeNow() const;
    // For the writer, about to replace the file open (readable) as `fd`, whose status is
    // `st`: whether it is the recorded file as it was, judged as changeNow judges the file
    // under its name (true when nothing was recorded; false for the record of no file).
    // At the writer's last instant (the file renamed, which stamps its change time), a
    // file judged by its bytes is judged by them alone: `statusToo` false.
    [[nodiscard]] bool holdsOpenFile(int fd, const struct stat& st, bool statusToo = true) const;
    // Whether the file is judged by its bytes (a digest was recorded).
    [[nodiscard]] bool judgedByBytes() const { return !digest_.isEmpty(); }
    // The record of no file under the name.
    [[nodiscard]] bool isAbsent() const { return known_ && absent_; }
    // Whether `target` names the recorded file: its absolute path, the same one with
    // the links on the way resolved, or another name of the same file.
    [[nodiscard]] bool names(const QString& target) const;
    // Before writing `target`: what became of the recorded file since, when
    // `target` names it (its absolute path, or the same one with the links on the
    // way resolved); None for any other target, which this record says nothing about.
    [[nodiscard]] Change changeBeforeWriting(const QString& target) const;

    // The sentence that says what happened: "<path> has been changed by another
    // program." / "... has been deleted by another program."; empty for None. A file as
    // this program's own writer last wrote it was changed by "another window of this
    // program" (see changer).
    [[nodiscard]] static QString describe(const QString& path, Change change);
    // Who made the file `path` names what it is now, as a question names them: "another
    // window of this program" when it is as this program last wrote it (FileWriter's
    // lastSaveOf), else "another program".
    [[nodiscard]] static QString changer(const QString& path);

private:
    // Everything but the digest, from `st`.
    [[nodiscard]] static FileIdentity ofStatus(const struct stat& st, const QString& path);
    // Whether the regular file `fd` (whose status is `st`) still holds the bytes digested.
    [[nodiscard]] bool holdsDigestedBytes(int fd, const struct stat& st) const;
    friend class WholeRead;

    bool known_ = false;
    bool absent_ = false; // known to be no file (absentAt)
    QString path_;
    // path_ with its links resolved, as it was when recorded.
    QString canonical_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    timespec modified_{};
    timespec changed_{};
    // The bytes' digest: of a regular file of up to kDigestLimit bytes looked at by name,
    // or of any a window read whole or the writer wrote (else empty).
    QByteArray digest_;
};

// The identity of the file a window reads whole, as it read it: made before the read,
// it is told by the suite's reader (TextFile::readOpenFile, on whatever thread it runs)
// the status the open file had when its reading began and the digest of every byte
// read, taken as they passed, so that no second read is needed and a change another
// program makes afterwards is found at the next save whatever the file's size and
// whatever its times say. Where the read cannot be told apart (the file changed while
// it was read, or it was read more than once in other states), or nothing was read,
// the identity is the one taken by name before the read, judged by its status, so
// that any change since shows.
class WholeRead {
public:
    explicit WholeRead(const QString& path);
    ~WholeRead();
    WholeRead(const WholeRead&) = delete;
    WholeRead& operator=(const WholeRead&) = delete;

    // The file as read (see above).
    [[nodiscard]] FileIdentity identity() const;

    // For the reader: whether a window waits for the reading of the file whose status is
    // `st` (then the reader digests the bytes as it reads them).
    [[nodiscard]] static bool wanted(const struct stat& st);
    // For the reader: a file was read whole; `before` and `after` are the status of the
    // open file when its reading began and ended, `digest` that of every byte read.
    static void note(const struct stat& before, const struct stat& after, const QByteArray& digest);

    // What a window waits for (the file's identity, and what its reader told).
    struct Slot;

private:
    std::shared_ptr<Slot> slot_;
};

// Where a window's text came from: the file it was read from or last written to, as
// that file was then; or no file at all (a new text, one element of a page, a page a
// browser showed). A save onto a file writes the window's text only over the file it
// came from, and only when that file is still as the window knew it.
class TextOrigin {
public:
    // The text of no file.
    TextOrigin() = default;
    // The text of the file `path`, which was as `identity` recorded (unknown when the
    // file was not there, or nothing was recorded of it): taken before the file was read,
    // or given by the writer after a save (FileWriter::lastSaveOf), never by a look at the
    // name after the write.
    TextOrigin(const QString& path, FileIdentity identity);

    [[nodiscard]] bool isFile() const { return !path_.isEmpty(); }
    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] const FileIdentity& identity() const { return identity_; }
    // Whether the text came from the file `target` names.
    [[nodiscard]] bool cameFrom(const QString& target) const;

private:
    QString path_; // absolute; empty for no file
    FileIdentity identity_;
};

} // namespace platform
