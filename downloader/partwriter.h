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
    // Whether the jobs given so far may still put the file in another's place. A job that does
    // asks begin() first, in one step with close() letting them go: either the owner gave the
    // download up first and nothing is replaced (later either), or the step began first and
    // the owner waits for it (see giveUp()).
    class Claim {
    public:
        // On the writer's thread: true when the step may go on; false once let go.
        bool begin()
        {
            int open = kOpen;
            return state_.compare_exchange_strong(open, kBegun) || open == kBegun;
        }

    private:
        friend class PartWriter;
        // True when nothing began: from now on nothing may.
        bool cancel()
        {
            int open = kOpen;
            return state_.compare_exchange_strong(open, kLetGo) || open == kLetGo;
        }
        static constexpr int kOpen = 0, kBegun = 1, kLetGo = 2;
        std::atomic<int> state_{kOpen};
    };
    // For a job about to be given that puts the file in another's place.
    [[nodiscard]] std::shared_ptr<Claim> claim()
    {
        claimed_ = true;
        return claim_ = std::make_shared<Claim>();
    }
    // The owner gives up the job under way. Given up: nothing it does from here puts the file
    // in another's place (close() then lets it go). Done: it had begun to, and it ended within
    // FileAnswer's bound (a window's events going on meanwhile): look() tells how. NoAnswer:
    // it had begun to and is still under way.
    enum class GiveUp { GivenUp, Done, NoAnswer };
    GiveUp giveUp();
    [[nodiscard]] qint64 written() const { return written_; }
    [[nodiscard]] QString failure() const { return failure_; }

    // Closes the file, ends `replacement` (the new file beside an earlier one) and then runs
    // `after` (what the file left, noted for the owner), all on the writer's thread: each
    // asks the file system, which may not answer. When a job may still be under way they
    // run once it is done (never, if the file system never answers again) and the file is
    // let go at once; otherwise the owner waits for them up to FileAnswer's bound (a window's
    // events going on meanwhile) and lets the file go then. True when the file was let go
    // so: nothing more may be asked of its file system.
    bool close(std::shared_ptr<platform::FileWriter::Replacement>& replacement, std::function<void()> after = {});

private:
    Step start(Job job, qint64 count);

    struct Pending {
        qint64 count = 0;
        std::shared_ptr<QString> why;
        QElapsedTimer since;
        std::shared_ptr<Claim> claim; // the job's, when it may put the file in another's place
    };
    std::shared_ptr<QFile> file_ = std::make_shared<QFile>();
    std::unique_ptr<platform::FileWorker> worker_ = std::make_unique<platform::FileWorker>();
    std::optional<Pending> pending_;
    std::shared_ptr<Claim> claim_ = std::make_shared<Claim>();
    bool claimed_ = false; // claim_ is the next job's
    qint64 written_ = 0;
    QString failure_;
};
