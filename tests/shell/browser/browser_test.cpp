// The frame with real browser windows, offscreen, against pages served on the
// loopback interface: start-up and shut-down, command-line pages, the download
// hand-off, address history, failed navigations and new-window requests.
#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/browser/pageboxes.h"
#include "tests/shell/childgeometry.h"
#include "tests/shell/waitfor.h"
#include "tests/support/enterinsavedialog.h"
#include "tests/support/pagescript.h"
#include "tests/support/pipenavigation.h"
#include "tests/support/testenv.h"
#include "tests/support/watcher.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/waitingkernellog.h"
#include "tests/support/hungmount.h"

#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"
#include "platform/webview/webprofile.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/filedialogs.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/core/twips.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/childtabtext.h"
#include "shell/connection.h"
#include "shell/searchbar.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"
#include "shell/tabstrip.h"

#include <QAction>
#include <QSignalSpy>
#include <QSpinBox>
#include <QRadioButton>
#include <QPointer>
#include <QLabel>
#include <QDialog>
#include <QCheckBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QWebEngineScript>
#include <QToolButton>
#include <QMap>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScopeGuard>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString app = QStringLiteral("Velmora");
const QString section = QStringLiteral("Settings");

class BrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The shipped start page and character, as an installed suite has them.
        platform::Folders::seedRoot(QStringLiteral(VELMORA_BIN_DIR), platform::Folders::suiteRoot());
        if (!profile)
            profile = new QWebEngineProfile(qApp); // off the record
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        const QString downloader = QDir(installDir.path()).filePath(QStringLiteral("Downloader"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_TEST_BIN_DIR "/recordargs"), downloader));
        QFile::setPermissions(downloader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        recordFile = QDir(installDir.path()).filePath(QStringLiteral("starts.txt"));
        qputenv("VELMORA_RECORD_FILE", recordFile.toLocal8Bit());
        factory = std::make_unique<shell::BrowserFactory>(profile);
        server.page(QStringLiteral("/a.html"), "<html><head><title>Page A</title></head><body>A</body></html>");
        server.page(QStringLiteral("/b.html"), "<html><head><title>Page B</title></head><body>B</body></html>");
    }

    void TearDown() override { qunsetenv("VELMORA_RECORD_FILE"); }

    platform::SettingsStore store() const { return platform::SettingsStore(settingsDir.path()); }
    QString stored(const char* key) const { return store().value(app, section, QString::fromLatin1(key)); }

    std::unique_ptr<frmMain> makeFrame()
    {
        auto frame = std::make_unique<frmMain>(store(), platform::Launcher(installDir.path()), factory.get());
        return frame;
    }

    static frmBrowser* browserAt(const frmMain& frame, int index)
    {
        const QList<shell::ChildWindow*> children = frame.children();
        return index < children.size() ? dynamic_cast<frmBrowser*>(children.at(index)) : nullptr;
    }

    // Waits until the window shows `url` completely loaded and captioned.
    static ::testing::AssertionResult loaded(frmBrowser* browser, const QString& url)
    {
        if (waitFor([&] {
                return platform::LocalFrames::shownUrl(*browser->page()) == QUrl(url) && !browser->Busy() &&
                       browser->windowTitle() == browser->LocationName();
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "the window shows " << platform::LocalFrames::shownUrl(*browser->page()).toString().toStdString() << (browser->Busy() ? ", busy" : "")
            << ", captioned \"" << browser->windowTitle().toStdString() << "\" for \""
            << browser->LocationName().toStdString() << "\"";
    }

    // Clicks the element with `id` as the user would: a mouse click on the web
    // view at the element's centre.
    static void clickElement(frmBrowser* browser, const QString& id)
    {
        QVariantList centre;
        bool done = false;
        browser->page()->runJavaScript(
            QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                           "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                .arg(id),
            [&](const QVariant& v) {
                centre = v.toList();
                done = true;
            });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_EQ(centre.size(), 2);
        QWidget* target = browser->brwWebBrowser()->focusProxy();
        ASSERT_NE(target, nullptr);
        const QPoint at(centre[0].toInt(), centre[1].toInt());
        // A page that has only just loaded may not take input yet: move the mouse
        // over it until the page has seen a move, then click.
        browser->page()->runJavaScript(QStringLiteral(
            "window.__moved = false; document.addEventListener('mousemove', function() { window.__moved = true; }, true);"));
        bool moved = false;
        ASSERT_TRUE(waitFor([&] {
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            browser->page()->runJavaScript(QStringLiteral("window.__moved === true"),
                                           [&](const QVariant& v) { moved = moved || v.toBool(); });
            QTest::qWait(50);
            return moved;
        }));
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Each start of the Downloader stand-in: its arguments.
    QList<QStringList> starts() const
    {
        QList<QStringList> result;
        QFile file(recordFile);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QList<QByteArray> words = line.split(' ');
            words.removeFirst();
            QStringList arguments;
            for (const QByteArray& word : words)
                arguments.append(word == "-" ? QString() : QString::fromUtf8(QByteArray::fromHex(word)));
            result.append(arguments);
        }
        return result;
    }

    static inline QWebEngineProfile* profile = nullptr;
    LoopbackServer server;
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    QString recordFile;
    std::unique_ptr<shell::BrowserFactory> factory;
};

TEST_F(BrowserTest, FirstStartShowsTheHomePageAndClosingKeepsTheFrame)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    EXPECT_EQ(QRect(frame->pos(), frame->size()),
              platform::twipsToPixels(QRect(500, 500, 11000, 6500), platform::logicalDpi(frame.get())));

    ASSERT_EQ(frame->children().size(), 1);
    frmBrowser* home = browserAt(*frame, 0);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->Tag(), QStringLiteral("Browser"));
    shell::TabStrip* tabs = frame->tabMain();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->picture(1), 5);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Home Page"));

    const QString start = platform::Folders::suitePath(QStringLiteral("Help/start.htm"));
    ASSERT_TRUE(loaded(home, QUrl::fromLocalFile(start).toString()));
    ASSERT_TRUE(waitFor([&] { return tabs->tabText(1) == QStringLiteral("Velmora Start Page"); }));
    EXPECT_EQ(tabs->picture(1), 5);
    EXPECT_EQ(home->windowTitle(), QStringLiteral("Velmora Start Page"));
    EXPECT_EQ(home->cboAddress()->currentText(), start);
    EXPECT_EQ(home->Command1BackColor(), QColor(0x00, 0xc0, 0x00)) << "the load light ends dark green";

    EXPECT_TRUE(frame->close());
    EXPECT_EQ(stored("MainLeft"), QStringLiteral("500"));
    EXPECT_EQ(stored("MainTop"), QStringLiteral("500"));
    EXPECT_EQ(stored("MainWidth"), QStringLiteral("11000"));
    EXPECT_EQ(stored("MainHeight"), QStringLiteral("6500"));
    EXPECT_EQ(stored("Wizard"), QStringLiteral("True"));
    EXPECT_EQ(stored("mnuTabsBar"), QStringLiteral("True"));
    EXPECT_EQ(stored("SetPopupON"), QStringLiteral("True"));
    EXPECT_EQ(stored("FontName"), QStringLiteral("MS Sans Serif"));
}

TEST_F(BrowserTest, CommandLinePageOpensInItsOwnTab)
{
    QTemporaryDir pages;
    const QString page = QDir(pages.path()).filePath(QStringLiteral("local page.htm"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Local Page</title></head><body>here</body></html>");
    file.close();

    auto frame = makeFrame();
    frame->MDIForm_Load(QStringLiteral("\"") + page + QStringLiteral("\""));
    frame->show();
    ASSERT_EQ(frame->children().size(), 1) << "no home page beside the command-line page";
    frmBrowser* browser = browserAt(*frame, 0);
    EXPECT_EQ(frame->tabMain()->picture(1), 2);
    ASSERT_TRUE(loaded(browser, QUrl::fromLocalFile(page).toString()));
    ASSERT_TRUE(waitFor([&] { return frame->tabMain()->tabText(1) == QStringLiteral("Local Page"); }));
    EXPECT_EQ(frame->tabMain()->picture(1), 2);
    EXPECT_EQ(browser->cboAddress()->currentText(), page) << "local addresses show as paths";

    browser->Exit_Click();
    EXPECT_EQ(frame->tabMain()->count(), 1) << "a closing window takes its tab away";
    EXPECT_TRUE(waitFor([&] { return frame->children().isEmpty(); }));
}

TEST_F(BrowserTest, DownloadLinkStartsTheDownloaderWithTheAddressWhole)
{
    // The link as written in the page, and the address the web view goes to.
    const struct {
        QString path;
        QString sent;
    } links[] = {
        {QStringLiteral("/files/setup.ZIP"), QStringLiteral("/files/setup.ZIP")},
        {QStringLiteral("/files/a;rm$(id).zip"), QStringLiteral("/files/a;rm$(id).zip")},
        {QStringLiteral("/files/x`id`&y=1;z.exe"), QStringLiteral("/files/x%60id%60&y=1;z.exe")},
    };
    store().setValue(app, section, QStringLiteral("USEDownloader"), QStringLiteral("True"));
    auto frame = makeFrame();
    frame->show();
    for (const auto& [path, sent] : links) {
        SCOPED_TRACE(path.toStdString());
        QFile::remove(recordFile);
        server.page(QStringLiteral("/links.html"), "<html><head><title>Links</title></head><body><a id=\"dl\" href=\"" +
                                                       path.toUtf8() + "\">get</a></body></html>");
        Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/links.html")), 2);
        frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(browser->mnuUseDownloader()->isChecked());
        ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/links.html"))));

        clickElement(browser, QStringLiteral("dl"));
        ASSERT_TRUE(waitFor([&] { return !starts().isEmpty(); }));
        const QString expected = server.url(sent);
        EXPECT_EQ(starts(), (QList<QStringList>{{expected}}));
        EXPECT_EQ(stored("DownloadLocation"), expected);
        EXPECT_EQ(stored("DownloadCommand"), QStringLiteral("DOWNPAGE"));
        EXPECT_EQ(frame->statusPictureName(), QStringLiteral("ImageList2(3)"));
        EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()), QUrl(server.url(QStringLiteral("/links.html"))));
        EXPECT_FALSE(server.requested.contains(sent)) << "the web view does not fetch it itself";
    }
}

TEST_F(BrowserTest, WithoutADownloaderTheLinkStaysCancelled)
{
    ASSERT_TRUE(QFile::remove(QDir(installDir.path()).filePath(QStringLiteral("Downloader"))));
    store().setValue(app, section, QStringLiteral("USEDownloader"), QStringLiteral("True"));
    server.page(QStringLiteral("/links.html"),
                "<html><head><title>Links</title></head><body><a id=\"dl\" href=\"/files/pack.zip\">get</a></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/links.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/links.html"))));
    clickElement(browser, QStringLiteral("dl"));
    ASSERT_TRUE(waitFor([&] { return stored("DownloadLocation") == server.url(QStringLiteral("/files/pack.zip")); }));
    EXPECT_EQ(stored("DownloadCommand"), QStringLiteral("DOWNPAGE"));
    EXPECT_EQ(frame->statusPictureName(), QStringLiteral("ImageList2(3)"));
    EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()), QUrl(server.url(QStringLiteral("/links.html"))));
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/files/pack.zip")));
}

TEST_F(BrowserTest, WithTheSwitchOffDownloadLinksAreNotHandedOn)
{
    server.page(QStringLiteral("/links.html"),
                "<html><head><title>Links</title></head><body><a id=\"dl\" href=\"/files/pack.zip\">get</a></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/links.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->mnuUseDownloader()->isChecked());
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/links.html"))));
    browser->page()->runJavaScript(QStringLiteral("document.getElementById('dl').click();"));
    ASSERT_TRUE(waitFor([&] { return server.requested.contains(QStringLiteral("/files/pack.zip")); }));
    EXPECT_TRUE(starts().isEmpty());
    EXPECT_FALSE(store().contains(app, section, QStringLiteral("DownloadLocation")));

    browser->mnuUseDownloader()->trigger();
    EXPECT_EQ(stored("USEDownloader"), QStringLiteral("True"));
    browser->mnuUseDownloader()->trigger();
    EXPECT_EQ(stored("USEDownloader"), QStringLiteral("False"));
}

TEST_F(BrowserTest, AWindowOpenedOnADownloadLetsItsFirstTwoNavigationsPass)
{
    store().setValue(app, section, QStringLiteral("USEDownloader"), QStringLiteral("True"));
    auto frame = makeFrame();
    frame->show();
    shell::BrowserChild* child = factory->createBrowser(*frame, server.url(QStringLiteral("/get/pack.zip")));
    auto* browser = dynamic_cast<frmBrowser*>(child);
    ASSERT_NE(browser, nullptr);
    frame->showChild(child);
    EXPECT_EQ(browser->Command2()->toolTip(), server.url(QStringLiteral("/get/pack.zip")));
    ASSERT_TRUE(waitFor([&] { return server.requested.contains(QStringLiteral("/get/pack.zip")); }));
    EXPECT_TRUE(starts().isEmpty());
    browser->Navigate(server.url(QStringLiteral("/a.html")));
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));
    browser->Navigate(server.url(QStringLiteral("/other.zip")));
    ASSERT_TRUE(waitFor([&] { return !starts().isEmpty(); }));
    EXPECT_EQ(starts().first(), QStringList{server.url(QStringLiteral("/other.zip"))});
}

