#include "downloader/frmexist.h"
#include "downloader/frmmain.h"
#include "downloader/frmsettings.h"
#include "downloader/pagetext.h"

#include "tests/downloader/peers.h"
#include "tests/support/testenv.h"

#include "platform/widgets/richtextbox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using downloader::frmMain;

namespace {

const QString kApp = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");

class DownloaderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        user.removeSection(kApp, kSection);
    }
    void TearDown() override
    {
        for (QPointer<frmMain>& w : windows)
            if (w)
                w->close();
        QCoreApplication::processEvents();
    }

    frmMain* open(const QStringList& args, const QString& mode = {}, bool load = true)
    {
        if (!mode.isNull())
            user.setValue(kApp, kSection, "DownloadCommand", mode);
        auto* w = new frmMain({CRegister(machine.path()), user, args, install.path()});
        windows << w;
        if (load)
            w->Form_Load();
        return w;
    }
    template <typename T>
    static T* child(QObject* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QString status(frmMain* w) { return child<QLabel>(w, "lblStatus")->text(); }
    static bool enabled(frmMain* w, const char* name) { return child<QPushButton>(w, name)->isEnabled(); }
    static QString log(frmMain* w) { return child<platform::RichTextBox>(w, "TxtHeader")->Text(); }
    void setMachine(const QString& key, const QString& value)
    {
        DownloaderSettings::write(CRegister(machine.path()), key, value);
    }
    // Runs a download of `url` into `target` from the Download button.
    void startDownload(frmMain* w, const QString& url, const QString& target)
    {
        child<QLineEdit>(w, "txtURL")->setText(url);
        w->chooseTarget = [target](const QString&, const QString&) { return std::optional<QString>(target); };
        child<QPushButton>(w, "cmdDownload")->click();
    }

    // Opens `url` with the browse button and waits until the page view has finished it.
    static bool browse(frmMain* w, const QString& url)
    {
        auto* view = child<QWebEngineView>(w, "WebBrowser1");
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        child<QLineEdit>(w, "txtURL")->setText(url);
        child<QPushButton>(w, "Command2")->click();
        return waitFor([&] { return !loaded.isEmpty(); });
    }

    QTemporaryDir machine;
    QTemporaryDir install;
    QTemporaryDir files;
    platform::SettingsStore user = platform::SettingsStore::user();
    QList<QPointer<frmMain>> windows;
};

} // namespace

TEST_F(DownloaderWindow, DownloadModeStartUpJoinsTheCommandLine)
{
    frmMain* w = open({"http://host/a", "b.zip"}, "DOWNPAGE");
    EXPECT_EQ(child<QLineEdit>(w, "txtURL")->text(), "http://host/a b.zip");
    EXPECT_EQ(child<QPushButton>(w, "Command1")->property("Tag").toString(), "DOWNPAGE");
    EXPECT_EQ(child<QPushButton>(w, "Command1")->toolTip(), "http://host/a b.zip");
    EXPECT_EQ(child<QPushButton>(w, "cmdDownload")->toolTip(), "http://host/a b.zip COMMAND=DOWNPAGE");
    EXPECT_TRUE(child<QAction>(w, "mnuViewMin")->isChecked());
    EXPECT_TRUE(child<QAction>(w, "mnuViewTop")->isChecked());
    EXPECT_FALSE(child<QStatusBar>(w, "StatusBar1")->isVisible());
    EXPECT_TRUE(child<QWidget>(w, "Picture1")->isVisible());
    EXPECT_FALSE(child<QWidget>(w, "RichTextBox1")->isVisible());
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(enabled(w, "cmdPause"));
    EXPECT_FALSE(enabled(w, "cmdStop"));
    EXPECT_FALSE(enabled(w, "cmdRun"));
    EXPECT_FALSE(child<QLabel>(w, "lblStatus")->isVisible());
}

TEST_F(DownloaderWindow, PageModesInAnyCaseLogTheNavigationAndCloseStoresDownpage)
{
    for (const char* mode : {"savepage", "VIEWIMAG"}) {
        SCOPED_TRACE(mode);
        frmMain* w = open({"about:blank"}, QString::fromLatin1(mode));
        EXPECT_FALSE(child<QAction>(w, "mnuViewTop")->isChecked());
        EXPECT_FALSE(child<QAction>(w, "mnuViewMin")->isChecked());
        EXPECT_TRUE(log(w).startsWith("Date: "));
        EXPECT_TRUE(log(w).endsWith(" Navigate Page: about:blank\r\n") || log(w).endsWith(" Navigate Page: about:blank\n"));
        EXPECT_EQ(child<QPushButton>(w, "Command1")->property("Tag").toString(), QString::fromLatin1(mode));
        EXPECT_TRUE(enabled(w, "cmdDownload"));
        w->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(user.value(kApp, kSection, "DownloadCommand"), "DOWNPAGE");
    }
}

