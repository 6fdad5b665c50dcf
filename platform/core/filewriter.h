#pragma once

#include "platform/core/fileidentity.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <sys/types.h>

struct stat;

namespace platform {

// What became of a write: done, or why not. A caller must look at it: a write
// that failed is said, and what would have followed it (a started program, a
// closed window, a "done") does not happen.
class [[nodiscard]] WriteResult {
public:
    WriteResult() = default;
    [[nodiscard]] static WriteResult done() { return WriteResult(); }
    // Done, the file written being `written` as the writer made it.
    [[nodiscard]] static WriteResult done(FileIdentity written)
    {
        WriteResult result;
        result.written_ = std::move(written);
        return result;
    }
    // `reason` without the file's name (the system's reason, or a sentence of ours).
    [[nodiscard]] static WriteResult failed(const QString& path, const QString& reason);
    // Refused because a file the suite did not make stands under a name of its own in
    // a user's folder (see OwnName::besideUsersFiles): the caller asks the user first.
    [[nodiscard]] static WriteResult usersFileThere(const QString& path);

    [[nodiscard]] bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] const QString& reason() const { return reason_; }
    // Whether the write was refused only because the file there is the user's.
    [[nodiscard]] bool usersFileStandsThere() const { return usersFile_; }
    // "Cannot write "<path>": <reason>"; empty when the write was done.
    [[nodiscard]] QString message() const;
    // The file a save of the user's file wrote, as the writer made it: taken from its own
    // descriptor (device, inode, the length it wrote, the time of its last write) and the
    // digest of the bytes it wrote, never by a look at the name afterwards, where another
    // program may already have changed it. Not known for a failed write, nor for the
    // writes of the suite's own files.
    [[nodiscard]] const FileIdentity& written() const { return written_; }

private:
    bool failed_ = false;
    bool usersFile_ = false;
    QString path_;
    QString reason_;
    FileIdentity written_;
};

namespace FileWriter {

// The two kinds of name the writer takes; the kind decides how a name is written and is
// fixed where the name is made, never chosen at a write.
//
// A name the user chose (in a dialog, or a file they opened, dropped or named on the
// command line): a link to a file is followed, and the file it names is written. Not
// in the suite's hand-over folder (Temp): a file another program of the suite handed
// over there is the suite's, and a link or a second name put there is refused
// (Folders::handOverNameNotOwn), whoever opened it.
//
// A save over the user's file carries the file as the user agreed to write over it
// (`agreed`: what the window's decision gave, the file it read or last wrote, or as it
// stood when a name was chosen, or no file there): just before the new file takes the
// name, the writer compares what stands there with it, and where another program
// changed, replaced, removed or put a file there since the decision, nothing is
// replaced and the save fails saying so (the window asks again at its next save). A
// name without it is for what is no write over a file the user chose (a record looked
// up, a file removed on the user's word, a file the program keeps for itself in the
// user's settings).
class UsersName {
public:
    explicit UsersName(QString path) : path_(std::move(path)) {}
    UsersName(QString path, FileIdentity agreed) : path_(std::move(path)), agreed_(std::move(agreed)) {}
    [[nodiscard]] const QString& path() const { return path_; }
    // The file as the user agreed to write over it; null where none was handed.
    [[nodiscard]] const FileIdentity* agreed() const { return agreed_ ? &*agreed_ : nullptr; }

private:
    QString path_;
    std::optional<FileIdentity> agreed_;
};
// A name the suite made for itself (a side copy, a hand-over file in Temp, a lock, an
// undo picture): a link there is never followed.
class OwnName {
public:
    explicit OwnName(QString path) : path_(std::move(path)) {}
    // A name the suite makes for itself in a folder of the user's, beside their files (a
    // page's preview copy or swap page, a kept copy of a file): the user may have a file
    // of their own under it. A file there is replaced only where the suite made it (the
    // writer keeps a record of each file it wrote under such a name, in the suite's
    // root, across runs) and nobody changed it since; any other is refused with
    // usersFileStandsThere(), and replaced only by replaceUsersFile once the user agreed.
    [[nodiscard]] static OwnName besideUsersFiles(QString path)
    {
        OwnName name(std::move(path));
        name.beside_ = true;
        return name;
    }
    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] bool isBesideUsersFiles() const { return beside_; }

private:
    QString path_;
    bool beside_ = false;
};