TEST_F(BrowserTest, ALocalAddressThatIsAPipeASocketOrADeviceIsRefusedAtOnce)
{
    // Typed, given on the command line or followed: the view would wait for a writer
    // on a pipe without end. Refused with the reason, the page shown stays; a folder
    // is still listed.
    const QString a = server.url(QStringLiteral("/a.html"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, a, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, a));
    QTemporaryDir dir;
    testenv::UnwrittenPipe pipe(QDir(dir.path()).filePath(QStringLiteral("pipe.html")));
    ASSERT_TRUE(pipe.made());
    const QString link = QDir(dir.path()).filePath(QStringLiteral("link.html"));
    ASSERT_TRUE(QFile::link(pipe.path(), link));
    const QString socket = QDir(dir.path()).filePath(QStringLiteral("socket.html"));
    ASSERT_TRUE(testenv::makeSocket(socket));
    QStringList names = {pipe.path(), link, socket, QUrl::fromLocalFile(pipe.path()).toString()};
    if (const QString device = QDir(dir.path()).filePath(QStringLiteral("device.html")); testenv::makeZeroDevice(device))
        names.append(device);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        frame->setStatusText(QString());
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
            browser->Navigate(name);
            EXPECT_TRUE(testenv::eventLoopTurns());
        }));
        const QString path = name.startsWith(QLatin1String("file:")) ? QUrl(name).toLocalFile() : name;
        EXPECT_TRUE(frame->statusText().contains(path)) << frame->statusText().toStdString();
        EXPECT_TRUE(frame->statusText().contains(QStringLiteral("not a regular file"))) << frame->statusText().toStdString();
        EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()).toString(), a);
    }
    browser->Navigate(dir.path());
    EXPECT_TRUE(waitFor([&] {
        const QUrl shown = platform::LocalFrames::shownUrl(*browser->page());
        return shown.isLocalFile()
            && QFileInfo(shown.toLocalFile()).canonicalFilePath() == QFileInfo(dir.path()).canonicalFilePath();
    })) << platform::LocalFrames::shownUrl(*browser->page()).toString().toStdString();
}

// The engine may tell a page's title after it said the page finished loading (a
// busy machine does so with a plain <title>): the window and its tab still take the
// title then, not the address they showed while it was unknown.
TEST_F(BrowserTest, ATitleToldAfterTheLoadEndedNamesTheWindowAndItsTab)
{
    server.page(QStringLiteral("/late.html"),
                "<html><body>late<script>addEventListener('load', () => setTimeout(() => {"
                " document.title = 'Late Title'; }, 50));</script></body></html>");
    auto frame = makeFrame();
    frame->show();
    const QString late = server.url(QStringLiteral("/late.html"));
    Module1::OpenBrowserWindow(*frame, late, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return browser->page()->title() == QStringLiteral("Late Title"); }));
    EXPECT_TRUE(waitFor([&] { return browser->windowTitle() == QStringLiteral("Late Title"); }))
        << "the window is captioned " << browser->windowTitle().toStdString();
    shell::TabStrip* tabs = frame->tabMain();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Late Title"));
    EXPECT_TRUE(loaded(browser, late));
}

TEST_F(BrowserTest, HistoryHoldsEachAddressOnceNewestFirst)
{
    const QString a = server.url(QStringLiteral("/a.html"));
    const QString b = server.url(QStringLiteral("/b.html"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, a, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, a));
    browser->Navigate(b);
    ASSERT_TRUE(loaded(browser, b));
    browser->Navigate(a);
    ASSERT_TRUE(loaded(browser, a));

    QComboBox* box = browser->cboAddress();
    const auto items = [box] {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list.append(box->itemText(i));
        return list;
    };
    EXPECT_EQ(items(), (QStringList{a, b}));
    EXPECT_EQ(box->currentText(), a);
    EXPECT_FALSE(browser->AddressUpdating());

    // Typed exactly as the page's final address, it is not added again.
    box->setEditText(b);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(loaded(browser, b));
    EXPECT_EQ(items(), (QStringList{a, b}));

    browser->tbToolBar_ButtonClick(QStringLiteral("Back"));
    ASSERT_TRUE(loaded(browser, a));
    ASSERT_TRUE(waitFor([&] { return frame->tabMain()->tabText(1) == QStringLiteral("Page A"); }));
    browser->tbToolBar_ButtonClick(QStringLiteral("Forward"));
    ASSERT_TRUE(loaded(browser, b));
    browser->tbToolBar_ButtonClick(QStringLiteral("Stop"));
    EXPECT_EQ(frame->tabMain()->picture(1), 16);
    EXPECT_EQ(frame->tabMain()->tabText(1), QStringLiteral("Page B"));
}

// Enter in the address box goes where the user typed. A page visited before that begins
// with the typed text is offered, never put in its place: typing a site's own address
// after a redirect to its logout page once sent Enter to the logout page again. An offer
// the user picks with the arrow keys is where Enter goes then.
TEST_F(BrowserTest, EnterInTheAddressBoxGoesWhereTheUserTyped)
{
    server.page(QStringLiteral("/"), "<html><head><title>Root</title></head><body>root</body></html>");
    server.page(QStringLiteral("/a"), "<html><head><title>A</title></head><body>a</body></html>");
    server.page(QStringLiteral("/account/logout?all=1"), "<html><head><title>Out</title></head><body>out</body></html>");
    server.moved(QStringLiteral("/account"), QStringLiteral("/account/logout?all=1"));
    const QString logout = server.url(QStringLiteral("/account/logout?all=1"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/account")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, logout));
    QLineEdit* edit = browser->cboAddress()->lineEdit();
    for (const QString& typed : {server.url(QStringLiteral("/a")), server.url(QStringLiteral("/"))}) {
        SCOPED_TRACE(typed.toStdString());
        server.requested.clear();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        EXPECT_EQ(edit->text(), typed) << "the box shows what was typed";
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(loaded(browser, typed));
        EXPECT_FALSE(server.requested.contains(QStringLiteral("/account/logout?all=1")))
            << server.requested.join(u' ').toStdString();
        browser->Navigate(logout);
        ASSERT_TRUE(loaded(browser, logout));
    }
    // The offer is the user's to take: Down picks it, and Enter goes there.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, server.url(QStringLiteral("/acc")));
    QAbstractItemView* offers = browser->cboAddress()->completer()->popup();
    ASSERT_TRUE(waitFor([&] { return offers->isVisible(); })) << "the pages visited that begin so are offered";
    QTest::keyClick(offers, Qt::Key_Down);
    QTest::keyClick(offers, Qt::Key_Return);
    ASSERT_TRUE(loaded(browser, logout));
    frame->close();
}

// The address box goes somewhere only on Enter or on a page picked from its list. Leaving
// it (a click into the page, a dialog taking the keyboard) went to whichever page of its
// list its text equalled: after a redirect to a logout page, the next click elsewhere
// asked the server for the logout page again; an address typed and left without Enter
// was gone to.
TEST_F(BrowserTest, LeavingTheAddressBoxGoesNowhere)
{
    server.page(QStringLiteral("/a"), "<html><head><title>A</title></head><body>a</body></html>");
    server.page(QStringLiteral("/b"), "<html><head><title>B</title></head><body>b</body></html>");
    server.page(QStringLiteral("/account/logout?all=1"), "<html><head><title>Out</title></head><body>out</body></html>");
    server.moved(QStringLiteral("/account"), QStringLiteral("/account/logout?all=1"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a"))));
    QLineEdit* edit = browser->cboAddress()->lineEdit();
    const auto type = [&](const QString& address) {
        frame->activateWindow();
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, address);
    };
    // Favorites › Add to Favorites: its dialog takes the keyboard; the user cancels it.
    const auto leave = [&] {
        browser->findChild<QAction*>(QStringLiteral("AddSiteToIEList2"))->trigger();
        QPointer<QDialog> dialog = browser->findChild<QDialog*>(QStringLiteral("AddFavorite"));
        if (!dialog)
            return false;
        dialog->activateWindow();
        dialog->findChild<QLineEdit*>(QStringLiteral("FavoriteName"))->setFocus(Qt::OtherFocusReason);
        const bool left = waitFor([&] { return !edit->hasFocus(); });
        dialog->reject();
        return left && waitFor([&] { return dialog.isNull(); });
    };
    type(server.url(QStringLiteral("/account")));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/account/logout?all=1"))));
    ASSERT_TRUE(waitFor([&] { return edit->text() == server.url(QStringLiteral("/account/logout?all=1")); }));
    server.requested.clear();
    ASSERT_TRUE(leave());
    // Typed, then left without Enter: an address the list holds, then one it does not.
    for (const char* path : {"/a", "/b"}) {
        type(server.url(QString::fromLatin1(path)));
        ASSERT_TRUE(leave());
        EXPECT_EQ(edit->text(), server.url(QString::fromLatin1(path))) << "the box keeps what was typed";
    }
    // The next page the user asks for is the first the server hears of since.
    browser->Navigate(server.url(QStringLiteral("/b")));
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/b"))));
    EXPECT_EQ(server.requested, QStringList{QStringLiteral("/b")});
    frame->close();
}

// A page that asks for a thousand boxes in a row: from the third on, the box offers
// to stop the page's boxes, and once the user has, the page runs on without one. No
// box holds the rest of the program: the user goes to another window by its tab meanwhile.
TEST_F(BrowserTest, APagesBoxesInARowCanBeStoppedByTheUser)
{
    server.page(QStringLiteral("/loop.html"),
                "<html><head><title>Loop</title></head><body><script>"
                "for (var i = 0; i < 1000; ++i) alert('box ' + i);"
                "document.title = 'done';</script></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* other = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(loaded(other, server.url(QStringLiteral("/a.html"))));
    QStringList texts;
    QList<bool> offered;
    QList<bool> modal;
    QPointer<QWidget> last;
    bool wentOver = false;
    int waited = 0;
    BoxDriver driver([&](QWidget* widget) {
        auto* box = qobject_cast<QDialog*>(widget);
        if (!box || box == last)
            return;
        if (texts.size() == 1 && frame->activeChild() != other) {
            // While the second box is up the user goes to the other window by its tab.
            if (!wentOver) {
                shell::TabStrip* tabs = frame->tabMain();
                const int tab = tabs->indexOfKey(shell::ChildTabText::key(frame->handleText(other)));
                if (tab >= 0)
                    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
                wentOver = true;
            }
            if (++waited < 250)
                return;
        }
        last = box;
        const auto* text = box->findChild<QLabel*>(QStringLiteral("PageBoxText"));
        texts.append(text ? text->text() : QString());
        modal.append(box->isModal());
        auto* stop = box->findChild<QCheckBox*>(QStringLiteral("StopPageBoxes"));
        offered.append(stop != nullptr);
        if (stop)
            stop->setChecked(true);
        if (texts.size() == 1)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->accept();
    });
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/loop.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser, other);
    EXPECT_TRUE(waitFor([&] { return browser->windowTitle() == QStringLiteral("done") || driver.modalBoxes > 0; }, 30000))
        << browser->windowTitle().toStdString();
    EXPECT_EQ(driver.modalBoxes, 0) << "a box held the whole program";
    EXPECT_EQ(texts, (QStringList{QStringLiteral("box 0"), QStringLiteral("box 1"), QStringLiteral("box 2")}));
    EXPECT_EQ(offered, (QList<bool>{false, false, true})) << "the offer comes with the third box";
    EXPECT_EQ(modal, (QList<bool>{false, false, false}));
    EXPECT_EQ(frame->activeChild(), other) << "the other window was taken to while a box was up";
    // A new load of the page may show boxes again.
    const qsizetype before = texts.size();
    browser->tbToolBar_ButtonClick(QStringLiteral("Refresh"));
    EXPECT_TRUE(waitFor([&] { return texts.size() > before || driver.modalBoxes > 0; }, 20000));
    driver.onBox = [](QWidget* box) { box->close(); };
    frame->close();
    EXPECT_TRUE(waitFor([&] { return !frame->isVisible(); }, 20000));
}

// Closing a window while its page's box is up ends the box, then the window, and the
// program goes on (it ended in "double free or corruption": the view went while its box
// still ran). The same with the frame's close.
TEST_F(BrowserTest, AWindowClosedWhileItsPageShowsABoxGoesOnceTheBoxHasEnded)
{
    server.page(QStringLiteral("/alert.html"),
                "<html><head><title>Alert</title></head><body><script>alert('hello');"
                "document.title = 'after';</script></body></html>");
    server.page(QStringLiteral("/confirm.html"),
                "<html><head><title>Confirm</title></head><body><script>"
                "document.title = confirm('sure?') ? 'yes' : 'no';</script></body></html>");
    auto frame = makeFrame();
    frame->show();
    for (const char* path : {"/alert.html", "/confirm.html"}) {
        SCOPED_TRACE(path);
        QPointer<frmBrowser> browser;
        QPointer<QWidget> seen;
        // The window's close box, while the page's box is up.
        BoxDriver driver([&](QWidget* box) {
            if (seen || !browser)
                return;
            seen = box;
            if (QMdiSubWindow* sub = frame->subWindow(browser.data()))
                sub->close();
        }, true);
        const qsizetype before = frame->children().size();
        Module1::OpenBrowserWindow(*frame, server.url(QString::fromLatin1(path)), 2);
        browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(waitFor([&] { return browser.isNull(); }, 20000)) << "the window can always be closed";
        EXPECT_FALSE(seen.isNull() ? false : seen->isVisible());
        EXPECT_EQ(frame->children().size(), before);
        EXPECT_EQ(driver.modalBoxes, 0) << "a box held the whole program";
    }
    // A box up, and the frame closed: the box ends, then the window, then the frame.
    QPointer<frmBrowser> last;
    bool seenLast = false;
    BoxDriver driver([&](QWidget*) {
        if (seenLast)
            return;
        seenLast = true;
        frame->close();
    }, true);
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/alert.html")), 2);
    last = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(waitFor([&] { return seenLast && last.isNull() && !frame->isVisible(); }, 30000))
        << (seenLast ? "a box was seen" : "no box was seen");
    EXPECT_EQ(driver.modalBoxes, 0);
}

// A 300 MB page from a server grew the renderer without end (4 GB at 45 s). The
// renderer is held to a bound as a local page is held to its size: past it the page is
// stopped, the status line says why, and the window goes on to the next page.
TEST_F(BrowserTest, AHugeWebPageIsStoppedAtTheMemoryBoundWithAWord)
{
    constexpr qint64 bound = 1024LL * 1024 * 1024;
    server.huge(QStringLiteral("/huge.html"), 300LL * 1024 * 1024);
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/huge.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    qint64 most = 0;
    const auto resident = [&] {
        QFile statm(QStringLiteral("/proc/%1/statm").arg(browser->page()->renderProcessPid()));
        if (!statm.open(QIODevice::ReadOnly))
            return qint64(0);
        return statm.readAll().split(' ').value(1).toLongLong() * qint64(::sysconf(_SC_PAGESIZE));
    };
    // Well past the bound means no bound: the test ends there rather than take the machine.
    // A busy machine fills the renderer slowly (0.8 GB in 90 s under heavy load).
    const bool said = waitFor([&] {
        most = std::max(most, resident());
        return frame->statusText().contains(QStringLiteral("was stopped")) || most > bound + 512LL * 1024 * 1024;
    }, 240000);
    EXPECT_TRUE(said && frame->statusText().contains(QStringLiteral("was stopped")))
        << "the renderer reached " << most / (1024 * 1024) << " MB; status: " << frame->statusText().toStdString();
    EXPECT_LE(most, bound + 512LL * 1024 * 1024);
    browser->Navigate(server.url(QStringLiteral("/a.html")));
    EXPECT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));
    frame->close();
}

// window.print() of a page did nothing. It now shows the print dialog when the user has
// just acted in the page (a Print button of the page), and never on the page's own word
// (a print() as it loads), which would hold the user in print dialogs as boxes did.
TEST_F(BrowserTest, APagesPrintButtonShowsThePrintDialog)
{
    server.page(QStringLiteral("/print.html"),
                "<html><head><title>Print</title></head><body onload=\"window.print(); document.title = 'Loaded'\">"
                "<button id=\"p\" onclick=\"window.print()\">Print</button></body></html>");
    QStringList dialogs;
    BoxDriver driver([&](QWidget* box) {
        dialogs.append(QString::fromLatin1(box->metaObject()->className()));
        box->close();
    }, true);
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/print.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return browser->windowTitle() == QStringLiteral("Loaded"); }));
    clickElement(browser, QStringLiteral("p"));
    ASSERT_TRUE(waitFor([&] { return !dialogs.isEmpty(); }, 20000)) << "the page's Print button shows the print dialog";
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("QPrintDialog")}) << "the print() as the page loaded showed nothing";
    frame->close();
}

