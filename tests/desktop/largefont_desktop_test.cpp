// The suite's programs on a desktop whose fonts are set half as large again
// (as a 150% setting does), on the smallest screen the suite supports, under a
// real window manager: each window a program opens at its start lies whole on
// the screen, its frame and title bar included.
#include "tests/capture/windowmanager.h"
#include "tests/desktop/programdesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMargins>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display* display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

std::vector<unsigned long> cardinals(Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), window, XInternAtom(display(), name, False), 0, 1024, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

struct Managed {
    Window id = 0;
    QRect frame; // on the root window, the manager's decoration included
};

// The windows of process `pid` that the window manager has framed.
std::vector<Managed> framedWindows(qint64 pid)
{
    std::vector<Managed> found;
    XSync(display(), False);
    const Window root = DefaultRootWindow(display());
    for (const unsigned long id : cardinals(root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        const std::vector<unsigned long> owner = cardinals(id, "_NET_WM_PID", XA_CARDINAL);
        if (owner.size() != 1 || qint64(owner[0]) != pid)
            continue;
        const std::vector<unsigned long> extents = cardinals(id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        XWindowAttributes attributes;
        if (extents.size() != 4 || !XGetWindowAttributes(display(), id, &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display(), id, root, 0, 0, &x, &y, &child);
        const QRect client(x, y, attributes.width, attributes.height);
        found.push_back({id, client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]))});
    }
    return found;
}

QString describe(const std::vector<Managed>& windows)
{
    QStringList lines;
    for (const Managed& w : windows)
        lines << QStringLiteral("window 0x%1 framed at %2,%3 %4x%5")
                     .arg(w.id, 0, 16)
                     .arg(w.frame.x())
                     .arg(w.frame.y())
                     .arg(w.frame.width())
                     .arg(w.frame.height());
    return lines.join(QLatin1Char('\n'));
}

class LargeFont : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_NE(display(), nullptr) << "the test runs on an X server";
        openbox_ = capturetest::startOpenbox();
        ASSERT_NE(openbox_, nullptr) << "openbox did not start";
        ASSERT_TRUE(root_.isValid());
        QProcessEnvironment env = desktopprogram::environment(root_, root_.filePath(QStringLiteral("root")));
        // Fonts at 144 dots per inch: the toolkit draws every window half as large again.
        env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("144"));
        desktopprogram::prepare(program_, env, root_);
    }
    void TearDown() override
    {
        desktopprogram::endProgram(program_);
        desktopprogram::endWindowManager(openbox_);
    }

    QTemporaryDir root_;
    QProcess program_;
    std::unique_ptr<QProcess> openbox_;
};

TEST_P(LargeFont, EveryWindowAProgramOpensAtItsStartLiesWholeOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (screen.size() != QSize(1024, 768))
        GTEST_SKIP() << "needs the 1024x768 screen the desktop tests run on";
    program_.start(QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(GetParam()), {});
    ASSERT_TRUE(program_.waitForStarted(30000));
    const qint64 pid = program_.processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !framedWindows(pid).empty(); }, 60000))
        << GetParam() << " showed no window";
    const auto whole = [&] {
        for (const Managed& w : framedWindows(pid))
            if (!screen.contains(w.frame))
                return false;
        return true;
    };
    // A program may still size or move a window just after the manager framed it.
    EXPECT_TRUE(QTest::qWaitFor(whole, 5000)) << describe(framedWindows(pid)).toStdString() << "\non a screen of "
                                              << screen.width() << "x" << screen.height();
}

