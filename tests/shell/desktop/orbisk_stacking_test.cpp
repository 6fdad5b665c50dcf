// The real Orbisk program under openbox: its assistant is a window of the frame
// that the window manager keeps above the frame, whether the user comes back to
// Orbisk from a task bar or by a click, and below another program's window while
// that program is in front.
#include "tests/capture/windowmanager.h"
#include "tests/shell/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <gtest/gtest.h>

// Last: the X headers define names (None, Bool) that Qt's headers use.
#include "tests/shell/desktop/stacking.h"

#include <X11/Xutil.h>

namespace {

using namespace desktoptest;

// The window of a process with the given window type, the largest when there are several.
Window windowOf(qint64 pid, const char* type)
{
    const Atom wanted = XInternAtom(display(), type, False);
    Window best = None;
    long bestArea = -1;
    for (unsigned long w : stacking()) {
        const auto pids = property(w, "_NET_WM_PID", XA_CARDINAL);
        const auto types = property(w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (pids.empty() || qint64(pids[0]) != pid || types.empty() || types[0] != wanted)
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display(), w, &attributes) || attributes.map_state != IsViewable)
            continue;
        if (long(attributes.width) * attributes.height > bestArea) {
            bestArea = long(attributes.width) * attributes.height;
            best = w;
        }
    }
    return best;
}

// What the window manager lists, for a failure's message: each window's process,
// type, map state and whether Orbisk is still running.
std::string listed(const QProcess& orbisk)
{
    std::string text = "Orbisk " + std::string(orbisk.state() == QProcess::Running ? "running" : "not running");
    if (orbisk.state() == QProcess::NotRunning)
        text += " (exit " + std::to_string(orbisk.exitCode()) + ", status " + std::to_string(int(orbisk.exitStatus())) + ")";
    text += "; pid " + std::to_string(orbisk.processId()) + "; listed:";
    for (unsigned long w : stacking()) {
        const auto pids = property(w, "_NET_WM_PID", XA_CARDINAL);
        const auto types = property(w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        const auto owner = property(w, "WM_TRANSIENT_FOR", XA_WINDOW);
        char* typeName = types.empty() ? nullptr : XGetAtomName(display(), Atom(types[0]));
        XWindowAttributes attributes;
        const bool known = XGetWindowAttributes(display(), w, &attributes);
        text += " [" + std::to_string(w) + " pid " + (pids.empty() ? std::string("-") : std::to_string(pids[0])) + " "
            + (typeName ? typeName : "-") + " map " + (known ? std::to_string(attributes.map_state) : std::string("?"))
            + " owner " + (owner.empty() ? std::string("-") : std::to_string(owner[0]))
            + "]";
        if (typeName)
            XFree(typeName);
    }
    return text;
}

bool activate(Window window)
{
    return QProcess::execute(QStringLiteral("/usr/bin/wmctrl"),
                             {QStringLiteral("-i"), QStringLiteral("-a"), QString::number(window)})
        == 0;
}

class OrbiskOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        openbox = capturetest::startOpenbox(openboxArguments);
        ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
        beforeOrbisk();
        if (HasFatalFailure())
            return;
        // A suite root and settings of the test's own, with the assistant's character.
        const QString help = QFileInfo(QStringLiteral(ORBISK)).absolutePath() + QStringLiteral("/Help/Help.dat");
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Help"))));
        ASSERT_TRUE(QFile::copy(help, root.filePath(QStringLiteral("Help/Help.dat"))));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), root.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
        orbisk.setProcessEnvironment(env);
        orbisk.setProcessChannelMode(QProcess::ForwardedChannels);
        orbisk.start(QStringLiteral(ORBISK), arguments);
        ASSERT_TRUE(orbisk.waitForStarted(10000));
    }
    void TearDown() override
    {
        for (QProcess* p : {&orbisk, &other}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        if (openbox) {
            openbox->terminate();
            openbox->waitForFinished(5000);
        }
    }

    // What the user does on the desktop before starting Orbisk.
    virtual void beforeOrbisk() {}

    // Waits for Orbisk's frame and its assistant both to show in the window manager's
    // stacking; false when they have not within a minute.
    bool frameAndAssistantShown(Window& frame, Window& assistant)
    {
        return waitFor(
            [&] {
                frame = windowOf(orbisk.processId(), "_NET_WM_WINDOW_TYPE_NORMAL");
                assistant = windowOf(orbisk.processId(), "_NET_WM_WINDOW_TYPE_UTILITY");
                return frame != None && assistant != None && levelOf(frame) >= 0 && levelOf(assistant) >= 0;
            },
            60000);
    }

    std::unique_ptr<QProcess> openbox;
    QStringList openboxArguments;
    QStringList arguments;
    QTemporaryDir root;
    QProcess orbisk;
    QProcess other;
};