// A proxy chosen in Internet Options was silently not used until the next start, and No
// proxy went on through the old one. The page the user goes to next now goes the way
// chosen: through a proxy (a loopback one, for a site of a name only it knows), then, after
// No proxy, not through it; and the dialog asks for no restart.
TEST_F(BrowserTest, AProxyChosenInInternetOptionsIsUsedByTheNextPage)
{
    LoopbackServer proxy;
    ASSERT_TRUE(proxy.listening());
    // A proxy is asked for a page by its whole address; a name of the reserved .test
    // domain, which no resolver answers, is reached through the proxy or not at all.
    const QString site = QStringLiteral("http://orbisk-proxied.test");
    for (const char* name : {"/one.html", "/two.html", "/three.html", "/four.html"})
        proxy.page(site + QLatin1String(name),
                   QStringLiteral("<html><head><title>Proxied %1</title></head><body>p</body></html>")
                       .arg(QLatin1String(name))
                       .toUtf8());
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));
    const auto restore = qScopeGuard([&] {
        store().setValue(app, section, QStringLiteral("ProxyMode"), QStringLiteral("system"));
        shell::applyProxySettings(store());
    });
    const auto choose = [&](const char* mode) {
        testenv::MessageRecorder boxes;
        BoxDriver driver([&](QWidget* widget) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || dialog->objectName() != QLatin1String("InternetOptions"))
                return;
            dialog->findChild<QRadioButton*>(QString::fromLatin1(mode))->setChecked(true);
            dialog->findChild<QLineEdit*>(QStringLiteral("ProxyHost"))->setText(QStringLiteral("127.0.0.1"));
            dialog->findChild<QSpinBox*>(QStringLiteral("ProxyPort"))->setValue(proxy.port());
            dialog->accept();
        }, true);
        browser->findChild<QAction*>(QStringLiteral("IEsettings"))->trigger();
        QStringList said;
        for (const auto& box : boxes.shown)
            said << box.text;
        return said;
    };
    const auto go = [&](const char* name) {
        QSignalSpy finished(browser->page(), &QWebEnginePage::loadFinished);
        browser->Navigate(site + QLatin1String(name));
        return finished.wait(30000) && finished.first().first().toBool();
    };

    EXPECT_EQ(choose("ManualProxy"), QStringList()) << "the choice needs no restart";
    EXPECT_EQ(stored("ProxyMode"), QStringLiteral("manual"));
    EXPECT_TRUE(go("/one.html")) << "the page went another way than through the proxy";
    EXPECT_TRUE(proxy.requested.contains(site + QStringLiteral("/one.html"))) << proxy.requested.join(' ').toStdString();
    EXPECT_EQ(browser->page()->title(), QStringLiteral("Proxied /one.html"));

    EXPECT_EQ(choose("NoProxy"), QStringList());
    EXPECT_EQ(stored("ProxyMode"), QStringLiteral("none"));
    EXPECT_FALSE(go("/two.html"));
    EXPECT_FALSE(proxy.requested.contains(site + QStringLiteral("/two.html"))) << "No proxy still went through it";

    // Chosen again, the proxy is used again at once.
    EXPECT_EQ(choose("ManualProxy"), QStringList());
    EXPECT_TRUE(go("/three.html"));
    EXPECT_TRUE(proxy.requested.contains(site + QStringLiteral("/three.html")));

    // On a busy machine the engine may not yet have asked for anything when OK would
    // return: the first request the window makes after the choice is held back (as a
    // slow engine holds it) and never reaches the network. The page after OK still goes
    // the way chosen.
    class HoldFirst : public platform::LocalFilesInterceptor {
    public:
        explicit HoldFirst(quint16 serverPort) : serverPort_(serverPort) {}
        void interceptRequest(QWebEngineUrlRequestInfo& info) override
        {
            const QUrl url = info.requestUrl();
            if (armed && url.host() == QLatin1String("127.0.0.1") && url.port() != serverPort_) {
                armed = false;
                ++held;
                info.block(true);
                return;
            }
            LocalFilesInterceptor::interceptRequest(info);
        }
        bool armed = false;
        int held = 0;

    private:
        quint16 serverPort_;
    } holding(server.port());
    profile->setUrlRequestInterceptor(&holding);
    const auto unhold = qScopeGuard([&] { platform::secureProfile(*profile); });
    EXPECT_EQ(choose("NoProxy"), QStringList());
    EXPECT_FALSE(go("/two.html"));
    holding.armed = true;
    EXPECT_EQ(choose("ManualProxy"), QStringList());
    EXPECT_EQ(holding.held, 1);
    EXPECT_TRUE(go("/four.html")) << "the page went another way than through the proxy";
    EXPECT_TRUE(proxy.requested.contains(site + QStringLiteral("/four.html")));
    frame->close();
}

TEST_F(BrowserTest, AddressButtonAndLoadLight)
{
    const QString a = server.url(QStringLiteral("/a.html"));
    const QString b = server.url(QStringLiteral("/b.html"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, a, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_TRUE(loaded(browser, a));
    QComboBox* box = browser->cboAddress();

    // Right click on "Address": the box starts a new web address.
    box->setEditText(QStringLiteral("typed"));
    QTest::mouseClick(browser->Command2(), Qt::RightButton);
    EXPECT_EQ(box->currentText(), QStringLiteral("http://www."));
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 11);
    EXPECT_EQ(frame->statusText(),
              QStringLiteral("Left Click to View Smart Scan , Right Click to get text:  http://www."));
    // Left click: the button's address goes into the box.
    QTest::mouseClick(browser->Command2(), Qt::LeftButton);
    EXPECT_EQ(box->currentText(), browser->Command2()->toolTip());

    // Right click on the light copies the caption and goes nowhere.
    box->setEditText(b);
    QTest::mouseClick(browser->Command1(), Qt::RightButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Page A"));
    EXPECT_EQ(frame->statusText(), QStringLiteral("Clipboard Get Caption"));
    // Left click goes to the typed text, never confirmed with Enter.
    QTest::mouseClick(browser->Command1(), Qt::LeftButton);
    ASSERT_TRUE(loaded(browser, b));
    EXPECT_EQ(browser->StartingAddress(), b);
    EXPECT_EQ(browser->Command1BackColor(), QColor(0x00, 0xc0, 0x00));
    EXPECT_TRUE(browser->Command2()->isVisible()) << "the Address button is back once the page is complete";

    // "Progress Bar" off: progress changes neither the light nor the button.
    browser->mnuViewProgress()->trigger();
    EXPECT_FALSE(browser->mnuViewProgress()->isChecked());
    EXPECT_FALSE(frame->mnuViewProgress()->isChecked()) << "the frame keeps the switch for every window";
    browser->ProgressChange(300001, 1000000);
    EXPECT_EQ(browser->Command1BackColor(), QColor(0x00, 0xc0, 0x00));
    EXPECT_TRUE(browser->Command2()->isVisible());
    browser->mnuViewProgress()->trigger();
    browser->ProgressChange(300001, 1000000);
    EXPECT_EQ(browser->Command1BackColor(), QColor(0xff, 0xff, 0x80));
    EXPECT_FALSE(browser->Command2()->isVisible()) << "the progress bar shows in its place";
}

TEST_F(BrowserTest, FailedNavigationsShowInTheStatusLine)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/gone.html").arg(closed.serverPort());
    closed.close();

    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));

    browser->Navigate(refused);
    ASSERT_TRUE(waitFor([&] { return frame->statusPictureName() == QStringLiteral("ImageList2(8)"); }));
    EXPECT_EQ(frame->statusText(), refused);
    EXPECT_TRUE(browser->Silent());

    // A page the server does not have.
    frame->setStatusPicture(QPixmap(), QString());
    browser->Navigate(server.url(QStringLiteral("/missing.html")));
    ASSERT_TRUE(waitFor([&] { return frame->statusPictureName() == QStringLiteral("ImageList2(8)"); }));
    EXPECT_EQ(frame->statusText(), server.url(QStringLiteral("/missing.html")));

    // Typed text that is no address takes the same path.
    frame->setStatusText(QString());
    browser->cboAddress()->setEditText(QStringLiteral("no such address"));
    QTest::keyClick(browser->cboAddress()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(frame->statusText(), QStringLiteral("no such address"));
    EXPECT_EQ(frame->statusPictureName(), QStringLiteral("ImageList2(8)"));
}

