#pragma once

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testenv {

// A pipe that nobody ever writes to, under a name a program may be asked to
// read (a picture's). A reader that opens it the ordinary way waits for a writer
// for ever. `endsWithoutAWriter` runs a step on the calling thread while a
// watcher stands by: should the step still be running after a generous cap, the
// watcher opens the pipe for writing and closes it again, so that the waiting
// reader gets an empty file and the step ends; the result then says the step
// only ended because of it.
class UnwrittenPipe {
public:
    explicit UnwrittenPipe(const QString& path) : path_(path)
    {
        made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    [[nodiscard]] bool made() const { return made_; }
    [[nodiscard]] const QString& path() const { return path_; }

    bool endsWithoutAWriter(const std::function<void()>& step, std::chrono::seconds cap = std::chrono::seconds(60))
    {
        // Still waiting: let it go. Opening for writing without blocking only
        // succeeds while a reader holds the pipe open, so it is tried until the
        // step has ended.
        bool opened = false;
        watch(step, cap, [&](const QByteArray& native, bool) {
            if (const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                opened = true;
                ::close(fd);
            }
        });
        return !opened;
    }

    // As endsWithoutAWriter, for a step that may write into the pipe as well: once
    // the cap has passed, the watcher also reads the pipe empty again and again, so
    // that a writer stuck on a full pipe gets on. True when it never had to step in.
    bool endsWithoutHelp(const std::function<void()>& step, std::chrono::seconds cap = std::chrono::seconds(60))
    {
        // Turn about: bytes for a reader that waits on the pipe (one that holds it
        // open for writing too gets no end of file), then the pipe read empty for a
        // writer that waits for room.
        bool helped = false;
        char buffer[65536] = {};
        watch(step, cap, [&](const QByteArray& native, bool odd) {
            helped = true;
            if (!odd) {
                if (const int w = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); w >= 0) {
                    (void)!::write(w, buffer, 4096);
                    ::close(w);
                }
            } else if (const int r = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); r >= 0) {
                while (::read(r, buffer, sizeof buffer) > 0) {
                }
                ::close(r);
            }
        });
        return !helped;
    }

private:
    // Runs `step` on the calling thread; should it still run after `cap`, `help` is
    // called on a watcher thread every 50 ms (told the pipe's name and whether the
    // turn is odd) until the step has ended.
    void watch(const std::function<void()>& step, std::chrono::seconds cap,
               const std::function<void(const QByteArray&, bool)>& help)
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread watcher([&] {
            std::unique_lock lock(mutex);
            if (done.wait_for(lock, cap, [&] { return finished; }))
                return;
            const QByteArray native = QFile::encodeName(path_);
            for (bool odd = false; !finished; odd = !odd) {
                help(native, odd);
                done.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; });
            }
        });
        step();
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
        watcher.join();
    }

    QString path_;
    bool made_ = false;
};

} // namespace testenv

namespace testenv {

// A Unix socket's name in the folder, as a server leaves it: opening it for
// reading fails at once (no device behind it), stat says it is a socket.
inline bool makeSocket(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A device node of the folder's own that reads as endless zeros and takes any
// bytes written to it (the system's zero device): false where the user may not
// make one. Being the test's own, it may be removed or written without harm.
inline bool makeZeroDevice(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

// Paths a user may name that are no regular file, each of which a reader that
// opens it the ordinary way waits on, reads for ever or refuses with a reason that
// does not say what it is: a pipe nobody writes to (made by `pipe`), a link to it,
// a folder, a Unix socket and a device that never ends.
inline QStringList notRegularFiles(const QString& folder, const QString& name, const UnwrittenPipe& pipe)
{
    QDir dir(folder);
    const QString link = dir.filePath(QStringLiteral("link-") + name);
    const QString sub = dir.filePath(QStringLiteral("folder-") + name);
    const QString socket = dir.filePath(QStringLiteral("socket-") + name);
    EXPECT_TRUE(QFile::link(pipe.path(), link));
    EXPECT_TRUE(dir.mkdir(sub));
    EXPECT_TRUE(makeSocket(socket)) << socket.toStdString();
    return {pipe.path(), link, sub, socket, QStringLiteral("/dev/zero")};
}

// A name a program may be asked to write that is no regular file, and the words
// its refusal holds: that it is not a regular file, or the system's reason.
struct WriteTarget {
    QString path;
    QString reason;
};

// Names a writer must refuse at once, each made in `folder`: the pipe (made by
// `pipe`), a link to it, a folder, a Unix socket, a zero device of the folder's own
// where the user may make one, a link loop and a name under the pipe.
inline std::vector<WriteTarget> notRegularTargets(const QString& folder, const QString& name, const UnwrittenPipe& pipe)
{
    QDir dir(folder);
    const QString kind = QStringLiteral("not a regular file");
    std::vector<WriteTarget> targets;
    for (const QString& path : notRegularFiles(folder, name, pipe))
        if (path != QLatin1String("/dev/zero")) // the system's own is never a test's target
            targets.push_back({path, kind});
    if (const QString device = dir.filePath(QStringLiteral("device-") + name); makeZeroDevice(device))
        targets.push_back({device, kind});
    const QString loop = dir.filePath(QStringLiteral("loop-") + name);
    EXPECT_TRUE(QFile::link(loop, loop));
    targets.push_back({loop, QString::fromLocal8Bit(std::strerror(ELOOP))});
    targets.push_back({pipe.path() + QStringLiteral("/") + name, QString::fromLocal8Bit(std::strerror(ENOTDIR))});
    return targets;
}

// True when the thread's event loop still runs a timer posted now: the window
// whose reader just refused a name answers again. A loop that stopped turning
// gives false after the cap instead of hanging the test.
inline bool eventLoopTurns(int capMs = 60000)
{
    QEventLoop loop;
    bool fired = false;
    QTimer::singleShot(0, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(capMs, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

} // namespace testenv
