// Scrivane's Date and time dialog on a real X server: with Always on Top ticked
// (the first start's default) the dialog must come up above the main window, as
// the window manager stacks them. Without a window manager on the machine the
// window flags and the dialog's owner are checked instead.
#include "notepad/commands/frmdate.h"
#include "notepad/commands/notepadcommands.h"
#include "notepad/frmmain.h"

#include "platform/widgets/windowplacement.h"
#include "tests/capture/windowmanager.h"
#include "tests/shell/waitfor.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <vector>

namespace {

using notepad::frmMain;

// The client windows from bottom to top, as the window manager stacks them.
std::vector<unsigned long> stacking(Display* display)
{
    std::vector<unsigned long> windows;
    const Atom property = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", True);
    if (property == None)
        return windows;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
    }
    if (data)
        XFree(data);
    return windows;
}

qsizetype levelOf(const std::vector<unsigned long>& windows, const QWidget* w)
{
    // The native window as it is now: a change of window flags makes a new one.
    const auto id = static_cast<unsigned long>(w->windowHandle()->winId());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == id)
            return qsizetype(i);
    }
    return -1;
}

class DateStacking : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        // Started and waited for until it really manages windows: it names itself on
        // the root window before it is ready, and a window shown in that moment may
        // never be managed.
        if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            wm_ = capturetest::startOpenbox();
            ASSERT_NE(wm_, nullptr) << "openbox did not come up";
        }
    }
    void TearDown() override
    {
        if (wm_) {
            wm_->terminate();
            wm_->waitForFinished();
        }
        if (display_)
            XCloseDisplay(display_);
    }

    Display* display_ = nullptr;
    std::unique_ptr<QProcess> wm_;
    QTemporaryDir dir;
};

TEST_F(DateStacking, TheDialogOfAnAlwaysOnTopWindowComesUpAboveIt)
{
    frmMain::Services services;
    services.settings = platform::SettingsStore(dir.filePath("config"));
    frmMain window(QString(), std::move(services));
    window.show();
    // The window manager started for this test maps windows when it gets to them: on
    // a machine running many tests at once that can take well over a few seconds.
    constexpr int kMapDeadlineMs = 60000;
    ASSERT_TRUE(waitFor([&] { return !window.FirstPaint && window.windowHandle() && window.windowHandle()->isExposed(); },
                        kMapDeadlineMs))
        << "first paint done: " << !window.FirstPaint << ", native window: " << (window.windowHandle() != nullptr)
        << ", visible: " << window.isVisible();
    ASSERT_TRUE(window.mnuViewTop->isChecked());
    ASSERT_TRUE(platform::isTopmost(&window));

    window.mnuEdit(14)->trigger();
    scrivane::frmDate* date = window.commands().dateDialog();
    ASSERT_NE(date, nullptr);
    ASSERT_TRUE(waitFor([&] { return date->windowHandle() && date->windowHandle()->isExposed(); }, kMapDeadlineMs));
    // Whatever the window does after showing the dialog has reached the server.
    XSync(display_, False);
    QCoreApplication::processEvents();

    EXPECT_TRUE(platform::isTopmost(&window)) << "the main window stays on top";
    EXPECT_TRUE(platform::isTopmost(date));
    EXPECT_EQ(date->windowHandle()->transientParent(), window.windowHandle());
    if (wm_) {
        // Both managed, the dialog above; the manager restacks asynchronously, so
        // the order is read once both are listed and the dialog's owner is settled.
        std::vector<unsigned long> order;
        ASSERT_TRUE(waitFor([&] {
            XSync(display_, False);
            order = stacking(display_);
            return levelOf(order, &window) >= 0 && levelOf(order, date) >= 0;
        }));
        XSync(display_, False);
        order = stacking(display_);
        EXPECT_GT(levelOf(order, date), levelOf(order, &window));
    }
    date->close();
    window.DocumentChanged = false;
    window.close();
}

} // namespace