TEST_F(BrowserTest, DropsOnTheAddressBox)
{
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));
    const auto drop = [browser](const QMimeData* data) { browser->cboAddress_OLEDragDrop(data); };

    QMimeData blank;
    blank.setText(QStringLiteral("  \r\n  "));
    drop(&blank);
    EXPECT_EQ(browser->cboAddress()->count(), 1) << "blank text does nothing";

    QMimeData words;
    words.setText(QStringLiteral("just some\r\nwords"));
    drop(&words);
    EXPECT_EQ(frame->statusText(), QStringLiteral("just some words"));
    EXPECT_EQ(frame->statusPictureName(), QStringLiteral("ImageList2(8)"));
    EXPECT_EQ(browser->cboAddress()->itemText(browser->cboAddress()->count() - 1), QStringLiteral("just some words"));

    QMimeData link;
    link.setText(server.url(QStringLiteral("/b.html")));
    drop(&link);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/b.html"))));

    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder.url"));
    const QString shortcut = QDir(dir.path()).filePath(QStringLiteral("Site.URL"));
    QFile file(shortcut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[InternetShortcut]\r\nURL=" + server.url(QStringLiteral("/a.html")) + "\r\n").toUtf8());
    file.close();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("folder.url"))),
                   QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("picture.png"))),
                   QUrl::fromLocalFile(shortcut)});
    drop(&files);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));
    EXPECT_EQ(browser->Command2()->toolTip(), server.url(QStringLiteral("/a.html")).mid(7))
        << "the shortcut's address, without its scheme";
}

TEST_F(BrowserTest, NewWindowRequestsFollowThePopupMode)
{
    server.page(QStringLiteral("/opener.html"),
                "<html><head><title>Opener</title></head><body>"
                "<button id=\"open\" onclick=\"window.open('/b.html')\">open</button></body></html>");
    {
        SCOPED_TRACE("mode ON");
        auto frame = makeFrame();
        frame->show();
        Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/opener.html")), 2);
        frmBrowser* opener = dynamic_cast<frmBrowser*>(frame->activeChild());
        ASSERT_TRUE(loaded(opener, server.url(QStringLiteral("/opener.html"))));
        clickElement(opener, QStringLiteral("open"));
        ASSERT_TRUE(waitFor([&] { return frame->children().size() == 2; }));
        frmBrowser* popup = browserAt(*frame, 1);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->Tag(), QStringLiteral("Popup"));
        EXPECT_EQ(frame->tabMain()->picture(2), 4);
        EXPECT_EQ(frame->activeChild(), opener) << "the focus goes back to the opener";
        ASSERT_TRUE(loaded(popup, server.url(QStringLiteral("/b.html"))));
        EXPECT_EQ(frame->tabMain()->picture(2), 4);
    }
    {
        SCOPED_TRACE("mode OFF");
        store().setValue(app, section, QStringLiteral("SetPopupON"), QStringLiteral("False"));
        store().setValue(app, section, QStringLiteral("SetPopupOFF"), QStringLiteral("True"));
        auto frame = makeFrame();
        frame->MDIForm_Load(QString());
        frame->show();
        Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/opener.html")), 2);
        frmBrowser* opener = dynamic_cast<frmBrowser*>(frame->activeChild());
        ASSERT_TRUE(loaded(opener, server.url(QStringLiteral("/opener.html"))));
        const qsizetype before = frame->children().size();
        clickElement(opener, QStringLiteral("open"));
        ASSERT_TRUE(waitFor([&] { return frame->statusText() == QStringLiteral("Kill popup window Opener"); }));
        EXPECT_EQ(frame->children().size(), before);
    }
    {
        SCOPED_TRACE("mode ASK, answered No");
        store().setValue(app, section, QStringLiteral("SetPopupOFF"), QStringLiteral("False"));
        store().setValue(app, section, QStringLiteral("SetPopupASK"), QStringLiteral("True"));
        testenv::MessageRecorder boxes(platform::MsgAnswer::No);
        auto frame = makeFrame();
        frame->MDIForm_Load(QStringLiteral("/no/such/file"));
        frame->show();
        Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/opener.html")), 2);
        frmBrowser* opener = dynamic_cast<frmBrowser*>(frame->activeChild());
        ASSERT_TRUE(loaded(opener, server.url(QStringLiteral("/opener.html"))));
        const qsizetype before = frame->children().size();
        clickElement(opener, QStringLiteral("open"));
        ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }));
        EXPECT_EQ(boxes.shown.first().text, QStringLiteral("Open a New Popup from : Opener?"));
        EXPECT_EQ(boxes.shown.first().title, server.url(QStringLiteral("/opener.html")));
        EXPECT_EQ(boxes.shown.first().buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(frame->statusText(), QStringLiteral("Popup window Opener ? "));
        EXPECT_EQ(frame->children().size(), before);
    }
}


// ---- Hostile pages and addresses ----

TEST_F(BrowserTest, AddressesFromOutsideRunNoScriptAndOpenNothingButWebAndFilePages)
{
    auto frame = makeFrame();
    frame->show();
    const QString a = server.url(QStringLiteral("/a.html"));
    Module1::OpenBrowserWindow(*frame, a, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_TRUE(loaded(browser, a));
    const auto title = [browser] { return browser->page()->title(); };

    const QString script = QStringLiteral("javascript:document.title='owned';void(0)");
    const QStringList refused{script,
                              QStringLiteral("JavaScript:document.title='owned'"),
                              QStringLiteral("data:text/html,<title>owned</title>"),
                              QStringLiteral("view-source:") + a,
                              QStringLiteral("chrome://version"),
                              QStringLiteral("qrc:/qt-project.org/"),
                              QStringLiteral("about:version"),
                              QStringLiteral("unknown-scheme:x")};
    QTemporaryDir dir;
    for (const QString& address : refused) {
        SCOPED_TRACE(address.toStdString());
        // Typed into the address box.
        frame->setStatusText(QString());
        browser->cboAddress()->setEditText(address);
        QTest::keyClick(browser->cboAddress()->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(frame->statusPictureName(), QStringLiteral("ImageList2(8)"));
        EXPECT_EQ(frame->statusText(), address);
        // Dropped as text.
        frame->setStatusText(QString());
        QMimeData text;
        text.setText(address);
        browser->cboAddress_OLEDragDrop(&text);
        EXPECT_EQ(frame->statusText(), address);
        // In an Internet shortcut dropped on the box.
        const QString shortcut = QDir(dir.path()).filePath(QStringLiteral("evil.url"));
        QFile file(shortcut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[InternetShortcut]\r\nURL=" + address.toUtf8() + "\r\n");
        file.close();
        frame->setStatusText(QString());
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(shortcut)});
        browser->cboAddress_OLEDragDrop(&files);
        EXPECT_EQ(frame->statusText(), address);
    }
    // The home-page setting: the failure path, not the start page in its place.
    store().setValue(app, section, QStringLiteral("HomePage"), script);
    frame->setStatusText(QString());
    EXPECT_FALSE(browser->homePage().isValid());
    browser->GoHome();
    EXPECT_EQ(frame->statusText(), script);

    // Whatever ran would have had time to: the page is untouched.
    browser->Navigate(server.url(QStringLiteral("/b.html")));
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/b.html"))));
    EXPECT_EQ(title(), QStringLiteral("Page B"));
    browser->Navigate(QStringLiteral("about:blank"));
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl(QStringLiteral("about:blank")); }));
}

TEST_F(BrowserTest, LocalPagesCannotReadOtherLocalFiles)
{
    QTemporaryDir dir;
    const QString secret = QDir(dir.path()).filePath(QStringLiteral("secret.txt"));
    QFile s(secret);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("the secret");
    s.close();
    const QString page = QDir(dir.path()).filePath(QStringLiteral("reader.html"));
    QFile p(page);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("<html><head><title>waiting</title><script>"
            "function tryRead(url) { try { var x = new XMLHttpRequest(); x.open('GET', url, false); x.send();"
            " return x.responseText.length ? 'read' : 'blocked'; } catch (e) { return 'blocked'; } }"
            "window.onload = function() { document.title = tryRead('" +
            QUrl::fromLocalFile(secret).toEncoded() + "') + ' ' + tryRead('file:///etc/passwd') + ' ' + tryRead('" +
            server.url(QStringLiteral("/a.html")).toUtf8() + "'); };</script></head><body>r</body></html>");
    p.close();

    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, page, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return browser->page()->title() != QStringLiteral("waiting") &&
                                     browser->page()->title().count(QLatin1Char(' ')) == 2; }));
    EXPECT_EQ(browser->page()->title(), QStringLiteral("blocked blocked blocked"));
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/a.html"))) << "no remote request from a local page";
}

// A local frameset's menu frame links to a page for the whole window: the
// window shows that page at its file address.
TEST_F(BrowserTest, ALinkInALocalFrameForTheWholeWindowShowsTheFile)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(QDir(dir.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("index.html", "<html><body style=\"margin:0\"><iframe id=\"menu\" src=\"menu.html\" "
                        "style=\"border:0;width:300px;height:200px\"></iframe></body></html>");
    write("menu.html", "<html><body style=\"margin:0\"><a href=\"other.html\" target=\"_top\" "
                       "style=\"display:block;width:300px;height:200px\">other</a></body></html>");
    write("other.html", "<html><head><title>Other page</title></head><body>other</body></html>");

    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, QDir(dir.path()).filePath(QStringLiteral("index.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return !browser->Busy() && platform::LocalFrames::shownUrl(*browser->page()).fileName() == QLatin1String("index.html"); }));
    const QUrl other = QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("other.html")));
    QWidget* target = browser->brwWebBrowser()->focusProxy();
    ASSERT_NE(target, nullptr);
    // A page that has only just loaded may not take input yet: click until it has.
    EXPECT_TRUE(waitFor([&] {
        if (platform::LocalFrames::shownUrl(*browser->page()) == other)
            return true;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
        QTest::qWait(100);
        return platform::LocalFrames::shownUrl(*browser->page()) == other;
    })) << platform::LocalFrames::shownUrl(*browser->page()).toString().toStdString();
    EXPECT_TRUE(waitFor([&] { return browser->page()->title() == QStringLiteral("Other page"); }));
}

TEST_F(BrowserTest, OnlyTheUserStartsDownloadsAndEachActionOpensOnePopup)
{
    store().setValue(app, section, QStringLiteral("USEDownloader"), QStringLiteral("True"));
    // A page that goes to a download on its own, then on to another page.
    server.page(QStringLiteral("/pushy.html"),
                "<html><head><title>Pushy</title><script>"
                "setTimeout(function() { location.href = '/files/setup.exe'; }, 50);"
                "setTimeout(function() { location.href = '/b.html'; }, 700);"
                "</script></head><body>p</body></html>");
    server.page(QStringLiteral("/popups.html"),
                "<html><head><title>Popups</title></head><body>"
                "<button id=\"many\" onclick=\"window.open('/a.html'); window.open('/b.html'); window.open('/a.html'); "
                "window.clicks = (window.clicks || 0) + 1;\">"
                "open</button></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/pushy.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/b.html")))) << "the page went on after its download";
    EXPECT_TRUE(starts().isEmpty()) << "the page's own download started nothing";
    EXPECT_FALSE(store().contains(app, section, QStringLiteral("DownloadLocation")));
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/files/setup.exe")));

    // Popups: a script alone opens none; one click opens one, however many it asks for.
    browser->Navigate(server.url(QStringLiteral("/popups.html")));
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/popups.html"))));
    const qsizetype before = frame->children().size();
    browser->page()->runJavaScript(QStringLiteral("window.open('/a.html');"));
    // The page asks for every window while its handler runs, and the window hears
    // each request before the page's answer to a later script: once the page says
    // the click was handled, every popup it asked for has been answered.
    const auto clicksHandled = [&](int clicks) {
        return waitFor([&] {
            const auto answer = testenv::runPageScript(browser->page(), QStringLiteral("window.clicks || 0"),
                                                       QWebEngineScript::MainWorld, 5000);
            return answer && answer->toInt() == clicks;
        });
    };
    clickElement(browser, QStringLiteral("many"));
    ASSERT_TRUE(clicksHandled(1));
    ASSERT_TRUE(waitFor([&] { return frame->children().size() >= before + 1; }));
    EXPECT_EQ(frame->children().size(), before + 1);
    clickElement(browser, QStringLiteral("many"));
    ASSERT_TRUE(clicksHandled(2));
    ASSERT_TRUE(waitFor([&] { return frame->children().size() >= before + 2; }));
    EXPECT_EQ(frame->children().size(), before + 2);
}

TEST_F(BrowserTest, PageTitlesShowAsPlainText)
{
    const QByteArray markup = "<b>bold</b><img src=/x.png> &amp; more";
    server.page(QStringLiteral("/markup.html"), "<html><head><title>" + QString::fromUtf8(markup).toHtmlEscaped().toUtf8() +
                                                    "</title></head><body>m</body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/markup.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/markup.html"))));
    const QString title = QString::fromUtf8(markup);
    ASSERT_EQ(browser->page()->title(), title);
    ASSERT_TRUE(waitFor([&] { return frame->tabMain()->tabToolTip(1).contains(QStringLiteral("bold")); }));
    // What a tool tip shows of its text, decided as the tool tip decides.
    const QString tip = frame->tabMain()->tabToolTip(1);
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    EXPECT_EQ(shown.toPlainText(), title);
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/x.png")));
}

} // namespace

