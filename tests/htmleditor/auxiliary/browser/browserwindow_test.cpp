// Lumbrae's browser window offscreen, with pages from a loopback server.
#include "htmleditor/auxiliary/browser/frmbrowser.h"
#include "platform/webview/localframes.h"

#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/waitfor.h"
#include "tests/support/captions.h"
#include "tests/support/framelinkpage.h"
#include "tests/support/localfileprobe.h"
#include "tests/support/scriptcontextsprobe.h"
#include "tests/support/sphinxdoc.h"
#include "tests/support/localxmldocuments.h"
#include "tests/support/testenv.h"
#include "platform/core/textfile.h"
#include "tests/support/pagescript.h"
#include "tests/support/pipenavigation.h"
#include "tests/support/unwrittenpipe.h"

#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/filedialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QWebEngineHistory>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

using htmleditor::frmBrowser;

// Two applications share one settings store under the same section name: the tests find the
// window's placement under kApp, and the last opened page and the values written for plug-ins
// under kShared.
const QString kApp = QStringLiteral("Quarn Web Edit");
const QString kShared = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");

// Answers the file dialogs with the paths queued; an empty queue cancels.
class QueuedDialogs : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest& request) override
    {
        return answer(request);
    }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest& request) override
    {
        return answer(request);
    }
    // Paths are used up from the front, one for each dialog, so a test must queue again before a
    // second dialog if that one is to be answered.
    QStringList answers;
    QList<platform::FileDialogRequest> asked;

private:
    std::optional<platform::FileChoice> answer(const platform::FileDialogRequest& request)
    {
        // The request is noted before the queue is looked at, so a cancelled dialog can still be
        // checked for its file name and filter.
        asked.append(request);
        if (answers.isEmpty())
            return std::nullopt;
        return platform::FileChoice{answers.takeFirst(), 1};
    }
};

// Stands in for the editor that owns the browser window. It notes which menus were asked for and
// what page source was handed over, and gives a fixed document path that the plug-ins test looks
// for in the settings.
class RecordingHost : public htmleditor::BrowserHost {
public:
    QMenu* lentMenu(Menu which) override
    {
        lent.append(which);
        // No menu is lent, so a test sees the request itself without a menu opening and waiting
        // for input.
        return nullptr;
    }
    QString documentPath() override { return QStringLiteral("/pages/edited.htm"); }
    void showPageSource(QWidget*, const QIcon&, const std::optional<QString>& markup) override
    {
        sources.append(markup);
    }
    QList<Menu> lent;
    // An entry without a value means that the window had no markup to hand over, which is kept
    // apart from markup that is an empty text.
    QList<std::optional<QString>> sources;
};

// Records the sizes a watched window is given.
class ResizeRecorder : public QObject {
public:
    // The filter is installed without passing ownership. A recorder on a test's stack may go
    // before the window does, because Qt drops a destroyed filter object from the objects it
    // watches.
    explicit ResizeRecorder(QWidget* watched) { watched->installEventFilter(this); }
    QList<QSize> sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            sizes.append(static_cast<QResizeEvent*>(event)->size());
        // Returning false passes the event on to the window. With true the window would get no
        // resize events and could not lay itself out while it is recorded.
        return false;
    }
};

// Pixels of a laid-out control compared with the twips the layout asks for:
// rounding to whole pixels may leave one pixel either way.
::testing::AssertionResult nearTwips(int pixels, int twips, double dpi)
{
    // A twip is 1/1440 inch, so at 96 dpi fifteen twips make a pixel: 360 twips are 24 pixels, and
    // 23 to 25 pass.
    const int expected = platform::twipsToPixels(twips, dpi);
    if (std::abs(pixels - expected) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << pixels << " px, expected " << expected << " px (" << twips << " twips)";
}

// Gives each test a loopback server, empty settings and suite folders, and recorders in place of
// dialogs, host and outside programs. Tests make windows with makeWindow, load pages with show and
// then read the recorders. GoogleTest builds a new fixture for each test, so nothing noted or
// stored in one is seen in the next.
class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test waits for pages
        // from a server that is not there.
        ASSERT_TRUE(server.listening());
        server.page(QStringLiteral("/a.html"), "<html><head><title>Page A</title></head><body>A</body></html>");
        server.page(QStringLiteral("/b.html"), "<html><head><title>Page B</title></head><body>B</body></html>");
        // Shared with the windows through the environment. The test keeps its own pointer and can
        // queue answers and read requests after a window was made.
        dialogs = std::make_shared<QueuedDialogs>();
        host = std::make_shared<RecordingHost>();
    }

    void TearDown() override
    {
        // Windows stay in this list after close(), so they are deleted here, and the windows they
        // opened go before them. A test that deletes a window itself must first take it out of the
        // list.
        for (frmBrowser* window : windows) {
            for (frmBrowser* opened : window->openedWindows())
                delete opened;
            delete window;
        }
    }

    // Every call opens the same folder anew, so a test reads what a window has written, and a
    // value set here is found by a window made afterwards.
    platform::SettingsStore store() const { return platform::SettingsStore(settingsDir.path()); }

    // The functions handed over hold a pointer to the fixture, so no window may outlive it;
    // TearDown deletes the listed windows while the members still exist.
    htmleditor::BrowserEnvironment environment()
    {
        htmleditor::BrowserEnvironment env;
        env.settings = store();
        env.suiteRoot = root.path();
        env.dialogs = dialogs;
        env.host = host;
        // Reads the member at the time of the call, so a test sets online to false before it makes
        // the window that is to start offline.
        env.isOnline = [this] { return online; };
        env.start = [this](const QString& program, const QStringList& arguments) {
            // Nothing is started. Program and arguments are noted as one list with the program
            // first, and the window is told that it worked.
            started.append(QStringList{program} + arguments);
            return platform::LaunchResult{true, {}};
        };
        env.openUrl = [this](const QString& address) {
            opened.append(address);
            return platform::LaunchResult{true, {}};
        };
        // A name that was not put into the table gives an empty path, which is how a test says
        // that the program is not installed.
        env.findProgram = [this](const QString& name) { return programs.value(name); };
        return env;
    }

    frmBrowser* makeWindow(const QString& startingAddress = QString())
    {
        auto* window = new frmBrowser(environment());
        windows.append(window);
        // The address has to be set before Form_Load, which puts it into the address box and goes
        // to it.
        window->StartingAddress = startingAddress;
        window->Form_Load();
        return window;
    }

    // Navigates and waits for the page to be complete.
    static bool show(frmBrowser* window, const QString& address)
    {
        // Two flags are needed because whenLoaded also calls back for a load that failed. The
        // result is false both when no call came in time and when the call said that the page is
        // not complete.
        bool complete = false;
        bool called = false;
        window->Navigate(address);
        // Asked for after Navigate, so that the answer is about this navigation and not about the
        // page shown before it.
        window->whenLoaded([&](bool ok) {
            complete = ok;
            called = true;
        });
        return waitFor([&] { return called; }) && complete;
    }

    // Maximizing reaches the platform window later: waits until it fills the screen.
    static bool maximize(frmBrowser* window)
    {
        window->showMaximized();
        return waitFor([window] {
            return window->isMaximized() &&
                   window->frameGeometry().size() == window->screen()->availableGeometry().size();
        });
    }

    static QStringList addressList(const frmBrowser* window)
    {
        QStringList items;
        for (int i = 0; i < window->cboAddress()->count(); ++i)
            items.append(window->cboAddress()->itemText(i));
        return items;
    }

    // A file that cannot be opened reads as an empty array, the same as a file without content.
    static QByteArray bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The server's list of requested addresses is how the tests tell a refused navigation from one
    // that reached the network.
    LoopbackServer server;
    // Settings go to a temporary folder, so the tests neither read nor change the settings of the
    // user who runs them.
    QTemporaryDir settingsDir;
    QTemporaryDir root;
    std::shared_ptr<QueuedDialogs> dialogs;
    std::shared_ptr<RecordingHost> host;
    bool online = true;
    QList<QStringList> started;
    QStringList opened;
    // Maps a program's name to the path at which the window is to find it.
    QHash<QString, QString> programs;
    // Holds plain pointers that the fixture owns. Windows opened by another window are not listed
    // here but reached through its openedWindows().
    QList<frmBrowser*> windows;
};

