#include "platform/core/fileanswer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace platform {

namespace {

struct Question {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
};

// Most answers come at once: they are waited for without running the caller's events,
// so a window's flow stays as it was for every file system that answers.
constexpr std::chrono::milliseconds kQuickAnswer{100};

// Waits up to `bound` for `isDone`, the caller's events (not the user's input) going on meanwhile.
bool waitHandlingEvents(const std::function<bool()>& isDone, std::chrono::milliseconds bound)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (isDone() || clock.elapsed() >= bound.count())
            loop.quit();
    });
    look.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return isDone();
}

} // namespace

bool FileAnswer::within(const QString& path, std::chrono::milliseconds bound, std::function<void()> then)
{
    const QFileInfo info(path);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    auto question = std::make_shared<Question>();
    // The thread may outlive the wait (and the window): it holds only its own copies, and
    // ends whenever the file system answers or the mount goes.
    std::thread([question, file, folder, then = std::move(then)] {
        struct stat st {};
        (void)::stat(folder.constData(), &st);
        (void)::lstat(file.constData(), &st);
        if (then)
            then();
        {
            const std::lock_guard lock(question->mutex);
            question->done = true;
        }
        question->answered.notify_all();
    }).detach();
    {
        std::unique_lock lock(question->mutex);
        if (question->answered.wait_for(lock, std::min(bound, kQuickAnswer), [&] { return question->done; }))
            return true;
    }
    const auto isDone = [&] {
        const std::lock_guard lock(question->mutex);
        return question->done;
    };
    if (!QCoreApplication::instance())
        return isDone();
    return waitHandlingEvents(isDone, bound);
}

QString FileAnswer::noAnswerText(const QString& path)
{
    return QStringLiteral("The folder %1 does not answer: its file system (a network or other mounted drive) gave no "
                          "answer within %2 seconds. Nothing was done to %3.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()))
        .arg(kBound.count() / 1000)
        .arg(QDir::toNativeSeparators(path));
}

struct FileWorker::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    bool ended = false;
};

FileWorker::FileWorker() : shared_(std::make_shared<Shared>())
{
    // The thread holds the shared state itself: it outlives the worker when a job never returns.
    std::thread([shared = shared_] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return shared->ended || !shared->jobs.empty(); });
            if (shared->jobs.empty())
                return;
            auto job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            shared->busy = true;
            lock.unlock();
            job();
            lock.lock();
            shared->busy = false;
            shared->changed.notify_all();
        }
    }).detach();
}

FileWorker::~FileWorker()
{
    // Jobs still queued run before the thread ends: they close what they were given.
    const std::lock_guard lock(shared_->mutex);
    shared_->ended = true;
    shared_->changed.notify_all();
}

bool FileWorker::run(std::function<void()> job, std::chrono::milliseconds quick)
{
    std::unique_lock lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
    shared_->changed.notify_all();
    return shared_->changed.wait_for(lock, quick, [this] { return !shared_->busy && shared_->jobs.empty(); });
}

bool FileWorker::wait(std::chrono::milliseconds bound) const
{
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, bound, [this] { return !shared_->busy && shared_->jobs.empty(); });
}

bool FileWorker::waitAnswering(std::chrono::milliseconds bound) const
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return wait(bound);
    if (wait(std::min(bound, kQuickAnswer)))
        return true;
    return waitHandlingEvents([this] { return idle(); }, bound);
}

bool FileWorker::idle() const
{
    const std::lock_guard lock(shared_->mutex);
    return !shared_->busy && shared_->jobs.empty();
}

} // namespace platform