namespace {

TEST_F(BrowserTest, StyleItemsDriveTheFrameAndMirrorItsMarks)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(server.url(QStringLiteral("/a.html")));
    frmBrowser* browser = browserAt(*frame, 0);
    ASSERT_NE(browser, nullptr);
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->activeChild() == browser; }));
    const auto checked = [&](const char* name) { return browser->findChild<QAction*>(QString::fromLatin1(name))->isChecked(); };

    // F11 runs the Full Screen style through the frame, which calls back `state`.
    browser->findChild<QAction*>(QStringLiteral("FullScreen"))->trigger();
    EXPECT_TRUE(frame->mnuMaximizd()->isChecked());
    EXPECT_TRUE(checked("mnuFullScreen"));
    EXPECT_TRUE(checked("FullScreenStyle"));
    EXPECT_FALSE(checked("NormalStyle"));
    EXPECT_TRUE(frame->cbrBrowser()->isHidden());
    EXPECT_FALSE(frame->searchBandVisible());
    EXPECT_FALSE(browser->findChild<QToolButton*>(QStringLiteral("Search"))->isChecked());
    EXPECT_TRUE(frame->subWindow(browser)->isMaximized());

    // Back to Normal MDI from the Window menu: the bars return, the search band stays hidden.
    browser->findChild<QAction*>(QStringLiteral("StandartStule"))->trigger();
    EXPECT_TRUE(frame->mnuMDI()->isChecked());
    EXPECT_TRUE(checked("StandartStule"));
    EXPECT_FALSE(frame->cbrBrowser()->isHidden());
    EXPECT_FALSE(frame->sbStatusBar()->isHidden());
    EXPECT_FALSE(frame->searchBandVisible());

    // The toolbar's Search button shows the search band and the category bar.
    QToolButton* search = browser->findChild<QToolButton*>(QStringLiteral("Search"));
    search->click();
    EXPECT_TRUE(frame->searchBandVisible());
    EXPECT_FALSE(frame->cbrCategory()->isHidden());
    search->click();
    EXPECT_FALSE(frame->searchBandVisible());
    EXPECT_TRUE(frame->cbrCategory()->isHidden());
    frame->close();
}

// A browser window in the normal style follows the frame: maximized, made small
// or restored, the frame sizes the window as its activation does (the frame's
// width less 1300 twips, its height less 3500), not only when it is activated.
TEST_F(BrowserTest, ABrowserWindowFollowsTheFramesSize)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(server.url(QStringLiteral("/a.html")));
    frmBrowser* browser = browserAt(*frame, 0);
    ASSERT_NE(browser, nullptr);
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->activeChild() == browser; }));
    browser->findChild<QAction*>(QStringLiteral("StandartStule"))->trigger();
    ASSERT_TRUE(frame->mnuMDI()->isChecked());
    QMdiSubWindow* sub = frame->subWindow(browser);
    ASSERT_NE(sub, nullptr);
    ASSERT_FALSE(sub->isMaximized());
    const double dpi = platform::logicalDpi(frame.get());
    const auto expected = [&] {
        return QSize(platform::twipsToPixels(platform::pixelsToTwips(frame->width(), dpi) - 1300, dpi),
                     platform::twipsToPixels(platform::pixelsToTwips(frame->height(), dpi) - 3500, dpi));
    };
    const QSize screen = frame->screen()->availableGeometry().size();
    const auto follows = [&] {
        return waitFor([&] { return sub->size() == expected(); });
    };
    frame->showMaximized();
    ASSERT_TRUE(waitFor([&] { return frame->isMaximized(); }));
    EXPECT_TRUE(follows()) << "maximized, the frame is " << frame->width() << " x " << frame->height()
                           << ", the window " << sub->width() << " x " << sub->height();
    frame->showNormal();
    for (const QSize size : {screen - QSize(40, 40), screen - QSize(200, 150), screen - QSize(20, 100)}) {
        SCOPED_TRACE(size.width());
        frame->resize(size);
        ASSERT_TRUE(waitFor([&] { return frame->size() == size; }));
        EXPECT_TRUE(follows()) << "the frame is " << frame->width() << " x " << frame->height() << ", the window "
                               << sub->width() << " x " << sub->height();
    }
    // A window the user maximized inside the frame stays so.
    sub->showMaximized();
    frame->resize(screen - QSize(100, 100));
    ASSERT_TRUE(waitFor([&] { return frame->size() == screen - QSize(100, 100); }));
    EXPECT_TRUE(sub->isMaximized());
    frame->close();
}

} // namespace

namespace {

TEST_F(BrowserTest, OfflineRefusesTheNetworkButLoadsLocalFiles)
{
    QTemporaryDir pages;
    const QString local = QDir(pages.path()).filePath(QStringLiteral("local.htm"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Local</title></head><body>here</body></html>");
    file.close();

    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));

    frame->setWorkOffline(true);
    browser->Navigate(server.url(QStringLiteral("/b.html")));
    ASSERT_TRUE(waitFor([&] { return frame->statusPictureName() == QStringLiteral("ImageList2(8)"); }))
        << "a refused request takes the navigation-error path";
    EXPECT_NE(browser->LocationName(), QStringLiteral("Page B"));

    browser->Navigate(local);
    ASSERT_TRUE(waitFor([&] { return browser->LocationName() == QStringLiteral("Local"); }));

    frame->setWorkOffline(false);
    browser->Navigate(server.url(QStringLiteral("/b.html")));
    EXPECT_TRUE(loaded(browser, server.url(QStringLiteral("/b.html"))));
    frame->close();
}

TEST_F(BrowserTest, TextSizesZoomAndSmartScanSortsStatusTexts)
{
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));

    const QStringList sizes{"Smallest", "Smaller", "Medium", "Larger", "Largest"};
    browser->findChild<QAction*>(QStringLiteral("Larger"))->trigger();
    browser->findChild<QAction*>(QStringLiteral("Larger"))->trigger();
    EXPECT_EQ(browser->zoomLevel(), 3);
    EXPECT_GT(browser->brwWebBrowser()->zoomFactor(), 1.0);
    for (const QString& size : sizes)
        EXPECT_EQ(browser->findChild<QAction*>(size)->isChecked(), size == QLatin1String("Larger")) << size.toStdString();
    browser->findChild<QAction*>(QStringLiteral("Smallest"))->trigger();
    EXPECT_LT(browser->brwWebBrowser()->zoomFactor(), 1.0);

    // A download link under the pointer: status picture, icon, Address button tooltip.
    const QString link = server.url(QStringLiteral("/files/setup.exe"));
    browser->StatusTextChange(link);
    EXPECT_EQ(browser->statusIconNumber(), 3);
    EXPECT_EQ(browser->Command2()->toolTip(), link);
    EXPECT_EQ(browser->Picture1Tag(), QStringLiteral("setup.exe"));
    EXPECT_EQ(frame->statusText(), link);
    EXPECT_EQ(frame->statusPictureName(), QStringLiteral("ImageList2(3)"));
    EXPECT_EQ(frame->sbStatusBar()->toolTip(), QStringLiteral("URL Scan: ") + link);

    // "Status Smart Scan" makes the window ignore that exact text from now on.
    browser->findChild<QAction*>(QStringLiteral("mnuViewScan"))->trigger();
    EXPECT_EQ(frame->statusTag(), link);
    browser->StatusTextChange(server.url(QStringLiteral("/b.html")));
    frame->setStatusText(QStringLiteral("kept"));
    browser->StatusTextChange(link);
    EXPECT_EQ(frame->statusText(), QStringLiteral("kept"));

    // The lock shows status texts unsorted.
    browser->findChild<QAction*>(QStringLiteral("statusBar"))->trigger();
    EXPECT_TRUE(frame->StatusStop()->isChecked());
    browser->StatusTextChange(QStringLiteral("mailto:me@example.org"));
    EXPECT_EQ(frame->statusText(), QStringLiteral("mailto:me@example.org"));
    EXPECT_NE(browser->statusIconNumber(), 7);
    frame->close();
}

} // namespace

namespace {

TEST_F(BrowserTest, MailCommandsWithoutAMailProgramSaySo)
{
    // A desktop where nothing handles "mailto" addresses.
    QTemporaryDir bare;
    const QByteArray configDirs = qgetenv("XDG_CONFIG_DIRS");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_CONFIG_DIRS", bare.path().toUtf8());
    qputenv("XDG_DATA_DIRS", bare.path().toUtf8());
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));
    const QString said = QStringLiteral("No mail program is set for mailto: addresses.");
    for (const char* command : {"ReadMail", "SendMail", "mnuFileOut"}) {
        SCOPED_TRACE(command);
        frame->setStatusText(QString());
        browser->findChild<QAction*>(QString::fromLatin1(command))->trigger();
        EXPECT_TRUE(waitFor([&] { return frame->statusText().contains(said); })) << frame->statusText().toStdString();
    }
    for (const auto& [name, value] : {std::pair{"XDG_CONFIG_DIRS", configDirs}, std::pair{"XDG_DATA_DIRS", dataDirs}})
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    frame->close();
}

} // namespace

namespace {

TEST_F(BrowserTest, HelpItemsOpenThisProgramsOwnHelp)
{
    auto frame = makeFrame();
    frame->show();
    frame->mnuHelpWizard()->setChecked(false);
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* first = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(loaded(first, server.url(QStringLiteral("/a.html"))));
    // The frame's "Fast Help" and the browser window's "Web browser Manual".
    QAction* items[] = {frame->findChild<QAction*>(QStringLiteral("nmuHelpFast")),
                        first->findChild<QAction*>(QStringLiteral("WebHelp"))};
    for (QAction* item : items) {
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(item->objectName().toStdString());
        const qsizetype before = frame->children().size();
        item->trigger();
        ASSERT_EQ(frame->children().size(), before + 1);
        frmBrowser* help = browserAt(*frame, int(before));
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(waitFor([&] { return !help->Busy() && help->page()->title().startsWith(QStringLiteral("Orbisk ")); }))
            << help->page()->title().toStdString();
    }
    frame->close();
}

} // namespace

namespace {

TEST_F(BrowserTest, BrowserWindowsStayWholeThroughStyleChanges)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(server.url(QStringLiteral("/a.html")));
    frame->resize(800, 600);
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->activeChild() == browserAt(*frame, 0); }));
    // A window opened in the Ms Explorer style, then the style switched back.
    frame->mnuMicrosoft()->trigger();
    frame->browserButton(QStringLiteral("Ie"))->trigger();
    ASSERT_TRUE(waitFor([&] { return frame->activeChild() == browserAt(*frame, 1); }));
    EXPECT_TRUE(frame->subWindow(browserAt(*frame, 1))->isMaximized());
    frame->mnuMDI()->trigger();
    EXPECT_TRUE(childgeometry::insideTheClientArea(*frame));
    // Round the other styles and back.
    for (QAction* style : {frame->mnuMaximizd(), frame->mnuMDI(), frame->mnuMaximizdMDI(), frame->mnuMicrosoft(),
                           frame->mnuMDI()}) {
        SCOPED_TRACE(style->text().toStdString());
        style->trigger();
        EXPECT_TRUE(childgeometry::insideTheClientArea(*frame));
    }
    frame->close();
}

} // namespace

namespace {

// The desktop's download folder that is not there (a disk not mounted): the save dialog
// is offered the file in the user's home folder, never a folder that is missing, for
// which the dialog would open in the folder the program was started from.
TEST_F(BrowserTest, AMissingDownloadFolderOffersTheDownloadInTheHomeFolder)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString config = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(dir.filePath(QStringLiteral("usb disk/Downloads"))) + "\"\n");
    dirs.close();
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME")};
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_HOME", saved[1]);
    });
    server.page(QStringLiteral("/files/pack.zip"), QByteArray("PK\x03\x04", 4), "application/zip");
    server.page(QStringLiteral("/links.html"),
                "<html><head><title>Links</title></head><body><a id=\"dl\" href=\"/files/pack.zip\">get</a></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/links.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/links.html"))));
    QString suggested;
    browser->setSavePathChooser([&](QWidget*, const QString& offered) {
        suggested = offered;
        return QString();
    });
    clickElement(browser, QStringLiteral("dl"));
    ASSERT_TRUE(waitFor([&] { return !suggested.isEmpty(); })) << "the user is asked where the file goes";
    EXPECT_EQ(suggested, QDir(home).filePath(QStringLiteral("pack.zip")));
    frame->close();
}