TEST_F(OrbiskOnTheDesktop, TheAssistantStaysAboveTheFrameAndBelowOtherPrograms)
{
    // Start-up: the frame (with its first browser window) and the assistant, both mapped.
    Window frame = None, assistant = None;
    ASSERT_TRUE(frameAndAssistantShown(frame, assistant))
        << "Orbisk's frame and assistant never showed: " << listed(orbisk);
    // The frame settles a moment after it shows, once its first page is up.
    ASSERT_TRUE(activate(frame));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == frame; }, 60000));
    EXPECT_TRUE(waitFor([&] { return levelOf(assistant) > levelOf(frame); }, 60000))
        << "at start-up the assistant is at " << levelOf(assistant) << ", the frame at " << levelOf(frame);

    // Another program in front: its window covers the assistant.
    other.start(QStringLiteral("/usr/bin/xmessage"), {QStringLiteral("another program")});
    ASSERT_TRUE(other.waitForStarted(10000)) << "xmessage (scripts/packages.txt) did not start";
    Window message = None;
    ASSERT_TRUE(waitFor(
        [&] {
            message = windowOf(other.processId(), "_NET_WM_WINDOW_TYPE_NORMAL");
            if (message == None)
                message = activeWindow() != frame && activeWindow() != assistant ? activeWindow() : None;
            return message != None && levelOf(message) >= 0;
        },
        10000));
    ASSERT_TRUE(activate(message));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == message; }, 60000));
    EXPECT_TRUE(waitFor([&] { return levelOf(message) > levelOf(assistant); }, 60000))
        << "another program's window in front stays above the assistant: the other program's window " << message
        << " is at " << levelOf(message) << ", the assistant at " << levelOf(assistant) << ", the frame at "
        << levelOf(frame) << ", the active window " << activeWindow() << ": " << listed(orbisk);

    // Orbisk comes back: the assistant is above its frame again.
    ASSERT_TRUE(activate(frame));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == frame; }, 60000));
    EXPECT_TRUE(waitFor([&] { return levelOf(assistant) > levelOf(frame) && levelOf(frame) > levelOf(message); }, 60000))
        << "after Orbisk is activated again the assistant is at " << levelOf(assistant) << ", the frame at "
        << levelOf(frame) << ", the other program at " << levelOf(message) << ": " << listed(orbisk);

    // The other program in front once more, and the user clicks Orbisk's frame,
    // away from the assistant and the other window: the frame comes up with the
    // assistant above it.
    ASSERT_TRUE(activate(message));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == message && levelOf(message) > levelOf(assistant); }, 60000));
    const QRect onScreen = screenRectOf(frame);
    QPoint click;
    for (QPoint p : {onScreen.bottomLeft() + QPoint(40, -12), onScreen.bottomRight() + QPoint(-40, -12),
                     onScreen.topLeft() + QPoint(160, 10), onScreen.topRight() + QPoint(-160, 10)})
        if (click.isNull() && !screenRectOf(message).contains(p) && !screenRectOf(assistant).contains(p))
            click = p;
    ASSERT_FALSE(click.isNull()) << "no place of the frame is free to click";
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/xdotool"),
                                {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(click.x()),
                                 QString::number(click.y()), QStringLiteral("click"), QStringLiteral("1")}),
              0)
        << "xdotool (scripts/packages.txt) did not run";
    ASSERT_TRUE(waitFor([&] { return activeWindow() == frame; }, 60000)) << "the click did not reach the frame";
    EXPECT_TRUE(waitFor([&] { return levelOf(assistant) > levelOf(frame) && levelOf(frame) > levelOf(message); }, 60000))
        << "after the user clicked the frame the assistant is at " << levelOf(assistant) << ", the frame at "
        << levelOf(frame) << ", the other program at " << levelOf(message) << ": " << listed(orbisk);
}

