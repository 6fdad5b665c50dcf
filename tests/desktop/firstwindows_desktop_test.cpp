// Each program of the suite as a new user starts it: the real program on a fresh
// suite root, under a real window manager (openbox), on the smallest screen the
// suite supports and on a large one. Its first window and the dialogs a new user
// meets first are read as the window manager shows them: each frame lies on the
// screen, each title is drawn whole (read from the screen's pixels), and no window
// of another kind stands over a dialog the user must answer.
#include "tests/capture/windowmanager.h"
#include "tests/desktop/programdesktop.h"
#include "tests/support/screensizes.h"
#include "tests/support/wmtitle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

// Last: the X headers define names (None, Bool) that Qt's headers use.
#include "tests/shell/desktop/stacking.h"

#include <X11/Xutil.h>

namespace {

using namespace desktoptest;

// A dialog a new user meets, opened the way the user opens it: keys typed into
// the program's first window.
struct Dialog {
    const char* name;
    QStringList steps; // what the user does in the first window (see act())
};

struct Program {
    const char* name;
    QStringList arguments;
    std::vector<Dialog> dialogs;
    int windowsAtStart = 1; // the windows a new user sees at the program's start
    bool walkMenus = false;  // every item of every menu is tried, each dialog it opens looked at
    // The titles on the first window's menu bar the walk must reach: menus, a
    // command of its own (an About) and a menu that shows no item alike.
    int menuTitles = 0;
};

std::ostream& operator<<(std::ostream& out, const Program& program)
{
    return out << program.name;
}

QString text(Window window, const char* name)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString value;
    if (XGetWindowProperty(display(), window, XInternAtom(display(), name, False), 0, 4096, False, AnyPropertyType,
                           &actual, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        value = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    if (data)
        XFree(data);
    return value;
}

// A window as the window manager shows it.
struct Shown {
    Window id = None;
    QRect client; // on the screen
    QRect frame;  // the client with the manager's decoration around it
    QString title;
    bool dialog = false; // a dialog or another window kept for another one
    bool takesFocus = true;
    qint64 pid = 0;
};

std::optional<Shown> shown(Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display(), window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display(), window, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
    Shown s;
    s.id = window;
    s.client = QRect(x, y, attributes.width, attributes.height);
    const auto extents = property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4)
        return std::nullopt;
    s.frame = s.client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    s.title = text(window, "_NET_WM_NAME");
    if (s.title.isEmpty())
        s.title = text(window, "WM_NAME");
    const auto types = property(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    s.dialog = !property(window, "WM_TRANSIENT_FOR", XA_WINDOW).empty()
        || (!types.empty() && types[0] == XInternAtom(display(), "_NET_WM_WINDOW_TYPE_DIALOG", False));
    if (XWMHints* hints = XGetWMHints(display(), window)) {
        s.takesFocus = !(hints->flags & InputHint) || hints->input;
        XFree(hints);
    }
    const auto pids = property(window, "_NET_WM_PID", XA_CARDINAL);
    s.pid = pids.empty() ? 0 : qint64(pids[0]);
    return s;
}

// The shown windows of a process, from bottom to top.
std::vector<Shown> windowsOf(qint64 pid)
{
    std::vector<Shown> windows;
    for (unsigned long w : stacking())
        if (auto s = shown(w); s && s->pid == pid)
            windows.push_back(*s);
    return windows;
}

// The window as it is now: a window whose stacking a program changes is made
// anew by the toolkit, under another id, with the same title.
std::optional<Shown> again(const Shown& window)
{
    if (auto s = shown(window.id))
        return s;
    for (const Shown& w : windowsOf(window.pid))
        if (w.title == window.title)
            return w;
    return std::nullopt;
}

std::string describe(const std::vector<Shown>& windows)
{
    std::string out;
    for (const Shown& w : windows)
        out += " [\"" + w.title.toStdString() + "\" " + std::to_string(w.frame.x()) + "," + std::to_string(w.frame.y())
            + " " + std::to_string(w.frame.width()) + "x" + std::to_string(w.frame.height())
            + (w.dialog ? " dialog" : "") + "]";
    return out;
}

// The largest of the windows: the program's own first window.
Shown mainOf(const std::vector<Shown>& windows)
{
    return *std::max_element(windows.begin(), windows.end(), [](const Shown& a, const Shown& b) {
        return qint64(a.client.width()) * a.client.height() < qint64(b.client.width()) * b.client.height();
    });
}

bool activate(Window window)
{
    if (QProcess::execute(QStringLiteral("/usr/bin/wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"),
                                                              QString::number(window)})
        != 0)
        return false;
    return QTest::qWaitFor([&] { return activeWindow() == window; }, 30000);
}

// Where the user clicks on the button just right of the first patch of `colour`
// in the window (a colour swatch with its button beside it), read from the screen;
// none when the window shows no such patch.
std::optional<QPoint> besidePatch(const Shown& window, QRgb colour)
{
    const QImage client = wmtitle::grab(window.client);
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x) {
            if (client.pixel(x, y) != colour)
                continue;
            // The patch's last column on its first row, past its border.
            int right = x;
            while (right + 1 < client.width() && client.pixel(right + 1, y) == colour)
                ++right;
            return window.client.topLeft() + QPoint(right + 9, y + 3);
        }
    return std::nullopt;
}