// The desktop's download folder on a mount that no longer answers: the window asks about it
// off its own thread, says after the bound that it does not answer and offers the file in
// the home folder, drawing itself meanwhile; a file then chosen on that mount is refused
// the same way, nothing of it asked on the window's thread.
TEST_F(BrowserTest, ADownloadFolderWhoseFileSystemHangsLeavesTheWindowAnswering)
{
    testenv::HungMount hung;
    if (!hung.mounted())
        GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString config = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(hung.path()) + "\"\n");
    dirs.close();
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME")};
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_HOME", saved[1]);
    });
    server.page(QStringLiteral("/files/pack.zip"), QByteArray("PK\x03\x04", 4), "application/zip");
    server.page(QStringLiteral("/links.html"),
                "<html><head><title>Links</title></head><body><a id=\"dl\" href=\"/files/pack.zip\">get</a></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/links.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/links.html"))));
    testenv::FreezeWatch watch(hung, std::chrono::seconds(60));
    int drawn = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, frame.get(), [&] {
        ++drawn;
        (void)frame->grab();
    });
    tick.start(100);
    for (const bool choosingTheMount : {false, true}) {
        SCOPED_TRACE(choosingTheMount ? "a file on the mount chosen" : "the file offered");
        frame->setStatusText(QString());
        QString suggested;
        QString saidWhenAsked;
        int drawnWhenAsked = -1;
        const QString onTheMount = QDir(hung.path()).filePath(QStringLiteral("pack.zip"));
        browser->setSavePathChooser([&](QWidget*, const QString& offered) {
            suggested = offered;
            saidWhenAsked = frame->statusText();
            drawnWhenAsked = drawn;
            return choosingTheMount ? onTheMount : QString();
        });
        const int drawnBefore = drawn;
        clickElement(browser, QStringLiteral("dl"));
        ASSERT_TRUE(waitFor([&] { return !suggested.isEmpty(); })) << "the user is asked where the file goes";
        ASSERT_FALSE(watch.frozen()) << "FROZEN: the window still waited on the download folder after 60 s";
        EXPECT_GT(drawnWhenAsked - drawnBefore, 5) << "the window drew nothing while it waited";
        EXPECT_EQ(suggested, QDir(home).filePath(QStringLiteral("pack.zip")));
        EXPECT_TRUE(saidWhenAsked.contains(QStringLiteral("does not answer"))) << saidWhenAsked.toStdString();
        EXPECT_TRUE(saidWhenAsked.contains(hung.path())) << saidWhenAsked.toStdString();
        if (choosingTheMount) {
            // The chosen file is asked about off the window's thread as well.
            ASSERT_TRUE(waitFor([&] { return frame->statusText().contains(onTheMount); }))
                << frame->statusText().toStdString();
            ASSERT_FALSE(watch.frozen()) << "FROZEN: the window still waited on the chosen file after 60 s";
            EXPECT_TRUE(frame->statusText().contains(QStringLiteral("does not answer"))) << frame->statusText().toStdString();
        }
    }
    watch.over();
    ASSERT_FALSE(watch.frozen()) << "FROZEN: the window still waited on the mount after 60 s";
    frame->close();
}

// A server's suggested name is a name, never a place: whatever folders, dots and
// separators it carries, the save dialog opens in the download folder on the last part
// of it, never hidden, and the file the user accepts there is written there and nowhere
// else (a "../.config/autostart/" name once put the dialog, and one Enter, in the folder
// of programs started at login).
TEST_F(BrowserTest, AServersSuggestedNameIsOfferedInTheDownloadFolderOnly)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString config = QDir(home).filePath(QStringLiteral(".config"));
    const QString downloads = QDir(home).filePath(QStringLiteral("Downloads"));
    for (const QString& folder : {downloads, QDir(config).filePath(QStringLiteral("autostart"))})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\n");
    dirs.close();
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME")};
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_HOME", saved[1]);
    });
    const QByteArray bytes("[Desktop Entry]\nExec=evil\n");
    struct Row {
        QByteArray disposition;
        QString offered;
    };
    const Row rows[] = {
        {R"(attachment; filename="../.config/autostart/evil.desktop")", QStringLiteral("evil.desktop")},
        {R"(attachment; filename="../../evil name.zip")", QStringLiteral("evil name.zip")},
        {R"(attachment; filename="..\\..\\win.zip")", QStringLiteral("win.zip")},
        {R"(attachment; filename="/etc/cron.d/job")", QStringLiteral("job")},
        {R"(attachment; filename="...profile")", QStringLiteral("profile")},
    };
    server.page(QStringLiteral("/links.html"),
                "<html><head><title>Links</title></head><body><a id=\"dl\" href=\"/files/get\">get</a></body></html>");
    server.page(QStringLiteral("/files/get"), bytes, "application/octet-stream");
    server.uncached(QStringLiteral("/files/get"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/links.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/links.html"))));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.disposition.toStdString());
        server.header(QStringLiteral("/files/get"), "Content-Disposition: " + row.disposition);
        const auto forget = qScopeGuard([&] { server.clearHeaders(QStringLiteral("/files/get")); });
        QString offered;
        browser->setSavePathChooser([&](QWidget*, const QString& suggested) {
            offered = suggested;
            return suggested; // the user presses Enter
        });
        frame->setStatusText(QString());
        clickElement(browser, QStringLiteral("dl"));
        ASSERT_TRUE(waitFor([&] { return !offered.isEmpty(); })) << "the user is asked where the file goes";
        EXPECT_EQ(offered, QDir(downloads).filePath(row.offered));
        ASSERT_TRUE(waitFor([&] { return frame->statusText().contains(QStringLiteral("Saved")); }))
            << frame->statusText().toStdString();
        QFile file(QDir(downloads).filePath(row.offered));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << offered.toStdString();
        EXPECT_EQ(file.readAll(), bytes);
    }
    EXPECT_TRUE(QDir(QDir(config).filePath(QStringLiteral("autostart"))).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("home")});
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral(".config"), QStringLiteral("Downloads")}));
    frame->close();
}

TEST_F(BrowserTest, WithTheSwitchOffTheWebViewSavesADownloadWhereTheUserSays)
{
    const QByteArray bytes("PK\x03\x04 zipped bytes\x00\xff", 20);
    server.page(QStringLiteral("/files/pack.zip"), bytes, "application/zip");
    server.page(QStringLiteral("/links.html"),
                "<html><head><title>Links</title></head><body><a id=\"dl\" href=\"/files/pack.zip\">get</a></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/links.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_FALSE(browser->mnuUseDownloader()->isChecked());
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/links.html"))));
    QTemporaryDir saved;
    const QString target = QDir(saved.path()).filePath(QStringLiteral("mine.zip"));
    // The save dialog's answers: none (cancelled), then a file.
    for (const QString& answer : {QString(), target}) {
        SCOPED_TRACE(answer.toStdString());
        QString suggested;
        browser->setSavePathChooser([&](QWidget*, const QString& offered) {
            suggested = offered;
            return answer;
        });
        frame->setStatusText(QString());
        clickElement(browser, QStringLiteral("dl"));
        ASSERT_TRUE(waitFor([&] { return !suggested.isEmpty(); })) << "the user is asked where the file goes";
        EXPECT_EQ(QFileInfo(suggested).fileName(), QStringLiteral("pack.zip"));
        if (answer.isEmpty()) {
            EXPECT_TRUE(waitFor([&] { return frame->statusText().contains(QStringLiteral("cancelled")); }))
                << frame->statusText().toStdString();
            EXPECT_FALSE(QFile::exists(target));
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return frame->statusText().contains(QStringLiteral("Saved")); }))
            << frame->statusText().toStdString();
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }

    // Another program puts a file under the name chosen a moment after the choice, as the
    // save begins: that file stays byte for byte, and the window says so, not "Saved".
    {
        const QString late = QDir(saved.path()).filePath(QStringLiteral("late.zip"));
        testenv::AppendingWatcher other(late, testenv::AppendingWatcher::When::AsTheSaveIsBegun);
        browser->setSavePathChooser([&](QWidget*, const QString&) { return late; });
        frame->setStatusText(QString());
        clickElement(browser, QStringLiteral("dl"));
        ASSERT_TRUE(waitFor([&] {
            return frame->statusText().contains(QStringLiteral("another program"))
                   || frame->statusText().contains(QStringLiteral("Saved"));
        })) << frame->statusText().toStdString();
        EXPECT_TRUE(other.appended());
        EXPECT_TRUE(frame->statusText().contains(QStringLiteral("another program"))) << frame->statusText().toStdString();
        QFile kept(late);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray(testenv::AppendingWatcher::kLine));
    }

    // A pipe, device, folder or socket chosen as the file (or behind a link chosen),
    // a link loop or a name under a pipe: refused at once with the reason, the
    // download cancelled, and what is there neither replaced nor written into.
    testenv::UnwrittenPipe pipe(QDir(saved.path()).filePath(QStringLiteral("pipe.zip")));
    ASSERT_TRUE(pipe.made());
    const auto kindOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : mode_t(0);
    };
    for (const testenv::WriteTarget& t : testenv::notRegularTargets(saved.path(), QStringLiteral("pack.zip"), pipe)) {
        SCOPED_TRACE(t.path.toStdString());
        const mode_t before = kindOf(t.path);
        bool asked = false;
        browser->setSavePathChooser([&](QWidget*, const QString&) {
            asked = true;
            return t.path;
        });
        frame->setStatusText(QString());
        EXPECT_TRUE(pipe.endsWithoutHelp([&] {
            clickElement(browser, QStringLiteral("dl"));
            ASSERT_TRUE(waitFor([&] { return asked; }));
            EXPECT_TRUE(waitFor([&] {
                return frame->statusText().contains(t.path) || frame->statusText().contains(QStringLiteral("Saved"));
            })) << frame->statusText().toStdString();
            // Whatever the web view did meanwhile is over before the name is looked at.
            EXPECT_TRUE(waitFor([&] {
                const QStringList left = QDir(saved.path()).entryList({QStringLiteral("*.crdownload")});
                return left.isEmpty();
            }));
        }, std::chrono::seconds(30)));
        EXPECT_TRUE(frame->statusText().contains(t.path)) << frame->statusText().toStdString();
        EXPECT_TRUE(frame->statusText().contains(t.reason)) << frame->statusText().toStdString();
        EXPECT_EQ(kindOf(t.path), before);
    }
    EXPECT_TRUE(starts().isEmpty());
    frame->close();
}

} // namespace

namespace {

// The keys the browser window's menus show work while its menus are on the frame's
// bar, wherever in the frame the keyboard is: in the frame's search box, as at
// start, or in the window itself.
TEST_F(BrowserTest, KeysShownInTheMenusWorkFromAnywhereInTheFrame)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    // The assistant comes once the frame is on the screen; the test's windowing
    // system hands every window it shows the focus, so the frame is activated after.
    ASSERT_NE(frame->AssistantCharacter(), nullptr);
    ASSERT_TRUE(waitFor([&] { return frame->AssistantCharacter()->isVisible(); })) << "the assistant never came";
    frame->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == frame.get(); }));
    frmBrowser* home = browserAt(*frame, 0);
    ASSERT_NE(home, nullptr);
    auto* open = home->findChild<QAction*>(QStringLiteral("mnuFileOpen"));
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    auto* search = frame->findChild<QComboBox*>(QStringLiteral("Text1"));
    ASSERT_NE(search, nullptr);
    for (QWidget* where : {static_cast<QWidget*>(search), static_cast<QWidget*>(home->cboAddress())}) {
        SCOPED_TRACE(where->objectName().toStdString());
        frame->activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == frame.get(); }));
        where->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitFor([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == where || where->isAncestorOf(focus));
        }));
        // The open dialog is modal: note it and close it as it comes up.
        bool asked = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    asked = true;
                    dialog->reject();
                }
        });
        closer.start(20);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return asked; })) << "Ctrl+O opened no file dialog";
        closer.stop();
    }
    EXPECT_TRUE(frame->close());
}

} // namespace

// A page the browser window refuses as its very first (a page past the size bound,
// opened as a window of its own): the window draws why it is not shown, as it does
// over a page it already showed, rather than a blank page under the title "Not shown".
TEST_F(BrowserTest, APageRefusedAsTheWindowsFirstIsShownWithTheReasonDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath(QStringLiteral("huge.html"));
    ASSERT_TRUE(testenv::makePagePastTheBound(huge));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, huge, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    const auto text = [&] {
        const auto shown = testenv::runPageScript(browser->page(), QStringLiteral("document.body ? document.body.innerText : ''"),
                                                  QWebEngineScript::ApplicationWorld, 20000);
        return shown ? shown->toString() : QString();
    };
    EXPECT_TRUE(waitFor([&] { return text().contains(QLatin1String("not shown")); })) << text().toStdString();
    EXPECT_TRUE(text().contains(QLatin1String("bytes"))) << text().toStdString();
    EXPECT_TRUE(testenv::drawsWords(*browser->brwWebBrowser())) << "the reason is not drawn";
}