INSTANTIATE_TEST_SUITE_P(Programs, LargeFont,
                         ::testing::Values("Orbisk", "Lumbrae", "Corvello", "Downloader", "Tamboret", "Scrivane",
                                           "capture", "Stylumen", "Calc", "Glyphora", "Zoom", "Cobbleton"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace

namespace {

// The manager's decoration around the first framed window of `pid`: left, right, top, bottom.
std::vector<unsigned long> frameExtents(qint64 pid)
{
    XSync(display(), False);
    for (const unsigned long id : cardinals(DefaultRootWindow(display()), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const std::vector<unsigned long> owner = cardinals(id, "_NET_WM_PID", XA_CARDINAL);
        if (owner.size() == 1 && qint64(owner[0]) == pid)
            return cardinals(id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    }
    return {};
}

// A window the user left where it lay whole on the screen comes back there at the
// next start, at its size, to the pixel: against the screen's lower right corner, and
// filling the screen without being maximised. One whose frame passed an edge comes in.
class SavedPlace : public LargeFont {};

TEST_F(SavedPlace, AWindowSavedWholeOnTheScreenComesBackWhereItWasAndOneReachingPastAnEdgeComesIn)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (screen.size() != QSize(1024, 768))
        GTEST_SKIP() << "needs the 1024x768 screen the desktop tests run on";
    QProcessEnvironment env = program_.processEnvironment();
    env.remove(QStringLiteral("QT_FONT_DPI")); // 96 dots per inch: a pixel is 15 twips
    program_.setProcessEnvironment(env);
    const QString settings = root_.filePath(QStringLiteral("config/velmora/Quarn Pad /Quarn Pad.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    const auto start = [&](const QRect& frameAt, const QSize& size) {
        QFile file(settings);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return qint64(0);
        file.write(QStringLiteral("[Settings]\r\nMainLeft=%1\r\nMainTop=%2\r\nMainWidth=%3\r\nMainHeight=%4\r\n")
                       .arg(frameAt.x() * 15)
                       .arg(frameAt.y() * 15)
                       .arg(size.width() * 15)
                       .arg(size.height() * 15)
                       .toUtf8());
        file.close();
        program_.start(QStringLiteral(VELMORA_BIN_DIR "/Scrivane"), {});
        if (!program_.waitForStarted(30000))
            return qint64(0);
        const qint64 pid = program_.processId();
        return QTest::qWaitFor([&] { return frameExtents(pid).size() == 4 && !framedWindows(pid).empty(); }, 60000)
                   ? pid
                   : qint64(0);
    };
    const auto stop = [&] {
        program_.kill();
        program_.waitForFinished(10000);
    };

    // The manager's own decoration, from a first start.
    qint64 pid = start(QRect(100, 100, 0, 0), QSize(600, 400));
    ASSERT_NE(pid, 0) << "Scrivane showed no window";
    const std::vector<unsigned long> e = frameExtents(pid);
    stop();
    const QMargins decoration{int(e[0]), int(e[2]), int(e[1]), int(e[3])};

    const QSize small(600, 400);
    const QSize smallFramed = small.grownBy(decoration);
    const QSize filling = QSize(1023, 767).shrunkBy(decoration);
    struct Case {
        const char* what;
        QRect frame; // where the frame was saved, the client's size in its margins
        QRect expected;
    } cases[] = {
        {"against the lower right corner",
         QRect(QPoint(1024 - smallFramed.width(), 768 - smallFramed.height()), smallFramed),
         QRect(QPoint(1024 - smallFramed.width(), 768 - smallFramed.height()), smallFramed)},
        {"filling the screen", QRect(QPoint(1, 1), filling.grownBy(decoration)),
         QRect(QPoint(1, 1), filling.grownBy(decoration))},
        {"its title bar's height past the bottom",
         QRect(QPoint(200, 768 - smallFramed.height() + decoration.top()), smallFramed),
         QRect(QPoint(200, 768 - smallFramed.height()), smallFramed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pid = start(c.frame, c.frame.size().shrunkBy(decoration));
        ASSERT_NE(pid, 0) << "Scrivane showed no window";
        // A window the program or the rule still moves just after it was framed.
        const bool there = QTest::qWaitFor(
            [&] {
                const std::vector<Managed> windows = framedWindows(pid);
                return windows.size() == 1 && windows.front().frame == c.expected;
            },
            5000);
        EXPECT_TRUE(there) << describe(framedWindows(pid)).toStdString() << "\nexpected at " << c.expected.x()
                           << "," << c.expected.y() << " " << c.expected.width() << "x" << c.expected.height();
        stop();
    }
}

} // namespace
