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

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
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
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::atomic<bool> opened{false};
        std::thread watcher([&] {
            std::unique_lock lock(mutex);
            if (done.wait_for(lock, cap, [&] { return finished; }))
                return;
            // Still waiting: let it go. Opening for writing without blocking only
            // succeeds while a reader holds the pipe open, so it is tried until the
            // step has ended.
            while (!finished) {
                const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    opened = true;
                    ::close(fd);
                }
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
        return !opened;
    }

private:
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
