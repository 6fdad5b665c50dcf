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
    const qint64 count = bytes.size();
    return start(
        [chunk = std::move(bytes)](QFile& file) {
            QString why = DownloadFiles::writeWhole(file, chunk.constData(), chunk.size());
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

PartWriter::Step PartWriter::start(Job job, qint64 count)
{
    auto why = std::make_shared<QString>();
    const bool done = worker_->run([file = file_, job = std::move(job), why] { *why = job(*file); });
    if (!done) {
        pending_ = Pending{count, why, {}};
        pending_->since.start();
        return Step::Waiting;
    }
    written_ = count;
    failure_ = *why;
    return failure_.isEmpty() ? Step::Written : Step::Failed;
}

PartWriter::Step PartWriter::look()
{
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

bool PartWriter::close(std::shared_ptr<platform::FileWriter::Replacement>& replacement)
{
    if (!pending_ && worker_->idle()) {
        if (file_->isOpen())
            file_->close();
        replacement.reset();
        return false;
    }
    worker_->run(
        [file = std::exchange(file_, std::make_shared<QFile>()), kept = std::exchange(replacement, nullptr)]() mutable {
            if (file->isOpen())
                file->close();
            kept.reset();
        },
        std::chrono::milliseconds(0));
    worker_ = std::make_unique<platform::FileWorker>();
    letGo_->store(true);
    letGo_ = std::make_shared<std::atomic<bool>>(false);
    pending_.reset();
    return true;
}