TEST_F(DownloaderWindow, ClipboardAddressUnlessSwitchedOff)
{
    QGuiApplication::clipboard()->setText("  see http://x.test/y.zip  ");
    frmMain* w = open({});
    EXPECT_EQ(child<QLineEdit>(w, "txtURL")->text(), "see http://x.test/y.zip");
    setMachine("Clipboard", "0");
    frmMain* off = open({});
    EXPECT_EQ(child<QLineEdit>(off, "txtURL")->text(), "");
    setMachine("Clipboard", "1");
    QGuiApplication::clipboard()->setText("no address here");
    frmMain* none = open({});
    EXPECT_EQ(child<QLineEdit>(none, "txtURL")->text(), "");
}

TEST_F(DownloaderWindow, BothSettingsDialogsWithNothingStored)
{
    frmMain* w = open({});
    {
        downloader::frmDownloadItOptions options(CRegister(machine.path()), install.path(), w);
        EXPECT_FALSE(child<QAction>(w, "mnuViewTop")->isChecked());
        EXPECT_EQ(child<QLineEdit>(&options, "txtRollback")->text(), "1024");
        EXPECT_TRUE(child<QLineEdit>(&options, "txtRollback")->isEnabled());
        for (const char* box : {"chkClipboard", "chkDownloadDrop", "chkRollback", "chkPasv"})
            EXPECT_TRUE(child<QCheckBox>(&options, box)->isChecked()) << box;
        EXPECT_EQ(child<QLineEdit>(&options, "Text1")->text(), install.path());
        EXPECT_EQ(child<QLineEdit>(&options, "txtTimeout")->text(), "30");
        EXPECT_TRUE(child<QLineEdit>(&options, "txtTimeout")->isReadOnly());
        QLineEdit* amount = child<QLineEdit>(&options, "txtRollback");
        amount->setFocus();
        amount->end(false);
        QTest::keyClicks(amount, "x7");
        EXPECT_EQ(amount->text(), "10247");
        QTest::keyClick(amount, Qt::Key_Backspace);
        EXPECT_EQ(amount->text(), "1024");
        child<QCheckBox>(&options, "chkRollback")->click();
        EXPECT_FALSE(amount->isEnabled());
        options.chooseFile = [](const QString&, const QString& name) {
            EXPECT_EQ(name, "MyDownloads.zip");
            return std::optional<QString>("/srv/downloads/x.bin");
        };
        child<QPushButton>(&options, "Command3")->click();
        EXPECT_EQ(child<QLineEdit>(&options, "Text1")->text(), "/srv/downloads/");
        child<QLineEdit>(&options, "txtRollback")->clear();
        options.SaveOptions();
        const CRegister reg(machine.path());
        EXPECT_EQ(DownloaderSettings::read(reg, "Rollback", "?"), "0");
        EXPECT_EQ(DownloaderSettings::read(reg, "SavePath", "?"), "/srv/downloads/");
        EXPECT_EQ(DownloaderSettings::read(reg, "Rollback Amount", "1024"), "1024"); // empty reads as missing
    }
    {
        downloader::frmProxy proxy(CRegister(machine.path()), w);
        QLineEdit* ip = child<QLineEdit>(&proxy, "txtProxyIP");
        EXPECT_EQ(ip->text(), "");
        EXPECT_EQ(child<QLineEdit>(&proxy, "txtProxyPort")->text(), "");
        EXPECT_FALSE(child<QCheckBox>(&proxy, "chkProxy")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(&proxy, "chkFTPPRoxy")->isChecked());
        EXPECT_FALSE(ip->isEnabled());
        EXPECT_EQ(ip->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
        EXPECT_FALSE(child<QPushButton>(&proxy, "cmdSave")->isEnabled());
        child<QCheckBox>(&proxy, "chkProxy")->click();
        EXPECT_TRUE(ip->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(&proxy, "chkFTPPRoxy")->isEnabled());
        EXPECT_EQ(ip->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        EXPECT_TRUE(child<QPushButton>(&proxy, "cmdSave")->isEnabled());
        ip->setText("127.0.0.1");
        child<QLineEdit>(&proxy, "txtProxyPort")->setText("3128");
        child<QPushButton>(&proxy, "cmdSave")->click();
        const CRegister reg(machine.path());
        EXPECT_EQ(DownloaderSettings::read(reg, "Proxy Use", "?"), "1");
        EXPECT_EQ(DownloaderSettings::read(reg, "Proxy IP", "?"), "127.0.0.1");
        EXPECT_EQ(DownloaderSettings::read(reg, "Proxy FTP", "?"), "0");
    }
}

TEST_F(DownloaderWindow, FileExistsDialogEscapeCancelsAndOverwriteDeletes)
{
    frmMain* w = open({});
    const QString target = files.filePath("t.bin");
    ASSERT_TRUE(peers::writeFile(target, "old"));
    downloader::frmExist dialog(w);
    dialog.target = target;
    dialog.eResumeFile = 5;
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    dialog.exec();
    EXPECT_EQ(dialog.eResumeFile, -2);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QPushButton*>("cmdOverwrite")->click(); });
    dialog.exec();
    EXPECT_EQ(dialog.eResumeFile, 0);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(DownloaderWindow, HttpDownloadCompletesAndOpenIsOffered)
{
    const QByteArray body = peers::patternBytes(300000);
    peers::ScriptedServer server([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, server.url("/d/a.zip"), files.filePath("a.zip"));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "completed");
    EXPECT_EQ(status(w), "Download Completed");
    EXPECT_TRUE(child<QLabel>(w, "lblStatus")->isVisible());
    EXPECT_TRUE(enabled(w, "cmdRun"));
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(enabled(w, "cmdPause"));
    EXPECT_EQ(child<QPushButton>(w, "cmdRun")->toolTip(), files.filePath("a.zip"));
    EXPECT_EQ(peers::readFile(files.filePath("a.zip")), body);
    EXPECT_TRUE(log(w).contains("Content-Length: 300000"));
}

TEST_F(DownloaderWindow, PauseResumeWithRollbackAndStop)
{
    const QByteArray body = peers::patternBytes(5000);
    QList<QByteArray> ranges;
    // The first reply stops half-way and stays open; a ranged request gets the rest.
    peers::ScriptedServer server(
        [&](const QByteArray& request) -> QByteArray {
            const qsizetype at = request.indexOf("Range: bytes=");
            if (at < 0)
                return "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + body.left(2000);
            const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
            ranges << QByteArray::number(from);
            return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-4999/5000\r\n"
                + "Content-Length: " + QByteArray::number(5000 - from) + "\r\n\r\n" + body.mid(from);
        },
        /*keepOpen=*/true);
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    const QString target = files.filePath("p.bin");
    startDownload(w, server.url("/p.bin"), target);
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == 2000; }));
    EXPECT_FALSE(enabled(w, "cmdDownload"));
    EXPECT_TRUE(enabled(w, "cmdPause"));
    EXPECT_TRUE(enabled(w, "cmdStop"));

    child<QPushButton>(w, "cmdPause")->click();
    EXPECT_EQ(child<QPushButton>(w, "cmdPause")->text(), "&Resume");
    EXPECT_EQ(status(w), "Download Paused");
    EXPECT_FALSE(enabled(w, "cmdStop"));
    EXPECT_FALSE(enabled(w, "cmdDownload"));
    EXPECT_EQ(QFileInfo(target).size(), 2000);

    child<QPushButton>(w, "cmdPause")->click(); // resume from the file's length, no rollback
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "completed");
    EXPECT_EQ(ranges, QList<QByteArray>{"2000"});
    EXPECT_EQ(peers::readFile(target), body);

    // Download again onto the complete file, choosing Resume: the rollback steps back 1024.
    QFile::resize(target, 5000);
    w->askExisting = [](const QString&) { return -1; };
    ended.clear();
    startDownload(w, server.url("/p.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ranges.last(), "3976");
    EXPECT_TRUE(server.requests.last().contains("\r\nRange: bytes=3976-\r\n"));
    EXPECT_EQ(peers::readFile(target), body);

    // Stop: orange Download button, "Download Aborted", idle, the partial file kept.
    w->askExisting = [](const QString&) { return 0; };
    QFile::remove(target);
    ended.clear();
    startDownload(w, server.url("/p.bin"), target);
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == 2000; }));
    child<QPushButton>(w, "cmdStop")->click();
    EXPECT_EQ(status(w), "Download Aborted");
    EXPECT_EQ(child<QPushButton>(w, "cmdDownload")->property("backColour").toString(), QColor(255, 128, 0).name());
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(enabled(w, "cmdStop"));
    EXPECT_EQ(QFileInfo(target).size(), 2000);
}