// Does what the user does in `window`, step by step: "@close" asks the window manager to close it (the title
// bar's close button), "@besideRRGGBB" clicks the button right of the first patch
// of that colour, "text:..." types a text, anything else is a key of xdotool's
// names, pressed as the user's keyboard does.
bool act(const Shown& window, const QStringList& steps)
{
    const QString xdotool = QStringLiteral("/usr/bin/xdotool");
    for (const QString& step : steps) {
        int status = 0;
        if (step.startsWith(QLatin1String("@beside"))) {
            std::optional<QPoint> at;
            const QRgb colour = QRgb(0xff000000u | step.mid(7).toUInt(nullptr, 16));
            if (!QTest::qWaitFor([&] { return (at = besidePatch(window, colour)).has_value(); }, 30000))
                return false;
            status = QProcess::execute(xdotool, {QStringLiteral("mousemove"), QString::number(at->x()),
                                                 QString::number(at->y()), QStringLiteral("click"), QStringLiteral("1")});
        } else if (step == QLatin1String("@close"))
            status = QProcess::execute(QStringLiteral("/usr/bin/wmctrl"),
                                       {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(window.id)});
        else if (step.startsWith(QLatin1String("text:")))
            status = QProcess::execute(xdotool, {QStringLiteral("type"), step.mid(5)});
        else
            status = QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), step});
        if (status != 0)
            return false;
    }
    return true;
}

// The program's menus on the screen (windows the manager does not frame), bottom to top.
std::vector<Window> popupsOf(qint64 pid)
{
    std::vector<Window> popups;
    XSync(display(), False);
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display(), DefaultRootWindow(display()), &root, &parent, &children, &count))
        return popups;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display(), children[i], &attributes) || !attributes.override_redirect
            || attributes.map_state != IsViewable)
            continue;
        const auto pids = property(children[i], "_NET_WM_PID", XA_CARDINAL);
        if (!pids.empty() && qint64(pids[0]) == pid)
            popups.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return popups;
}

// Every window of the program the manager frames or is about to (a window whose
// showing the program has asked for, not yet framed): the top-level windows with
// the program's id, framed or not.
std::set<unsigned long> topLevelsOf(qint64 pid)
{
    std::set<unsigned long> ids;
    XSync(display(), False);
    for (unsigned long w : stacking()) {
        const auto pids = property(w, "_NET_WM_PID", XA_CARDINAL);
        if (!pids.empty() && qint64(pids[0]) == pid)
            ids.insert(w);
    }
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display(), DefaultRootWindow(display()), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display(), children[i], &attributes) || attributes.override_redirect)
                continue;
            const auto pids = property(children[i], "_NET_WM_PID", XA_CARDINAL);
            const auto hints = property(children[i], "WM_STATE", XInternAtom(display(), "WM_STATE", False));
            // Asked to be shown: a window the program maps the manager takes in;
            // a window the program only made and never showed has no state and is not mapped.
            if (!pids.empty() && qint64(pids[0]) == pid && (attributes.map_state == IsViewable || !hints.empty()))
                ids.insert(children[i]);
        }
        if (children)
            XFree(children);
    }
    return ids;
}

// Waits until the program has handled everything sent to it before: it answers a
// ping only after the events ahead of it, and what those events made it draw or
// map was sent to the X server before the answer. False when the program ended or
// did not answer within the bound.
bool handledSoFar(Window window, const QProcess& program)
{
    static long serial = 1;
    // A connection of its own: the toolkit's reads the events of its connection itself.
    static Display* const d = [] {
        Display* own = XOpenDisplay(nullptr);
        if (own)
            XSelectInput(own, DefaultRootWindow(own), StructureNotifyMask | SubstructureNotifyMask);
        return own;
    }();
    if (!d)
        return false;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    const long stamp = ++serial;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = long(window);
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
    bool answered = false;
    const bool done = QTest::qWaitFor(
        [&] {
            while (XPending(d)) {
                XEvent got;
                XNextEvent(d, &got);
                if (got.type == ClientMessage && got.xclient.message_type == protocols
                    && Atom(got.xclient.data.l[0]) == ping && got.xclient.data.l[1] == stamp)
                    answered = true;
            }
            return answered || program.state() != QProcess::Running;
        },
        60000);
    return done && answered;
}