// The one writer of the files a user can see: documents, pages, pictures, notes,
// the side copies a program makes beside them and the hand-over files it leaves for
// another program. Nothing else in the suite opens such a file for writing.

// Writes the bytes a copy gets into the descriptor `fd` (at its start, in order):
// 0, or the system's error number.
using Feed = std::function<int(int fd)>;

// The descriptor a Feed is given, as a device for encoders that write into one (a
// picture's writer, say): what is written goes into the new file in order, unbuffered.
// errorNumber() is the system's error number of the first failed write (0: none), for
// the feed to return.
class FeedDevice : public QIODevice {
public:
    explicit FeedDevice(int fd);
    [[nodiscard]] int errorNumber() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    int fd_;
    off_t at_ = 0;
    int error_ = 0;
};

// A write past the file size limit the user set (`ulimit -f`) fails with "File too
// large", said as any failed write is, instead of ending the program by its signal.
// Every program calls it once at its start.
void reportWritesPastTheSizeLimit();

// The user's own file, chosen in a dialog or opened: written whole or not at all. An
// existing name that is not a regular file (a pipe, a device, a folder, a socket) is
// refused and nothing is written; a link to a regular file is followed, and the file
// it names is the one written; a link to no file is refused (linkToNoFile). The bytes go to a temporary file beside the file, which
// is then renamed over it, so a failed write leaves the old file as it was; the new
// file keeps the old one's owner, group, mode, access list and extended attributes,
// and the folder is synced after the rename. Where that cannot be done, the file is
// written in place: when its folder takes no new file, when it has other names (hard
// links, which a new file would leave with the old bytes), or when its owner, group,
// access list or extended attributes could not be given to a new file. The new length
// is then reserved first, so that a disk too full for it refuses the save and leaves
// the file whole, and the bytes are flushed to the disk.
[[nodiscard]] WriteResult save(const UsersName& path, const QByteArray& bytes);
// Writes a copy the caller streams into the file open as `fd`, from its start: 0, or
// the system's error number (ECANCELED for a copy the caller gave up). `inPlace` says
// it writes over the user's file itself, so it must go on to the end whatever happens
// (a stop midway would leave the file half old, half new) and may not empty it first.
using StreamFeed = std::function<int(int fd, bool inPlace)>;
// As save, the `length` bytes given by `feed` (a copy streamed from a working file of
// any size, say). Written in place, the file's old bytes are put back after a failed
// write only where they fit in memory (files of up to 64 MiB).
[[nodiscard]] WriteResult save(const UsersName& path, qint64 length, const StreamFeed& feed);
// The file the last successful save of the user's file `path` in this program wrote, as
// the writer made it (see WriteResult::written()): what a window records after its save
// where its save went through a layer that gives back only whether it was done. A window
// never looks at the name again after its write: a change another program makes as soon
// as the file is written (a watcher, a sync or build tool) would be taken for its own,
// and the next save would write over it unasked. Not known (so judged by nothing) where
// no save of that name was made, or the last one failed.
[[nodiscard]] FileIdentity lastSaveOf(const UsersName& path);
// The same of a name the suite made for itself that a window keeps as its file (a swap
// page, a document handed over in the suite's Temp folder).
[[nodiscard]] FileIdentity lastSaveOf(const OwnName& path);
// Writes `bytes` over the user's file `path` (as `save` takes it) at `offset`, in place
// and nothing else: for a file the caller knows holds its bytes but these (its own last
// save, changed since by nobody). Only a regular file of one name, that `unchanged`
// accepts as opened and that `bytes` end within, is written: nothing is, and nullopt
// comes back, for any other (the caller then saves the file whole). The bytes are on the
// disk before it reports success; `after` gets the file as written. A write or flush that
// fails puts the bytes it wrote over back (flushed too), and the failure says both: why
// the write failed, and whether the file's earlier bytes are back.
[[nodiscard]] std::optional<WriteResult> overwriteInPlace(const UsersName& path, qint64 offset, const QByteArray& bytes,
                                                          const std::function<bool(const struct stat&)>& unchanged,
                                                          struct stat* after);