TEST_F(DownloaderWindow, RefusalsReturnToIdleWithTheirMessages)
{
    peers::ScriptedServer server([](const QByteArray&) { return QByteArray("HTTP/1.0 404 Not Found\r\n\r\n"); });
    frmMain* w = open({});
    {
        testenv::MessageRecorder boxes;
        QSignalSpy ended(w, &frmMain::transferEnded);
        startDownload(w, server.url("/gone.zip"), files.filePath("gone.zip"));
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, "File Not Found");
        EXPECT_TRUE(boxes.shown[0].text.endsWith("If its still failure then most likely invalid url."));
        EXPECT_TRUE(enabled(w, "cmdDownload"));
        EXPECT_FALSE(enabled(w, "cmdStop"));
        EXPECT_FALSE(QFile::exists(files.filePath("gone.zip")));
    }
    {
        testenv::MessageRecorder boxes;
        startDownload(w, "gopher://old.test/a.zip", files.filePath("g.zip"));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("http://"));
        EXPECT_TRUE(enabled(w, "cmdDownload"));
        EXPECT_FALSE(enabled(w, "cmdPause"));
    }
    {
        testenv::MessageRecorder boxes;
        startDownload(w, server.url("/a\nb"), files.filePath("c.zip"));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("control character"));
        EXPECT_EQ(server.connections, 1);
    }
    {
        testenv::MessageRecorder boxes;
        startDownload(w, QStringLiteral("ftp://127.0.0.1:%1/a.zip\r\nDELE x").arg(server.port()), files.filePath("f.zip"));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("control character"));
        EXPECT_FALSE(w->FtpMode());
        EXPECT_TRUE(enabled(w, "cmdDownload"));
    }
    // Cancel in the save dialog starts nothing.
    child<QLineEdit>(w, "txtURL")->setText(server.url("/x/name.bin"));
    QString proposed;
    w->chooseTarget = [&](const QString&, const QString& name) {
        proposed = name;
        return std::optional<QString>();
    };
    child<QPushButton>(w, "cmdDownload")->click();
    EXPECT_EQ(proposed, "name.bin");
    EXPECT_TRUE(enabled(w, "cmdDownload"));
}