class FirstWindows : public ::testing::TestWithParam<std::tuple<Program, QSize>> {
protected:
    void SetUp() override
    {
        if (!screensizes::onScreenOf(std::get<1>(GetParam()))) {
            elsewhere_ = true;
            return;
        }
        openbox_ = capturetest::startOpenbox();
        ASSERT_NE(openbox_, nullptr) << "openbox (scripts/packages.txt) did not start";
        // A fresh suite root and settings of the program's own, with the help file
        // the programs' first windows read.
        ASSERT_TRUE(root_.isValid());
        const QString help = QStringLiteral(VELMORA_BIN_DIR "/Help/Help.dat");
        ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("Help"))));
        ASSERT_TRUE(QFile::copy(help, root_.filePath(QStringLiteral("Help/Help.dat"))));
        // A text of the user's own, for a program started on a file.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/Help/TIPOFDAY.TXT"), root_.filePath(QStringLiteral("page.txt"))));
        // The desktop's opener stands in as one that opens nothing: a file an item
        // hands to the desktop would come up in another program's window, over the
        // windows looked at here.
        const QString tools = root_.filePath(QStringLiteral("tools"));
        ASSERT_TRUE(QDir().mkpath(tools));
        QFile opener(tools + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        ASSERT_TRUE(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = desktopprogram::environment(root_, root_.path());
        env.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        desktopprogram::prepare(program_, env, root_);
    }
    void TearDown() override
    {
        desktopprogram::endProgram(program_);
        desktopprogram::endWindowManager(openbox_);
    }

    // Every shown window of the program whole: its frame on the screen, its title
    // drawn whole, and when it is a dialog nothing else over it. The windows are
    // activated in turn for their titles to be drawn as an active window's.
    void expectWhole(const std::vector<Shown>& windows, const char* when)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        for (const Shown& w : windows) {
            SCOPED_TRACE(std::string(when) + ": \"" + w.title.toStdString() + "\"");
            EXPECT_TRUE(screen.contains(w.frame))
                << "the window's frame " << w.frame.x() << "," << w.frame.y() << " " << w.frame.width() << "x"
                << w.frame.height() << " does not fit the screen";
            EXPECT_FALSE(w.title.trimmed().isEmpty()) << "the window has no title";
            EXPECT_FALSE(w.title.trimmed().startsWith(QLatin1Char(':'))) << "the title names no program";
            if (w.client.top() == w.frame.top())
                continue; // a window the manager draws no title bar for, as the assistant's character
            // The title as the manager draws it when it has room, then in the window's
            // own bar; a window that takes no focus is drawn inactive. Another
            // window's passing redraw can spoil a reference: a cut title fails twice.
            bool whole = false;
            QImage reference;
            QString title;
            for (int attempt = 0; attempt < 2 && !whole; ++attempt) {
                std::optional<Shown> now;
                ASSERT_TRUE(QTest::qWaitFor([&] { return (now = again(w)).has_value(); }, 30000))
                    << "the window went";
                title = now->title;
                // A title drawn before is not drawn again, unless it failed to match once.
                const auto key = std::make_pair(title, w.takesFocus);
                if (attempt > 0 || !references_.count(key))
                    references_[key] = wmtitle::referenceTitle(title, w.takesFocus);
                reference = references_[key];
                ASSERT_FALSE(reference.isNull()) << "the window manager drew no title";
                // Activated as the user clicks on it, again when the program made it anew.
                if (w.takesFocus) {
                    ASSERT_TRUE(QTest::qWaitFor(
                        [&] {
                            const auto current = again(w);
                            return current && (activeWindow() == current->id || activate(current->id));
                        },
                        60000))
                        << "the window could not be activated";
                }
                whole = wmtitle::showsWhole(
                    [&] {
                        const auto now = again(w);
                        return now ? wmtitle::titleBar(now->frame, now->client) : QRect();
                    },
                    reference);
            }
            EXPECT_TRUE(whole) << "the title \"" << title.toStdString() << "\" is cut: its bar is " << w.frame.width()
                               << " px wide, the title alone needs " << reference.width() << " px";
            if (!w.dialog)
                continue;
            // A dialog the user must answer: no other window stands over any part of it.
            const Shown dialog = again(w).value_or(w);
            bool above = false;
            for (unsigned long other : stacking()) {
                if (other == dialog.id) {
                    above = true;
                    continue;
                }
                const auto s = shown(other);
                if (above && s && s->frame.intersects(dialog.frame))
                    ADD_FAILURE() << "the window \"" << s->title.toStdString() << "\" (process " << s->pid << ") stands over the dialog";
            }
        }
    }

    // Starts the program as a new user does: every window it shows at its start, once
    // all are up, one of them active and all standing still (a program may place or
    // size its window after it shows it).
    // A start again after an item ended the program (`again`) may find the window
    // manager keeping the focus where it was: the program's largest window is then
    // activated as the user clicks it.
    std::vector<Shown> start(const Program& row, bool again = false)
    {
        std::vector<Shown> first;
        program_.start(QStringLiteral(VELMORA_BIN_DIR "/") + QString::fromLatin1(row.name), row.arguments);
        if (!program_.waitForStarted(30000)) {
            ADD_FAILURE() << row.name << " did not start";
            return first;
        }
        const qint64 pid = program_.processId();
        std::string before;
        const bool up = QTest::qWaitFor(
            [&] {
                const auto now = windowsOf(pid);
                if (int(now.size()) != row.windowsAtStart) {
                    before = describe(now);
                    return false;
                }
                // Standing still means the same once the program has handled all it was
                // sent before and drawn what that changed (it answers a ping only then):
                // two looks a moment apart agree as well while a busy machine keeps the
                // program from placing its window.
                before = describe(now);
                if (!handledSoFar(mainOf(now).id, program_) || !handledSoFar(mainOf(now).id, program_))
                    return false;
                const auto later = windowsOf(pid);
                if (describe(later) != before)
                    return false;
                first = later;
                return std::any_of(later.begin(), later.end(), [](const Shown& w) { return activeWindow() == w.id; })
                    || (again && activate(mainOf(later).id));
            },
            120000);
        if (!up) {
            ADD_FAILURE() << row.name << " did not show its " << row.windowsAtStart << " first windows: " << before;
            first.clear();
        }
        return first;
    }

    // Closes the windows as the user closes them: Escape typed into each, once it has the focus.
    void closeByEscape(const std::vector<Shown>& opened)
    {
        for (auto w = opened.rbegin(); w != opened.rend(); ++w)
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto now = again(*w);
                    if (!now)
                        return true;
                    if (activeWindow() == now->id)
                        act(*now, {QStringLiteral("Escape")});
                    else
                        activate(now->id);
                    return !again(*w);
                },
                60000))
                << "Escape left the window \"" << w->title.toStdString() << "\" open";
    }

    // Closes the windows as the user closes them: Escape typed into each, or, where
    // Escape does nothing (a tool window), the close button of its title bar.
    // `main` answers the pings that say the keys were handled (a closed window cannot).
    void closeAsTheUserDoes(const std::vector<Shown>& opened, const std::function<Window()>& main)
    {
        for (auto w = opened.rbegin(); w != opened.rend(); ++w) {
            int tries = 0;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto now = again(*w);
                    if (!now)
                        return true;
                    if (activeWindow() != now->id && !activate(now->id))
                        return false;
                    act(*now, {tries++ % 2 ? QStringLiteral("@close") : QStringLiteral("Escape")});
                    if (program_.state() == QProcess::Running && !handledSoFar(main(), program_))
                        return false;
                    return !again(*w);
                },
                60000))
                << "neither Escape nor its close button closed the window \"" << w->title.toStdString() << "\"";
        }
    }

    std::map<std::pair<QString, bool>, QImage> references_; // titles as the window manager draws them
    bool elsewhere_ = false;
    std::unique_ptr<QProcess> openbox_;
    QTemporaryDir root_;
    QProcess program_;
};

