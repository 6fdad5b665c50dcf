// A page that sends its window to a named pipe beside it, shown by the real
// programs as a user shows it: Orbisk started on the page, Lumbrae's preview
// (F4) of the page, and the page typed into the Downloader's address box. Once
// the user closes the program's windows, the program must end: a reader of the
// web engine left waiting on the pipe would keep it running for ever.
#include "tests/capture/windowmanager.h"
#include "tests/desktop/programdesktop.h"
#include "tests/support/wmtitle.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Last: the X headers define names (None, Bool) that Qt's headers use.
#include "tests/shell/desktop/stacking.h"

namespace {

using namespace desktoptest;

// The page's own colour, filling the view while the page is shown.
constexpr QRgb kPageColour = qRgb(0xc0, 0x00, 0xc0);

struct Route {
    const char* name;
    const char* program;
    // What the user does once the program's first window is up: a key of
    // xdotool's names, or "@address" for a click into the Downloader's address box.
    QStringList steps;
    bool opensWindow; // the page is shown in a window the steps open
};

std::ostream& operator<<(std::ostream& out, const Route& route)
{
    return out << route.name;
}

QStringList shownWindowsOf(qint64 pid)
{
    QStringList ids;
    for (const unsigned long window : shownWindowsOfProcess(pid))
        ids.append(QString::number(window));
    return ids;
}

// A window's client area on the screen.
std::optional<QRect> clientOf(const QString& id)
{
    const Window window = id.toULong();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display(), window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display(), window, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

// Whether the page's colour fills a good part of any of the windows.
bool pageShownIn(const QStringList& windows)
{
    for (const QString& id : windows) {
        const auto client = clientOf(id);
        if (!client)
            continue;
        const QImage image = wmtitle::grab(*client);
        int found = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (image.pixel(x, y) == kPageColour)
                    ++found;
        if (found > 400)
            return true;
    }
    return false;
}

// The process and every process it started.
std::set<qint64> treeOf(qint64 pid)
{
    std::multimap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // The parent is the second field after the command's closing parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toLongLong(), child);
    }
    std::set<qint64> tree{pid};
    std::vector<qint64> next{pid};
    while (!next.empty()) {
        const qint64 parent = next.back();
        next.pop_back();
        for (auto [it, end] = children.equal_range(parent); it != end; ++it)
            if (tree.insert(it->second).second)
                next.push_back(it->second);
    }
    return tree;
}

// Whether a thread of the program waits in opening the pipe for a writer, or
// holds it open: seen from outside, without letting it go.
bool readerOfPipeIn(qint64 pid, const QString& pipe)
{
    for (const qint64 process : treeOf(pid)) {
        const QString base = QStringLiteral("/proc/%1/").arg(process);
        for (const QString& task : QDir(base + QStringLiteral("task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile wchan(base + QStringLiteral("task/") + task + QStringLiteral("/wchan"));
            if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().trimmed() == "wait_for_partner")
                return true;
        }
        for (const QString& fd : QDir(base + QStringLiteral("fd")).entryList(QDir::System | QDir::NoDotAndDotDot))
            if (QFile::symLinkTarget(base + QStringLiteral("fd/") + fd) == pipe)
                return true;
    }
    return false;
}

// What each process of the program and each of its threads is doing, as the
// kernel sees it: said when the program outlives its windows, so that a failure
// names the wait that kept it.
std::string whatTheProgramDoes(qint64 pid)
{
    std::string said;
    const auto read = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
    };
    for (const qint64 process : treeOf(pid)) {
        const QString base = QStringLiteral("/proc/%1/").arg(process);
        said += QStringLiteral("\n  process %1 (%2)").arg(process).arg(read(base + QStringLiteral("comm"))).toStdString();
        for (const QString& task : QDir(base + QStringLiteral("task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString at = base + QStringLiteral("task/") + task + QLatin1Char('/');
            const QString wchan = read(at + QStringLiteral("wchan"));
            // Threads idle in their event loops or thread pools say nothing.
            if (wchan.isEmpty() || wchan == QLatin1String("0") || wchan.startsWith(QLatin1String("futex")) ||
                wchan.startsWith(QLatin1String("poll")) || wchan.startsWith(QLatin1String("do_epoll")) ||
                wchan.startsWith(QLatin1String("do_sys_poll")))
                continue;
            said += QStringLiteral("\n    thread %1 (%2) waits in %3")
                        .arg(task, read(at + QStringLiteral("comm")), wchan)
                        .toStdString();
        }
    }
    return said;
}

// The titles of the windows still shown.
std::string titlesOf(const QStringList& windows)
{
    std::string said;
    for (const QString& id : windows) {
        QProcess name;
        name.start(QStringLiteral("/usr/bin/xdotool"), {QStringLiteral("getwindowname"), id});
        name.waitForFinished(30000);
        said += " \"" + QString::fromUtf8(name.readAllStandardOutput()).trimmed().toStdString() + "\"";
    }
    return said;
}

class PageToPipe : public ::testing::TestWithParam<Route> {
protected:
    void SetUp() override
    {
        openbox_ = capturetest::startOpenbox();
        ASSERT_NE(openbox_, nullptr) << "openbox (scripts/packages.txt) did not start";
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("home"))));
        desktopprogram::prepare(program_, desktopprogram::environment(root_, root_.filePath(QStringLiteral("root"))),
                                root_, QProcess::ForwardedErrorChannel);
        // The page, its colour filling the view, and the pipe it sends the window to.
        ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("site"))));
        page_ = root_.filePath(QStringLiteral("site/page.html"));
        pipe_ = root_.filePath(QStringLiteral("site/nav.html"));
        QFile page(page_);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        ASSERT_GT(page.write("<html><head><meta http-equiv=\"refresh\" content=\"1;url=nav.html\"></head>"
                             "<body style=\"background:#c000c0\"><p>on its way</p></body></html>\n"),
                  0);
        page.close();
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe_).constData(), 0600), 0);
    }
    void TearDown() override
    {
        if (program_.state() != QProcess::NotRunning) {
            // A reader still waiting is let go (it reads an empty file), then the program is ended.
            if (const int fd = ::open(QFile::encodeName(pipe_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                ::close(fd);
        }
        desktopprogram::endProgram(program_, 30000);
        desktopprogram::endWindowManager(openbox_);
    }

    bool act(const QStringList& steps)
    {
        for (const QString& step : steps) {
            const QStringList windows = shownWindowsOf(program_.processId());
            if (windows.isEmpty())
                return false;
            int status = 0;
            if (step == QLatin1String("@address")) {
                // The Downloader's address box lies at the top of its window, right
                // of the address button; its size is the window's own.
                status = QProcess::execute(QStringLiteral("/usr/bin/xdotool"),
                                           {QStringLiteral("mousemove"), QStringLiteral("--window"), windows.last(),
                                            QStringLiteral("266"), QStringLiteral("54"), QStringLiteral("click"),
                                            QStringLiteral("1")});
            } else {
                if (QProcess::execute(QStringLiteral("/usr/bin/wmctrl"),
                                      {QStringLiteral("-i"), QStringLiteral("-a"), windows.first()})
                    != 0)
                    return false;
                status = QProcess::execute(QStringLiteral("/usr/bin/xdotool"),
                                           {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), step});
            }
            if (status != 0)
                return false;
        }
        return true;
    }

    std::unique_ptr<QProcess> openbox_;
    QTemporaryDir root_;
    QProcess program_;
    QString page_;
    QString pipe_;
};

TEST_P(PageToPipe, TheProgramEndsWhenItsWindowsClose)
{
    const Route& route = GetParam();
    const QStringList arguments{page_};
    program_.start(QStringLiteral(VELMORA_BIN_DIR "/") + QString::fromLatin1(route.program), arguments);
    ASSERT_TRUE(program_.waitForStarted(30000));
    const qint64 pid = program_.processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownWindowsOf(pid).isEmpty(); }, 120000))
        << route.program << " showed no window";
    // The first window may still be placing itself: its window list settles first.
    QStringList before;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::qWait(500);
            const QStringList now = shownWindowsOf(pid);
            const bool same = now == before;
            before = now;
            return same;
        },
        60000));

    ASSERT_TRUE(act(route.steps));
    if (route.steps.contains(QStringLiteral("@address"))) {
        ASSERT_TRUE(act({QStringLiteral("Return")}));
    }
    // The windows that show the page: the one the steps opened, or the program's own.
    const auto views = [&] {
        QStringList windows = shownWindowsOf(pid);
        if (route.opensWindow)
            windows.removeIf([&](const QString& id) { return before.contains(id); });
        return windows;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !views().isEmpty(); }, 120000)) << "no window shows the page";
    // The page is shown, and then its refresh sends the window on: the page gives
    // way to the reason it is not shown, or a reader of the engine waits on the pipe.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageShownIn(views()) || readerOfPipeIn(pid, pipe_); }, 120000))
        << "the page was never shown";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pageShownIn(views()) || readerOfPipeIn(pid, pipe_); }, 120000))
        << "the page's refresh never sent the window on";
    const bool reader = readerOfPipeIn(pid, pipe_);

    // The user closes every window of the program, as the title bar's close button does.
    QStringList left;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (program_.state() == QProcess::NotRunning)
                return true;
            left = shownWindowsOf(pid);
            for (const QString& id : left)
                QProcess::execute(QStringLiteral("/usr/bin/wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), id});
            return left.isEmpty();
        },
        60000))
        << "the program's windows did not close:" << titlesOf(left) << whatTheProgramDoes(pid);
    EXPECT_TRUE(program_.state() == QProcess::NotRunning || program_.waitForFinished(60000))
        << route.program << " still runs a minute after its windows closed"
        << (reader ? " (a reader of the engine waits on the pipe)" : "") << whatTheProgramDoes(pid);
    EXPECT_FALSE(reader) << "the engine opened the pipe";
}

const Route kRoutes[] = {
    {"Orbisk", "Orbisk", {}, false},
    {"LumbraesPreview", "Lumbrae", {QStringLiteral("F4")}, true},
    {"DownloadersBrowserTab", "Downloader", {QStringLiteral("@address")}, false},
};

INSTANTIATE_TEST_SUITE_P(Views, PageToPipe, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

} // namespace