TEST_F(DownloaderWindow, FtpDownloadFromPyftpdlibWithItsLog)
{
    QTemporaryDir root;
    const QByteArray data = peers::patternBytes(2 * 1024 * 1024 + 5, 11);
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("f.bin"), data));
    peers::PyFtpd server(root.path());
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    for (const char* pasv : {"1", "0"}) {
        SCOPED_TRACE(pasv);
        setMachine("FTP PASV", QString::fromLatin1(pasv));
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("f%1.bin").arg(pasv));
        startDownload(w, QStringLiteral("ftp://u:p@127.0.0.1/f.bin:%1").arg(server.port()), target);
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
        EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
        EXPECT_EQ(status(w), "Download Completed");
        EXPECT_EQ(peers::readFile(target), data);
        const QString text = log(w);
        EXPECT_TRUE(text.contains("PASS **********"));
        EXPECT_FALSE(text.contains("PASS p\r"));
        EXPECT_TRUE(text.contains("FTP_USER_LOGGED"));
        EXPECT_TRUE(text.contains("FTP_TRANSFER_COMLETED"));
        EXPECT_TRUE(text.contains(pasv[0] == '1' ? "PASV" : "PORT 127,0,0,1,"));
        EXPECT_TRUE(w->FtpMode());
    }
    // Closing mid-transfer breaks the connection and ends the worker before the window goes.
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("huge.bin"), QByteArray(256 * 1024 * 1024, 'h')));
    QPointer<frmMain> w = open({});
    startDownload(w, QStringLiteral("ftp://u:p@127.0.0.1:%1/huge.bin").arg(server.port()), files.filePath("huge.bin"));
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() > 0; }, 30000));
    EXPECT_TRUE(w->transferRunning());
    w->close();
    ASSERT_TRUE(waitFor([&] { return w.isNull(); }));
    EXPECT_LT(QFileInfo(files.filePath("huge.bin")).size(), 256 * 1024 * 1024);
}

