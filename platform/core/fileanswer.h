#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// A file system that never answers (a network mount whose server went away, a user-space
// file system that hangs) holds whatever thread asks it about a file, and nothing can
// call the question back. A window asks here first: the question goes to a thread of its
// own, the window's events go on meanwhile, and the window learns whether an answer came
// within the bound.
class FileAnswer {
public:
    // How long a window waits for a file system before it says it does not answer.
    static constexpr std::chrono::milliseconds kBound{5000};

    // True when the file system answered about `path` and its folder (whatever it said:
    // a missing file is an answer) within `bound`. While waiting, the caller's thread
    // handles its events, but not the user's input: the window is drawn and stays
    // answering, and nothing is started again under the caller.
    // `then`, when given, runs on the question's thread once the file system answered and
    // before the answer is told: further questions about the same file, whose results it
    // leaves where the caller finds them once this returned true (it may run after a false).
    [[nodiscard]] static bool within(const QString& path, std::chrono::milliseconds bound = kBound,
                                     std::function<void()> then = {});

    // What a window tells the user when a folder did not answer.
    [[nodiscard]] static QString noAnswerText(const QString& path);
};

// Work on an open file whose file system may stop answering part way (a write that never
// returns): the work runs on a thread of its own, one job after another, and the window
// that gave it learns whether it is done without waiting for it. A job that never returns
// holds only that thread, which is let go with the worker; jobs given after it (closing
// the file) run if the file system ever answers again.
class FileWorker {
public:
    FileWorker();
    ~FileWorker();
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // Queues `job`; true when every job given is done within `quick` (most are, at once).
    bool run(std::function<void()> job, std::chrono::milliseconds quick = std::chrono::milliseconds(100));
    // True when every job given is done.
    [[nodiscard]] bool idle() const;
    // True when every job given is done within `bound`: blocks the caller up to then.
    [[nodiscard]] bool wait(std::chrono::milliseconds bound) const;
    // The same, but on the application's main thread its events go on meanwhile (not the
    // user's input), as FileAnswer::within waits: a window stays drawn and answering.
    [[nodiscard]] bool waitAnswering(std::chrono::milliseconds bound) const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace platform