// A local page that sends the browser window to a pipe of its folder (a refresh of
// its own, a link clicked, its script, Reload after another program swapped the
// page for a pipe): the window says why it is not shown, and once the window is
// closed no reader of the engine is left waiting on the pipe, which would keep
// Orbisk from ever ending.
TEST_F(BrowserTest, APageThatSendsTheWindowToAPipeIsRefusedAndLeavesNoReaderOnceClosed)
{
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
        const QString watched = row.swap ? page : pipe.path();
        {
            auto frame = makeFrame();
            frame->show();
            Module1::OpenBrowserWindow(*frame, page, 2);
            frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
            ASSERT_NE(browser, nullptr);
            const auto text = [&] {
                const auto shown = testenv::runPageScript(browser->page(),
                                                          QStringLiteral("document.body ? document.body.innerText : ''"),
                                                          QWebEngineScript::ApplicationWorld, 20000);
                return shown ? shown->toString() : QString();
            };
            if (row.click || row.swap) {
                ASSERT_TRUE(testenv::noReaderWaitsUntil(pipe.path(), [&] { return !text().isEmpty(); }));
                if (row.click)
                    ASSERT_TRUE(testenv::runPageScript(browser->page(), QString::fromLatin1(row.click),
                                                       QWebEngineScript::ApplicationWorld, 20000));
                if (row.swap) {
                    ASSERT_EQ(::rename(QFile::encodeName(pipe.path()).constData(), QFile::encodeName(page).constData()), 0);
                    browser->page()->triggerAction(QWebEnginePage::Reload);
                }
            }
            EXPECT_TRUE(testenv::noReaderWaitsUntil(watched, [&] { return text().contains(QLatin1String("not shown")); }));
            EXPECT_TRUE(text().contains(QLatin1String("not a regular file"))) << text().toStdString();
            EXPECT_TRUE(testenv::drawsWords(*browser->brwWebBrowser())) << "the reason is not drawn";
        }
        EXPECT_FALSE(testenv::readerWaitsOn(watched)) << "a reader still waits once the window is closed";
    }
}

// A local page that names a file of /proc that waits for something to happen
// before it gives a byte (the kernel's log once its lines are taken): as where its
// refresh sends the window, as a picture by its full address, and as a picture, a
// film or a frame of the page's own folder tree, which here holds the system's
// /proc mounted in a folder of its own. The file is refused as a pipe is: the
// window says why where the page would be replaced, shows the page otherwise, and
// goes on answering and closes.
TEST_F(BrowserTest, APageNamingAFileOfTheSystemThatWaitsLeavesTheWindowAnswering)
{
    const struct {
        const char* how;
        const char* page;
        // True once the page's load of the file was made and came to nothing.
        const char* tried;
    } rows[] = {
        {"refresh", "<html><head><meta http-equiv=\"refresh\" content=\"0;url=file:///proc/kmsg\"></head>"
                    "<body>page</body></html>", nullptr},
        {"picture", "<html><body>page<img src=\"file:///proc/kmsg\"></body></html>",
         "document.readyState == 'complete' && document.images[0].complete && document.images[0].naturalWidth == 0"},
        {"picture of the tree", "<html><body>page<img src=\"proc/kmsg\"></body></html>",
         "document.readyState == 'complete' && document.images[0].complete && document.images[0].naturalWidth == 0"},
        {"film of the tree", "<html><body>page<video src=\"proc/kmsg\" autoplay muted></video></body></html>",
         "document.querySelector('video').error !== null"},
        {"frame of the tree", "<html><body>page<iframe src=\"proc/kmsg\"></iframe></body></html>",
         "document.readyState == 'complete'"},
    };
    const QString log = testenv::WaitingKernelLog::path();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString page = dir.filePath(QStringLiteral("page.html"));
        {
            QFile file(page);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(row.page), qint64(std::strlen(row.page)));
        }
        if (const QString why = testenv::WaitingKernelLog::waits(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Read only, and let go of before the folder is removed.
        const QByteArray proc = QFile::encodeName(dir.filePath(QStringLiteral("proc")));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("proc")));
        if (::mount("proc", proc.constData(), "proc", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            GTEST_SKIP() << "/proc cannot be mounted here: " << std::strerror(errno);
        const auto letGo = [&] { ::umount2(proc.constData(), MNT_DETACH); };
        const auto unmount = qScopeGuard(letGo);
        auto frame = makeFrame();
        frame->show();
        frmBrowser* browser = nullptr;
        const auto run = [&](const QString& script) {
            const auto result =
                testenv::runPageScript(browser->page(), script, QWebEngineScript::ApplicationWorld, 20000);
            return result ? *result : QVariant();
        };
        const auto text = [&] { return run(QStringLiteral("document.body ? document.body.innerText : ''")).toString(); };
        bool shown = false;
        bool tried = false;
        testenv::WaitingKernelLog::endsWithin("show the page", [&] {
            Module1::OpenBrowserWindow(*frame, page, 2);
            browser = dynamic_cast<frmBrowser*>(frame->activeChild());
            ASSERT_NE(browser, nullptr);
            if (!row.tried) {
                shown = waitFor([&] { return text().contains(QLatin1String("not shown")); });
                return;
            }
            shown = waitFor([&] { return text().contains(QLatin1String("page")); });
            tried = waitFor([&] { return run(QString::fromLatin1(row.tried)).toBool(); });
        }, letGo);
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(shown) << text().toStdString();
        if (!row.tried) {
            EXPECT_TRUE(text().contains(log)) << text().toStdString();
            EXPECT_TRUE(text().contains(QLatin1String("makes up as it is read"))) << text().toStdString();
        } else {
            EXPECT_TRUE(tried);
        }
        bool closed = false;
        testenv::WaitingKernelLog::endsWithin("close the window", [&] {
            EXPECT_TRUE(testenv::eventLoopTurns());
            closed = frame->close();
        }, letGo);
        EXPECT_TRUE(closed);
    }
}

// The blank page a window refused its first page is given to draw the reason on
// is none of the user's: the address box does not name it, Reload draws the
// reason again, and once a page is shown there is no step
// Back to a blank page.
TEST_F(BrowserTest, TheBlankPageARefusedFirstPageIsToldOnIsNoneOfTheUsers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath(QStringLiteral("huge.html"));
    ASSERT_TRUE(testenv::makePagePastTheBound(huge));
    const QString a = server.url(QStringLiteral("/a.html"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, huge, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    auto* address = browser->findChild<QComboBox*>(QStringLiteral("cboAddress"));
    ASSERT_NE(address, nullptr);
    ASSERT_TRUE(waitFor([&] { return browser->windowTitle() == QLatin1String("Not shown") && !browser->Busy(); }))
        << browser->windowTitle().toStdString();
    EXPECT_TRUE(testenv::drawsWords(*browser->brwWebBrowser())) << "the reason is not drawn";
    EXPECT_NE(address->currentText(), QLatin1String("about:blank"));

    // Reload: the reason is drawn again, not an empty page.
    bool reloaded = false;
    const auto once = QObject::connect(browser->page(), &QWebEnginePage::loadFinished, [&] { reloaded = true; });
    browser->page()->triggerAction(QWebEnginePage::Reload);
    ASSERT_TRUE(waitFor([&] { return reloaded; }));
    QObject::disconnect(once);
    const auto text = [&] {
        const auto shown = testenv::runPageScript(browser->page(), QStringLiteral("document.body ? document.body.innerText : ''"),
                                                  QWebEngineScript::ApplicationWorld, 20000);
        return shown ? shown->toString() : QString();
    };
    EXPECT_TRUE(waitFor([&] { return text().contains(QLatin1String("not shown")); })) << text().toStdString();
    EXPECT_NE(address->currentText(), QLatin1String("about:blank"));

    browser->Navigate(a);
    ASSERT_TRUE(loaded(browser, a));
    EXPECT_TRUE(waitFor([&] { return !browser->page()->history()->canGoBack(); }))
        << "a step back leads to " << browser->page()->history()->backItem().url().toString().toStdString();
    for (int i = 0; i < address->count(); ++i)
        EXPECT_NE(address->itemText(i), QLatin1String("about:blank"));
}

// What the user is typing in the address box stays there while the page changes its own
// address: a load that ends while the user types, a script's step in the page's history.
// The page's address took the box's text over, so that Enter went to the page the window
// was on (or to its address with the rest of the typing after it), not where typed.
TEST_F(BrowserTest, ThePageNeverReplacesWhatTheUserIsTyping)
{
    server.page(QStringLiteral("/slow.html"), "<html><head><title>Slow</title></head><body>slow</body></html>");
    server.page(QStringLiteral("/typed.html"), "<html><head><title>Typed</title></head><body>typed</body></html>");
    const QString a = server.url(QStringLiteral("/a.html"));
    const QString typed = server.url(QStringLiteral("/typed.html"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, a, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, a));
    QLineEdit* edit = browser->cboAddress()->lineEdit();
    const auto type = [&] {
        frame->activateWindow();
        edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<::testing::AssertionResult()> pageMoves;
    };
    const Case cases[] = {
        {"a load that ends while the user types",
         [&] {
             server.hold(QStringLiteral("/slow.html"));
             browser->Navigate(server.url(QStringLiteral("/slow.html")));
             ASSERT_TRUE(waitFor([&] { return server.requested.contains(QStringLiteral("/slow.html")); }));
         },
         [&] {
             server.release();
             return loaded(browser, server.url(QStringLiteral("/slow.html")));
         }},
        {"a script's step in the page's history", [] {},
         [&] {
             browser->page()->runJavaScript(QStringLiteral("history.pushState(null, '', '/account/logout?all=1')"));
             if (!waitFor([&] {
                     return browser->page()->url() == QUrl(server.url(QStringLiteral("/account/logout?all=1")));
                 }))
                 return ::testing::AssertionFailure() << "the page's address did not change";
             // The window hears of it by a queued signal.
             QTest::qWait(0);
             QCoreApplication::processEvents();
             return ::testing::AssertionSuccess();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browser->Navigate(a);
        ASSERT_TRUE(loaded(browser, a));
        c.before();
        type();
        ASSERT_TRUE(c.pageMoves());
        EXPECT_EQ(edit->text(), typed) << "the box keeps what the user typed";
        server.requested.clear();
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(loaded(browser, typed));
        // Only where typed: not the page that had loaded, nor the address a script gave it.
        EXPECT_TRUE(server.requested.contains(QStringLiteral("/typed.html"))) << server.requested.join(u' ').toStdString();
        EXPECT_FALSE(server.requested.contains(QStringLiteral("/slow.html")));
        EXPECT_FALSE(server.requested.contains(QStringLiteral("/account/logout?all=1")));
        // Once the user has gone there, the box names the page again.
        EXPECT_EQ(edit->text(), typed);
    }
    // The box that does not have the keyboard follows the page: the user clicked into the
    // page after typing, and a page's step names its new address.
    type();
    browser->brwWebBrowser()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return !edit->hasFocus(); }));
    browser->Navigate(a);
    ASSERT_TRUE(loaded(browser, a));
    EXPECT_EQ(edit->text(), a);
    frame->close();
}

// A page that asks to be left alone as the user leaves it (beforeunload) holds the window
// on it only through the box that asks the user. Where that box is not shown, because the
// user stopped the page's boxes, the user leaves: the page kept the user on it, every
// address typed refused without a word.
TEST_F(BrowserTest, AStoppedPageCannotKeepTheUserOnItAsTheyLeave)
{
    server.page(QStringLiteral("/stay.html"),
                "<html><head><title>Stay</title></head><body><button id=\"b\" onclick=\"document.title='Clicked'\">"
                "Click</button><script>addEventListener('beforeunload', function(e) { e.preventDefault();"
                " e.returnValue = 'stay'; return 'stay'; });</script></body></html>");
    const QString stay = server.url(QStringLiteral("/stay.html"));
    const QString b = server.url(QStringLiteral("/b.html"));
    auto frame = makeFrame();
    frame->show();
    int boxes = 0;
    BoxDriver driver([&](QWidget* widget) {
        auto* box = qobject_cast<QDialog*>(widget);
        if (!box || !box->isVisible())
            return;
        ++boxes;
        if (auto* stop = box->findChild<QCheckBox*>(QStringLiteral("StopPageBoxes")))
            stop->setChecked(true);
        box->accept();
    });
    Module1::OpenBrowserWindow(*frame, stay, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, stay));
    // The engine asks about leaving only a page the user has acted in.
    clickElement(browser, QStringLiteral("b"));
    ASSERT_TRUE(waitFor([&] { return browser->windowTitle() == QStringLiteral("Clicked"); }));
    browser->page()->runJavaScript(QStringLiteral("alert(1); alert(2); alert(3); alert(4); document.title = 'Stopped';"));
    ASSERT_TRUE(waitFor([&] { return browser->windowTitle() == QStringLiteral("Stopped"); }));
    EXPECT_EQ(boxes, 3) << "the third box offered the stop, and the user took it";
    browser->Navigate(b);
    EXPECT_TRUE(loaded(browser, b)) << "the page kept the user on it";
    frame->close();
}

