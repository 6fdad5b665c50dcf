#pragma once

#include "platform/core/fileidentity.h"
#include "platform/core/filewriter.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>

#include <sys/stat.h>

namespace hexview {

// The outcome of an open or a save: the file layer's own error number and words.
struct FileStatus {
    bool ok = true;
    bool cancelled = false;
    // The system's error number; 0 for a refusal that is no system error.
    int number = 0;
    QString description;
    explicit operator bool() const { return ok; }

    [[nodiscard]] static FileStatus failure(int number, const QString& description);
    [[nodiscard]] static FileStatus fromErrno(int number);
    [[nodiscard]] static FileStatus cancel();
};

// Told the percentage after every chunk of a copy; answering false cancels it.
using CopyProgress = std::function<bool(int percent)>;
// Called at short intervals while work that has no percentage runs on a thread of its
// own, so that the caller's window keeps answering; answering false cancels it.
using KeepAnswering = std::function<bool()>;

// Bytes at 1-based positions 1..size() that can be read and overwritten in place;
// nothing ever changes the length.
class ByteStore {
public:
    virtual ~ByteStore() = default;
    [[nodiscard]] virtual qint64 size() const = 0;
    // Reads up to `count` bytes from `position`; the count read, 0 past the end, -1 on failure.
    virtual qint64 read(qint64 position, char* buffer, qint64 count) const = 0;
    // Writes `count` bytes at `position`; refuses (false) anything reaching past the end.
    virtual bool write(qint64 position, const char* data, qint64 count) = 0;
    // The first position at or after `position` that may hold a byte other than 0
    // (size() + 1 when none does); stores without holes answer `position`.
    [[nodiscard]] virtual qint64 dataFrom(qint64 position) const { return position; }
};

// The hex editor's working copy: opening copies the whole file into a private file
// in the temporary folder that has no name there (owner-only, this process's alone,
// gone with its descriptor however the program ends, a kill included); every view
// and edit reads and writes that copy by position, never the whole file; saving
// copies it back into the target through a temporary file that replaces the target
// only once it is complete and flushed. Copies keep holes (clone, else extent-wise
// copy_file_range) and go in chunks of `kChunk` bytes so the caller can report
// progress.
class HexFile final : public ByteStore {
public:
    static constexpr qint64 kChunk = 512000;

    HexFile();
    ~HexFile() override;
    HexFile(const HexFile&) = delete;
    HexFile& operator=(const HexFile&) = delete;

    // Opens an existing regular file (symlinks followed); nothing is created.
    // Success: the working copy holds exactly the file's bytes, and the file is known
    // (for changeBeforeSaving) by its status as the copy began and the digest of the
    // bytes copied, read back from the working copy (`waiting` is called meanwhile).
    // Failure: no working copy at all (isOpen() false, the one before let go too), so
    // nothing can be saved from it; the error returned.
    // Cancelled by the progress callback: the previous working copy stays as it was.
    FileStatus open(const QString& sourcePath, const CopyProgress& progress = {}, const KeepAnswering& waiting = {});

    // Writes the working copy whole into the user's file `target` (a symlink is followed to its file,
    // an existing file keeps its mode). On failure the target is left untouched. A
    // file with other names (hard links), or in a folder that takes no new file, is
    // written over in place where it may be written, so that its other names keep
    // its bytes; its new length is reserved before a byte of it changes.
    // When the target is the very file the working copy last matched (opened or saved
    // there, not changed since, one link) and every byte written since lies in one
    // block of kBlock bytes, that block alone is written over in place: one write of
    // at most one block either happens whole or not at all, as a replace does.
    FileStatus saveTo(const platform::FileWriter::UsersName& name, const CopyProgress& progress = {});

    static constexpr qint64 kBlock = 4096;

    // Lets the working copy go.
    void close();

    // Before writing `target`: what another program did to it since this working
    // copy was opened from it or last saved into it (None for any other file).
    [[nodiscard]] platform::FileIdentity::Change changeBeforeSaving(const QString& target) const
    {
        return source_.changeBeforeWriting(target);
    }
    // The file this working copy was opened from or last saved into, as it was then.
    [[nodiscard]] const platform::FileIdentity& identity() const { return source_; }

    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    [[nodiscard]] bool isCopying() const { return copying_; }
    [[nodiscard]] qint64 size() const override { return size_; }

    qint64 read(qint64 position, char* buffer, qint64 count) const override;
    // A refused write leaves its reason in lastError().
    bool write(qint64 position, const char* data, qint64 count) override;
    // The system's error number of the last write that failed.
    [[nodiscard]] int lastError() const { return lastError_; }
    [[nodiscard]] qint64 dataFrom(qint64 position) const override;
    // The byte at `position`, or -1.
    [[nodiscard]] int byteAt(qint64 position) const;
    // Writes `value` over positions first..last (clamped to the file).
    bool fill(qint64 first, qint64 last, std::uint8_t value);

    // The percentage reported after chunk i of k (rounded, halves to the even one).
    [[nodiscard]] static int chunkPercent(qint64 i, qint64 k);

private:
    int fd_ = -1;
    qint64 size_ = 0;
    // The file the working copy last held the same bytes as, and what was written
    // since (0-based, inclusive; first > last when nothing).
    // Writes the working copy whole over the file open as `out` from its start, going on
    // to its end once begun (the writer's in-place form).
    FileStatus writeOver(int out, const CopyProgress& progress);
    void markWritten(qint64 position, qint64 count);
    void markSynced(const platform::FileIdentity& identity);

    platform::FileIdentity base_;
    // The file opened or last saved, as it was when its bytes were read or written
    // (unlike base_, kept when another program changed it during the copy).
    platform::FileIdentity source_;
    qint64 writtenFirst_ = 0;
    qint64 writtenLast_ = -1;
    int lastError_ = 0;
    bool copying_ = false;
    bool sparse_ = false; // the working copy has holes: reads inside one need no read
};

} // namespace hexview
