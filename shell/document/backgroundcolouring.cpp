#include "shell/document/backgroundcolouring.h"

#include "platform/core/behind.h"

#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace shell {

struct BackgroundColouring::Job {
    QString plain;
    QTextCharFormat over;
    std::function<bool()> linksWanted;
    std::atomic<bool> cancelled{false};
    HtmlColouring::Colouring colouring;
    std::vector<HtmlColouring::ColourRun> links; // in document positions
    int first = 0;           // document position to begin at
    std::size_t begin = 0;   // the run slices begin at
    std::size_t nextRun = 0;
    bool wrapped = false;    // the end was reached; going on from the start
    int slice = kSliceCharacters; // characters of the next slice
};

BackgroundColouring::BackgroundColouring(QTextDocument& document, QObject* quiet, QObject* parent)
    : QObject(parent), document_(document), quiet_(quiet)
{
    connect(&document_, &QTextDocument::contentsChange, this, &BackgroundColouring::contentsChange);
}

BackgroundColouring::~BackgroundColouring()
{
    if (job_)
        job_->cancelled = true;
}

void BackgroundColouring::start(const QString& plain, const QTextCharFormat& over, int first,
                                std::function<bool()> linksWanted)
{
    cancel();
    auto job = std::make_shared<Job>();
    job->plain = plain;
    job->over = over;
    job->linksWanted = std::move(linksWanted);
    job->first = first;
    job_ = job;
    platform::runBehind(
        this,
        [job] {
            if (job->cancelled)
                return false;
            job->colouring = HtmlColouring::colouring(job->plain, job->over);
            const HtmlColouring::ToDocument toDocument = HtmlColouring::paragraphPositions(job->plain);
            for (const HtmlColouring::ColourRun& run : HtmlColouring::linkRuns(job->plain)) {
                const int from = toDocument(run.start);
                job->links.push_back({from, toDocument(run.start + run.length) - from, run.colour});
            }
            return true;
        },
        [job](BackgroundColouring& colouring) { colouring.computed(job); });
}

void BackgroundColouring::cancel()
{
    if (!job_)
        return;
    job_->cancelled = true;
    end(false);
}

void BackgroundColouring::end(bool complete)
{
    job_.reset();
    emit finished(complete);
}

void BackgroundColouring::computed(const std::shared_ptr<Job>& job)
{
    if (job != job_ || job->cancelled)
        return;
    if (!job->colouring.valid) {
        // Nothing this way can follow the text; the document keeps what it shows.
        end(false);
        return;
    }
    const std::vector<HtmlColouring::FormatRun>& runs = job->colouring.runs;
    const auto holding = std::upper_bound(runs.begin(), runs.end(), job->first,
                                          [](int p, const HtmlColouring::FormatRun& run) { return p < run.start; });
    job->begin = holding == runs.begin() ? 0 : std::size_t(holding - runs.begin() - 1);
    job->nextRun = job->begin;
    laySlice();
}

void BackgroundColouring::laySlice()
{
    const std::shared_ptr<Job> job = job_;
    if (!job)
        return;
    const std::vector<HtmlColouring::FormatRun>& runs = job->colouring.runs;
    if (!job->wrapped && job->nextRun >= runs.size()) {
        job->wrapped = true;
        job->nextRun = 0;
    }
    const std::size_t stop = job->wrapped ? job->begin : runs.size();
    if (job->nextRun >= stop) {
        end(true);
        return;
    }
    // The runs of this slice, from the first not yet laid.
    const std::size_t first = job->nextRun;
    std::size_t last = first;
    int laid = 0;
    while (last < stop && laid < job->slice)
        laid += runs[last++].length;
    QElapsedTimer clock;
    clock.start();
    const int from = runs[first].start;
    const int to = runs[last - 1].start + runs[last - 1].length;
    {
        const Own own(*this);
        const QSignalBlocker silent(quiet_.data());
        const bool undo = document_.isUndoRedoEnabled();
        document_.setUndoRedoEnabled(false);
        QTextCursor cursor(&document_);
        cursor.beginEditBlock();
        // The paragraphs of the slice take the plain paragraph format.
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.setBlockFormat(QTextBlockFormat());
        // In the order a whole colouring is laid in, from the end backwards.
        for (std::size_t i = last; i-- > first;) {
            cursor.setPosition(runs[i].start);
            cursor.setPosition(runs[i].start + runs[i].length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(runs[i].format);
        }
        if (job->linksWanted && job->linksWanted()) {
            // The part of each link inside the slice, over its colours.
            const QTextCharFormat link = HtmlColouring::linkFormat();
            for (const HtmlColouring::ColourRun& run : job->links) {
                if (run.start >= to || run.start + run.length <= from)
                    continue;
                cursor.setPosition(std::max(run.start, from));
                cursor.setPosition(std::min(run.start + run.length, to), QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(link);
            }
        }
        cursor.endEditBlock();
        document_.setUndoRedoEnabled(undo);
    }
    // The next slice is made larger or smaller so that a slice, the layout of
    // its paragraphs included, stays about as long as the step aimed at.
    const qint64 took = clock.elapsed();
    if (took > kStepMs && job->slice > kSmallestSlice)
        job->slice /= 2;
    else if (took * 2 < kStepMs && job->slice < kLargestSlice)
        job->slice *= 2;
    job->nextRun = last;
    QTimer::singleShot(0, this, [this, job] {
        if (job == job_)
            laySlice();
    });
}

void BackgroundColouring::contentsChange(int, int, int)
{
    if (own_ == 0 && job_)
        cancel();
}

} // namespace shell
