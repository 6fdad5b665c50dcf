/*
 * Hands file jobs to a worker thread and reports each as done, failed, waiting or unanswered.
 * write() and run() both go through start(), which either takes the result at once or leaves it in
 * pending_ for look() to collect. The file and the result text are shared with the job, so close()
 * can abandon a stuck thread and carry on with a fresh file and worker.
 */
#include "downloader/partwriter.h"

#include "downloader/filewrite.h"

#include <utility>

PartWriter::PartWriter() = default;

PartWriter::~PartWriter()
{
    std::shared_ptr<platform::FileWriter::Replacement> none;
    close(none);
}

PartWriter::Step PartWriter::write(QByteArray bytes)
{
    // Read before the bytes are moved into the job, since the order in which arguments are
    // evaluated is not fixed.
    const qint64 count = bytes.size();
    return start(
        [chunk = std::move(bytes)](QFile& file) {
            QString why = DownloadFiles::writeWhole(file, chunk.constData(), chunk.size());
            // Without the flush, a refusal such as a full disk could stay hidden in QFile's buffer
            // until a later job.
            if (why.isEmpty() && !file.flush())
                why = file.errorString();
            return why;
        },
        count);
}

PartWriter::Step PartWriter::run(Job job)
{
    return start(std::move(job), 0);
}

// Only one job may be pending: a second would overwrite pending_ and lose the first one's outcome.
PartWriter::Step PartWriter::start(Job job, qint64 count)
{
    auto why = std::make_shared<QString>();
    // The claim goes to one job only; the exchange clears the mark, so a following plain write
    // carries none.
    std::shared_ptr<Claim> claim = std::exchange(claimed_, false) ? claim_ : nullptr;
    const bool done = worker_->run([file = file_, job = std::move(job), why] { *why = job(*file); });
    if (!done) {
        pending_ = Pending{count, why, {}, std::move(claim)};
        pending_->since.start();
        return Step::Waiting;
    }
    written_ = count;
    failure_ = *why;
    return failure_.isEmpty() ? Step::Written : Step::Failed;
}

PartWriter::Step PartWriter::look()
{
    // With nothing pending, the last outcome is repeated.
    if (!pending_)
        return failure_.isEmpty() ? Step::Written : Step::Failed;
    if (!worker_->idle()) {
        if (pending_->since.elapsed() < platform::FileAnswer::kBound.count())
            return Step::Waiting;
        // The write stays on the writer's thread; close() lets the file go there.
        pending_.reset();
        return Step::NoAnswer;
    }
    const Pending done = *std::exchange(pending_, std::nullopt);
    written_ = done.count;
    failure_ = *done.why;
    return failure_.isEmpty() ? Step::Written : Step::Failed;
}

void PartWriter::waitFor(std::chrono::milliseconds slice) const
{
    (void)worker_->wait(slice);
}

bool PartWriter::close(std::shared_ptr<platform::FileWriter::Replacement>& replacement, std::function<void()> after)
{
    // After NoAnswer pending_ is empty though the job still runs, so the worker is asked too.
    const bool busy = pending_ || !worker_->idle();
    if (!busy && !file_->isOpen() && !replacement && !after)
        return false;
    pending_.reset();
    std::function<void()> closing = [file = file_, kept = std::exchange(replacement, nullptr),
                                     after = std::move(after)]() mutable {
        if (file->isOpen())
            file->close();
        kept.reset();
        if (after)
            after();
    };
    if (!busy && (worker_->run(std::move(closing)) || worker_->waitAnswering(platform::FileAnswer::kBound)))
        return false;
    // Only the busy case queues here; otherwise the test above has already handed the closing
    // over.
    if (busy)
        worker_->run(std::move(closing), std::chrono::milliseconds(0));
    // Let go: whatever is still queued runs on the old thread if the file system ever
    // answers again; from here on a fresh file and thread serve the owner.
    file_ = std::make_shared<QFile>();
    worker_ = std::make_unique<platform::FileWorker>();
    // Stops a job left on the old thread from replacing a file it has not begun to replace; later
    // jobs need a new claim.
    claim_->cancel();
    claim_ = std::make_shared<Claim>();
    return true;
}

PartWriter::GiveUp PartWriter::giveUp()
{
    // A job without a claim replaces nothing, so there is nothing to wait for.
    if (!pending_ || !pending_->claim || pending_->claim->cancel())
        return GiveUp::GivenUp;
    return worker_->waitAnswering(platform::FileAnswer::kBound) ? GiveUp::Done : GiveUp::NoAnswer;
}