// A new file of the program's own with no name, in the folder `folder`: for its owner
// alone, and gone with its last descriptor however the program ends (where the file
// system keeps no unnamed file, a named one whose name is removed at once). The
// descriptor, or -1 with the system's error number in `error`.
[[nodiscard]] int unnamedFile(const QString& folder, int* error);

// Why the user's name `path` may not be saved to, when it is a link that leads to no
// file (one deleted, or on a disk not mounted): a save would make a new file where
// the link points, out of the user's sight, or take the link away. Empty when the
// name is no such link. save() refuses such a name with this reason; a writer of the
// user's files of its own asks it first.
[[nodiscard]] QString linkToNoFile(const QString& path);
// As save, into a folder that is made first when missing.
[[nodiscard]] WriteResult saveMakingFolder(const UsersName& path, const QByteArray& bytes);

// A file the program names itself beside the user's files: a swap or preview copy
// of a page ("NAME~.html", "~NAME.html"), a hand-over file in the suite's Temp
// folder, a copy into a page's folder. The name is never followed as a link: the
// bytes go into a new file (made beside it without following links) that takes the
// name only when nothing is there, or when a plain regular file of
// one name is there (an earlier copy), which it then replaces whole. A link (to
// anything), a file with other names, a folder, pipe, device or socket there is
// left as it is and the write refused: nothing is ever written into another file. Under
// a name beside the user's files (OwnName::besideUsersFiles) the plain file there must
// also be one the suite made there and nobody changed since: another is the user's, and
// is left as it is (usersFileStandsThere()).
// Missing parent folders are made. The new file's rights are those of a new file
// (the replaced file's, when one was replaced), or its owner's alone, from the first
// byte, for `OwnerOnly` (text the user may have chosen not to keep).
enum class Rights { NewFile, OwnerOnly };
[[nodiscard]] WriteResult save(const OwnName& path, const QByteArray& bytes, Rights rights = Rights::NewFile);
// As save of an own name, the bytes given by `feed` (a copy of another file, say).
[[nodiscard]] WriteResult save(const OwnName& path, const Feed& feed, Rights rights = Rights::NewFile);
// The user agreed that the file of theirs standing under the suite's own name `path`
// (one a save refused with usersFileStandsThere()) be replaced: it is saved as that own
// name is (a link there, or a file with other names, is still refused: nothing is written
// into another file), and from then on it counts as the suite's own.
[[nodiscard]] WriteResult replaceUsersFile(const OwnName& path, const QByteArray& bytes);

// The user's file (as `save` takes it) replaced by a new file written over time, a
// download say: the bytes go into a new file beside it, open as `descriptor()`, which
// takes the file's place only on `commit()`, with the old file's owner, rights and
// attributes (or is copied over it in place where it cannot have them); until then,
// and for good when the new file is given up (`discard()`, or the object going), the
// earlier file is as it was. A read-only file is refused, as by `save`. Copied in
// place, the earlier file's bytes are put back after a failed write only where they
// fit in memory (files of up to 64 MiB), as by `save`. Only the file that stood under
// the name when the new one was begun is replaced: where another one (or a link) took
// its place meanwhile, `commit()` refuses, that file stays, and the new one is kept
// beside it under its own name, which the refusal gives. A new file whose name another
// program removed meanwhile is given a name again at `commit()` (its bytes copied into a
// new file where the system cannot link it again), so that it still takes the place.
class Replacement {
public:
    explicit Replacement(const UsersName& path);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    // Whether the new file was made; why not. Where the folder refused it (the user may
    // not write in it), the result's path is the folder's.
    [[nodiscard]] const WriteResult& started() const { return started_; }
    // The new file open for reading and writing; -1 when none.
    [[nodiscard]] int descriptor() const { return fd_; }
    // How many bytes the new file holds so far; -1 when there is none (given up, or
    // already in the file's place).
    [[nodiscard]] qint64 size() const;
    // Empties the new file, for a download that starts over from its first byte; false
    // when there is none or it cannot be emptied.
    [[nodiscard]] bool restart();
    // Opens `file` on the new file (the descriptor stays the replacement's); false when none.
    [[nodiscard]] bool openFile(QFile& file) const;
    // The new file takes the user's file's place; the descriptor is closed either way.
    [[nodiscard]] WriteResult commit();
    void discard();
    // Removes the new files that replacements begun in `folder` (every folder, when
    // empty) left behind when their program ended before they were put in place or given
    // up (killed, say). Only files recorded as begun so, still the very files begun, and
    // held by no running program go; a file another program made there is never touched.
    static void clearLeftovers(const QString& folder = {});

private:
    void forgetBegun();

