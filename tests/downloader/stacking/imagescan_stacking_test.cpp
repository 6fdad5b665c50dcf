// The Images Scan window of a page started in the picture mode, on a real X server
// stacked by a window manager: it takes the main window's place, so it must end up
// above the main window and mapped, or the user never sees it.
#include "downloader/cregister.h"
#include "downloader/frmimagescan.h"
#include "downloader/frmmain.h"

#include "tests/capture/windowmanager.h"
#include "tests/downloader/peers.h"
#include "tests/support/nativewindows.h"

#include "platform/core/settingsstore.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <vector>

namespace {

using downloader::frmMain;

Display* display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

std::vector<unsigned long> windowList(const char* name, Atom type)
{
    std::vector<unsigned long> values;
    Display* d = display();
    const Atom property = XInternAtom(d, name, False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data)
            == Success
        && data && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        values.assign(ids, ids + count);
    }
    if (data)
        XFree(data);
    return values;
}

// The managed windows from bottom to top.
std::vector<unsigned long> stacking()
{
    return windowList("_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

qsizetype levelOf(const std::vector<unsigned long>& windows, const QWidget* w)
{
    // The native window as it is now: a change of window flags makes a new one.
    if (!w->windowHandle())
        return -1;
    const auto id = static_cast<unsigned long>(w->windowHandle()->winId());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == id)
            return qsizetype(i);
    }
    return -1;
}

// The window manager has taken the window's latest stays-on-top request.
bool keptAbove(const QWidget* w)
{
    if (!w->windowHandle())
        return false;
    Display* d = display();
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, static_cast<Window>(w->windowHandle()->winId()), state, 0, 64, False, XA_ATOM, &actual,
                           &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == above;
    }
    if (data)
        XFree(data);
    return found;
}

bool viewable(const QWidget* w)
{
    XWindowAttributes attributes{};
    return w->windowHandle()
        && XGetWindowAttributes(display(), static_cast<Window>(w->windowHandle()->winId()), &attributes) != 0
        && attributes.map_state == IsViewable;
}

TEST(ImagesScanStacking, ThePictureModeOpensTheImagesWindowAboveTheMainWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    std::unique_ptr<QProcess> wm = capturetest::startOpenbox();
    ASSERT_NE(wm, nullptr) << "openbox is needed to stack the windows";

    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>"
               "<img src=\"/a.gif\" alt=a><img src=\"/b.jpg\" alt=b></body></html>";
    });
    QTemporaryDir machine;
    testenv::NativeWindows nativeWindows;
    platform::SettingsStore user = platform::SettingsStore::user();
    user.setValue(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("DownloadCommand"),
                  QStringLiteral("VIEWIMAG"));
    auto* w = new frmMain({CRegister(machine.path()), user, {server.url("/pics.html")}});
    QPointer<frmMain> window(w);
    w->Form_Load();

    ASSERT_TRUE(waitFor([&] { return w->imagesWindow() != nullptr; }, 60000));
    QPointer<downloader::frmImageScan> scan = w->imagesWindow();
    QSignalSpy complete(scan.data(), &downloader::frmImageScan::pictureComplete);
    ASSERT_TRUE(waitFor([&] { return !complete.isEmpty(); }, 60000));
    // Both windows were made topmost last; once the manager has taken both of those
    // requests, what it stacks is the order the user is left with.
    ASSERT_TRUE(waitFor([&] {
        XSync(display(), False);
        const auto order = stacking();
        return levelOf(order, w) >= 0 && levelOf(order, scan) >= 0 && keptAbove(w) && keptAbove(scan);
    }, 60000));

    // The images window takes the main window's top left: below it, it would be hidden.
    EXPECT_EQ(scan->frameGeometry().topLeft(), w->frameGeometry().topLeft());
    const bool above = waitFor([&] {
        XSync(display(), False);
        const auto order = stacking();
        return levelOf(order, scan) > levelOf(order, w);
    }, 60000);
    const auto order = stacking();
    EXPECT_TRUE(above) << "Images Scan at level " << levelOf(order, scan) << ", main window at " << levelOf(order, w);
    EXPECT_TRUE(viewable(scan));
    EXPECT_FALSE(scan->isMinimized());
    // Both windows show pages in web views and keep the native windows the manager
    // stacked: neither was made again when its first page came.
    EXPECT_EQ(nativeWindows.webViewHosts(), 2);
    EXPECT_TRUE(nativeWindows.remadeWebViewHosts().isEmpty())
        << nativeWindows.remadeWebViewHosts().join(QStringLiteral("; ")).toStdString();

    if (window)
        window->close();
    QCoreApplication::processEvents();
    user.removeSection(QStringLiteral("Velmora"), QStringLiteral("Settings"));
    wm->terminate();
    wm->waitForFinished();
}

} // namespace