TEST_P(FirstWindows, AreWholeOnTheScreen)
{
    if (elsewhere_)
        return;
    const Program& row = std::get<0>(GetParam());
    const std::vector<Shown> first = start(row);
    ASSERT_FALSE(first.empty());
    const qint64 pid = program_.processId();
    expectWhole(first, "at its start");

    for (const Dialog& dialog : row.dialogs) {
        SCOPED_TRACE(dialog.name);
        // Back in the first window (the largest the program showed), as the user comes back to it.
        const Shown main = *std::max_element(first.begin(), first.end(), [](const Shown& a, const Shown& b) {
            return qint64(a.client.width()) * a.client.height() < qint64(b.client.width()) * b.client.height();
        });
        ASSERT_TRUE(activate(again(main).value_or(main).id));
        // The window manager marks the window active before the program has taken the
        // focus in (after a dialog it closed, the focus goes back only then): keys typed
        // before it has would go nowhere. It has once it answers after the activation.
        ASSERT_TRUE(handledSoFar(again(main).value_or(main).id, program_)
                    && handledSoFar(again(main).value_or(main).id, program_))
            << "the program did not answer";
        // The windows there before; a window the program made anew (to change its
        // stacking) comes back with its title under another id.
        std::set<unsigned long> known;
        std::set<QString> knownTitles;
        for (const Shown& w : windowsOf(pid)) {
            known.insert(w.id);
            knownTitles.insert(w.title);
        }
        ASSERT_TRUE(act(again(main).value_or(main), dialog.steps));
        std::vector<Shown> opened;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                opened.clear();
                for (const Shown& w : windowsOf(pid))
                    if (!known.count(w.id) && !(!w.dialog && knownTitles.count(w.title)))
                        opened.push_back(w);
                return !opened.empty() && activeWindow() == opened.back().id;
            },
            60000))
            << "no window came up: " << describe(windowsOf(pid));
        if (opened.empty())
            continue;
        expectWhole(opened, dialog.name);
        closeByEscape(opened);
    }
}


