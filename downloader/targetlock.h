#pragma once

#include "platform/core/filewriter.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>


// Holds a download's target file against other downloads, in this program or another
// run of it, for as long as the download may still write it (paused included): two
// downloads into one file would leave a mix of both. The lock is kept beside the user's
// other run-time files, so nothing appears next to the file. It is keyed by the file
// itself, not by how its path is written: the folder that holds it (by device and inode)
// and its name there, a link in the last place followed, so a link to the folder, a
// path through ".." or a link to the file all name one target. A file already there is
// held by its device and inode as well, so its other hard-linked names are the same target.
// Both stay open while held, so a removed folder's or file's number, given again to one
// made later, never names a held target by chance.
class TargetLock {
public:
    TargetLock();
    ~TargetLock();
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    // Holds `target` (releasing any other file held); false when another download holds it.
    bool acquire(const QString& target);
    // Taking the lock looks at the target's folder and file, whose file system may not
    // answer: take() does that on a thread that may wait, and the window adopts what it took.
    class Taken {
    public:
        Taken() = default;
        ~Taken();
        Taken(Taken&& other) noexcept;
        Taken& operator=(Taken&& other) noexcept;
        Taken(const Taken&) = delete;
        Taken& operator=(const Taken&) = delete;
        [[nodiscard]] bool refused() const { return refused_; }

    private:
        friend class TargetLock;
        void drop();
        std::unique_ptr<platform::FileWriter::Lock> lock;
        std::unique_ptr<platform::FileWriter::Lock> fileLock;
        int folderPin = -1;
        int filePin = -1;
        QString fileKey, folder, target, key;
        bool refused_ = false; // another download holds it
        bool already = false; // the lock held as `heldKey` says is this one
    };
    // On any thread; `heldKey` is what the lock that takes it holds now (key()).
    [[nodiscard]] static Taken take(const QString& target, const QString& heldKey);
    // What take() found becomes this lock's (any other file held is let go); false when
    // another download holds the target.
    bool adopt(Taken taken);
    [[nodiscard]] QString key() const { return lock_ ? key_ : QString(); }
    void release();
    // The file a download has opened, as its writer's thread saw it under the target's name:
    // its identity and a reference that keeps its number. Seeing it asks the file system,
    // which may not answer, so it is done there and never on the window's thread.
    class SeenFile {
    public:
        SeenFile() = default;
        ~SeenFile();
        SeenFile(const SeenFile&) = delete;
        SeenFile& operator=(const SeenFile&) = delete;
        // On the writer's thread, once the file is open.
        void see(const QString& target);
        // What was seen, handed over once with its reference; -1 and empty for nothing (yet).
        [[nodiscard]] std::pair<int, QString> take();
        // On the writer's thread, once the download stopped writing and closed the file: what
        // it left under the target's name, so the window tells its length and notes it for a
        // later resume without asking the file system.
        void leave(const QString& target);
        struct Left {
            qint64 length = -1; // -1: no file there
            QString stamp;      // as ResumeRecords::stampOf; empty: no file there
        };
        // What leave() found; nothing when the writer never got that far.
        [[nodiscard]] std::optional<Left> left();

    private:
        std::mutex mutex_;
        int pin_ = -1;
        QString identity_;
        std::optional<Left> left_;
    };
    // Once the download has made the file it holds (again, after another program removed
    // it): the file's identity too, so a hard link made to it meanwhile names the same target.
    // Asks nothing of the target's file system: `seen` was seen on the writer's thread.
    void holdFile(SeenFile& seen);
    [[nodiscard]] QString held() const { return target_; }
    // What names the file `target` whatever the spelling of its path.
    [[nodiscard]] static QString keyOf(const QString& target);

private:
    std::unique_ptr<platform::FileWriter::Lock> lock_;
    std::unique_ptr<platform::FileWriter::Lock> fileLock_; // by the file's device and inode, when it existed
    QString target_;
    QString key_;
    QString folder_; // where the locks are kept
    // The target's folder and file held open while locked by their numbers: a number in
    // use is given to no other folder or file, so the lock never holds one made later.
    int folderPin_ = -1;
    int filePin_ = -1;
    QString fileKey_; // the held file's identity
};
