#pragma once

// The ways a local page sends the whole window to a pipe of its folder, for the
// tests that drive each of the suite's web views through them.

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace testenv {

// Whether a reader has the pipe open, or waits in opening it: only then does an
// open for writing that does not wait succeed. The reader is let go (it reads an
// empty file), so that the engine can end.
inline bool readerWaitsOn(const QString& pipe)
{
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Runs the event loop until `done` holds or a reader waits on the pipe (which is
// then let go); true when no reader ever waited.
inline bool noReaderWaitsUntil(const QString& pipe, const std::function<bool()>& done, int capMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < capMs) {
        if (readerWaitsOn(pipe))
            return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !readerWaitsOn(pipe);
}

// A page named page.html beside a pipe named nav.html, and how the window is sent
// there.
struct PipeNavigation {
    const char* how;
    QByteArray page;
    const char* click; // a script the user's click stands for, run once the page is shown
    bool swap;         // the page is swapped for the pipe, then the window reloads it
};

inline const PipeNavigation kPipeNavigations[] = {
    {"refresh", "<html><head><meta http-equiv=\"refresh\" content=\"1;url=nav.html\"></head><body>p</body></html>",
     nullptr, false},
    {"link", "<html><body><a id=\"go\" href=\"nav.html\">go</a></body></html>", "document.getElementById('go').click()",
     false},
    {"script", "<html><body><script>location.href = 'nav.html';</script></body></html>", nullptr, false},
    // The same file named on the host "localhost", which the engine reads as this machine's.
    {"script to localhost",
     "<html><body><script>location.href = 'file://LocalHost' + location.pathname.replace(/[^/]*$/, 'nav.html');"
     "</script></body></html>",
     nullptr, false},
    {"reload after a swap", "<html><body>page</body></html>", nullptr, true},
};

} // namespace testenv