QRect screenRect(Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display(), window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display(), window, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

// Every item of every menu of the program's first window, found by walking the
// menus with the keyboard as a user can: each window an item opens is whole on the
// screen and closes again. An item that ends the program (Exit) starts it anew.
TEST_P(FirstWindows, EveryWindowItsMenusOpenIsWhole)
{
    const Program& row = std::get<0>(GetParam());
    if (elsewhere_ || !row.walkMenus)
        return;
    std::vector<Shown> first = start(row);
    ASSERT_FALSE(first.empty());
    Shown main = mainOf(first);
    bool startedAgain = false; // an item ended the program, which was started again
    const auto current = [&] { return again(main).value_or(main); };
    // Both pings: the first answered once the keys are handled, the second once what
    // they changed is drawn.
    const auto settled = [&] { return handledSoFar(current().id, program_) && handledSoFar(current().id, program_); };
    const auto restartIfEnded = [&] {
        if (program_.state() == QProcess::Running)
            return true;
        program_.waitForFinished(10000);
        first = start(row, true);
        if (first.empty())
            return false;
        main = mainOf(first);
        startedAgain = true;
        return true;
    };
    int items = 0, windows = 0;
    // A window an item shows in its own time, after the program has answered (a print
    // preview lays its pages out first), is found standing before the next item: it
    // is looked at and closed then.
    const auto lookAtLateWindows = [&] {
        std::vector<Shown> late;
        for (const Shown& w : windowsOf(program_.processId()))
            if (std::none_of(first.begin(), first.end(), [&](const Shown& f) { return again(f).value_or(f).id == w.id; }))
                late.push_back(w);
        if (late.empty())
            return false;
        ++windows;
        expectWhole(late, "shown late from its menu");
        closeAsTheUserDoes(late, [&] { return current().id; });
        return true;
    };
    // Another program an item started (one of the suite's, on the file) is not this
    // program's to check: it is ended, lest it stand over what follows. Its window
    // comes up in its own time: it is looked for again before each item.
    const std::vector<unsigned long> atStart = stacking();
    const auto endOthers = [&] {
        // The programs an item started on this root, left to run on their own (the
        // suite's, the desktop's office programs), are ended at once, before their
        // windows come up over the ones looked at; they would also hold the test's
        // output open. The program's own helpers (its web engine) are its children.
        const QByteArray home = "VELMORA_HOME=" + root_.path().toLocal8Bit();
        const auto parentOf = [](qint64 pid) -> qint64 {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return 0;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            return fields.size() > 1 ? fields[1].toLongLong() : 0;
        };
        const auto ownedByTheProgram = [&](qint64 pid) {
            for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parentOf(pid))
                if (pid == program_.processId())
                    return true;
            return false;
        };
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number || ownedByTheProgram(pid))
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(home))
                continue;
            ::kill(pid_t(pid), SIGKILL);
            // Gone, or ended and waiting for its parent to take its exit status.
            const auto ended = [pid] {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                if (!stat.open(QIODevice::ReadOnly))
                    return true;
                const QByteArray line = stat.readAll();
                return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
            };
            EXPECT_TRUE(QTest::qWaitFor(ended, 30000)) << "another program stayed";
        }
        for (unsigned long w : stacking()) {
            const auto pids = property(w, "_NET_WM_PID", XA_CARDINAL);
            if (std::find(atStart.begin(), atStart.end(), w) != atStart.end() || pids.empty()
                || qint64(pids[0]) == program_.processId() || qint64(pids[0]) <= 1)
                continue;
            ::kill(pid_t(pids[0]), SIGKILL);
            EXPECT_TRUE(QTest::qWaitFor([&] { return levelOf(w) < 0; }, 30000)) << "another program stayed";
        }
    };
    // What the user meets on Return at the menu bar's title `menu` places right of
    // the first: the menu's window, its first item lit; or, for a title that is a
    // command of its own (an About on the bar), the windows the command opened; or
    // nothing (a menu with no item shown, a command that opens no window).
    struct Title {
        std::optional<Window> popup;
        std::set<unsigned long> made, known;
    };
    // A key into a window that has just come back to the front may be taken before
    // the menu bar is ready for it: the keys are typed again, three times at most,
    // before the title is taken to bring up nothing.
    std::function<bool()> waitForBar; // set once the bar's height is known
    const auto openMenu = [&](int menu) -> Title {
        QStringList keys{QStringLiteral("alt")};
        for (int i = 0; i < menu; ++i)
            keys << QStringLiteral("Right");
        keys << QStringLiteral("Return");
        Title title;
        int typed = 0;
        const bool done = QTest::qWaitFor(
            [&] {
                // The window manager marks the window active before the program has
                // taken the focus in: keys typed then go nowhere, and a menu that does
                // not open reads as a title that brings up nothing. The program has
                // taken the focus once it answers after the activation.
                if (!restartIfEnded() || lookAtLateWindows() || !activate(current().id) || !settled())
                    return false;
                // The program started again: its bar drawn whole before the keys go to it.
                if (std::exchange(startedAgain, false) && waitForBar && !waitForBar())
                    return false;
                const auto before = popupsOf(program_.processId());
                if (!before.empty()) {
                    act(current(), {QStringLiteral("Escape"), QStringLiteral("Escape")});
                    return false;
                }
                title.known = topLevelsOf(program_.processId());
                if (!act(current(), keys))
                    return false;
                ++typed;
                if (!settled())
                    return false;
                const auto popups = popupsOf(program_.processId());
                if (popups.size() == 1) {
                    title.popup = popups.front();
                    return true;
                }
                for (unsigned long w : topLevelsOf(program_.processId()))
                    if (!title.known.count(w))
                        title.made.insert(w);
                if (!title.made.empty())
                    return true;
                act(current(), {QStringLiteral("Escape")}); // the menu bar may have kept the keyboard
                return typed >= 3;
            },
            90000);
        EXPECT_TRUE(done) << "the menu bar did not take the keys: " << describe(windowsOf(program_.processId()));
        return title;
    };
    // The windows an item or a title made (top-level windows the program did not have
    // before): each whole on the screen, then closed as the user closes it.
    const auto lookAtMade = [&](const std::set<unsigned long>& made) {
        if (made.empty())
            return;
        std::vector<Shown> opened;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                opened.clear();
                for (const Shown& w : windowsOf(program_.processId()))
                    if (made.count(w.id))
                        opened.push_back(w);
                return opened.size() == made.size();
            },
            60000))
            << "the item's windows did not come up: " << describe(windowsOf(program_.processId()));
        if (opened.empty())
            return;
        ++windows;
        endOthers();
        // A dialog the user opens takes the keyboard: it is the active window once it is up.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(opened.begin(), opened.end(), [](const Shown& w) {
                    const auto now = again(w);
                    return now && activeWindow() == now->id;
                });
            },
            30000))
            << "\"" << opened.back().title.toStdString() << "\" came up without the keyboard focus";
        std::cout << row.name << ": \"" << opened.back().title.toStdString() << "\"\n";
        expectWhole(opened, "from its menu");
        closeAsTheUserDoes(opened, [&] { return current().id; });
    };
    // Escape closes the open menus one by one; one more leaves the menu bar.
    const auto closeMenus = [&] {
        return QTest::qWaitFor(
                   [&] {
                       if (popupsOf(program_.processId()).empty())
                           return true;
                       act(current(), {QStringLiteral("Escape")});
                       settled();
                       return popupsOf(program_.processId()).empty();
                   },
                   30000)
            && act(current(), {QStringLiteral("Escape")}) && settled();
    };

    // Where the first menu opens, against the first window: the menu bar lies above it.
    std::optional<QPoint> firstMenuAt;
    QImage firstMenuOpened;
    std::map<int, bool> unlit;     // the menus that open with no item lit
    std::map<int, QRect> menuAt;   // where each menu opened, and its size, against the first window
    std::set<int> walkedAgain;     // the menus walked again in the program started anew
    // An item that changes the menu bar (closes the window whose menus the bar
    // showed, as capture's Exit does; puts the frame in another style) leaves the
    // menus after it elsewhere or gone: the program is started anew for them, as a
    // new user starts it, without what the item kept in the settings.
    QImage barAtStart;
    const auto bar = [&]() -> QImage {
        if (!firstMenuAt || !activate(current().id) || !settled())
            return {};
        const QRect client = current().client;
        return wmtitle::grab(QRect(client.topLeft(), QSize(client.width(), firstMenuAt->y())));
    };
    // The menu bar as drawn standing still: the same before and after the program has
    // handled and drawn all it was sent. A program may change its bar after its window
    // is up (a child window maximised into the frame puts its buttons on the bar and
    // moves the titles): menus opened before that open elsewhere than after.
    const auto barStill = [&] {
        if (!firstMenuAt)
            return true;
        return QTest::qWaitFor(
            [&] {
                const QImage before = bar();
                return !before.isNull() && bar() == before;
            },
            60000);
    };
    const auto startAnew = [&] {
        std::cout << row.name << ": an item changed the menu bar; the program is started anew\n";
        program_.kill();
        program_.waitForFinished(10000);
        for (const char* settings : {"config", "home"})
            if (QDir folder(root_.filePath(QLatin1String(settings))); folder.exists())
                EXPECT_TRUE(folder.removeRecursively()) << "the settings of the program stayed";
        first = start(row, true);
        if (first.empty())
            return false;
        main = mainOf(first);
        EXPECT_TRUE(barStill()) << "the menu bar of the program started anew never stood still";
        return true;
    };
    const auto placeOf = [&](Window popup) {
        const QRect at = screenRect(popup);
        return QRect(at.topLeft() - current().client.topLeft(), at.size());
    };
    // A menu opens as it did when it opens at the same place with as many items. Its
    // width is not compared: a menu listing the open windows is as wide as their titles,
    // and a page's title comes when its load ends, sooner or later on a busy machine.
    const auto opensAsBefore = [&](Window popup, const QRect& before) {
        const QRect now = placeOf(popup);
        return now.topLeft() == before.topLeft() && now.height() == before.height();
    };
    const auto toText = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
               + std::to_string(r.height());
    };
    // A command on the bar is told from a window shown late by an item before it (a
    // print preview) by a second Return bringing its window up again.
    const auto isCommand = [&](int menu, const Title& title) {
        if (title.popup)
            return false;
        if (title.made.empty())
            return true;
        lookAtMade(title.made);
        const Title again = openMenu(menu);
        if (again.popup) {
            EXPECT_TRUE(closeMenus());
            return false;
        }
        ++items;
        std::cout << row.name << ": title " << menu << " is a command\n";
        lookAtMade(again.made);
        return true;
    };
    // The bar's height, from where the first menu opens, and the bar as drawn standing
    // still before any menu is measured: the walk takes its places against that bar.
    {
        const Title title = openMenu(0);
        if (title.popup) {
            firstMenuAt = placeOf(*title.popup).topLeft();
            ASSERT_TRUE(closeMenus());
            ASSERT_TRUE(barStill()) << "the menu bar never stood still";
        } else {
            lookAtMade(title.made);
        }
        firstMenuAt.reset();
    }
    waitForBar = barStill;
    std::set<int> reached; // the titles walked: a menu's items tried, or a command taken
    for (int menu = 0; menu < 16; ++menu) {
        SCOPED_TRACE("menu " + std::to_string(menu));
        lookAtLateWindows();
        // Its items: Down past the last lights the first again. A look at the menu
        // taken while it was still being drawn matches none: the menu is opened anew.
        int count = 0;
        bool last = false, command = false, anew = false;
        for (int attempt = 0; attempt < 3 && !count && !last && !command; ++attempt) {
            const Title title = openMenu(menu);
            if (isCommand(menu, title)) {
                // A command on the bar, or a title that brings up nothing: unless the bar
                // is no longer the one the walk started with.
                if (title.made.empty() && !anew && !barAtStart.isNull() && bar() != barAtStart) {
                    ASSERT_TRUE(startAnew());
                    anew = true;
                    --attempt;
                    continue;
                }
                command = true;
                break;
            }
            if (!title.popup)
                continue;
            const QRect at = screenRect(*title.popup);
            const QRect place = placeOf(*title.popup);
            // A menu a command pops up may show no item lit: the first Down lights the first.
            const QImage opened = wmtitle::grab(at);
            // Right past the last menu comes back to the first: it opens where the first
            // did, or shows what the first showed (a frame's bar may put a child window's
            // button before its titles).
            if (firstMenuAt && menu > 0 && (place.x() == firstMenuAt->x() || opened == firstMenuOpened)) {
                last = true;
                break;
            }
            if (!firstMenuAt) {
                firstMenuAt = place.topLeft();
                firstMenuOpened = opened;
            }
            QImage first;
            for (int i = 1; i < 60 && !count; ++i) {
                ASSERT_TRUE(act(current(), {QStringLiteral("Down")}) && settled());
                const QImage now = wmtitle::grab(screenRect(*title.popup));
                if (now == opened)
                    count = i;
                else if (i == 1)
                    first = now;
                else if (now == first) {
                    count = i - 1;
                    unlit[menu] = true;
                }
            }
            menuAt[menu] = place;
            ASSERT_TRUE(closeMenus());
            if (barAtStart.isNull())
                barAtStart = bar();
        }
        if (last) {
            ASSERT_TRUE(closeMenus());
            break;
        }
        if (command) {
            reached.insert(menu);
            continue;
        }
        ASSERT_GT(count, 0) << "the menu's items never came round";
        reached.insert(menu);
        std::cout << row.name << ": menu " << menu << " has " << count << " items\n";
        for (int item = 0; item < count; ++item) {
            SCOPED_TRACE("item " + std::to_string(item));
            endOthers();
            lookAtLateWindows();
            // A window shown late by the item before, come up as the keys were typed, is
            // looked at first. A menu that no longer opens as it did, or not at all, is
            // opened again in the program started anew.
            // The program started anew may show the menu otherwise than the program the
            // items before had changed: the menu is walked again from its start, once.
            std::optional<Window> popup;
            bool restarted = false;
            for (int attempt = 0; attempt < 4 && !popup; ++attempt) {
                const Title title = openMenu(menu);
                popup = title.popup;
                lookAtMade(title.made);
                if (restarted || (popup && opensAsBefore(*popup, menuAt[menu])) || (!popup && !title.made.empty()))
                    continue;
                if (popup)
                    ASSERT_TRUE(closeMenus());
                popup.reset();
                ASSERT_TRUE(startAnew());
                restarted = true;
            }
            ASSERT_TRUE(popup.has_value())
                << "the menu did not open again: " << describe(windowsOf(program_.processId())) << ", "
                << popupsOf(program_.processId()).size() << " menus up, active " << activeWindow();
            if (!opensAsBefore(*popup, menuAt[menu])) {
                ASSERT_TRUE(walkedAgain.insert(menu).second)
                    << "the menu opens otherwise each time the program starts anew: at " << toText(placeOf(*popup))
                    << ", where it opened at " << toText(menuAt[menu]);
                ASSERT_TRUE(closeMenus());
                --menu;
                break;
            }
            QStringList keys;
            for (int i = 0; i < item + (unlit[menu] ? 1 : 0); ++i)
                keys << QStringLiteral("Down");
            ASSERT_TRUE(act(current(), keys));
            const std::set<unsigned long> known = topLevelsOf(program_.processId());
            ASSERT_TRUE(act(current(), {QStringLiteral("Return")}));
            ++items;
            const bool answered = settled();
            endOthers();
            if (!answered) {
                ASSERT_TRUE(restartIfEnded()) << "the program stopped answering";
                continue;
            }
            // A sub-menu: its items are not walked.
            if (!popupsOf(program_.processId()).empty()) {
                ASSERT_TRUE(closeMenus());
                continue;
            }
            std::set<unsigned long> made;
            for (unsigned long w : topLevelsOf(program_.processId()))
                if (!known.count(w))
                    made.insert(w);
            lookAtMade(made);
        }
    }
    lookAtLateWindows();
    std::cout << row.name << " (process " << program_.processId() << "): " << items << " menu items tried, " << windows << " opened windows\n";
    EXPECT_GT(windows, 0) << "no item opened a window";
    // A title the walk went past (taken for the last, or never opened) is a menu
    // nobody looked at.
    EXPECT_EQ(int(reached.size()), row.menuTitles) << "the walk reached " << reached.size() << " of the "
                                                  << row.menuTitles << " titles on the menu bar";
}