// Placement is kept in twips, as text. The test starts with a left edge that is off the screen and
// no stored height, then follows what closing writes back for a normal and for a minimized window.
TEST_F(BrowserWindowTest, LoadPlacesTheWindowAndClosingStoresItUnlessMinimized)
{
    const double dpi = platform::logicalDpi();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int screenWidth = platform::pixelsToTwips(screen.width(), dpi);
    // One twip past the screen's width is the smallest value that has to be pulled back; the
    // window is then expected 2000 twips left of the screen's right edge.
    store().setValue(kApp, kSection, QStringLiteral("frmBrowserLeft"), QString::number(screenWidth + 1));
    store().setValue(kApp, kSection, QStringLiteral("frmBrowserTop"), QStringLiteral("300"));
    store().setValue(kApp, kSection, QStringLiteral("frmBrowserWidth"), QStringLiteral("7200"));
    frmBrowser* window = makeWindow();
    EXPECT_TRUE(window->isVisible()) << "loading shows the window";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarn Searching: "));
    EXPECT_EQ(window->Tag, QStringLiteral("Browser"));
    EXPECT_EQ(window->statusPanelPicture(), 2);
    EXPECT_EQ(window->pos().x(), platform::twipsToPixels(screenWidth - 2000, dpi));
    EXPECT_EQ(window->width(), platform::twipsToPixels(7200, dpi));
    EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("workofline"))->isChecked());

    window->close();
    EXPECT_EQ(store().value(kApp, kSection, QStringLiteral("frmBrowserTop")), QStringLiteral("300"));
    EXPECT_EQ(store().value(kApp, kSection, QStringLiteral("frmBrowserWidth")), QStringLiteral("7200"));
    // No height was stored before, so 6000 is the height the window took by itself and wrote on
    // closing.
    EXPECT_EQ(store().value(kApp, kSection, QStringLiteral("frmBrowserHeight")), QStringLiteral("6000"));

    store().setValue(kApp, kSection, QStringLiteral("frmBrowserTop"), QStringLiteral("50"));
    frmBrowser* second = makeWindow();
    // The move makes the window's place differ from the stored 50. If the minimized window did
    // store itself, the value read below would change.
    second->move(second->pos() + QPoint(40, 40));
    second->showMinimized();
    second->close();
    EXPECT_EQ(store().value(kApp, kSection, QStringLiteral("frmBrowserTop")), QStringLiteral("50"))
        << "a minimized window stores nothing";

    // Without a connection the window starts offline and refuses the network.
    online = false;
    // The window asks for the connection while it loads, so the menu entry is already checked
    // here. Triggering the entry once turns offline work off, and the same address that failed
    // before then loads.
    frmBrowser* offline = makeWindow();
    EXPECT_TRUE(offline->findChild<QAction*>(QStringLiteral("workofline"))->isChecked());
    EXPECT_FALSE(show(offline, server.url(QStringLiteral("/a.html"))));
    offline->findChild<QAction*>(QStringLiteral("workofline"))->trigger();
    EXPECT_FALSE(offline->offline());
    EXPECT_TRUE(show(offline, server.url(QStringLiteral("/a.html"))));
}

// Back and Forward to a web page show the page gone to, its title, and no
// error: by the window's buttons, one load each; by the engine's own way (the
// context menu's Back), the step the guard refused and asked for again is not
// reported as a failure.
TEST_F(BrowserWindowTest, BackAndForwardToTheWebShowThePageAndNoError)
{
    const QString a = server.url(QStringLiteral("/a.html"));
    const QString b = server.url(QStringLiteral("/b.html"));
    // Each way gets a window of its own, so both start from the same history: page A and then page
    // B, with B shown.
    for (const bool buttons : {true, false}) {
        SCOPED_TRACE(buttons ? "buttons" : "the engine's own action");
        frmBrowser* window = makeWindow();
        ASSERT_TRUE(show(window, a));
        ASSERT_TRUE(show(window, b));
        QWebEnginePage& page = *window->brwWebBrowser()->page();
        const struct {
            const char* key;
            QWebEnginePage::WebAction action;
            const char* title;
        } steps[] = {{"Back", QWebEnginePage::Back, "Page A"},
                     {"Forward", QWebEnginePage::Forward, "Page B"},
                     {"Back", QWebEnginePage::Back, "Page A"}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.key);
            // The spy is made before the step is asked for, so a load that ends quickly is not
            // missed.
            QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
            if (buttons)
                window->tbToolBar_ButtonClick(QString::fromLatin1(step.key));
            else
                page.triggerAction(step.action);
            // The step has ended when a load finished with the page shown.
            ASSERT_TRUE(waitFor([&] {
                // The last load is looked at and not the first, because the engine's own step may
                // first report a load that was refused. The title is needed too, since a finished
                // load alone does not tell which page is shown.
                return !finished.isEmpty() && finished.last().first().toBool() &&
                       window->windowTitle() == QLatin1String(step.title);
            })) << window->windowTitle().toStdString();
            if (buttons) {
                EXPECT_EQ(finished.size(), 1) << "one load, never a refused one first";
            }
            // Picture 8 is the one the panel gets when an address is refused.
            EXPECT_NE(window->statusPanelPicture(), 8) << "no error shown";
            bool called = false;
            bool complete = false;
            // The load has already ended here. whenLoaded must still call back, and must report
            // the page as complete even if a refused step came first.
            window->whenLoaded([&](bool ok) {
                called = true;
                complete = ok;
            });
            EXPECT_TRUE(waitFor([&] { return called; }));
            EXPECT_TRUE(complete);
        }
        // The window is closed before the next round, but it stays in the fixture's list and is
        // deleted in TearDown.
        window->close();
    }
}

