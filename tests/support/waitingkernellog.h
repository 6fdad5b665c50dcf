#pragma once

// The kernel's log as a file of /proc (/proc/kmsg): a regular file by what stat
// says, whose read, once every line it holds has been taken, waits for the
// kernel's next line, which may never come. Only an administrator may read it.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace testenv {

class WaitingKernelLog {
public:
    static QString path() { return QStringLiteral("/proc/kmsg"); }

    // Takes every line the log holds now, so that the next reader waits, and makes
    // sure it does here: empty when it does, else why it cannot be used (the test
    // then skips). Called just before each step, so that no line of the kernel's
    // is there to be read instead of waited for.
    static QString waits()
    {
        const int fd = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return QStringLiteral("the kernel's log cannot be read here (only an administrator may)");
        char buffer[8192];
        ssize_t n = 0;
        for (int rounds = 0; rounds < 100000 && (n = ::read(fd, buffer, sizeof buffer)) > 0; ++rounds) {
        }
        const int why = errno;
        ::close(fd);
        if (n >= 0 || why != EAGAIN)
            return QStringLiteral("the kernel's log does not wait here");
        return QString();
    }

    // Runs `step` on the calling thread under a watchdog: should it still run after
    // `cap`, its thread is taken to wait on the log for ever (a reader that was
    // woken by a line would only wait again for the next), and the test program
    // ends at once with the step's name, so that the frozen test fails rather
    // than hangs. `beforeEnd`, when given, undoes first what the test set up
    // outside its temporary folders (a mount).
    static void endsWithin(const char* step, const std::function<void()>& run,
                           const std::function<void()>& beforeEnd = {},
                           std::chrono::seconds cap = std::chrono::seconds(30))
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (done.wait_for(lock, cap, [&] { return finished; }))
                return;
            std::fprintf(stderr, "FROZEN: \"%s\" still waits after %lld s; the window no longer answers\n", step,
                         static_cast<long long>(cap.count()));
            std::fflush(stderr);
            if (beforeEnd)
                beforeEnd();
            std::_Exit(1);
        });
        run();
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
        watchdog.join();
    }
};

} // namespace testenv
