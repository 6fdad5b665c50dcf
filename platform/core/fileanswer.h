#pragma once

#include <QString>

#include <chrono>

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
    [[nodiscard]] static bool within(const QString& path, std::chrono::milliseconds bound = kBound);

    // What a window tells the user when a folder did not answer.
    [[nodiscard]] static QString noAnswerText(const QString& path);
};

} // namespace platform