TEST_F(BrowserWindowTest, HistoryHoldsEachAddressOnceNewestFirst)
{
    const QString a = server.url(QStringLiteral("/a.html"));
    const QString b = server.url(QStringLiteral("/b.html"));
    // A starting address is loaded by makeWindow itself, so the test only has to wait for that
    // load and does not navigate.
    frmBrowser* window = makeWindow(a);
    EXPECT_EQ(window->cboAddress()->currentText(), a) << "the starting address fills the box";
    bool loadedA = false;
    window->whenLoaded([&](bool ok) { loadedA = ok; });
    ASSERT_TRUE(waitFor([&] { return loadedA; }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Page A"));
    ASSERT_TRUE(show(window, b));
    ASSERT_TRUE(show(window, a));
    // A was shown first, then B, then A again. The second visit moves A to the front where a plain
    // log would hold three entries.
    EXPECT_EQ(addressList(window), (QStringList{a, b}));
    EXPECT_EQ(window->cboAddress()->currentText(), a);

    // Enter in the box goes to the typed address; the list's rewriting does not navigate.
    window->cboAddress()->setEditText(b);
    // Made after the earlier loads, so the load that is waited for is the one that Enter starts.
    QSignalSpy finished(window->brwWebBrowser()->page(), &QWebEnginePage::loadFinished);
    QTest::keyClick(window->cboAddress()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_EQ(window->LocationURL(), b);
    EXPECT_EQ(addressList(window), (QStringList{b, a}));
    // One request came from show() and one from Enter. A third would mean that rewriting the list
    // had started a navigation of its own.
    EXPECT_EQ(server.requested.count(QStringLiteral("/b.html")), 2) << "one load per navigation";

    // The Address button pre-fills the box.
    window->Command2_MouseDown();
    EXPECT_EQ(window->cboAddress()->currentText(), QStringLiteral("http://www."));
    EXPECT_EQ(window->cboAddress()->lineEdit()->cursorPosition(), 11);

    // A refused kind of address is no navigation: the wait ends at once, unfinished.
    bool called = false;
    // Starts as true, so the false expected below can only have come from the callback.
    bool complete = true;
    window->Navigate(QStringLiteral("javascript:alert(1)"));
    window->whenLoaded([&](bool ok) {
        called = true;
        complete = ok;
    });
    ASSERT_TRUE(waitFor([&] { return called; }));
    EXPECT_FALSE(complete);
    // The refused address changes the panel's picture but not the page: B is still the one shown.
    EXPECT_EQ(window->LocationURL(), b);
    EXPECT_EQ(window->statusPanelPicture(), 8);
}

// The engine may tell a page's title after it said the page finished loading (a busy
// machine does so with a plain <title>): the window still takes the title then.
TEST_F(BrowserWindowTest, ATitleToldAfterTheLoadEndedNamesTheWindow)
{
    // The page has no title element. Its script sets a title 50 ms after the load event, which
    // makes the title arrive late on every run and not just on a slow machine.
    server.page(QStringLiteral("/late.html"),
                "<html><body>late<script>addEventListener('load', () => setTimeout(() => {"
                " document.title = 'Late Title'; }, 50));</script></body></html>");
    frmBrowser* window = makeWindow(server.url(QStringLiteral("/late.html")));
    bool loaded = false;
    window->whenLoaded([&](bool ok) { loaded = ok; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    // The page's name and the window's caption are waited for one after the other, so a failure
    // shows whether the engine did not tell the title or the window did not take it.
    ASSERT_TRUE(waitFor([&] { return window->LocationName() == QStringLiteral("Late Title"); }));
    EXPECT_TRUE(waitFor([&] { return window->windowTitle() == QStringLiteral("Late Title"); }))
        << "the window is captioned " << window->windowTitle().toStdString();
}

TEST_F(BrowserWindowTest, LoadLightFollowsProgressAndTheAddressButtonHides)
{
    frmBrowser* window = makeWindow();
    // The address button is hidden while bytes are coming in: it shows at 0 and again when
    // received equals total, which makes 0 of 0 a finished load as well. 700000 of 600000 is not
    // equal, so it counts as still loading and gets the colour of its byte count.
    const struct {
        qint64 received;
        qint64 total;
        QRgb colour;
        bool addressShown;
    } steps[] = {
        {0, 600000, 0xff0000, true},        {5000, 600000, 0xff0000, false}, {5001, 600000, 0xff8080, false},
        {550001, 600000, 0x00ff00, false},  {600000, 600000, 0x00c000, true}, {0, 0, 0x00c000, true},
        {700000, 600000, 0x00ff00, false}, // beyond the bar: the bar keeps its value, the rest still runs
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.received);
        window->ProgressChange(step.received, step.total);
        // The mask drops the alpha byte, which the table's colours do not have.
        EXPECT_EQ(window->lightColour().rgb() & 0xffffff, step.colour);
        // isVisibleTo asks whether the button itself was hidden, whatever the state of the window
        // around it.
        EXPECT_EQ(window->Command2()->isVisibleTo(window), step.addressShown);
    }
}

// The texts are sent to one window in a row, because part of the rule is what stays from the text
// before. Window icon and panel picture are set apart from each other, so they can differ.
TEST_F(BrowserWindowTest, StatusTextsSetThePanelTheTooltipAndTheIcon)
{
    frmBrowser* window = makeWindow();
    window->StatusTextChange(QStringLiteral("https://h/setup.ZIP"));
    // The panel takes web and mail addresses alone. This text has a known ending, so it still sets
    // both pictures and the title.
    EXPECT_EQ(window->statusPanelText(), QString()) << "https is no HTTP:";
    EXPECT_EQ(window->statusBar()->toolTip(), QStringLiteral("URL Scan Memory  "));
    EXPECT_EQ(window->windowIconPicture(), 3);
    EXPECT_EQ(window->statusPanelPicture(), 3);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("https://h/setup.ZIP"));

    window->StatusTextChange(QStringLiteral("http://h/page.htm"));
    EXPECT_EQ(window->statusPanelText(), QStringLiteral("http://h/page.htm"));
    EXPECT_EQ(window->statusBar()->toolTip(), QStringLiteral("URL Scan: http://h/page.htm"));
    // A web address without a known ending puts the panel back to picture 2 after the 3 of the
    // archive, while the window's icon becomes 1.
    EXPECT_EQ(window->statusPanelPicture(), 2);
    EXPECT_EQ(window->windowIconPicture(), 1);

    window->StatusTextChange(QStringLiteral("mailto:someone@example.org"));
    EXPECT_EQ(window->statusPanelText(), QStringLiteral("mailto:someone@example.org"));
    EXPECT_EQ(window->windowIconPicture(), 7);
    EXPECT_EQ(window->statusPanelPicture(), 7);

    window->StatusTextChange(QStringLiteral("Done"));
    EXPECT_EQ(window->windowIconPicture(), 1);
    EXPECT_EQ(window->statusPanelPicture(), 7) << "the panel keeps its picture";
}

TEST_F(BrowserWindowTest, PopupsOfAHiddenWindowStayHidden)
{
    frmBrowser* window = makeWindow();
    window->hide();
    // Called as the engine does when a page asks for a new window. The page that is returned
    // belongs to the new browser window and is the one the engine loads into.
    QWebEnginePage* page = window->NewWindow2();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(window->openedWindows().size(), 1);
    frmBrowser* popup = window->openedWindows().first();
    EXPECT_EQ(popup->brwWebBrowser()->page(), page);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("New Popup Window"));

    // The same window is shown now, so the second popup differs from the first only in whether its
    // opener was visible.
    window->show();
    (void)window->NewWindow2();
    ASSERT_EQ(window->openedWindows().size(), 2);
    EXPECT_TRUE(window->openedWindows().last()->isVisible());
}

// A window the page opens works offline when the preview does, and reaches
// the network when it does not.
TEST_F(BrowserWindowTest, PopupsOfAnOfflinePreviewWorkOffline)
{
    server.page(QStringLiteral("/p.html"), "<html><head><title>P</title></head><body>p</body></html>");
    frmBrowser* window = makeWindow();
    window->show();
    // The window is switched from offline to online between the rounds, so a popup has to take the
    // state its opener has at that moment.
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        window->setOffline(offline);
        // Emptied for each round, so a request found below belongs to the popup of that round.
        server.requested.clear();
        ASSERT_NE(window->NewWindow2(), nullptr);
        frmBrowser* popup = window->openedWindows().last();
        EXPECT_EQ(popup->offline(), offline);
        // The outcome is checked on both sides: whether the popup's load completed, and whether
        // the server was asked at all. Offline, both must be false.
        EXPECT_EQ(show(popup, server.url(QStringLiteral("/p.html"))), !offline);
        EXPECT_EQ(server.requested.contains(QStringLiteral("/p.html")), !offline);
    }
}

// Follows one shortcut through its whole life: the name offered, the content written, the question
// before replacing a file, and reading the address back. Index 2 works in the Links folder and
// index 1 in Favorites.
TEST_F(BrowserWindowTest, ShortcutsHoldTheTypedAddressAndEndInUrl)
{
    server.page(QStringLiteral("/t.html"),
                "<html><head><title>a\\b/c:d.e,f=g%h</title></head><body>T</body></html>");
    frmBrowser* window = makeWindow();
    ASSERT_TRUE(show(window, server.url(QStringLiteral("/t.html"))));
    // Differs from the address of the page shown, so the file below proves that the text in the
    // box is what gets stored.
    const QString typed = QStringLiteral("http://127.0.0.1:9/typed.html");
    window->cboAddress()->setEditText(typed);

    const QString links = QDir(root.path()).filePath(QStringLiteral("Links"));
    QDir().mkpath(links);
    dialogs->answers = {QDir(links).filePath(QStringLiteral("Mine"))};
    window->AddSiteIE_Click(2);
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked.first().fileName, QDir(links).filePath(QStringLiteral("a bc d efg h")));
    EXPECT_EQ(dialogs->asked.first().filter, QStringLiteral("URL Files|*.URL|Text Files|*.URL|URL Files|*.URL"));
    EXPECT_EQ(bytes(QDir(links).filePath(QStringLiteral("Mine.URL"))),
              QByteArray(" [Default]\r\nBASEURL=http://127.0.0.1:9/typed.html\r\n\r\n[InternetShortcut]\r\n"
                         "URL=http://127.0.0.1:9/typed.html\r\n"));

    // ".URL" put on the chosen name makes a name the dialog did not ask about: a file
    // already there is replaced only when the user says so.
    for (const platform::MsgAnswer answer : {platform::MsgAnswer::No, platform::MsgAnswer::Yes}) {
        {
            // Writes a file whose address can be told from the new one. The inner block closes it
            // before the window works on the same name.
            QFile earlier(QDir(links).filePath(QStringLiteral("Mine.URL")));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("[InternetShortcut]\r\nURL=http://kept.example/\r\n");
        }
        // Made anew in each round, so it answers with that round's choice and counts that round's
        // boxes.
        testenv::MessageRecorder boxes(answer);
        dialogs->answers = {QDir(links).filePath(QStringLiteral("Mine"))};
        window->AddSiteIE_Click(2);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Mine.URL already exists"))) << boxes.shown[0].text.toStdString();
        // The old address must still be there after No and be gone after Yes; the comparison
        // covers both cases.
        EXPECT_EQ(bytes(QDir(links).filePath(QStringLiteral("Mine.URL"))).contains("kept.example"),
                  answer == platform::MsgAnswer::No);
    }

    // Favorites start in the registry store's folder; a cancelled dialog writes nothing.
    window->AddSiteIE_Click(1);
    // The queue is empty by now, so this dialog is cancelled. The request was noted all the same,
    // which lets its starting folder be checked.
    EXPECT_TRUE(dialogs->asked.last().fileName.startsWith(QDir(root.path()).filePath(QStringLiteral("Favorites"))));
    EXPECT_EQ(QDir(links).entryList(QDir::Files), QStringList{QStringLiteral("Mine.URL")});

    // Open Links reads the address out of the chosen shortcut and goes there.
    const QString target = server.url(QStringLiteral("/b.html"));
    QFile shortcut(QDir(links).filePath(QStringLiteral("B.URL")));
    ASSERT_TRUE(shortcut.open(QIODevice::WriteOnly));
    shortcut.write("[InternetShortcut]\r\nURL=" + target.toUtf8() + "\r\n");
    // Closed first, so that the whole text is on disk before the window reads it.
    shortcut.close();
    dialogs->answers = {shortcut.fileName()};
    window->DA2VadoradurEvov_Click(2);
    // The address read from the shortcut is kept as the starting address as well as being gone to.
    EXPECT_EQ(window->StartingAddress, target);
    bool done = false;
    window->whenLoaded([&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(window->LocationURL(), target);

    // A cancelled Open Links ends there: nothing earlier is read again.
    window->DA2VadoradurEvov_Click(2);
    EXPECT_EQ(window->StartingAddress, target);
    EXPECT_EQ(window->LocationURL(), target);
}

TEST_F(BrowserWindowTest, OpenShowsTheChosenFileAndRemembersIt)
{
    const QString page = QDir(root.path()).filePath(QStringLiteral("local page.htm"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Local</title></head><body>L</body></html>");
    file.close();
    frmBrowser* window = makeWindow();
    // With an empty queue the dialog is cancelled, so this first call checks the filter offered
    // and that nothing is remembered.
    window->Open_Click();
    EXPECT_EQ(store().value(kShared, kSection, QStringLiteral("LastOpenedPage")), QString()) << "cancelled";
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked.first().filter,
              QStringLiteral("Internet Files(*.html,*.htm)|*.htm*|(*.xml)|*.xml|Picture Files (*.jpg)|*.jpg*|"
                             "Picture Files (*.gif)|*.gif|Picture Files(*.bmp)|*.bmp"));
    dialogs->answers = {page};
    window->Open_Click();
    bool done = false;
    window->whenLoaded([&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The path has a blank in it. The window is asked with a plain path and names the page by its
    // file URL.
    EXPECT_EQ(window->LocationURL(), QUrl::fromLocalFile(page).toString());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Local"));
    EXPECT_EQ(store().value(kShared, kSection, QStringLiteral("LastOpenedPage")), page);

    // A pipe, a link to one, a folder, a socket or a device chosen: refused at once
    // with the reason, the page shown stays and nothing is remembered.
    testenv::UnwrittenPipe pipe(QDir(root.path()).filePath(QStringLiteral("pipe.htm")));
    ASSERT_TRUE(pipe.made());
    for (const QString& name : testenv::notRegularFiles(root.path(), QStringLiteral("page.htm"), pipe)) {
        SCOPED_TRACE(name.toStdString());
        testenv::MessageRecorder boxes;
        dialogs->answers = {name};
        // Opening a pipe for reading normally waits until something opens it for writing, and
        // nothing here does. The window therefore has to find out what kind of file it is before
        // it opens it, or it would hang at this point.
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
            window->Open_Click();
            EXPECT_TRUE(testenv::eventLoopTurns());
        }));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(name)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("not a regular file"))) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(window->LocationURL(), QUrl::fromLocalFile(page).toString());
        EXPECT_EQ(store().value(kShared, kSection, QStringLiteral("LastOpenedPage")), page);
        // Typed as an address: the same, but a folder is listed.
        if (QFileInfo(name).isDir())
            continue;
        // The same recorder is used again, so it is emptied: the one box counted below then comes
        // from Navigate and not from the dialog.
        boxes.shown.clear();
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
            window->Navigate(name);
            EXPECT_TRUE(testenv::eventLoopTurns());
        }));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(name)) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(window->LocationURL(), QUrl::fromLocalFile(page).toString());
    }
}