TEST_F(DownloaderWindow, FtpConnectFailurePromptsAndCancelGoesIdle)
{
    const quint16 closed = peers::freePort();
    frmMain* w = open({});
    testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, QStringLiteral("ftp://127.0.0.1:%1/pub/a.zip").arg(closed), files.filePath("a.zip"));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "Error occured while conencting to server: \r\n127.0.0.1");
    EXPECT_EQ(boxes.shown[0].buttons, platform::MsgButtons::RetryCancel);
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(enabled(w, "cmdStop"));
}

TEST_F(DownloaderWindow, BrowseShowsThePageAndTheTitleFollowsItsLoad)
{
    peers::ScriptedServer server([](const QByteArray&) {
        return QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>page</body></html>");
    });
    frmMain* w = open({});
    const QString url = server.url("/index.html");
    ASSERT_TRUE(browse(w, url));
    EXPECT_FALSE(child<QAction>(w, "mnuViewMin")->isChecked()); // the browser view leaves the compact size
    EXPECT_TRUE(child<QStatusBar>(w, "StatusBar1")->isVisible());
    // While the page loads the title says so; once it is there, the title names the address.
    ASSERT_TRUE(waitFor([&] { return w->windowTitle() == "Quarn Download: " + url; }));
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_TRUE(server.requests[0].startsWith("GET /index.html "));
}

TEST_F(DownloaderWindow, TheUrlBoxIsTrimmedAndClassified)
{
    frmMain* w = open({});
    QLineEdit* url = child<QLineEdit>(w, "txtURL");
    QPushButton* download = child<QPushButton>(w, "cmdDownload");
    QPushButton* browse = child<QPushButton>(w, "Command2");
    const QString orange = QColor(255, 128, 0).name();
    url->setText(" http://h.test/a.ZIP ");
    EXPECT_EQ(url->text(), "http://h.test/a.ZIP");
    EXPECT_EQ(download->property("backColour").toString(), orange);
    EXPECT_EQ(browse->property("backColour").toString(), "");
    EXPECT_EQ(child<QPushButton>(w, "Command1")->property("kind").toInt(), int(PageText::Kind::Download));
    url->setText("x");
    url->setText("http://h.test/a.ZIP");
    EXPECT_EQ(log(w).count(" Scan Download: http://h.test/a.ZIP\n") + log(w).count(" Scan Download: http://h.test/a.ZIP\r\n"), 2);
    url->setText("http://h.test/v.MPEG");
    EXPECT_TRUE(log(w).contains(" Scan Media: http://h.test/v.MPEG"));
    url->setText("http://h.test/p.htm");
    EXPECT_EQ(download->property("backColour").toString(), "");
    EXPECT_EQ(browse->property("backColour").toString(), orange);
    EXPECT_EQ(child<QPushButton>(w, "Command1")->property("kind").toInt(), int(PageText::Kind::Page));
}

TEST_F(DownloaderWindow, ProgressColoursFollowTheBrowsersTable)
{
    frmMain* w = open({});
    QPushButton* browse = child<QPushButton>(w, "Command2");
    const struct {
        qint64 progress;
        QColor colour;
    } cases[] = {{0, QColor(255, 0, 0)},           {5000, QColor(255, 0, 0)},        {5001, QColor(255, 128, 128)},
                 {250001, QColor(255, 255, 0)},    {550001, QColor(0, 255, 0)},      {1000000, QColor(0, 192, 0)}};
    for (const auto& c : cases) {
        w->ProgressChange(c.progress, 1000000);
        EXPECT_EQ(browse->property("backColour").toString(), c.colour.name()) << c.progress;
    }
    EXPECT_TRUE(child<QPushButton>(w, "Command1")->isVisibleTo(w));
}