    // Gives the new file open as `fd` its name back where another program took it away
    // (`fd` may then be another descriptor on a copy): empty, or why it could not be.
    QString nameTheNewFile(int& fd);

    QString path_;
    QByteArray temporary_; // the new file's name in its folder
    int fd_ = -1;
    WriteResult started_;
    // What the new file replaces, remembered when it was begun: the folder (held open)
    // and the file that stood there, if one did.
    int folder_ = -1;
    bool existed_ = false;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    QString keptAs_; // where the new file stays when another file took the name meanwhile
    QByteArray begunLine_; // its line in the record of new files begun
    // What `commit()` compares the user's file with: the file as the user agreed to write
    // over it, or as it stood when the new file was begun where none was handed (nothing
    // recorded, agreeing with anything, where none was begun).
    FileIdentity agreed_;
};

// A user's file (as `save` takes it) that another program writes by name, the web
// engine saving a page say: it writes under `enginePath()`, in a folder of the writer's
// on the disk of the system's temporary folder (where the engine makes its own files,
// so that moving them there takes no room and cannot be cut short), and only
// `commit()` (once that program said it finished well) puts what it wrote in the
// user's file's place, whole or not at all, as `save` does; a folder of the page's
// parts written beside it goes beside the user's file (an earlier one's files replaced
// one by one, a link there never written through), put on that disk before the page is
// saved and given its names only after, so that a save cut short leaves the earlier
// page and its parts as they were. The folder and what is left in it go with the object.
class EngineSave {
public:
    // Where the engine writes first. A page save: the engine makes its files in the
    // system's temporary folder and moves them where it was told, so they are staged on
    // that disk (see above). A download: the engine writes its partial file straight
    // into the folder it is told and sees its own writes fail, so it is staged beside the
    // user's file, where the last move is a rename and no other disk's room is needed.
    enum class Staging { OnTemporaryDisk, BesideUsersFile };
    EngineSave(const UsersName& path, Staging staging);
    ~EngineSave();
    EngineSave(const EngineSave&) = delete;
    EngineSave& operator=(const EngineSave&) = delete;
    [[nodiscard]] const WriteResult& started() const { return started_; }
    // Where the other program writes: the user's file's name, shortened (whole
    // characters) where the folder of its parts named for it would pass the longest
    // name a folder takes.
    [[nodiscard]] QString enginePath() const;
    // Puts what was written in place; the writer's folder goes, but where the commit is
    // refused with usersFileStandsThere(): a folder of the page's parts' name stands beside
    // the page that the writer did not make there (or that changed since: the user keeps
    // files of their own in it), and nothing was written. The caller asks the user, then
    // commits again with `partsFolderAgreed`, or discards. Nothing of it is
    // read into memory: staged beside the user's file, the engine's own file takes the
    // user's file's place by renames on that disk (copied over it in place only where a
    // new file may not take it, as by `save`); staged on the temporary disk, it is copied
    // into the writer's new file a block at a time.
    [[nodiscard]] WriteResult commit(bool partsFolderAgreed = false);
    // Gives up what was written: the writer's folder goes.
    void discard();
    // Removes the new files that replacements begun in `folder` (every folder, when
    // empty) left behind when their program ended before they were put in place or given
    // up (killed, say). Only files recorded as begun so, still the very files begun, and
    // held by no running program go; a file another program made there is never touched.
    static void clearLeftovers(const QString& folder = {});

private:
    void forgetBegun();

