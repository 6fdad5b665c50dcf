#pragma once

#include "platform/core/fileanswer.h"
#include "platform/core/filewriter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The file a download writes into, worked on by a thread of its own: opening it, comparing
// the bytes kept on a resume, each write and the checks as it completes. A file system that
// stopped answering holds that thread, never the transfer's, which stops taking bytes
// meanwhile and still answers Pause, Stop and closing. Both transfers (HTTP and FTP) go
// through here, so a file system that does not answer ends either the same way.
class PartWriter {
public:
    enum class Step {
        Written,  // done well: every byte given is in the file
        Waiting,  // the job is under way: look() again
        Failed,   // the system refused it (failure() says why)
        NoAnswer, // no answer within FileAnswer's bound: the file is to be let go as it is
    };

    PartWriter();
    ~PartWriter();
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;

    // The file, for the owner while no job is under way (an upload reads it so).
    [[nodiscard]] QFile& file() { return *file_; }

    // What the writer's thread does with the file: empty text when it went well, otherwise why not.
    using Job = std::function<QString(QFile& file)>;

    // Runs `job` on the writer's thread. Most jobs are done at once (Written, or Failed with
    // the job's text as failure()); one that is not is Waiting, and nothing more is given
    // until look() tells how it ended.
    Step run(Job job);

    // Writes all of `bytes` and hands them to the system on the writer's thread, as run().
    Step write(QByteArray bytes);
    // The job under way: Waiting until it is done (Written, with written() bytes, or Failed)
    // or until no answer came within the bound (NoAnswer).
    Step look();
    // Blocks up to `slice` for the job under way: for a thread that has nothing else to do.
    void waitFor(std::chrono::milliseconds slice) const;
    [[nodiscard]] bool waiting() const { return pending_.has_value(); }
    // Set once the jobs given so far were let go by close(): a job that puts a file in another's
    // place looks here first, so a download the window gave up never replaces a file later.
    [[nodiscard]] std::shared_ptr<const std::atomic<bool>> letGo() const { return letGo_; }
    [[nodiscard]] qint64 written() const { return written_; }
    [[nodiscard]] QString failure() const { return failure_; }

    // Closes the file and ends `replacement` (the new file beside an earlier one): at once,
    // or, when a job may still be under way, on the writer's thread once it is done (never,
    // if the file system never answers again: closing here would wait for it too). True when
    // the file was let go so: nothing more may be asked of its file system.
    bool close(std::shared_ptr<platform::FileWriter::Replacement>& replacement);

private:
    Step start(Job job, qint64 count);

    struct Pending {
        qint64 count = 0;
        std::shared_ptr<QString> why;
        QElapsedTimer since;
    };
    std::shared_ptr<QFile> file_ = std::make_shared<QFile>();
    std::unique_ptr<platform::FileWorker> worker_ = std::make_unique<platform::FileWorker>();
    std::optional<Pending> pending_;
    std::shared_ptr<std::atomic<bool>> letGo_ = std::make_shared<std::atomic<bool>>(false);
    qint64 written_ = 0;
    QString failure_;
};