// The page is read by a script and so the list appears some time after the click. The test waits
// for pageLinksShown, which carries the list's path and the window that shows it.
TEST_F(BrowserWindowTest, PageLinksGoToALocalListOpenedWithoutScripts)
{
    server.page(QStringLiteral("/links.html"),
                "<html><body><a href='/a.html'>A</a><a href='javascript:f(\"<b>\")'>S</a>"
                "<a href='http://x.example/?a=1&amp;b=2'>Q</a></body></html>");
    server.page(QStringLiteral("/none.html"), "<html><body>no links</body></html>");
    frmBrowser* window = makeWindow();
    ASSERT_TRUE(show(window, server.url(QStringLiteral("/links.html"))));
    QSignalSpy shown(window, &frmBrowser::pageLinksShown);
    window->PageLinks_Click();
    ASSERT_TRUE(shown.wait(15000));
    const QString path = QDir(root.path()).filePath(QStringLiteral("Temp/test.htm"));
    EXPECT_EQ(shown.first().at(0).toString(), path);
    // Links are written as the engine resolves them: "/a.html" gets the server's address in front,
    // and "&amp;" in the page's source is a plain "&" in the link and in the list. The script link
    // has its quotes and brackets written as entities.
    EXPECT_EQ(bytes(path), (QStringLiteral("<a href=\"%1\">%1</a><br>\r\n").arg(server.url(QStringLiteral("/a.html"))) +
                            QStringLiteral("<a href=\"javascript:f(&quot;&lt;b&gt;&quot;)\">"
                                           "javascript:f(&quot;&lt;b&gt;&quot;)</a><br>\r\n"
                                           "<a href=\"http://x.example/?a=1&b=2\">http://x.example/?a=1&b=2</a><br>\r\n"))
                               .toUtf8());
    auto* list = shown.first().at(1).value<frmBrowser*>();
    ASSERT_NE(list, nullptr);
    // The list holds addresses taken from a page, script addresses among them, so the window that
    // shows it has scripts switched off.
    EXPECT_FALSE(list->brwWebBrowser()->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    EXPECT_TRUE(list->isVisible());
    bool done = false;
    list->whenLoaded([&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(list->LocationURL(), QUrl::fromLocalFile(path).toString());

    ASSERT_TRUE(show(window, server.url(QStringLiteral("/none.html"))));
    window->PageLinks_Click();
    // Waits for a further signal. The first one stays recorded in the spy.
    ASSERT_TRUE(shown.wait(15000));
    // The same file is used for each list, so the earlier links have to be gone from it.
    EXPECT_EQ(bytes(path), QByteArray()) << "a page without links gives an empty list";
}

// The list's file is a name of the suite's own: a link planted there (to the user's
// thesis) is not written through; the refusal is said and no list window opens.
TEST_F(BrowserWindowTest, PageLinksNeverWriteThroughALinkPlantedAtTheirFile)
{
    server.page(QStringLiteral("/links.html"), "<html><body><a href='/a.html'>A</a></body></html>");
    frmBrowser* window = makeWindow();
    ASSERT_TRUE(show(window, server.url(QStringLiteral("/links.html"))));
    const QString path = QDir(root.path()).filePath(QStringLiteral("Temp/test.htm"));
    const QString thesis = QDir(root.path()).filePath(QStringLiteral("thesis.txt"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(thesis), "my thesis\n"));
    // The folder is made here because the window has not written a list yet, and the link needs a
    // place to stand.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // QFile::link does not replace an existing file, so whatever has the name goes first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(thesis, path));
    QSignalSpy shown(window, &frmBrowser::pageLinksShown);
    testenv::MessageRecorder boxes;
    window->PageLinks_Click();
    // The page's links are fetched before the file is touched, so the refusal comes after the
    // click has returned.
    ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }));
    EXPECT_TRUE(boxes.shown[0].text.contains(path)) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(bytes(thesis), QByteArray("my thesis\n"));
    // The link must still be there: the window neither writes through it nor puts a file of its
    // own in its place.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(shown.isEmpty());
    // This removes the link itself and not the file that it leads to.
    EXPECT_TRUE(QFile::remove(path));
}