// Orbisk started as a user starts it, nothing done to its windows: once the frame has
// its first page and the window manager has made it the active window, the
// assistant stands above it, owned by it; the user need not click anything for
// the assistant to come out from behind the frame.
TEST_F(OrbiskOnTheDesktop, AtItsStartTheAssistantStandsInFrontOfTheFrame)
{
    Window frame = None, assistant = None;
    const auto ownerOf = [](Window w) {
        const auto owner = property(w, "WM_TRANSIENT_FOR", XA_WINDOW);
        return owner.empty() ? Window(None) : Window(owner[0]);
    };
    // The frame settles a moment after it shows, once its first page is up; whatever
    // stacking holds then is what the user sees.
    const bool inFront = waitFor(
        [&] {
            frame = windowOf(orbisk.processId(), "_NET_WM_WINDOW_TYPE_NORMAL");
            assistant = windowOf(orbisk.processId(), "_NET_WM_WINDOW_TYPE_UTILITY");
            return frame != None && assistant != None && activeWindow() == frame && ownerOf(assistant) == frame
                && levelOf(assistant) > levelOf(frame) && levelOf(frame) >= 0;
        },
        60000);
    EXPECT_TRUE(inFront) << "at start-up the assistant is at " << levelOf(assistant) << ", the frame at "
                         << levelOf(frame) << ", the active window " << activeWindow() << ": " << listed(orbisk);
}

// A window manager that does not hand a new window the focus (as one that leaves
// the user in the program they went on working in while Orbisk started): the
// frame comes up without being activated, so nothing that waits for its activation
// puts the assistant in its place. The window manager stacks a window above its
// owner only when the owner is one it already manages as the window is mapped.
class OrbiskNotActivatedAtStart : public OrbiskOnTheDesktop {
protected:
    void SetUp() override
    {
        QFile shipped(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << "openbox's configuration (scripts/packages.txt) is missing";
        QByteArray configuration = shipped.readAll();
        const QByteArray focusNew = "<focusNew>yes</focusNew>";
        ASSERT_TRUE(configuration.contains(focusNew));
        configuration.replace(focusNew, "<focusNew>no</focusNew>");
        QFile own(config.filePath(QStringLiteral("rc.xml")));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        ASSERT_EQ(own.write(configuration), configuration.size());
        own.close();
        openboxArguments = {QStringLiteral("--config-file"), own.fileName()};
        OrbiskOnTheDesktop::SetUp();
    }

    // The user works in another program, which has the focus as Orbisk starts: a
    // manager with no window focused would hand the new frame the focus anyway.
    void beforeOrbisk() override
    {
        other.start(QStringLiteral("/usr/bin/xmessage"), {QStringLiteral("another program")});
        ASSERT_TRUE(other.waitForStarted(10000)) << "xmessage (scripts/packages.txt) did not start";
        // xmessage names no process on its window: it is known by its class.
        ASSERT_TRUE(waitFor(
            [&] {
                for (unsigned long w : stacking()) {
                    XClassHint hint{};
                    if (XGetClassHint(display(), w, &hint)) {
                        if (hint.res_class && std::string(hint.res_class) == "Xmessage")
                            message = w;
                        XFree(hint.res_name);
                        XFree(hint.res_class);
                    }
                }
                return message != None;
            },
            60000))
            << "xmessage's window never showed";
        ASSERT_TRUE(activate(message));
        ASSERT_TRUE(waitFor([&] { return activeWindow() == message; }, 60000)) << "xmessage never became active";
    }

    QTemporaryDir config;
    Window message = None;
};

TEST_F(OrbiskNotActivatedAtStart, TheAssistantStandsAboveItsFrame)
{
    Window frame = None, assistant = None;
    ASSERT_TRUE(frameAndAssistantShown(frame, assistant))
        << "Orbisk's frame and assistant never showed: " << listed(orbisk);
    ASSERT_TRUE(managerCaughtUp());
    ASSERT_EQ(activeWindow(), message) << "the other program lost the focus: " << listed(orbisk);
    // Both are stacked once the window manager lists them, and nothing here
    // restacks them later.
    EXPECT_GT(levelOf(assistant), levelOf(frame))
        << "the assistant is at " << levelOf(assistant) << ", the frame at " << levelOf(frame) << ": "
        << listed(orbisk);
}

// Orbisk started on a page, as from a file manager: the page is drawn in the frame,
// and the frame's X window the window manager first mapped is still the frame's
// window then. A frame whose window is destroyed and made anew once its first web
// view comes up leaves the window manager, and whatever acts on the window it was
// told of, on a window that is gone.
class OrbiskOnAPage : public OrbiskOnTheDesktop {
protected:
    // A colour no part of the frame's own drawing uses.
    static constexpr unsigned long kPageColour = 0x19c37d;

