// A local page's script takes no window to the web on the user's click or key
// elsewhere than on a link to it: not by opening a window, and not from a frame of
// the page (a document shown apart, whose steps the page's own watch does not see).
#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/waitfor.h"
#include "tests/support/framelinkpage.h"
#include "tests/support/pagescript.h"

#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/webview/localframes.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"

#include <QComboBox>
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

// One off-the-record profile for every window of these tests; the test's
// folders go with the fixture, after the window.
class BrowserFiles {
protected:
    static QWebEngineProfile* profile()
    {
        static auto* shared = new QWebEngineProfile(qApp);
        return shared;
    }
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    QTemporaryDir files;
};

class LocalScriptSteps : public BrowserFiles, public ::testing::TestWithParam<StepCase> { };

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
    shell::BrowserFactory factory(profile());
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
        // The window stays on the local page, its address box names the file,
        // and the status line says where the page's script was not let go.
        const QString file = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        EXPECT_TRUE(waitFor([&] {
            return frame->statusText().contains(QLatin1String("not let go to ")) &&
                   frame->statusText().contains(server.url(QStringLiteral("/leak")));
        })) << frame->statusText().toStdString();
        EXPECT_TRUE(waitFor([&] { return browser->LocationURL() == file && !browser->Busy(); }))
            << browser->LocationURL().toStdString();
        EXPECT_TRUE(browser->cboAddress()->currentText().endsWith(QLatin1String("page.html")))
            << browser->cboAddress()->currentText().toStdString();
        EXPECT_FALSE(browser->page()->url().toString().contains(QLatin1String("/leak")));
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
    // A window the script opened is not left blank without a word: it says
    // what it was opened for and why it shows nothing.
    if (QByteArray(c.step).contains("open(")) {
        const auto popup = [&]() -> frmBrowser* {
            for (shell::ChildWindow* child : frame->children())
                if (auto* window = dynamic_cast<frmBrowser*>(child); window && window != browser)
                    return window;
            return nullptr;
        };
        ASSERT_TRUE(waitFor([&] { return popup() != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return popup()->page()->title().startsWith(QLatin1String("Not opened: ")); }))
            << popup()->page()->title().toStdString();
        EXPECT_FALSE(popup()->LocationURL().contains(QLatin1String("/leak"))) << popup()->LocationURL().toStdString();
    }
}

// A link to the web the user clicks inside a frame of a local page (one that
// targets the whole window, a new one, or the frame itself) takes the whole
// window there, as a click in the page itself does: the server is asked once,
// with nothing of the page (no referrer naming its file) and nothing the
// frame's script added. The engine let no step of the frame's reach the web.
struct LinkCase {
    const char* name;
    const char* target; // the link's target attribute, or none
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class FrameLinks : public BrowserFiles, public ::testing::TestWithParam<LinkCase> { };

TEST_P(FrameLinks, AClickedWebLinkInALocalPagesFrameTakesTheWholeWindowThere)
{
    const LinkCase& c = GetParam();
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    // The page the link leads to tells what the window's name carried there.
    server.page(QStringLiteral("/away?k=link"), "<html><head><script>document.title = 'Away' + "
                                                "(window.name ? ' ' + window.name : '');</script></head>"
                                                "<body>away</body></html>");
    shell::BrowserFactory factory(profile());
    auto frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                           platform::Launcher(installDir.path()), &factory);
    frame->show();
    const testenv::FrameLinkPage local(files.path(), server.url(QStringLiteral("/away?k=link")), c.target);
    ASSERT_TRUE(local.valid());
    const QString& path = local.path();
    Module1::OpenBrowserWindow(*frame, path, 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy();
    }));
    ASSERT_TRUE(testenv::FrameLinkPage::frameShown(browser->page()));
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser->window(), 10000));
    const auto away = [&] { return browser->page()->title().startsWith(QLatin1String("Away")); };
    testenv::FrameLinkPage::clickUntil(*browser->brwWebBrowser(), away);
    ASSERT_TRUE(away()) << browser->page()->title().toStdString();
    EXPECT_EQ(browser->page()->title(), QStringLiteral("Away"));
    EXPECT_EQ(browser->LocationURL(), server.url(QStringLiteral("/away?k=link")));
    EXPECT_EQ(server.requested, QStringList{QStringLiteral("/away?k=link")});
    ASSERT_EQ(server.heads.size(), 1);
    const QByteArray head = server.heads.first();
    EXPECT_FALSE(head.contains("Referer")) << head.toStdString();
    EXPECT_FALSE(head.contains(files.path().toUtf8())) << head.toStdString();
    // The page went whole: the window's own page is the server's, and no other
    // window was opened for it.
    int windows = 0;
    for (shell::ChildWindow* child : frame->children())
        windows += dynamic_cast<frmBrowser*>(child) ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

INSTANTIATE_TEST_SUITE_P(ByTarget, FrameLinks,
                         ::testing::Values(LinkCase{"TheWholeWindow", "_top"}, LinkCase{"ANewWindow", "_blank"},
                                           LinkCase{"TheFrameItself", nullptr}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ByClickOrKey, LocalScriptSteps,
    ::testing::Values(StepCase{"PageOpensAWindowOnAClick", false, "click", "if (!window.opened) window.opened = open(to);"},
                      StepCase{"PageOpensAWindowOnAKey", false, "keydown", "if (!window.opened) window.opened = open(to);"},
                      StepCase{"FrameTakesTheWindowOnAClick", true, "click", "top.location.href = to;"},
                      StepCase{"FrameTakesTheWindowOnAKey", true, "keydown", "top.location.href = to;"},
                      StepCase{"FrameOpensAWindowOnAClick", true, "click", "if (!window.opened) window.opened = open(to);"}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

} // namespace