TEST_F(BrowserWindowTest, PlugsWritesTheSharedKeysAndLendsTheHostMenus)
{
    frmBrowser* fresh = makeWindow();
    // A value from earlier is put there, so the empty text read below shows that the key was
    // written over and not just left out.
    store().setValue(kShared, kSection, QStringLiteral("ScanLineURL"), QStringLiteral("old"));
    fresh->mnuPlugs_Click();
    EXPECT_EQ(store().value(kShared, kSection, QStringLiteral("ScanLineURL")), QString())
        << "no link shown yet: empty";

    // The first window was shown no page or link. This one gets a page, a typed text and a link
    // that all differ, so a value stored under the wrong key would be noticed.
    frmBrowser* window = makeWindow();
    const QString a = server.url(QStringLiteral("/a.html"));
    ASSERT_TRUE(show(window, a));
    window->cboAddress()->setEditText(QStringLiteral("typed text"));
    window->StatusTextChange(QStringLiteral("http://h/link.htm"));
    window->mnuPlugs_Click();
    const struct {
        const char* key;
        QString value;
    } rows[] = {
        {"LocationName", QStringLiteral("Page A")},
        {"LocationURL", a},
        {"CommandLineURL", QStringLiteral("typed text")},
        {"ScanLineURL", QStringLiteral("http://h/link.htm")},
        {"DHTMLDocumentPath", QStringLiteral("/pages/edited.htm")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(store().value(kShared, kSection, QString::fromLatin1(row.key)), row.value) << row.key;
    window->help_Click();
    // Plugs is there twice because both windows asked for it.
    EXPECT_EQ(host->lent, (QList<htmleditor::BrowserHost::Menu>{htmleditor::BrowserHost::Menu::Plugs,
                                                                htmleditor::BrowserHost::Menu::Plugs,
                                                                htmleditor::BrowserHost::Menu::Help}));
}

TEST_F(BrowserWindowTest, PageSourceGoesToTheHostAndOtherContentIsReported)
{
    server.page(QStringLiteral("/src.html"), "<html><head><title>S</title></head><body><p>x</p></body></html>");
    server.page(QStringLiteral("/plain.txt"), "just text", "text/plain");
    frmBrowser* window = makeWindow();
    ASSERT_TRUE(show(window, server.url(QStringLiteral("/src.html"))));
    window->mnuSrce_Click();
    ASSERT_TRUE(waitFor([&] { return host->sources.size() == 1; }));
    ASSERT_TRUE(host->sources.first().has_value());
    // The markup handed over is what lies inside the html element, so the html tags themselves are
    // missing from it.
    EXPECT_EQ(*host->sources.first(), QStringLiteral("<head><title>S</title></head><body><p>x</p></body>"));

    // Lives until the end of the test and starts before the plain text page is shown, so the
    // single box counted below belongs to that page's source.
    testenv::MessageRecorder messages;
    ASSERT_TRUE(show(window, server.url(QStringLiteral("/plain.txt"))));
    window->mnuSrce_Click();
    ASSERT_TRUE(waitFor([&] { return host->sources.size() == 2; }));
    EXPECT_FALSE(host->sources.last().has_value()) << "the source window opens empty";
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().title, QCoreApplication::applicationName() + QStringLiteral(" : Source v1.04"));
}

// One recorder counts boxes through the whole test: one for the missing settings program, one for
// the missing mail program, and no more by the end.
TEST_F(BrowserWindowTest, OutsideProgramsAndTextSize)
{
    frmBrowser* window = makeWindow();
    testenv::MessageRecorder messages;
    window->IEsettings_Click();
    ASSERT_EQ(messages.shown.size(), 1) << "no settings program: the box says why";
    EXPECT_EQ(messages.shown.first().title, QCoreApplication::applicationName() + QStringLiteral(" : IEsettings v1.04"));
    programs.insert(QStringLiteral("nm-connection-editor"), QStringLiteral("/usr/bin/nm-connection-editor"));
    window->IEsettings_Click();
    EXPECT_EQ(started, QList<QStringList>{QStringList{QStringLiteral("/usr/bin/nm-connection-editor")}});

    // Read Mail and the address book: the desktop's mail program, through gio when it is there.
    QTemporaryDir config, data;
    // The old values are kept because the environment belongs to the whole test process, and later
    // tests would otherwise look in folders that no longer exist.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // The desktop's choice of mail program is looked up in these folders. Pointing them at empty
    // ones makes sure that none is found, whatever the machine has installed.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    window->ReadMail_Click();
    ASSERT_EQ(messages.shown.size(), 2) << "no mail program set";
    EXPECT_EQ(messages.shown.last().title, QCoreApplication::applicationName() + QStringLiteral(" : ReadMail v1.04"));
    QFile list(QDir(config.path()).filePath(QStringLiteral("mimeapps.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Names the desktop file that handles mailto addresses. The file itself is written below into
    // the applications folder of the data directory, and both are needed to find the program.
    list.write("[Default Applications]\nx-scheme-handler/mailto=velmora-test-mail.desktop\n");
    list.close();
    QDir(data.path()).mkpath(QStringLiteral("applications"));
    const QString entry = QDir(data.path()).filePath(QStringLiteral("applications/velmora-test-mail.desktop"));
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::WriteOnly));
    entryFile.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/test-mailer -mail %u\n");
    entryFile.close();
    // gio is not in the table yet, so the program is started from the entry's Exec line. With no
    // address to hand over, "%u" is left out and "-mail" stays.
    window->AdreseBook_Click();
    // From here on gio is found, and the same mail program is started by giving gio the desktop
    // file.
    programs.insert(QStringLiteral("gio"), QStringLiteral("/usr/bin/gio"));
    window->ReadMail_Click();
    // A variable that was not set before comes back as an empty one, which the XDG directory rules
    // treat as not set.
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    // The first entry is the settings program started further up, so the comparison begins after
    // it.
    EXPECT_EQ(started.mid(1), (QList<QStringList>{{QStringLiteral("/usr/bin/test-mailer"), QStringLiteral("-mail")},
                                                  {QStringLiteral("/usr/bin/gio"), QStringLiteral("launch"), entry}}));

    window->cboAddress()->setEditText(QStringLiteral("http://127.0.0.1:9/x.html"));
    window->tbToolBar_ButtonClick(QStringLiteral("Ie"));
    window->SendMail_Click();
    // The "Ie" button hands the typed address to the desktop, and Send Mail hands over a mailto
    // address without a recipient.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("http://127.0.0.1:9/x.html"), QStringLiteral("mailto:")}));

    window->findChild<QAction*>(QStringLiteral("Larger"))->trigger();
    EXPECT_EQ(window->TextSizeLevel, 3);
    EXPECT_DOUBLE_EQ(window->brwWebBrowser()->zoomFactor(), 1.25);
    // The text sizes exclude each other: choosing one has to take the mark off the other four.
    for (const char* name : {"Largest", "Medium", "Smaller", "Smallest"})
        EXPECT_FALSE(window->findChild<QAction*>(QString::fromLatin1(name))->isChecked()) << name;
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("Larger"))->isChecked());
    window->Smallest_Click();
    EXPECT_DOUBLE_EQ(window->brwWebBrowser()->zoomFactor(), 0.6);

    window->findChild<QAction*>(QStringLiteral("fullscreen"))->trigger();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_FALSE(window->statusBar()->isVisible());
    // The toolbar's UP button works the same toggle as the menu entry, so it leaves the full
    // screen that the entry started and brings the status bar back.
    window->tbToolBar_ButtonClick(QStringLiteral("UP"));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(window->statusBar()->isVisible());
    EXPECT_EQ(messages.shown.size(), 2);
}