TEST_F(DownloaderWindow, LinkUnderTheMouseInTheTextView)
{
    frmMain* w = open({});
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    text->setText("first line\nsee http://h.test/a.zip now");
    text->show();
    QTextCursor c(text->document());
    c.setPosition(QStringLiteral("first line\nsee http://h.test/a").size());
    const QPoint inside = text->cursorRect(c).center();
    EXPECT_EQ(w->GetHyperlink(inside), "http://h.test/a.zip");
    EXPECT_EQ(w->statusPanelText(), "http://h.test/a.zip");
    EXPECT_EQ(w->statusPanelKind(), int(PageText::Kind::Download));
    EXPECT_EQ(text->viewport()->cursor().shape(), Qt::PointingHandCursor);
    c.setPosition(QStringLiteral("first line\nsee http://h.test/a.zip n").size());
    EXPECT_EQ(w->GetHyperlink(text->cursorRect(c).center()), "now");
    EXPECT_EQ(w->statusPanelText(), " ");
    EXPECT_EQ(text->viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(DownloaderWindow, DownloadLinksAreCaughtOtherLinksFollowed)
{
    peers::ScriptedServer server([](const QByteArray& request) -> QByteArray {
        if (request.startsWith("GET /index.html"))
            return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>"
                   "<a id=z href=\"/f/a.Zip\">zip</a><a id=w href=\"/s.wav\">wav</a></body></html>";
        return "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: 4\r\n\r\nRIFF";
    });
    frmMain* w = open({});
    const QString page = server.url("/index.html");
    ASSERT_TRUE(browse(w, page));
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    view->page()->runJavaScript("document.getElementById('z').click()");
    ASSERT_TRUE(waitFor([&] { return child<QLineEdit>(w, "txtURL")->text() == server.url("/f/a.Zip"); }));
    EXPECT_EQ(view->url().toString(), page);
    for (const QByteArray& r : server.requests)
        EXPECT_FALSE(r.startsWith("GET /f/a.Zip"));
    view->page()->runJavaScript("document.getElementById('w').click()");
    ASSERT_TRUE(waitFor([&] {
        for (const QByteArray& r : server.requests)
            if (r.startsWith("GET /s.wav"))
                return true;
        return false;
    }));
}

TEST_F(DownloaderWindow, SavePageOnAFramedPageAsksOnce)
{
    peers::ScriptedServer server([](const QByteArray& request) -> QByteArray {
        if (request.startsWith("GET /frames.html"))
            return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>"
                   "<iframe src=\"/a.html\"></iframe><iframe src=\"/b.html\"></iframe><iframe src=\"/c.html\"></iframe>"
                   "</body></html>";
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>frame</body></html>";
    });
    const QString saved = files.filePath("saved.html");
    int asked = 0;
    frmMain* w = open({server.url("/frames.html")}, "SAVEPAGE", false);
    w->choosePageFile = [&](const QString& proposed) {
        ++asked;
        EXPECT_EQ(proposed, "frames.html");
        return std::optional<QString>(saved);
    };
    w->Form_Load();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(saved); }, 20000));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(child<QPushButton>(w, "Command1")->property("Tag").toString(), "");
}

TEST_F(DownloaderWindow, LinksAndDownloadsTabsListThePage)
{
    QByteArray html = "<html><body>";
    for (int i = 0; i < 2000; ++i)
        html += "<a href=\"/f" + QByteArray::number(i) + (i % 4 ? ".htm" : ".zip") + "\">x</a>";
    html += "</body></html>";
    peers::ScriptedServer server([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + html; });
    frmMain* w = open({});
    const QString page = server.url("/links.html");
    ASSERT_TRUE(browse(w, page));
    auto* tabs = child<QTabBar>(w, "TabStrip1");
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    QSignalSpy built(w, &frmMain::listBuilt);
    tabs->setCurrentIndex(2);
    ASSERT_TRUE(waitFor([&] { return built.size() == 1; }));
    EXPECT_TRUE(text->isVisibleTo(w));
    EXPECT_FALSE(child<QWidget>(w, "Picture1")->isVisibleTo(w));
    EXPECT_EQ(text->toPlainText().count('\n'), 2000);
    EXPECT_TRUE(text->toPlainText().startsWith(server.url("/f0.zip")));
    tabs->setCurrentIndex(4);
    ASSERT_TRUE(waitFor([&] { return built.size() == 2; }));
    EXPECT_TRUE(text->toPlainText().endsWith("Found 500 Downloads\n") || text->toPlainText().endsWith("Found 500 Downloads"));
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(child<QWidget>(w, "Picture1")->isVisibleTo(w));
}

