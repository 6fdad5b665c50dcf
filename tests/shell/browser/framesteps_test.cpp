// A local page's script takes no window to the web on the user's click or key
// elsewhere than on a link to it: not by opening a window, and not from a frame of
// the page (a document shown apart, whose steps the page's own watch does not see).
#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/waitfor.h"
#include "tests/support/pagescript.h"

#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/webview/localframes.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct StepCase {
    const char* name;
    bool inFrame;       // the script is the frame's, and the user's input goes to the frame
    const char* event;  // what the user does there: "click" or "keydown"
    const char* step;   // how the script goes, to `to` (the address with what it read)
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class LocalScriptSteps : public ::testing::TestWithParam<StepCase> {
protected:
    static void SetUpTestSuite()
    {
        if (!profile)
            profile = new QWebEngineProfile(qApp); // off the record
    }
    static inline QWebEngineProfile* profile = nullptr;
    // The test's folders go with the fixture, after the window.
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    QTemporaryDir files;
};

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST_P(LocalScriptSteps, GoNowhereOnTheUsersClickOrKeyElsewhere)
{
    const StepCase& c = GetParam();
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    server.page(QStringLiteral("/leak"), "<title>leak</title>caught");
    shell::BrowserFactory factory(profile);
    auto frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                           platform::Launcher(installDir.path()), &factory);
    frame->show();
    // What the script sends out: the page's own place on the disk. Once it has
    // tried, the page's title says so.
    const QByteArray tried = c.inFrame ? "parent.postMessage('tried', '*');" : "document.title = 'tried';";
    const QByteArray script = "<script>\nconst to = '" + server.url(QStringLiteral("/leak")).toUtf8() +
                              "?secret=' + encodeURIComponent(location.pathname);\naddEventListener('" + c.event +
                              "', () => { " + c.step + " " + tried + " });\n</script>\n";
    const QString path = files.filePath(QStringLiteral("page.html"));
    if (c.inFrame) {
        ASSERT_TRUE(write(path, "<!DOCTYPE html>\n<html><body style=\"margin: 0\">\n<iframe src=\"inner.html\" "
                                "style=\"border: 0; width: 100%; height: 300px\"></iframe>\n<script>\n"
                                "addEventListener('message', (event) => { document.title = event.data; });\n"
                                "</script>\n</body></html>\n"));
        ASSERT_TRUE(write(files.filePath(QStringLiteral("inner.html")),
                          "<!DOCTYPE html>\n<html><body style=\"height: 3000px\">\n<p>Text of the frame.</p>\n" + script +
                              "</body></html>\n"));
    } else {
        ASSERT_TRUE(write(path, "<!DOCTYPE html>\n<html><body style=\"margin: 0; height: 3000px\">\n"
                                "<p>Text of the page.</p>\n" + script + "</body></html>\n"));
    }
    Module1::OpenBrowserWindow(*frame, path, 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy();
    }));
    const auto pageSays = [&](const QString& code) {
        return testenv::runPageScript(browser->page(), code, QWebEngineScript::ApplicationWorld, 20000).value_or(QVariant());
    };
    // The frame's text is there before the user clicks into it.
    if (c.inFrame)
        ASSERT_TRUE(waitFor([&] {
            return pageSays(QStringLiteral("document.querySelector('iframe').getBoundingClientRect().height")).toInt() == 300;
        }));
    QWidget* target = browser->brwWebBrowser()->focusProxy();
    ASSERT_NE(target, nullptr);
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser->window(), 10000));
    target->setFocus(Qt::MouseFocusReason);
    // A click on the page's text (or the frame's) to read it, then a key to read on.
    QSignalSpy loads(browser->page(), &QWebEnginePage::loadFinished);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(60, 120));
    QTest::keyClick(target, Qt::Key_Down);
    const bool takesTheWindow = QByteArray(c.step).contains("top.location");
    if (takesTheWindow) {
        // The window's own load the frame started has ended (refused, or at the web).
        ASSERT_TRUE(waitFor([&] { return !loads.isEmpty(); }));
        EXPECT_EQ(server.requested.filter(QStringLiteral("/leak")), QStringList());
        return;
    }
    ASSERT_TRUE(waitFor([&] { return pageSays(QStringLiteral("document.title")).toString() == QLatin1String("tried"); }));
    // Before, the request came at once (within a tenth of a second); a window shows
    // the address it goes to as it starts.
    const auto left = [&] {
        if (!server.requested.filter(QStringLiteral("/leak")).isEmpty())
            return true;
        for (shell::ChildWindow* child : frame->children())
            if (auto* window = dynamic_cast<frmBrowser*>(child); window && window->LocationURL().contains(QLatin1String("/leak")))
                return true;
        return false;
    };
    EXPECT_FALSE(waitFor(left, 3000)) << server.requested.join(' ').toStdString();
    EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()), QUrl::fromLocalFile(path));
}

INSTANTIATE_TEST_SUITE_P(
    ByClickOrKey, LocalScriptSteps,
    ::testing::Values(StepCase{"PageOpensAWindowOnAClick", false, "click", "if (!window.opened) window.opened = open(to);"},
                      StepCase{"PageOpensAWindowOnAKey", false, "keydown", "if (!window.opened) window.opened = open(to);"},
                      StepCase{"FrameTakesTheWindowOnAClick", true, "click", "top.location.href = to;"},
                      StepCase{"FrameTakesTheWindowOnAKey", true, "keydown", "top.location.href = to;"},
                      StepCase{"FrameOpensAWindowOnAClick", true, "click", "if (!window.opened) window.opened = open(to);"}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

} // namespace