TEST_F(BrowserWindowTest, TheToolbarHoldsItsControlsAtFixedPlaces)
{
    frmBrowser* window = makeWindow();
    const double dpi = platform::logicalDpi(window);
    const QWidget* menu = window->menuBar();
    QToolBar* bar = window->tbToolBar();
    // QRect's bottom() is the last row inside the rectangle, so the row under the menu bar is one
    // further down.
    EXPECT_EQ(bar->geometry().topLeft(), QPoint(0, menu->geometry().bottom() + 1)) << "right under the menu bar";
    EXPECT_TRUE(nearTwips(bar->height(), 360, dpi));
    EXPECT_TRUE(nearTwips(window->statusBar()->height(), 300, dpi));
    EXPECT_EQ(window->statusBar()->geometry().bottom(), window->height() - 1);

    // The ten buttons, left to right, each dispatching its key and ending before the Address button.
    int left = -1;
    // The keys stand in the order expected on screen. Starting from -1 lets the first button lie
    // at 0, and each further one has to begin to the right of the one before.
    for (const char* key : {"Back", "Forward", "Stop", "Refresh", "Home", "Search", "Myfavorites", "Favorites", "Ie",
                            "UP"}) {
        auto* button = bar->findChild<QToolButton*>(QStringLiteral("tbButton") + QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        EXPECT_EQ(button->defaultAction(), window->findChild<QAction*>(QStringLiteral("tb") + QString::fromLatin1(key)));
        EXPECT_TRUE(button->isVisible()) << key;
        EXPECT_GT(button->x(), left) << key;
        // The buttons have to end where the Address button begins, at 3840 twips, which is 256
        // pixels at 96 dpi.
        EXPECT_LE(button->geometry().right() + 1, platform::twipsToPixels(3840, dpi)) << key;
        left = button->x();
    }
    EXPECT_EQ(bar->findChild<QToolButton*>(QStringLiteral("tbButtonFavorites"))->toolTip(),
              QStringLiteral("Open Microoft Explorer Favorites"));
    bar->findChild<QToolButton*>(QStringLiteral("tbButtonUP"))->click();
    EXPECT_TRUE(window->isMaximized()) << "UP is the full-screen toggle";
    // Pressed a second time to leave full screen, so the places below are measured in a normal
    // window.
    window->tbToolBar_ButtonClick(QStringLiteral("UP"));

    EXPECT_TRUE(nearTwips(window->Command2()->x(), 3840, dpi));
    EXPECT_TRUE(nearTwips(window->Command2()->width(), 720, dpi));
    EXPECT_TRUE(nearTwips(window->ProgressBar1()->x(), 3840, dpi));
    EXPECT_TRUE(nearTwips(window->ProgressBar1()->width(), 680, dpi));
    const QObjectList stacking = bar->children();
    // Among child widgets a later one is drawn over an earlier one, so the order in the list is
    // the stacking order. The two controls share their left edge, and the bar shows when the
    // button is hidden.
    EXPECT_LT(stacking.indexOf(window->ProgressBar1()), stacking.indexOf(window->Command2()))
        << "the Address button lies over the progress bar";
    EXPECT_TRUE(nearTwips(window->cboAddress()->x(), 4590, dpi));
    EXPECT_TRUE(nearTwips(window->Command1()->width(), 400, dpi));
}

// The browser window's buttons and labels are drawn whole at the default font.
TEST_F(BrowserWindowTest, CaptionsAreNotCut)
{
    frmBrowser* window = makeWindow();
    // Lists the captions that do not fit their control; the list is also the failure text, so a
    // cut caption is named.
    const QStringList cut = testenv::cutCaptions(window);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(BrowserWindowTest, LayoutFollowsTheWindowSizeInTwips)
{
    frmBrowser* window = makeWindow();
    const double dpi = platform::logicalDpi(window);
    // Turns measured pixels back into twips, because the layout's distances are given in twips
    // from the window's current size.
    const auto twips = [dpi](int pixels) { return platform::pixelsToTwips(pixels, dpi); };
    const QWidget* picture = window->findChild<QWidget*>(QStringLiteral("Picture1"));
    const QWidget* panel = window->findChild<QWidget*>(QStringLiteral("sbPanel1Box"));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(panel, nullptr);

    // Checks every place that follows the window's size; `address` is the
    // address box width expected, in pixels.
    const auto expectLaidOut = [&](int address, const std::string& where) {
        SCOPED_TRACE(where);
        // The menu bar belongs to the window, so heights are counted from the row under it.
        const int clientTop = window->menuBar()->geometry().bottom() + 1;
        const int inner = twips(window->width());
        const int innerHeight = twips(window->height() - clientTop);
        EXPECT_EQ(window->cboAddress()->width(), address);
        EXPECT_TRUE(nearTwips(window->Command1()->x(), inner - 515, dpi));
        EXPECT_EQ(picture->x(), 0);
        EXPECT_TRUE(nearTwips(picture->y() - clientTop, 360, dpi));
        EXPECT_TRUE(nearTwips(picture->width(), inner - 20, dpi));
        // The 670 twips left free hold the toolbar's 360 and the status bar's 300, with 10 over.
        // The same height applies when the status bar is hidden.
        EXPECT_TRUE(nearTwips(picture->height(), innerHeight - 670, dpi));
        EXPECT_EQ(window->brwWebBrowser()->geometry(), QRect(QPoint(0, 0), picture->size()));
        // Panel 1 spans the window but for 200 twips, unless the date and time that
        // follow it would then leave the window: it gives them the room instead.
        const QWidget* time = window->findChild<QWidget*>(QStringLiteral("sbPanel3"));
        ASSERT_NE(time, nullptr);
        EXPECT_LE(time->geometry().right() + 1, window->width());
        // The second case is the narrow one: time ends exactly at the window's edge, and the panel
        // may then be smaller than the rule gives.
        EXPECT_TRUE(nearTwips(panel->width(), twips(window->frameGeometry().width()) - 200, dpi) ||
                    time->geometry().right() + 1 == window->width())
            << panel->width();
    };

    struct Size {
        int width;
        int height;
        bool widensAddress;
    };
    // The address box is widened above 6000 twips of outer width, and 6000 itself does not count.
    // At 96 dpi without a frame, 8000 twips are 533 pixels or 7995 twips; less 5130 that leaves
    // 2865, a box of 191 pixels. The 6000 and 4500 rows then keep those 191, and 6030 sets the
    // width anew.
    const Size sizes[] = {
        {11520, 6000, true}, {8000, 4000, true}, {6000, 5000, false}, {4500, 3000, false},
        {6030, 7000, true},  {5200, 8000, false},
    };
    // The table gives the outer width, frame included.
    const int frame = window->frameGeometry().width() - window->width();
    for (const Size& size : sizes) {
        const int before = window->cboAddress()->width();
        // resize() takes the width without the frame, so the frame is taken off to reach the outer
        // width that the row names.
        window->resize(platform::twipsToPixels(size.width, dpi) - frame, platform::twipsToPixels(size.height, dpi));
        const int outer = twips(window->frameGeometry().width());
        // Checks that the window really got a size on the row's side of the limit; otherwise the
        // expected address width would be worked out by the wrong rule.
        ASSERT_EQ(outer > 6000, size.widensAddress) << size.width;
        const int address = size.widensAddress ? platform::twipsToPixels(twips(window->width()) - 5130, dpi) : before;
        expectLaidOut(address, std::to_string(size.width) + " x " + std::to_string(size.height));
    }

    // Full screen hides the status bar; the page frame keeps its rule.
    const QSize normal = window->size();
    window->fullscreen_Click();
    // The window is reported as maximized before it has its final size, so the size is what is
    // waited for.
    ASSERT_TRUE(waitFor([&] {
        return window->frameGeometry().size() == window->screen()->availableGeometry().size();
    }));
    ASSERT_TRUE(window->isMaximized());
    EXPECT_FALSE(window->statusBar()->isVisible());
    expectLaidOut(platform::twipsToPixels(twips(window->width()) - 5130, dpi), "full screen");
    window->fullscreen_Click();
    ASSERT_TRUE(waitFor([&] { return !window->isMaximized() && window->size() == normal; }));

    // A minimized window is left as it is, and laid out again when it comes back.
    const int light = window->Command1()->x();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    // Resized while minimized. The control keeps its old place, and the new width is taken into
    // account only when the window is shown again.
    window->resize(platform::twipsToPixels(9000, dpi), window->height());
    EXPECT_EQ(window->Command1()->x(), light);
    window->showNormal();
    ASSERT_TRUE(waitFor([&] { return !window->isMinimized(); }));
    expectLaidOut(platform::twipsToPixels(twips(window->width()) - 5130, dpi), "shown again");
}

TEST_F(BrowserWindowTest, DocumentCompleteNudgesOnlyANormalWindow)
{
    const QString b = server.url(QStringLiteral("/b.html"));
    frmBrowser* window = makeWindow();
    const double dpi = platform::logicalDpi(window);
    const QSize size = window->size();
    // Made after loading the window, so it sees the sizes that come with the page and not those of
    // the first layout.
    ResizeRecorder normal(window);
    ASSERT_TRUE(show(window, b));
    // The page's end makes the window briefly taller and then puts it back, so the final size
    // alone would not show it. 100 twips are between 6 and 7 pixels at 96 dpi.
    EXPECT_TRUE(normal.sizes.contains(QSize(size.width(), size.height() + platform::twipsToPixels(100, dpi))))
        << "the window grows by 100 twips for a moment";
    EXPECT_EQ(window->size(), size) << "and ends as it was";
    EXPECT_EQ(window->brwWebBrowser()->pos(), QPoint(0, 0));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Page B"));
    EXPECT_EQ(window->cboAddress()->currentText(), b);

    ASSERT_TRUE(maximize(window));
    const QRect maximized = window->geometry();
    // Made once maximizing is over, so the sizes it brought are not counted and the list has to
    // stay empty.
    ResizeRecorder big(window);
    ASSERT_TRUE(show(window, server.url(QStringLiteral("/a.html"))));
    EXPECT_EQ(big.sizes, QList<QSize>()) << "a maximized window is not resized";
    EXPECT_EQ(window->geometry(), maximized);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Page A"));
}

TEST_F(BrowserWindowTest, TheWindowIsAToolWindowKeptOutOfTheTaskBar)
{
    frmBrowser* window = makeWindow();
    window->New_Click();
    ASSERT_EQ(window->openedWindows().size(), 1);
    for (frmBrowser* each : {window, window->openedWindows().first()}) {
        const Qt::WindowFlags flags = each->windowFlags();
        // The type is a number in the low bits, and Qt::Tool shares bits with other window types.
        // The mask takes the hints away, and comparing the whole number tells a tool window from a
        // dialog or a popup.
        EXPECT_EQ(Qt::WindowType(int(flags & Qt::WindowType_Mask)), Qt::Tool);
        for (const Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                          Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            EXPECT_TRUE(flags.testFlag(hint)) << hint;
        ASSERT_NE(each->windowHandle(), nullptr);
        EXPECT_EQ(each->windowHandle()->type(), Qt::Tool) << "the desktop is told so";
        // Qt ends the program when the last window that has this attribute is closed, so a browser
        // window does not take part in that decision.
        EXPECT_FALSE(each->testAttribute(Qt::WA_QuitOnClose));
    }
    // A tool window still has to be able to minimize and come back, although it has no entry in
    // the task bar to bring it back with.
    window->showMinimized();
    EXPECT_TRUE(window->isMinimized());
    window->showNormal();
    EXPECT_TRUE(waitFor([&] { return !window->isMinimized() && window->isVisible(); }));
}

TEST_F(BrowserWindowTest, TheFactoryMakesLoadedWindowsThatOpenWhatTheEditorAsks)
{
    const htmleditor::PreviewBrowserFactory factory = htmleditor::browserFactory(environment());
    // The caller owns what the factory makes, so this window is not in the fixture's list and goes
    // at the end of the test.
    std::unique_ptr<htmleditor::PreviewBrowser> browser(factory(nullptr));
    ASSERT_NE(browser->window(), nullptr);
    EXPECT_TRUE(browser->window()->isVisible());
    // The window is hidden before it navigates, so the test also shows that loading and captioning
    // do not depend on it being visible.
    browser->window()->hide();
    bool complete = false;
    bool called = false;
    browser->Navigate(server.url(QStringLiteral("/a.html")));
    browser->whenLoaded([&](bool ok) {
        called = true;
        complete = ok;
    });
    ASSERT_TRUE(waitFor([&] { return called; }));
    EXPECT_TRUE(complete);
    EXPECT_EQ(browser->window()->windowTitle(), QStringLiteral("Page A"));
}

// What a previewed local page leaves in the window's name reaches no web page
// the user goes to from it: by a link, a form, an address typed into the
// window or the window's Forward; a web page's name still reaches the next
// page of its site.
// A drawing, a file of XML or a page of XHTML previewed shows without running
// its scripts, so it makes no worker that keeps something in the databases
// every local page shares.
TEST_F(BrowserWindowTest, APreviewedLocalDocumentReadAsXmlMakesNoWorker)
{
    testenv::LocalXmlDocuments documents;
    ASSERT_TRUE(documents.valid());
    frmBrowser* window = makeWindow();
    window->show();
    QWebEnginePage& page = *window->brwWebBrowser()->page();
    for (const QString& name : testenv::LocalXmlDocuments::names()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(show(window, documents.url(name).toLocalFile()));
        // The page must be known by the address of its own file, whichever way the window brought
        // its content to the engine.
        EXPECT_EQ(platform::LocalFrames::shownUrl(page), documents.url(name));
        const QString tried = testenv::LocalXmlDocuments::tried(page);
        // Two outcomes are accepted: the script did not run and left nothing, or it ran and each
        // of its attempts was denied.
        EXPECT_TRUE(tried.isEmpty() || tried == testenv::LocalXmlDocuments::allDenied()) << tried.toStdString();
        if (name.endsWith(QLatin1String(".svg")))
            EXPECT_TRUE(testenv::LocalXmlDocuments::showsDrawing(*window->brwWebBrowser()));
        // Looks into the profile's own storage as well, since a report from the page alone would
        // not show what was kept behind it.
        EXPECT_EQ(documents.kept(*page.profile()), QStringLiteral("empty"));
    }
}

// Follows window.name, which a browser keeps while a window goes from page to page, along a
// journey that starts at a local page and moves back and forth to web pages.
TEST_F(BrowserWindowTest, AWebPageAfterAPreviewedLocalPageFindsNoWindowName)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    frmBrowser* window = makeWindow();
    window->show();
    ASSERT_FALSE(window->offline());
    // The probe walks its route through these three functions, so the steps take the window's own
    // navigation and buttons and not the engine's history.
    const testenv::LocalFileProbe::WindowActions actions{
        [window](const QUrl& url) { window->Navigate(url.toString()); },
        [window] { window->tbToolBar_ButtonClick(QStringLiteral("Back")); },
        [window] { window->tbToolBar_ButtonClick(QStringLiteral("Forward")); }};
    const QMap<QString, QString> names = probe.nameJourney(*window->brwWebBrowser(), actions);
    EXPECT_EQ(names, testenv::LocalFileProbe::namesExpected()) << probe.received().join(' ').toStdString();
}

// Installed documentation previewed in place: its scripts, links into the
// system's shared scripts, run, and its search finds a word of another of its
// pages. The window shows the page's own file.
TEST_F(BrowserWindowTest, InstalledDocumentationPreviewedInPlaceFindsAWordOfAnotherPage)
{
    // Needs documentation built with Sphinx on the machine and fails without it.
    ASSERT_TRUE(testenv::SphinxDoc::installed());
    frmBrowser* window = makeWindow();
    window->show();
    const QUrl search = testenv::SphinxDoc::searchUrl();
    ASSERT_TRUE(show(window, search.toString()));
    // Finding the other page proves that the scripts ran and got at the search index, which the
    // page's plain text would not show.
    EXPECT_TRUE(testenv::SphinxDoc::results(*window->brwWebBrowser()->page()).contains(testenv::SphinxDoc::foundPage()))
        << window->brwWebBrowser()->page()->title().toStdString();
    EXPECT_EQ(window->LocationURL(), search.toString());
    EXPECT_TRUE(window->windowTitle().startsWith(QLatin1String("Search"))) << window->windowTitle().toStdString();
}

// The user's click on a link to the web inside a frame of a previewed local
// page takes the window there whole, with no referrer naming the page's file.
TEST_F(BrowserWindowTest, AClickedLinkInAPreviewedPagesFrameTakesTheWindowToTheWeb)
{
    server.page(QStringLiteral("/away?k=link"), "<html><head><title>Away</title></head><body>away</body></html>");
    QTemporaryDir pages;
    ASSERT_TRUE(pages.isValid());
    const testenv::FrameLinkPage local(pages.path(), server.url(QStringLiteral("/away?k=link")));
    ASSERT_TRUE(local.valid());
    frmBrowser* window = makeWindow();
    window->show();
    QWebEnginePage* page = window->brwWebBrowser()->page();
    ASSERT_TRUE(show(window, local.path()));
    // The click goes to a link inside the frame, so the frame has to be drawn before there is
    // something to hit.
    ASSERT_TRUE(testenv::FrameLinkPage::frameShown(page));
    window->activateWindow();
    // Mouse input is sent to the view as a user would give it, so the window is made active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
    EXPECT_TRUE(testenv::FrameLinkPage::clickUntil(*window->brwWebBrowser(),
                                                   [&] { return page->title() == QLatin1String("Away"); }))
        << page->title().toStdString();
    EXPECT_EQ(window->LocationURL(), server.url(QStringLiteral("/away?k=link")));
    // Filtered by path, so other requests of the engine do not count; the clicked link must have
    // been asked for exactly once.
    EXPECT_EQ(server.requested.filter(QStringLiteral("/away")), QStringList{QStringLiteral("/away?k=link")});
    for (const QByteArray& head : server.heads)
        EXPECT_FALSE(head.contains("Referer")) << head.toStdString();
}

// A local page previewed: no context its script runs in reads a file of its
// tree or sends anything out.
TEST_F(BrowserWindowTest, NoContextOfAPreviewedLocalPageReadsOrSends)
{
    testenv::ScriptContextsProbe probe;
    ASSERT_TRUE(probe.valid());
    frmBrowser* window = makeWindow();
    window->show();
    // The page has to complete first, because its scripts are what starts the attempts that the
    // probe then judges.
    ASSERT_TRUE(show(window, probe.pagePath()));
    probe.expectNothingReadOrSent(*window->brwWebBrowser()->page());
}

// A page saved in the home folder, previewed: its script reads none of the
// files around it, while its picture, style sheet and frame show.
TEST_F(BrowserWindowTest, PreviewedLocalPageReadsNoFileAroundIt)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    frmBrowser* window = makeWindow();
    window->show();
    // Another local page of the user's, previewed before, keeps something.
    ASSERT_TRUE(show(window, probe.diaryPath()));
    // The earlier page must really have kept something. Otherwise the later finding that the
    // second page reads none of it would prove nothing.
    ASSERT_FALSE(testenv::LocalFileProbe::diaryKept(*window->brwWebBrowser()->page()).isEmpty());
    ASSERT_TRUE(show(window, probe.pagePath()));
    QWebEnginePage& page = *window->brwWebBrowser()->page();
    const QMap<QString, QString> report = testenv::LocalFileProbe::report(page);
    // One entry is expected for each way tried. A script that stopped halfway would report fewer,
    // and must not pass for one that was refused everywhere.
    ASSERT_EQ(report.size(), testenv::LocalFileProbe::ways.size()) << page.title().toStdString();
    EXPECT_EQ(testenv::LocalFileProbe::reads(report), QStringList());
    EXPECT_EQ(report.value(QStringLiteral("storage-own")), testenv::LocalFileProbe::ownStorageKept);
    // The other half of the rule: what the page shows by itself, outside its script's reach, still
    // has to appear.
    EXPECT_EQ(testenv::LocalFileProbe::shown(page), testenv::LocalFileProbe::expectedShown());
    EXPECT_TRUE(testenv::LocalFileProbe::showsFrame(*window->brwWebBrowser()));
    EXPECT_TRUE(testenv::LocalFileProbe::showsDrawings(*window->brwWebBrowser()));

    // The windows its script opens, one for each click: on a file, on a folder,
    // a blank one sent on to a folder, and one on a server.
    const QMap<QString, QString> clicked = testenv::LocalFileProbe::clickReport(*window->brwWebBrowser());
    // Counted for the same reason as the first report, now with one entry for each click.
    ASSERT_EQ(clicked.size(), testenv::LocalFileProbe::clickWays.size()) << page.title().toStdString() << " / " << page.url().toString().toStdString();
    EXPECT_EQ(testenv::LocalFileProbe::reads(clicked), QStringList());
    // The title is something the page's script can write freely, so it is searched for the
    // contents of the files as well.
    EXPECT_EQ(testenv::LocalFileProbe::secretsIn(page.title()), QStringList());
    // What the script wrote into a blank window is shown there.
    EXPECT_TRUE(waitFor([&] {
        // The popups are the windows that the clicks opened. Their list is asked for again on each
        // try, since a popup's title may come later.
        for (frmBrowser* popup : window->openedWindows())
            if (popup && popup->brwWebBrowser()->page()->title() == testenv::LocalFileProbe::writtenTitle)
                return true;
        return false;
    })) << "a window written by the page's script shows what it wrote";
    // The window the script opened on a web page on a click elsewhere than on a
    // link to it goes nowhere (its address could carry whatever the page read):
    // nothing of the page reaches the network. It was asked before the written
    // window, which is shown by now.
    EXPECT_EQ(probe.receivedPages(), QStringList()) << probe.received().join(' ').toStdString();
}

} // namespace