    QString path_;
    QString folder_;
    Staging staging_;
    WriteResult started_;
    // What `commit()` compares the user's file with, as a Replacement's.
    FileIdentity agreed_;
};

// A lock file the suite keeps beside its own files while it works on them (another
// program of the suite waits for it, or gives up): made and removed by the writer, as
// QLockFile makes and removes it (a lock of a process that is gone is taken over, also
// when the system has given that process's number to another one since: its holder keeps
// the system's own lock on the file, which goes with the process however it ends).
class Lock {
public:
    explicit Lock(const OwnName& path);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void setStaleLockTime(int milliseconds);
    [[nodiscard]] bool tryLock(int timeoutMilliseconds = 0);
    void unlock();
    [[nodiscard]] QLockFile::LockError error() const;

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_;
};

// Removes a folder the suite made for its own files (a window's undo pictures, say)
// and everything in it; a link in it, or under its own name, is removed, never followed.
// What is removed is what the folder opened holds: a folder in it swapped for a link
// meanwhile never leads the removal elsewhere.
WriteResult removeOwnFolder(const OwnName& path);
// Removes a file the suite made for its own use under `path` (an undo picture, say):
// the name itself, a link there removed and never followed; never a folder.
WriteResult removeOwnFile(const OwnName& path);
// Removes the user's file `path` where the user asked for it gone (an old picture the
// user chose to delete once a new one took its place): the name itself, a link there
// removed and never followed; never a folder.
WriteResult remove(const UsersName& path);

// A folder of the suite's own in the temporary folder for the time of one task (another
// program's conversion writes into it, a copy is kept there for a library to read):
// made new by the writer, for its owner alone, and removed with everything in it (as
// removeOwnFolder) when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] bool isValid() const { return !path_.isEmpty(); }
    [[nodiscard]] const QString& path() const { return path_; }
    // Why the folder could not be made.
    [[nodiscard]] const QString& errorString() const { return error_; }
    [[nodiscard]] QString filePath(const QString& name) const;

private:
    QString path_;
    QString error_;
};

// For a writer that makes the new file itself (a copy streamed from a working file):
// gives the new file open as `fd`, about to replace the file `replaced` (a link
// followed), that file's extended attributes, its access list among them. Called after
// the rights are set. False when one could not be given: the new file would grant other
// rights than the old one, so the old one is better written in place.
[[nodiscard]] bool keepAttributes(const QString& replaced, int fd);

// For tests: runs `act` at the writer's last instant, just after its new file and the
// file it replaces exchanged names in the folder open as `folder` (the new file's own
// name `temporary`, the file's `name`), before the writer looks at what each name
// holds: another program's exchange, rename or append made exactly there. A write in place
// runs it once its bytes are written, before it looks at the file it wrote, with
// `temporary` empty (the file itself stands under `name`). Empty: none.
namespace Testing {
// Runs `act` on the user's file `path` just after a save of it was done, before the writer
// returns: another program that changes the file as soon as it was written.
void setAfterSave(std::function<void(const QString& path)> act);
void setAtLastInstant(std::function<void(int folder, const QByteArray& temporary, const QByteArray& name)> act);
// Runs `act` on the user's file `path` as a save of it begins, before the writer looks
// at the name: another program that changes the file after the window's decision.
void setBeforeLookUp(std::function<void(const QString& path)> act);
// Runs `act` on the user's file `path` as a Replacement or EngineSave of it is begun,
// before it looks at the name: another program that changes the file after the user
// chose the name and before the save began.
void setAsBegun(std::function<void(const QString& path)> act);
} // namespace Testing

} // namespace FileWriter
} // namespace platform