TEST_F(DownloaderWindow, SourceTabShowsTheColouredSource)
{
    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><p class=\"x\" width=100>a=b {c}</p>"
               "<!-- note --></body></html>";
    });
    frmMain* w = open({});
    const QString page = server.url("/s.html");
    ASSERT_TRUE(browse(w, page));
    QSignalSpy built(w, &frmMain::listBuilt);
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(3);
    ASSERT_TRUE(waitFor([&] { return built.size() == 1; }));
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    const QString plain = text->Text();
    EXPECT_TRUE(plain.contains("<p class=\"x\" width=\"100\">a=b {c}</p><!-- note -->")) << plain.toStdString();
    EXPECT_EQ(w->windowTitle(), "Quarn Download: " + page);
    auto colourAt = [&](const QString& what, int offset) {
        text->select(static_cast<int>(plain.indexOf(what)) + offset, 1);
        return text->SelColor();
    };
    EXPECT_EQ(colourAt("<p ", 1), 0xC00000);          // tag
    EXPECT_EQ(colourAt(" class=", 2), 0x800080);      // attribute name
    EXPECT_EQ(colourAt("\"x\"", 1), 0x008000);        // attribute value
    EXPECT_EQ(colourAt("a=b", 1), 0x000000);          // text between tags with "=" stays plain
    EXPECT_EQ(colourAt("{c}", 1), 0x000000);          // no brace pass here
    EXPECT_EQ(colourAt("<!-- note", 5), 0x808080);    // comment
}

TEST_F(DownloaderWindow, DropsOnTheUrlBox)
{
    frmMain* w = open({});
    QLineEdit* url = child<QLineEdit>(w, "txtURL");
    QMimeData text;
    text.setText(" www.h.test/a.zip\r\n");
    w->txtURL_Drop(&text);
    EXPECT_EQ(url->text(), "http://www.h.test/a.zip");
    EXPECT_TRUE(w->DownloadUrl().isEmpty()); // "Download Drop" missing: nothing handed over
    setMachine("Download Drop", "1");
    w->txtURL_Drop(&text);
    EXPECT_EQ(w->DownloadUrl(), " www.h.test/a.zip\r\n");

    const QString first = files.filePath("a.URL"), second = files.filePath("b.url"), one = files.filePath("c.URL");
    ASSERT_TRUE(peers::writeFile(first, "[InternetShortcut]\r\nURL=http://first.test/\r\n"));
    ASSERT_TRUE(peers::writeFile(second, "[InternetShortcut]\r\nURL=http://second.test/\r\n"));
    ASSERT_TRUE(peers::writeFile(one, "just one line"));
    QMimeData shortcuts;
    shortcuts.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second), QUrl::fromLocalFile(files.path())});
    w->txtURL_Drop(&shortcuts);
    EXPECT_EQ(url->text(), "http://second.test/");
    QMimeData bad;
    bad.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(files.path())});
    w->txtURL_Drop(&bad);
    EXPECT_EQ(url->text(), "http://second.test/");

    url->setText("ftp://me:secret@h.test/a.zip");
    EXPECT_TRUE(log(w).contains("Scan Download: ftp://me:****@h.test/a.zip"));
    EXPECT_FALSE(log(w).contains("secret"));
}

TEST_F(DownloaderWindow, FailedLoadsAreNamedAndPagesOpenNoWindows)
{
    peers::ScriptedServer server([](const QByteArray& request) -> QByteArray {
        if (request.startsWith("GET /other.html"))
            return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nother";
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<a id=n target=_blank href=\"/other.html\">new</a>";
    });
    frmMain* w = open({});
    const QString page = server.url("/index.html");
    ASSERT_TRUE(browse(w, page));
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    bool clicked = false;
    view->page()->runJavaScript("document.getElementById('n').click(); true", [&](const QVariant&) { clicked = true; });
    ASSERT_TRUE(waitFor([&] { return clicked; }));
    // A same-page navigation afterwards proves the click was handled before it.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/gone.html").arg(peers::freePort());
    child<QLineEdit>(w, "txtURL")->setText(closed);
    child<QPushButton>(w, "Command2")->click();
    ASSERT_TRUE(waitFor([&] { return w->statusPanelText() == "Navigation Error auto ignore in " + closed; }));
    for (const QByteArray& r : server.requests)
        EXPECT_FALSE(r.startsWith("GET /other.html"));
}
