#pragma once

// The ways a local page sends the whole window to a pipe of its folder, for the
// tests that drive each of the suite's web views through them.

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QWidget>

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

// Whether the view draws words on its page: dark marks (at least a short line of
// text's worth) on a page that is mostly light, as the reason a file is not shown
// is drawn. A view that draws nothing at all (or all dark) has none. Waited for
// while the engine draws, within the bound given.
inline bool drawsWords(QWidget& view, int capMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const QImage drawn = view.grab().toImage();
        qsizetype dark = 0;
        qsizetype light = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const int grey = qGray(drawn.pixel(x, y));
                dark += grey < 100 ? 1 : 0;
                light += grey > 200 ? 1 : 0;
            }
        if (dark >= 40 && light > qsizetype(drawn.width()) * drawn.height() / 2)
            return true;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    } while (clock.elapsed() < capMs);
    return false;
}

// Makes a page larger than a web view of the suite shows (a file with holes: it
// takes no disk), which the view refuses with its reason, also as a window's very
// first page; whether it was made.
inline bool makePagePastTheBound(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(qint64(100) << 20);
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
