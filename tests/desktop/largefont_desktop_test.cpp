// The suite's programs on a desktop whose fonts are set half as large again
// (as a 150% setting does), on the smallest screen the suite supports, under a
// real window manager: each window a program opens at its start lies whole on
// the screen, its frame and title bar included.
#include "tests/capture/windowmanager.h"

#include <QDir>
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), root_.filePath(QStringLiteral("root")));
        env.insert(QStringLiteral("HOME"), root_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Fonts at 144 dots per inch: the toolkit draws every window half as large again.
        env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("144"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QStringLiteral("--no-sandbox --disable-gpu --disable-background-networking"));
        program_.setProcessEnvironment(env);
        program_.setWorkingDirectory(root_.path());
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(10000);
        }
        if (openbox_) {
            openbox_->terminate();
            openbox_->waitForFinished(5000);
        }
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