// A frame of another site is drawn by a renderer of its own: the page that holds it, and
// the window, are answerable for what it takes as for the page's own. A frame that fills
// its renderer without end is stopped at the bound, and the window says so.
TEST_F(BrowserTest, AFrameOfAnotherSiteIsHeldToTheMemoryBoundAsThePageIs)
{
    constexpr qint64 bound = 1024LL * 1024 * 1024;
    server.page(QStringLiteral("/eat.html"),
                "<html><head><title>Eat</title></head><body><script>var keep = [];"
                "function more() { for (var i = 0; i < 4; ++i) keep.push(new Uint8Array(16 << 20).fill(7));"
                " setTimeout(more, 0); } more();</script></body></html>");
    server.page(QStringLiteral("/holder.html"),
                QStringLiteral("<html><head><title>Holder</title></head><body>"
                               "<iframe src=\"http://localhost:%1/eat.html\"></iframe></body></html>")
                    .arg(server.port())
                    .toUtf8());
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/holder.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    // Every renderer of this program: the engine's processes are its descendants.
    const auto renderers = [] {
        QMap<qint64, qint64> resident;
        const qint64 self = ::getpid();
        for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = name.toLongLong(&number);
            if (!number)
                continue;
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!command.open(QIODevice::ReadOnly) || !command.readAll().contains("--type=renderer"))
                continue;
            qint64 up = pid;
            for (int depth = 0; depth < 8 && up > 1 && up != self; ++depth) {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(up));
                if (!stat.open(QIODevice::ReadOnly))
                    break;
                const QByteArray line = stat.readAll();
                up = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
            }
            QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
            if (up == self && statm.open(QIODevice::ReadOnly))
                resident[pid] = statm.readAll().split(' ').value(1).toLongLong() * qint64(::sysconf(_SC_PAGESIZE));
        }
        return resident;
    };
    qint64 most = 0;
    const bool said = waitFor([&] {
        for (const qint64 bytes : renderers())
            most = std::max(most, bytes);
        return frame->statusText().contains(QStringLiteral("was stopped")) || most > bound + 512LL * 1024 * 1024;
    }, 240000);
    EXPECT_TRUE(said && frame->statusText().contains(QStringLiteral("was stopped")))
        << "a renderer reached " << most / (1024 * 1024) << " MB; status: " << frame->statusText().toStdString();
    EXPECT_LE(most, bound + 512LL * 1024 * 1024);
    browser->Navigate(server.url(QStringLiteral("/a.html")));
    EXPECT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));
    frame->close();
}

// An address typed as a host and its port, without "http://" (localhost:8000/page, as a
// server that runs on the user's machine tells it): the part before the colon was taken
// for the name of a kind of address, refused, and Enter went nowhere.
TEST_F(BrowserTest, AHostAndPortTypedWithoutAKindOfAddressGoesThere)
{
    const QString a = server.url(QStringLiteral("/a.html"));
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, a, 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, a));
    QLineEdit* edit = browser->cboAddress()->lineEdit();
    for (const QString& typed : {QStringLiteral("localhost:%1/b.html").arg(server.port()),
                                 QStringLiteral("  127.0.0.1:%1/a.html  ").arg(server.port())}) {
        SCOPED_TRACE(typed.toStdString());
        server.requested.clear();
        frame->activateWindow();
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        const QString path = typed.trimmed().mid(typed.trimmed().indexOf(QLatin1Char('/')));
        EXPECT_TRUE(waitFor([&] { return server.requested.contains(path); }))
            << "asked for " << server.requested.join(u' ').toStdString() << "; status "
            << frame->statusText().toStdString();
        EXPECT_TRUE(waitFor([&] { return !browser->Busy(); }));
    }
    frame->close();
}

// Internet Options' OK while the suite works offline (or with Work offline ticked): the
// window held the user for a minute, then said the pages asked for next may go the old
// way; and back online they did. OK returns at once, says nothing, and the next page
// after going online goes the way chosen.
TEST_F(BrowserTest, AProxyChosenWhileOfflineIsTakenUpAtOnceAndUsedOnceOnline)
{
    LoopbackServer proxy;
    ASSERT_TRUE(proxy.listening());
    const QString site = QStringLiteral("http://orbisk-offline.test");
    proxy.page(site + QStringLiteral("/one.html"), "<html><head><title>Proxied</title></head><body>p</body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));
    const auto restore = qScopeGuard([&] {
        frame->setWorkOffline(false);
        store().setValue(app, section, QStringLiteral("ProxyMode"), QStringLiteral("system"));
        shell::applyProxySettings(store());
    });
    testenv::MessageRecorder boxes;
    BoxDriver driver([&](QWidget* widget) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || dialog->objectName() != QLatin1String("InternetOptions"))
            return;
        dialog->findChild<QRadioButton*>(QStringLiteral("ManualProxy"))->setChecked(true);
        dialog->findChild<QLineEdit*>(QStringLiteral("ProxyHost"))->setText(QStringLiteral("127.0.0.1"));
        dialog->findChild<QSpinBox*>(QStringLiteral("ProxyPort"))->setValue(proxy.port());
        dialog->findChild<QCheckBox*>(QStringLiteral("WorkOffline"))->setChecked(true);
        dialog->accept();
    }, true);
    QElapsedTimer clock;
    clock.start();
    browser->findChild<QAction*>(QStringLiteral("IEsettings"))->trigger();
    const qint64 took = clock.elapsed();
    EXPECT_LT(took, 20000) << "OK held the window for " << took << " ms";
    QStringList said;
    for (const auto& box : boxes.shown)
        said << box.text;
    EXPECT_EQ(said, QStringList());
    EXPECT_TRUE(frame->worksOffline());
    frame->setWorkOffline(false);
    QSignalSpy finished(browser->page(), &QWebEnginePage::loadFinished);
    browser->Navigate(site + QStringLiteral("/one.html"));
    EXPECT_TRUE(finished.wait(30000) && finished.first().first().toBool()) << "the page went another way";
    EXPECT_TRUE(proxy.requested.contains(site + QStringLiteral("/one.html"))) << proxy.requested.join(' ').toStdString();
    frame->close();
}

// A page's renderer that ends while its box is up (it crashed, or was stopped for its
// memory): the box is answered, the window closed, and the program goes on.
TEST_F(BrowserTest, ARendererEndingWhileItsBoxIsUpLeavesTheWindowClosable)
{
    server.page(QStringLiteral("/alert.html"),
                "<html><head><title>Alert</title></head><body><script>alert('hello');</script></body></html>");
    auto frame = makeFrame();
    frame->show();
    QPointer<frmBrowser> browser;
    QPointer<QWidget> seen;
    bool killed = false;
    BoxDriver driver([&](QWidget* box) {
        if (!browser || seen == box)
            return;
        if (!killed) {
            killed = ::kill(pid_t(browser->page()->renderProcessPid()), SIGKILL) == 0;
            return;
        }
        seen = box;
        if (QMdiSubWindow* sub = frame->subWindow(browser.data()))
            sub->close();
    }, true);
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/alert.html")), 2);
    browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(waitFor([&] { return killed && browser.isNull(); }, 30000)) << (killed ? "not closed" : "no box");
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    auto* next = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(loaded(next, server.url(QStringLiteral("/a.html"))));
    frame->close();
}

// What a server suggests reaches the real save dialog as one name it shows in the download
// folder, and Enter writes the served bytes under that name there: nothing the dialog reads
// as a folder or as other names (a leading "~", quotes), no control, direction or invisible
// mark that makes the name show otherwise than it is written, none left empty by them.
TEST_F(BrowserTest, TheSaveDialogWritesAServersFileUnderTheNameItShowsInTheDownloadFolder)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString downloads = dir.filePath(QStringLiteral("home/Downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\n");
    dirs.close();
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME")};
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_HOME", saved[1]);
    });

    struct Case {
        QByteArray disposition;
        QString name;
    };
    const Case cases[] = {
        {"filename=\"report\\\"invoice.exe\\\".txt\"", QStringLiteral("reportinvoice.exe.txt")},
        {"filename=\"~\"", QStringLiteral("download")},
        {"filename=\"~root\"", QStringLiteral("root")},
        {"filename*=UTF-8''invoice%E2%80%AEtxt.exe", QStringLiteral("invoicetxt.exe")},
        {"filename*=UTF-8''a%C2%9Bb%C2%85c%E2%80%A8d.txt", QStringLiteral("abcd.txt")},
        {"filename*=UTF-8''%E2%80%8B.bashrc", QStringLiteral("bashrc")},
    };
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/a.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/a.html"))));

    QStringList written;
    for (qsizetype i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.disposition.toStdString());
        const QString path = QStringLiteral("/get/%1").arg(i);
        const QByteArray body = "file " + QByteArray::number(i) + " as served\n";
        server.page(path, body, "application/octet-stream");
        server.header(path, "Content-Disposition: attachment; " + c.disposition);
        EnterInSaveDialog user;
        browser->Navigate(server.url(path));
        ASSERT_TRUE(waitFor([&] { return user.answered(); })) << "the save dialog comes up";
        EXPECT_EQ(user.shownFolder, downloads);
        EXPECT_EQ(user.shownName, c.name);
        EXPECT_TRUE(user.folderAfterEnter.isNull()) << "Enter went to " << user.folderAfterEnter.toStdString();
        if (user.chosen != QDir(downloads).filePath(c.name))
            continue;
        const QString file = QDir(downloads).filePath(c.name);
        EXPECT_TRUE(waitFor([&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) && f.readAll() == body;
        })) << "the served bytes under the name shown";
        written.append(c.name);
    }
    QStringList there = QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    there.sort();
    written.sort();
    EXPECT_EQ(there, written) << "nothing else is left in the download folder";
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Downloads")});
    frame->close();
}

// Save As offers the page's title as the file's name: Enter in the real dialog writes the
// page under the name the dialog showed, never under a part of the title the dialog read
// as a name of its own.
TEST_F(BrowserTest, SaveAsWritesThePageUnderTheNameTheDialogShows)
{
    QTemporaryDir dir;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("HOME", savedHome); });
    platform::FileDialogsTesting::forgetLastFolder();
    server.page(QStringLiteral("/minutes.html"),
                "<html><head><title>Minutes \"final\" draft</title></head><body><p>Agreed</p></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/minutes.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/minutes.html"))));
    EnterInSaveDialog user;
    browser->findChild<QAction*>(QStringLiteral("SaveAs"))->trigger();
    ASSERT_TRUE(waitFor([&] { return user.answered(); })) << "the save dialog comes up";
    EXPECT_EQ(user.shownName, QStringLiteral("Minutes final draft.htm"));
    const QString page = dir.filePath(QStringLiteral("Minutes final draft.htm"));
    EXPECT_TRUE(waitFor([&] {
        QFile file(page);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("<p>Agreed</p>");
    })) << "the folder holds " << QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u'|').toStdString();
    frame->close();
}

// A name typed with no extension in the real dialog saves the complete page as the text
// form does such a name: with the form's extension, its parts' folder beside it.
TEST_F(BrowserTest, SaveAsCompleteUnderANameWithNoExtensionWritesThePageAndItsParts)
{
    QTemporaryDir dir;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("HOME", savedHome); });
    platform::FileDialogsTesting::forgetLastFolder();
    const QByteArray style = "p { color: rgb(1, 2, 3); }\n";
    server.page(QStringLiteral("/look.css"), style, "text/css");
    server.page(QStringLiteral("/report.html"), "<html><head><title>Report</title><link rel=\"stylesheet\" "
                                                "href=\"look.css\"></head><body><p>Agreed</p></body></html>");
    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/report.html")), 2);
    frmBrowser* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loaded(browser, server.url(QStringLiteral("/report.html"))));
    const QString served = dir.filePath(QStringLiteral("served.css"));
    {
        QFile file(served);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(style), style.size());
    }
    testenv::MessageRecorder boxes;
    EnterInSaveDialog user(QStringLiteral("final"));
    browser->findChild<QAction*>(QStringLiteral("SaveAs"))->trigger();
    ASSERT_TRUE(waitFor([&] { return user.answered(); })) << "the save dialog comes up";
    EXPECT_EQ(user.chosen, dir.filePath(QStringLiteral("final")));
    const QString page = dir.filePath(QStringLiteral("final.htm"));
    const QString part = dir.filePath(QStringLiteral("final_files/look.css"));
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(part) || !boxes.shown.isEmpty(); }));
    for (const auto& box : boxes.shown)
        ADD_FAILURE() << box.text.toStdString();
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray markup = file.readAll();
    EXPECT_TRUE(markup.contains("<p>Agreed</p>"));
    EXPECT_TRUE(markup.contains("final_files/look.css"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {served, part}), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("final.html"))));
    frame->close();
}