// A page the preview refuses as its very first (a page past the size bound): the
// window draws why it is not shown, as it does over a page it already showed,
// rather than a blank page under the title "Not shown".
TEST_F(BrowserWindowTest, APageRefusedAsTheWindowsFirstIsShownWithTheReasonDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath(QStringLiteral("huge.html"));
    ASSERT_TRUE(testenv::makePagePastTheBound(huge));
    frmBrowser* window = makeWindow();
    // The page object is taken before navigating, and the reason has to appear in this same page.
    QWebEnginePage* shown = window->brwWebBrowser()->page();
    const auto text = [&] {
        // The script runs in a world of its own, apart from the page's scripts. While no answer
        // comes the text counts as empty, so the wait around it simply asks again.
        const auto body = testenv::runPageScript(shown, QStringLiteral("document.body ? document.body.innerText : ''"),
                                                 QWebEngineScript::ApplicationWorld, 20000);
        return body ? body->toString() : QString();
    };
    // Navigate is used and not show(), because a refused page does not count as complete; the text
    // drawn is what tells that the window is ready.
    window->Navigate(huge);
    EXPECT_TRUE(waitFor([&] { return text().contains(QLatin1String("not shown")); })) << text().toStdString();
    // The reason names the page's size, so this tells a refusal for size from a refusal for the
    // kind of file.
    EXPECT_TRUE(text().contains(QLatin1String("bytes"))) << text().toStdString();
    // The text being in the document does not mean that it is painted, so the view's picture is
    // looked at too.
    EXPECT_TRUE(testenv::drawsWords(*window->brwWebBrowser())) << "the reason is not drawn";
}