    void SetUp() override
    {
        ASSERT_TRUE(pages.isValid());
        QFile page(pages.filePath(QStringLiteral("first.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>First</title></head><body style=\"background:#19c37d\">a page</body></html>");
        page.close();
        arguments = {page.fileName()};
        OrbiskOnTheDesktop::SetUp();
    }

    // How many pixels of the page's colour the screen shows inside `area`.
    static long pagePixelsIn(QRect area)
    {
        area &= QRect(0, 0, DisplayWidth(display(), DefaultScreen(display())),
                      DisplayHeight(display(), DefaultScreen(display())));
        if (area.isEmpty())
            return 0;
        XImage* image = XGetImage(display(), DefaultRootWindow(display()), area.x(), area.y(), unsigned(area.width()),
                                  unsigned(area.height()), AllPlanes, ZPixmap);
        if (!image)
            return 0;
        long count = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if ((XGetPixel(image, x, y) & 0xffffff) == kPageColour)
                    ++count;
        XDestroyImage(image);
        return count;
    }

    QTemporaryDir pages;
};

TEST_F(OrbiskOnAPage, TheFrameKeepsTheWindowItWasFirstShownIn)
{
    Window first = None;
    ASSERT_TRUE(waitFor(
        [&] {
            first = windowOf(orbisk.processId(), "_NET_WM_WINDOW_TYPE_NORMAL");
            return first != None;
        },
        60000))
        << "Orbisk's frame never showed: " << listed(orbisk);

    // The page is on the screen, inside the frame as it is now.
    Window shown = None;
    const bool pageShown = waitFor(
        [&] {
            shown = windowOf(orbisk.processId(), "_NET_WM_WINDOW_TYPE_NORMAL");
            return shown != None && pagePixelsIn(screenRectOf(shown)) > 10000;
        },
        120000);
    ASSERT_TRUE(pageShown) << "the page was never drawn in the frame: " << listed(orbisk);

    // Asking after a destroyed window is an X error, which must not end the test.
    XSync(display(), False);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes;
    const bool firstLives = XGetWindowAttributes(display(), first, &attributes) != 0;
    XSync(display(), False);
    XSetErrorHandler(previous);
    EXPECT_EQ(shown, first) << "the frame was first mapped as " << first << " and shows its page in " << shown
                            << (firstLives ? "" : "; its first window is destroyed") << ": " << listed(orbisk);
    EXPECT_TRUE(firstLives && attributes.map_state == IsViewable)
        << "the frame's first window is no longer shown: " << listed(orbisk);
}

} // namespace
