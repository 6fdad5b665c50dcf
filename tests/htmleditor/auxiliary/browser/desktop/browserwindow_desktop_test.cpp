// Lumbrae's browser window as the user opens it, under openbox: shown first, its
// page coming after. It keeps the native window the window manager took in.
#include "htmleditor/auxiliary/browser/frmbrowser.h"

#include "tests/capture/windowmanager.h"
#include "tests/shell/waitfor.h"
#include "tests/support/nativewindows.h"

#include "platform/core/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Puts the browser window on screen before it has a page, then gives it a local one and checks
// that loading did not replace its native window. Waiting for exposure comes ahead of Navigate
// because the point is a window openbox has already taken in. The NativeWindows watcher is made
// before the window and asked after the load.
TEST(BrowserWindowDesktop, TheWindowKeepsItsNativeWindowWhenItsFirstPageComes)
{
    const auto openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    QTemporaryDir settings, root, pages;
    const QString page = QDir(pages.path()).filePath(QStringLiteral("first.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>First</title></head><body>a page</body></html>");
    file.close();

    testenv::NativeWindows windows;
    htmleditor::BrowserEnvironment env;
    env.settings = platform::SettingsStore(settings.path());
    env.suiteRoot = root.path();
    env.isOnline = [] { return false; };
    env.start = [](const QString&, const QStringList&) { return platform::LaunchResult{true, {}}; };
    env.openUrl = [](const QString&) { return platform::LaunchResult{true, {}}; };
    env.findProgram = [](const QString&) { return QString(); };
    auto window = std::make_unique<htmleditor::frmBrowser>(env);
    window->Form_Load();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60000));
    bool called = false, complete = false;
    window->Navigate(QUrl::fromLocalFile(page).toString());
    // Two flags keep a load that ended badly apart from one that never ended.
    window->whenLoaded([&](bool ok) {
        complete = ok;
        called = true;
    });
    ASSERT_TRUE(waitFor([&] { return called; }, 120000)) << "the page never finished";
    EXPECT_TRUE(complete);
    EXPECT_EQ(windows.webViewHosts(), 1);
    EXPECT_TRUE(windows.remadeWebViewHosts().isEmpty())
        << windows.remadeWebViewHosts().join(QStringLiteral("; ")).toStdString();
    // The window goes before openbox is stopped, while its window manager still runs.
    window.reset();
    openbox->terminate();
    openbox->waitForFinished(5000);
}

} // namespace
