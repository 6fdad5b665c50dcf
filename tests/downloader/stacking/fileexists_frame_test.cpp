// The File Exists window as the window manager frames it: a question with three
// answers, of a size that fits them, which the user answers or closes. It is neither
// resized nor maximized. (Minimizing is the window manager's to offer: openbox
// offers it for every dialog, whatever the window asks.)
#include "downloader/cregister.h"
#include "downloader/frmexist.h"
#include "downloader/frmmain.h"

#include "tests/capture/windowmanager.h"
#include "tests/downloader/peers.h"

#include "platform/core/settingsstore.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <set>
#include <string>

namespace {

Display* display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// What the window manager lets the user do with a window (_NET_WM_ALLOWED_ACTIONS).
std::set<std::string> allowedActions(const QWidget* w)
{
    std::set<std::string> names;
    if (!w->windowHandle())
        return names;
    Display* d = display();
    XSync(d, False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, static_cast<Window>(w->windowHandle()->winId()),
                           XInternAtom(d, "_NET_WM_ALLOWED_ACTIONS", False), 0, 64, False, XA_ATOM, &actual, &format,
                           &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (char* name = XGetAtomName(d, Atom(atoms[i]))) {
                names.insert(name);
                XFree(name);
            }
        }
    }
    if (data)
        XFree(data);
    return names;
}

TEST(FileExistsFrame, OffersClosingButNeitherResizingNorMaximizing)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    std::unique_ptr<QProcess> wm = capturetest::startOpenbox();
    ASSERT_NE(wm, nullptr) << "openbox is needed to frame the window";
    QTemporaryDir machine;
    auto* w = new downloader::frmMain({CRegister(machine.path()), platform::SettingsStore::user(), {}});
    QPointer<downloader::frmMain> window(w);
    w->show();
    auto* exists = new downloader::frmExist(w);
    QPointer<downloader::frmExist> dialog(exists);
    std::set<std::string> actions;
    // Read while the window is up, from inside its own modal loop.
    QTimer::singleShot(0, exists, [&] {
        waitFor([&] {
            actions = allowedActions(exists);
            return actions.count("_NET_WM_ACTION_CLOSE") > 0;
        }, 60000);
        exists->close();
    });
    exists->exec();
    EXPECT_EQ(actions.count("_NET_WM_ACTION_CLOSE"), 1u);
    EXPECT_EQ(actions.count("_NET_WM_ACTION_RESIZE"), 0u);
    EXPECT_EQ(actions.count("_NET_WM_ACTION_MAXIMIZE_HORZ"), 0u);
    EXPECT_EQ(actions.count("_NET_WM_ACTION_MAXIMIZE_VERT"), 0u);
    delete dialog.data();
    if (window)
        window->close();
    QCoreApplication::processEvents();
    wm->terminate();
    wm->waitForFinished();
}

} // namespace