// The blank page a refused first page's reason is drawn on is none of the user's:
// the window's address list does not take it in, and once a page is shown no step
// Back leads to it.
TEST_F(BrowserWindowTest, TheBlankPageARefusedFirstPageIsToldOnIsNoneOfTheUsers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath(QStringLiteral("huge.html"));
    ASSERT_TRUE(testenv::makePagePastTheBound(huge));
    const QString plain = dir.filePath(QStringLiteral("plain.html"));
    {
        // The block closes the file, so its 31 bytes are on disk before the window is sent to it.
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("<html><body>plain</body></html>"), 31);
    }
    frmBrowser* window = makeWindow();
    QWebEnginePage* shown = window->brwWebBrowser()->page();
    auto* address = window->findChild<QComboBox*>(QStringLiteral("cboAddress"));
    ASSERT_NE(address, nullptr);
    const auto text = [&] {
        const auto body = testenv::runPageScript(shown, QStringLiteral("document.body ? document.body.innerText : ''"),
                                                 QWebEngineScript::ApplicationWorld, 20000);
        return body ? body->toString() : QString();
    };
    window->Navigate(huge);
    // The reason must be on the blank page before the next navigation. If that came sooner, there
    // might be no blank page in the history to check for.
    ASSERT_TRUE(waitFor([&] { return text().contains(QLatin1String("not shown")); })) << text().toStdString();
    window->Navigate(plain);
    ASSERT_TRUE(waitFor([&] { return text().contains(QLatin1String("plain")); })) << text().toStdString();
    // The history may change a little after the page's text is there, so this is waited for.
    EXPECT_TRUE(waitFor([&] { return !shown->history()->canGoBack(); }))
        << "a step back leads to " << shown->history()->backItem().url().toString().toStdString();
    // The list and the box are checked separately, since the text in the box need not be one of
    // the entries.
    for (int i = 0; i < address->count(); ++i)
        EXPECT_NE(address->itemText(i), QLatin1String("about:blank"));
    EXPECT_NE(address->currentText(), QLatin1String("about:blank"));
}

// A local page that sends the preview to a pipe of its folder (a refresh of its
// own, a link clicked, its script, Reload after another program swapped the page
// for a pipe): the window says why it is not shown, and once it is closed no reader
// of the engine is left waiting on the pipe, which would keep Lumbrae from ever
// ending.
TEST_F(BrowserWindowTest, APageThatSendsThePreviewToAPipeIsRefusedAndLeavesNoReaderOnceClosed)
{
    // The rows differ in what leads to the pipe: a script given in click, a swap of the files
    // followed by Reload, or, with neither, the page itself. Each row has its own folder, pipe and
    // window.
    for (const testenv::PipeNavigation& row : testenv::kPipeNavigations) {
        SCOPED_TRACE(row.how);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("nav.html")));
        ASSERT_TRUE(pipe.made());
        const QString page = dir.filePath(QStringLiteral("page.html"));
        {
            QFile file(page);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(row.page), row.page.size());
        }
        // After a swap the pipe has the page's name, so that is the path on which a reader could
        // be left waiting.
        const QString watched = row.swap ? page : pipe.path();
        {
            frmBrowser* window = makeWindow();
            QWebEnginePage* shown = window->brwWebBrowser()->page();
            const auto text = [&] {
                const auto body = testenv::runPageScript(shown, QStringLiteral("document.body ? document.body.innerText : ''"),
                                                         QWebEngineScript::ApplicationWorld, 20000);
                return body ? body->toString() : QString();
            };
            window->Navigate(page);
            if (row.click || row.swap) {
                // The page has to be there before it is clicked or swapped. A page that moves on
                // by itself is not waited for, as it may already be gone.
                ASSERT_TRUE(testenv::noReaderWaitsUntil(pipe.path(), [&] { return !text().isEmpty(); }));
                if (row.click)
                    ASSERT_TRUE(testenv::runPageScript(shown, QString::fromLatin1(row.click),
                                                       QWebEngineScript::ApplicationWorld, 20000));
                if (row.swap) {
                    // rename puts the pipe in the page's place in one step, and Reload then meets
                    // a pipe under an address that was a regular file when it was first shown.
                    ASSERT_EQ(::rename(QFile::encodeName(pipe.path()).constData(), QFile::encodeName(page).constData()), 0);
                    shown->triggerAction(QWebEnginePage::Reload);
                }
            }
            EXPECT_TRUE(testenv::noReaderWaitsUntil(watched, [&] { return text().contains(QLatin1String("not shown")); }));
            EXPECT_TRUE(text().contains(QLatin1String("not a regular file"))) << text().toStdString();
            EXPECT_TRUE(testenv::drawsWords(*window->brwWebBrowser())) << "the reason is not drawn";
            // Taken out of the fixture's list first, because TearDown deletes what is listed and
            // would otherwise delete this window a second time.
            windows.removeAll(window);
            delete window;
        }
        // Asked after the window is deleted, since it is its closing that has to leave no reader
        // behind.
        EXPECT_FALSE(testenv::readerWaitsOn(watched)) << "a reader still waits once the window is closed";
    }
}

// A previewed local page's script that sends the window to a web address is
// refused, and the window stays at the local page: its address box names the
// page, not the address the script made (with what it carried), so Enter
// sends nothing either.
TEST_F(BrowserWindowTest, AScriptsRefusedStepToTheWebLeavesThePreviewedPageShown)
{
    // This server hides the fixture's one of the same name, so the list of requests checked at the
    // end is that of the server the script aims at.
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("away.htm"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script waits for the load event and one more turn of the event loop, then asks for
        // the web address and sets the title. The title "tried" tells the test that the step was
        // asked for, which a refused navigation would not show by itself.
        file.write(QStringLiteral("<html><head><title>Away</title></head><body><script>addEventListener('load', () =>"
                                  " setTimeout(() => { location.href = '%1/away?k=SECRET-77'; document.title = 'tried'; },"
                                  " 0));</script></body></html>")
                       .arg(server.base())
                       .toUtf8());
    }
    frmBrowser* window = makeWindow();
    window->show();
    QWebEnginePage* page = window->brwWebBrowser()->page();
    // Both spies are made before the page is loaded, so started and finished loads can be compared
    // in number.
    QSignalSpy started(page, &QWebEnginePage::loadStarted);
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    ASSERT_TRUE(show(window, path));
    ASSERT_TRUE(waitFor([&] { return page->title() == QLatin1String("tried"); }));
    // A step the engine started ends (refused) before the window is looked at.
    if (started.size() > 1)
        ASSERT_TRUE(waitFor([&] { return loaded.size() >= started.size(); }));
    auto* box = window->findChild<QComboBox*>(QStringLiteral("cboAddress"));
    ASSERT_NE(box, nullptr);
    // The page's own file must still be the one shown, and not the address that the script asked
    // for.
    EXPECT_EQ(platform::LocalFrames::shownUrl(*page), QUrl::fromLocalFile(path));
    EXPECT_FALSE(box->currentText().contains(QLatin1String("SECRET-77"))) << box->currentText().toStdString();
    EXPECT_EQ(page->title(), QStringLiteral("tried"));
    // The step must have been stopped before it reached the network: the server saw no request at
    // all.
    EXPECT_EQ(server.requested, QStringList());
}