// The steps open each dialog as a new user finds it: the Open dialog by its
// shortcut or its menu, the About box from the last item of the last menu (or the
// menu's letters), the question a window asks when it is closed with unsaved work.
const QStringList kAboutFromLastMenu = {QStringLiteral("alt+f"), QStringLiteral("Left"), QStringLiteral("Up"),
                                        QStringLiteral("Return")};
const QStringList kOpen = {QStringLiteral("ctrl+o")};
const Dialog kCloseUnsavedText = {"its question on closing unsaved text", {QStringLiteral("text:x"), QStringLiteral("@close")}};

const Program kPrograms[] = {
    // Orbisk's "Open File" is the browser window's, second in File.
    {"Orbisk",
     {},
     {// The key the menu shows beside "Open File", typed first: the keyboard is still in the frame's own boxes.
      {"its Open dialog from the key its menu shows", kOpen},
      {"its About box", {QStringLiteral("alt+h"), QStringLiteral("a")}},
      {"its Open dialog", {QStringLiteral("alt+f"), QStringLiteral("Down"), QStringLiteral("Return")}},
      {"its Internet Options", {QStringLiteral("alt+t"), QStringLiteral("o")}}},
     // The frame and the assistant's character.
     2,
     true,
     8}, // the browser window's five menus and Window, with Plugs and Help, commands on the bar
    {"Lumbrae",
     {},
     {{"its About box", {QStringLiteral("alt+h"), QStringLiteral("a")}},
      {"its Open dialog", kOpen},
      {"its question on closing an unsaved page", {QStringLiteral("text:hello"), QStringLiteral("@close")}}},
     1,
     true,
     12}, // eleven menus and one title that shows no item

    {"Corvello",
     {},
     {{"its About box", {QStringLiteral("alt+h"), QStringLiteral("Up"), QStringLiteral("Return")}},
      {"its Open dialog", kOpen},
      kCloseUnsavedText},
     1,
     true,
     8},
    {"Downloader",
     {},
     {{"its About box", {QStringLiteral("alt+a")}},
      // File's "Open" has no letter: the item after "New".
      {"its Open dialog", {QStringLiteral("alt+f"), QStringLiteral("Down"), QStringLiteral("Return")}}},
     1,
     true,
     5}, // four menus and About, a command on the bar
    // Tamboret on a text of the user's: Go to Line asks only when a file is open.
    {"Tamboret",
     {QStringLiteral("page.txt")},
     {{"its Go to Line", {QStringLiteral("ctrl+l")}},
      {"its About box", {QStringLiteral("alt+h"), QStringLiteral("a")}},
      {"its Open dialog", kOpen}},
     1,
     true,
     5},
    {"Scrivane", {}, {{"its About box", kAboutFromLastMenu}, {"its Open dialog", kOpen}, kCloseUnsavedText}, 1, true, 6},
    {"capture",
     {},
     {{"its About box", kAboutFromLastMenu}, {"its Open dialog", {QStringLiteral("alt+f"), QStringLiteral("o")}}},
     1,
     true,
     5}, // four menus and About, a command on the bar

    // Stylumen's menus have no letters: Alt alone puts the keyboard on the menu bar.
    {"Stylumen",
     {},
     {{"its About box",
       {QStringLiteral("alt"), QStringLiteral("Down"), QStringLiteral("Left"), QStringLiteral("Up"), QStringLiteral("Return")}},
      {"its Open dialog", kOpen},
      // Classes' "Add" makes a class of the new sheet, which the window asks about when closed.
      {"its question on closing unsaved work",
       {QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Return"),
        QStringLiteral("@close")}}},
     1,
     true,
     3},
    // Calc's "?" shows its about picture inside its own window, and it asks nothing.
    {"Calc", {}, {}},
    // Glyphora has no menu: the text colour's button, right of its blue swatch, is
    // the first that opens a window.
    {"Glyphora", {}, {{"its colour dialog", {QStringLiteral("@beside0000ff")}}}},
    // Zoom shows no message and opens no other window.
    {"Zoom", {}, {}},
    // Cobbleton's "Build" writes the tag into its own window and "Exit" ends it: it opens no other window.
    {"Cobbleton", {}, {}},
};

std::string rowName(const ::testing::TestParamInfo<std::tuple<Program, QSize>>& info)
{
    const QSize size = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) + "_" + std::to_string(size.width()) + "x"
        + std::to_string(size.height());
}

INSTANTIATE_TEST_SUITE_P(Suite, FirstWindows,
                         ::testing::Combine(::testing::ValuesIn(kPrograms),
                                            ::testing::Values(screensizes::kSmall, screensizes::kLarge)),
                         rowName);

} // namespace
