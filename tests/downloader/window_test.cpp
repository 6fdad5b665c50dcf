#include "downloader/downloadtext.h"
#include "downloader/frmexist.h"
#include "downloader/frmimagescan.h"
#include "downloader/frmmain.h"
#include "downloader/frmsettings.h"
#include "downloader/pagetext.h"
#include "downloader/resumerecord.h"

#include "tests/downloader/peers.h"
#include "tests/support/framelinkpage.h"
#include "tests/support/localfileprobe.h"
#include "tests/support/scriptcontextsprobe.h"
#include "tests/support/nameswapper.h"
#include "tests/support/pagescript.h"
#include "tests/support/pipenavigation.h"
#include "tests/support/sphinxdoc.h"
#include "tests/support/localxmldocuments.h"
#include "tests/support/smalldisk.h"
#include "tests/support/enterinsavedialog.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/watcher.h"
#include "tests/support/hungmount.h"
#include "tests/support/charsetpages.h"

#include "platform/webview/localframes.h"
#include "platform/core/charsets.h"

#include "htmlcolouring/htmlcolouring.h"
#include "platform/core/fileanswer.h"
#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "platform/gui/rtfformat.h"
#include "platform/widgets/richtextbox.h"

#include <QAction>
#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <condition_variable>
#include <thread>
#include <poll.h>
#include <sys/wait.h>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMap>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QTextCursor>
#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QToolBar>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

using downloader::frmMain;

namespace {

const QString kApp = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");

// Sees the events of one object while it lives.
class LambdaFilter : public QObject {
public:
    LambdaFilter(QObject* watched, std::function<bool(QObject*, QEvent*)> f) : watched_(watched), f_(std::move(f))
    {
        watched_->installEventFilter(this);
    }
    ~LambdaFilter() override
    {
        if (watched_)
            watched_->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override { return f_(o, e); }

private:
    QPointer<QObject> watched_;
    std::function<bool(QObject*, QEvent*)> f_;
};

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
        auto* w = new frmMain({CRegister(machine.path()), user, args});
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
    // The full size, so that the tab pages show; the compact size is the user's choice.
    EXPECT_FALSE(child<QAction>(w, "mnuViewMin")->isChecked());
    EXPECT_TRUE(child<QAction>(w, "mnuViewTop")->isChecked());
    EXPECT_TRUE(child<QStatusBar>(w, "StatusBar1")->isVisible());
    EXPECT_TRUE(child<QWidget>(w, "Picture1")->isVisible());
    EXPECT_FALSE(child<QWidget>(w, "RichTextBox1")->isVisible());
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(enabled(w, "cmdPause"));
    EXPECT_FALSE(enabled(w, "cmdStop"));
    EXPECT_FALSE(enabled(w, "cmdRun"));
    EXPECT_FALSE(child<QLabel>(w, "lblStatus")->isVisible());
}

// A new user's first window shows the tab pages: the page panel lies inside the
// window, and the window fits the smallest screen the
// suite supports (1024 by 768).
TEST_F(DownloaderWindow, TheFirstWindowShowsItsTabPagesOnASmallScreen)
{
    for (const QString& mode : {QString(), QStringLiteral("DOWNPAGE")}) {
        SCOPED_TRACE(mode.toStdString());
        frmMain* w = open({}, mode);
        ASSERT_TRUE(waitFor([&] { return w->isVisible(); }));
        auto* tabs = child<QTabBar>(w, "TabStrip1");
        auto* panel = child<QWidget>(w, "Picture1");
        ASSERT_TRUE(panel->isVisible());
        const QRect inWindow(panel->mapTo(w, QPoint(0, 0)), panel->size());
        const int bottom = w->height();
        EXPECT_GE(panel->height(), 100) << "the page panel is " << panel->height() << " px tall";
        EXPECT_LE(inWindow.bottom(), bottom) << "the page panel ends at " << inWindow.bottom()
                                             << ", the window's visible area at " << bottom;
        EXPECT_GE(inWindow.top(), tabs->mapTo(w, QPoint(0, 0)).y() + tabs->height());
        EXPECT_LE(w->frameGeometry().width(), 1024);
        EXPECT_LE(w->frameGeometry().height(), 768);
    }
}

// Enter in the address box does what the browse button does: the page is shown.
TEST_F(DownloaderWindow, EnterInTheAddressBoxShowsThePage)
{
    peers::ScriptedServer server([](const QByteArray&) {
        return QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>page</body></html>");
    });
    frmMain* w = open({});
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    auto* url = child<QLineEdit>(w, "txtURL");
    url->setText(server.url("/typed.html"));
    QTest::keyClick(url, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_TRUE(server.requests[0].startsWith("GET /typed.html "));
    EXPECT_TRUE(child<QWidget>(w, "Picture1")->isVisible());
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

// The desktop's download folder that is not there (a disk not mounted, a folder never
// made below a missing one): the save dialog starts in the user's home folder,
// never in the folder the program was started from (the programs' own one, say), where
// one press of Save would write the download.
TEST_F(DownloaderWindow, AMissingDownloadFolderNeverStartsTheSaveDialogWhereTheProgramStarted)
{
    QTemporaryDir dir;
    const QString programs = dir.filePath("programs");
    const QString home = dir.filePath("home");
    const QString config = dir.filePath("config");
    for (const QString& folder : {programs, home, config})
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString cwd = QDir::currentPath();
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME")};
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(cwd);
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_HOME", saved[1]);
    });
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    ASSERT_TRUE(QDir::setCurrent(programs));
    const struct {
        const char* name;
        QString line;
        QString expected;
    } cases[] = {
        {"a folder below a missing one", "XDG_DOWNLOAD_DIR=\"" + dir.filePath("usb disk/Downloads") + "\"\n", home},
        {"an existing folder", "XDG_DOWNLOAD_DIR=\"" + config + "\"\n", config},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(config).filePath("user-dirs.dirs"));
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(QDir(config).filePath("user-dirs.dirs")),
                                                   c.line.toUtf8()));
        frmMain* w = open({});
        child<QLineEdit>(w, "txtURL")->setText("http://127.0.0.1:9/a.bin");
        QString started;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                started = d->directory().absolutePath();
                d->reject();
            }
        });
        poll.start(10);
        child<QPushButton>(w, "cmdDownload")->click();
        poll.stop();
        EXPECT_EQ(started, c.expected);
        EXPECT_EQ(QDir(programs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        w->close();
    }
}

TEST_F(DownloaderWindow, BothSettingsDialogsWithNothingStored)
{
    frmMain* w = open({});
    {
        downloader::frmDownloadItOptions options(CRegister(machine.path()), w);
        EXPECT_FALSE(child<QAction>(w, "mnuViewTop")->isChecked());
        EXPECT_EQ(child<QLineEdit>(&options, "txtRollback")->text(), "1024");
        EXPECT_TRUE(child<QLineEdit>(&options, "txtRollback")->isEnabled());
        for (const char* box : {"chkClipboard", "chkDownloadDrop", "chkRollback", "chkPasv"})
            EXPECT_TRUE(child<QCheckBox>(&options, box)->isChecked()) << box;
        // Without a stored folder, where the user's downloads go, never the programs' folder.
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        EXPECT_EQ(child<QLineEdit>(&options, "Text1")->text(), downloads);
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
        options.chooseFile = [&](const QString& folder, const QString& name) {
            EXPECT_EQ(folder, downloads);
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

// Overwrite deletes nothing: the download replaces the file where it is once its
// transfer begins (the writers' download table checks the bytes of every way).
TEST_F(DownloaderWindow, FileExistsDialogEscapeCancelsAndOverwriteLeavesTheFileToTheDownload)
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
    EXPECT_EQ(peers::readFile(target), QByteArray("old"));
}

TEST_F(DownloaderWindow, AnExistingTargetIsAskedAboutOnceByTheFileExistsDialog)
{
    frmMain* w = open({});
    const QString target = files.filePath("a.bin");
    ASSERT_TRUE(peers::writeFile(target, "partial"));
    setMachine("SavePath", files.path());
    int askedExisting = 0;
    w->askExisting = [&](const QString&) {
        ++askedExisting;
        return -2;
    };
    // The save dialog takes the existing file; any further question box is answered Yes and counted.
    int otherQuestions = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                ++otherQuestions;
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                dialog->selectFile(target);
                QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            }
        }
    });
    answer.start(10);
    child<QLineEdit>(w, "txtURL")->setText(QStringLiteral("http://127.0.0.1:1/d/a.bin"));
    child<QPushButton>(w, "cmdDownload")->click();
    answer.stop();
    EXPECT_EQ(otherQuestions, 0);
    EXPECT_EQ(askedExisting, 1);
    EXPECT_EQ(peers::readFile(target), "partial");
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
    EXPECT_TRUE(enabled(w, "cmdStop")); // a paused download can be given up
    EXPECT_FALSE(enabled(w, "cmdDownload"));
    EXPECT_EQ(QFileInfo(target).size(), 2000);

    // Resume: the last 1024 bytes kept are fetched again and compared.
    child<QPushButton>(w, "cmdPause")->click();
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "completed");
    EXPECT_EQ(ranges, QList<QByteArray>{"976"});
    EXPECT_EQ(peers::readFile(target), body);

    // Download again onto the complete file, choosing Resume: the rollback steps back 1024.
    // The file is as the download left it (a resize to its own length, by another program,
    // would make the window ask first: the bytes it holds might no longer be the download's).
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

// A finished download keeps what it knows of its file: another program that rewrote the
// middle of it (the length and the last bytes as they were) leaves a file a Resume does not
// take for the server's, in a new window too: the window asks, and No leaves it alone.
TEST_F(DownloaderWindow, AFinishedFileAnotherProgramRewroteIsNotResumedAsComplete)
{
    const QByteArray body = peers::patternBytes(5000, 41);
    peers::ScriptedServer server([&](const QByteArray& request) -> QByteArray {
        const qsizetype at = request.indexOf("Range: bytes=");
        if (at < 0)
            return "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + body;
        const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
        return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-4999/5000\r\n"
            + "Content-Length: " + QByteArray::number(5000 - from) + "\r\n\r\n" + body.mid(from);
    });
    const QString target = files.filePath("finished.bin");
    {
        QPointer<frmMain> first = open({});
        QSignalSpy ended(first, &frmMain::transferEnded);
        startDownload(first, server.url("/finished.bin"), target);
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
        ASSERT_EQ(ended[0][0].toString(), "completed");
        first->close();
        ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    }
    ASSERT_EQ(peers::readFile(target), body);
    // Rewritten in place once the file system's clock has moved on from the download's last write.
    const QString probe = files.filePath("probe");
    ASSERT_TRUE(waitFor([&] {
        peers::writeFile(probe, "x");
        return QFileInfo(probe).lastModified() > QFileInfo(target).lastModified();
    }));
    QByteArray theirs = body;
    theirs.replace(1000, 500, peers::patternBytes(500, 42));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(theirs), theirs.size());
    }

    frmMain* w = open({});
    w->askExisting = [](const QString&) { return -1; }; // File Exists › Resume
    testenv::MessageRecorder boxes(platform::MsgAnswer::No);
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, server.url("/finished.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "aborted");
    EXPECT_EQ(status(w), "Download Aborted");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("another program rewrote or replaced it")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(peers::readFile(target), theirs);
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

TEST_F(DownloaderWindow, ATargetThatIsNoRegularFileIsRefusedAtOnceOverHttpAndFtp)
{
    // The save dialog may name a pipe, a device or a socket: the download is refused
    // with the reason before anything is asked of the server, and what is there is
    // neither asked about, replaced nor written into.
    const QByteArray body = peers::patternBytes(200000);
    peers::ScriptedServer http([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
        if (c.startsWith("USER"))
            return "331 password please\r\n";
        if (c.startsWith("PASS"))
            return "230 logged in\r\n";
        if (c == "PASV")
            return f.passiveReply();
        if (c.startsWith("RETR")) {
            f.sendData(body, "226 sent\r\n");
            return "150 sending\r\n";
        }
        return c.startsWith("CWD") || c.startsWith("TYPE") ? "250 ok\r\n" : "502 no\r\n";
    });
    frmMain* w = open({});
    testenv::UnwrittenPipe pipe(files.filePath("pipe.bin"));
    ASSERT_TRUE(pipe.made());
    const auto kindOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : mode_t(0);
    };
    for (const testenv::WriteTarget& t : testenv::notRegularTargets(files.path(), "a.bin", pipe)) {
        for (const QString& url : {http.url("/a.bin"), QStringLiteral("ftp://u:p@127.0.0.1:%1/a.bin").arg(ftp.port())}) {
            SCOPED_TRACE((t.path + QLatin1Char(' ') + url).toStdString());
            const mode_t before = kindOf(t.path);
            testenv::MessageRecorder boxes;
            EXPECT_TRUE(pipe.endsWithoutHelp(
                [&] {
                    startDownload(w, url, t.path);
                    EXPECT_TRUE(waitFor([&] { return enabled(w, "cmdDownload"); }, 60000));
                },
                std::chrono::seconds(30)));
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(t.path)) << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(boxes.shown[0].text.contains(t.reason)) << boxes.shown[0].text.toStdString();
            EXPECT_FALSE(enabled(w, "cmdStop"));
            EXPECT_EQ(kindOf(t.path), before);
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(http.connections, 0);
    EXPECT_TRUE(ftp.commands.isEmpty()) << ftp.commands.join(' ').toStdString();
}

TEST_F(DownloaderWindow, AFolderWhoseFileSystemHangsLeavesTheWindowAnswering)
{
    // The save dialog may name a folder on a mount that no longer answers: the window asks
    // about it off its own thread, keeps handling its events while it waits, and after
    // its bound says the folder does not answer; nothing is asked of the server.
    peers::ScriptedServer http([](const QByteArray&) { return QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx"); });
    testenv::HungMount hung;
    if (!hung.mounted())
        GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
    frmMain* w = open({});
    // A window frozen on the mount is let go by ending the file system; the test fails.
    std::mutex mutex;
    std::condition_variable over;
    bool done = false;
    std::atomic<bool> frozen{false};
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!over.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            frozen = true;
            hung.end();
        }
    });
    int handled = 0;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, w, [&] {
        ++handled;
        (void)w->grab(); // the window draws itself
    });
    tick.start();
    testenv::MessageRecorder boxes;
    QElapsedTimer clock;
    clock.start();
    const QString target = hung.path() + "/a.bin";
    startDownload(w, http.url("/a.bin"), target);
    const qint64 took = clock.elapsed();
    const int handledWhileWaiting = handled;
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    over.notify_all();
    watchdog.join();
    tick.stop();
    ASSERT_FALSE(frozen) << "FROZEN: the window still waited on the file system after 60 s";
    EXPECT_GT(handledWhileWaiting, 5) << "the window handled no events while it waited";
    EXPECT_GE(took, 4000);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("does not answer")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(hung.path())) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(enabled(w, "cmdStop"));
    EXPECT_FALSE(w->transferRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(http.connections, 0);
    // The same window downloads elsewhere at once.
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, http.url("/a.bin"), files.filePath("a.bin"));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
    EXPECT_EQ(ended[0][0].toString(), "completed");

    // Closed while it waits, the window goes once the question is given up, without a word.
    QPointer<frmMain> closing = open({});
    QTimer::singleShot(200, closing, [&] { EXPECT_FALSE(closing->close()); });
    testenv::MessageRecorder none;
    startDownload(closing, http.url("/b.bin"), hung.path() + "/b.bin");
    ASSERT_TRUE(waitFor([&] { return closing.isNull() || !closing->isVisible(); }, 30000));
    EXPECT_TRUE(none.shown.isEmpty());
    EXPECT_EQ(http.connections, 1);
}

// Counts the events a window handles and has it draw itself, ten times a second: a window
// that waits on a file system counts none.
class Answering {
public:
    explicit Answering(QWidget* w)
    {
        tick_.setInterval(100);
        QObject::connect(&tick_, &QTimer::timeout, w, [this, w] {
            ++handled;
            (void)w->grab();
        });
        tick_.start();
    }
    int handled = 0;

private:
    QTimer tick_;
};

TEST_F(DownloaderWindow, TheSaveDialogForAFolderWhoseFileSystemHangsOpensAtHomeAndSaysSo)
{
    // The folder downloads are saved in is on a mount that no longer answers: the save
    // dialog asks about it off the window's thread, says it does not answer and opens in
    // the home folder, the window answering throughout.
    // The toolkit's dialogs open first where the last one of the run was: an earlier test's
    // folder, removed since, whose parent would hold the mount. This run's starts at home.
    {
        QFileDialog earlier;
        earlier.setDirectory(platform::Folders::dialogFolder(QString()));
    }
    testenv::HungMount hung;
    if (!hung.mounted())
        GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
    frmMain* w = open({});
    setMachine("SavePath", hung.path());
    testenv::FreezeWatch watch(hung, std::chrono::seconds(60));
    Answering answering(w);
    testenv::MessageRecorder boxes;
    QString started;
    int handledWhenShown = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            started = d->directory().absolutePath();
            handledWhenShown = answering.handled;
            d->reject();
        }
    });
    poll.start(10);
    child<QLineEdit>(w, "txtURL")->setText("http://127.0.0.1:9/a.bin");
    child<QPushButton>(w, "cmdDownload")->click();
    poll.stop();
    watch.over();
    ASSERT_FALSE(watch.frozen()) << "FROZEN: the save dialog still waited on the file system after 60 s";
    EXPECT_GT(handledWhenShown, 5) << "the window handled no events while it waited";
    EXPECT_EQ(started, platform::Folders::dialogFolder(QString()));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("does not answer")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(hung.path())) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(enabled(w, "cmdDownload"));
}

TEST_F(DownloaderWindow, ResumeIntoAFolderWhoseFileSystemHungWhilePausedSaysItDoesNotAnswer)
{
    // Paused, then the mount the file is on stops answering: Resume asks about the part off
    // the window's thread and, after its bound, says the folder does not answer; nothing is
    // asked of the server, and the window answers throughout.
    const QByteArray body = peers::patternBytes(5000, 51);
    peers::ScriptedServer server(
        [&](const QByteArray&) -> QByteArray { return "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + body.left(2000); },
        /*keepOpen=*/true);
    testenv::HungMount hung(testenv::HungMount::Mode::AnswersUntilHung);
    if (!hung.mounted())
        GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    const QString target = hung.path() + "/p.bin";
    startDownload(w, server.url("/p.bin"), target);
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == 2000 || !ended.isEmpty(); }));
    ASSERT_TRUE(ended.isEmpty()) << log(w).toStdString();
    child<QPushButton>(w, "cmdPause")->click();
    ASSERT_EQ(status(w), "Download Paused");
    EXPECT_EQ(peers::readFile(target), body.left(2000));

    hung.hang();
    testenv::FreezeWatch watch(hung, std::chrono::seconds(60));
    Answering answering(w);
    testenv::MessageRecorder boxes;
    QElapsedTimer clock;
    clock.start();
    child<QPushButton>(w, "cmdPause")->click();
    ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }, 60000));
    const qint64 took = clock.elapsed();
    watch.over();
    ASSERT_FALSE(watch.frozen()) << "FROZEN: Resume still waited on the file system after 60 s";
    EXPECT_GT(answering.handled, 5) << "the window handled no events while it waited";
    EXPECT_GE(took, 4000);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("does not answer")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(hung.path())) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(w->transferRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 1);
}

TEST_F(DownloaderWindow, AMountThatStopsAnsweringWhileADownloadWritesEndsItWithAWord)
{
    // The mount answers while the download begins, then stops answering: the next bytes'
    // write waits for ever. The window answers throughout and, after its bound, ends the
    // download saying the folder does not answer.
    const QByteArray body = peers::patternBytes(500000, 52);
    peers::ScriptedServer server(
        [&](const QByteArray&) -> QByteArray { return "HTTP/1.0 200 OK\r\nContent-Length: 500000\r\n\r\n" + body.left(2000); },
        /*keepOpen=*/true);
    testenv::HungMount hung(testenv::HungMount::Mode::AnswersUntilHung);
    if (!hung.mounted())
        GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    const QString target = hung.path() + "/w.bin";
    startDownload(w, server.url("/w.bin"), target);
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == 2000 || !ended.isEmpty(); }));
    ASSERT_TRUE(ended.isEmpty()) << log(w).toStdString();
    ASSERT_EQ(server.held.size(), 1);

    hung.hang();
    testenv::FreezeWatch watch(hung, std::chrono::seconds(60));
    Answering answering(w);
    testenv::MessageRecorder boxes;
    QElapsedTimer clock;
    clock.start();
    server.held.first()->write(body.mid(2000, 100000));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 60000));
    const qint64 took = clock.elapsed();
    watch.over();
    ASSERT_FALSE(watch.frozen()) << "FROZEN: the window still waited on the write after 60 s";
    EXPECT_GT(answering.handled, 5) << "the window handled no events while the write waited";
    EXPECT_GE(took, 4000);
    EXPECT_EQ(ended[0][0].toString(), "aborted");
    EXPECT_EQ(status(w), "Download Aborted");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("does not answer")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(hung.path())) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(w->transferRunning());
    // The same window downloads elsewhere at once.
    peers::ScriptedServer other([](const QByteArray&) { return QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx"); });
    ended.clear();
    startDownload(w, other.url("/x.bin"), files.filePath("x.bin"));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
    EXPECT_EQ(ended[0][0].toString(), "completed");
}

// Whether a thread of this process waits inside a write(2) into a file under `folder`: read
// from the kernel's account of each thread's system call and the file its descriptor names.
static bool aWriteWaitsUnder(const QString& folder)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile call(tasks.filePath(task + QStringLiteral("/syscall")));
        if (!call.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = call.readAll().trimmed().split(' ');
        if (fields.size() < 2 || fields[0].toLong() != SYS_write)
            continue;
        bool ok = false;
        const qulonglong fd = fields[1].mid(2).toULongLong(&ok, 16);
        // The link is read as it is: following it would ask the mount.
        char named[4096];
        const ssize_t n = ok ? ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), named, sizeof named) : -1;
        if (n > 0 && QFile::decodeName(QByteArray(named, n)).startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

TEST_F(DownloaderWindow, StopPauseAndCloseAnswerAtOnceWhileAWriteWaitsOnAMountThatStoppedAnswering)
{
    // The mount answers while the download begins, then stops answering: the next bytes'
    // write waits for ever. Over either protocol, Stop and closing answer at once, Resume
    // after a Pause says the folder does not answer, and left alone the download ends after
    // the bound saying so; nothing of it waits on the mount, and the same window downloads
    // elsewhere at once.
    enum class Action { Stop, Close, PauseThenResume, Wait };
    const struct Row {
        bool overFtp;
        Action action;
        const char* name;
    } rows[] = {
        {true, Action::Stop, "FTP, Stop"},
        {true, Action::Close, "FTP, closing the window"},
        {true, Action::PauseThenResume, "FTP, Pause then Resume"},
        {true, Action::Wait, "FTP, left alone"},
        {false, Action::Stop, "HTTP, Stop"},
        {false, Action::Close, "HTTP, closing the window"},
        {false, Action::PauseThenResume, "HTTP, Pause then Resume"},
    };
    const QByteArray body = peers::patternBytes(500000, 53);
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first transfer stops after 2,000 bytes until the test sends more; a later one
        // sends the whole file.
        bool held = true;
        peers::ScriptedServer http(
            [&](const QByteArray&) -> QByteArray {
                return "HTTP/1.0 200 OK\r\nContent-Length: 500000\r\n\r\n" + (held ? body.left(2000) : body);
            },
            /*keepOpen=*/true);
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (QByteArray said = peers::loginReply(f, c); !said.isEmpty())
                return said;
            if (c.startsWith("SIZE"))
                return "213 " + QByteArray::number(body.size()) + "\r\n";
            if (c.startsWith("RETR")) {
                if (held)
                    f.sendDataAndHold(body.left(2000));
                else
                    f.sendData(body, "226 sent\r\n");
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "426 aborted\r\n226 abort done\r\n";
            return "502 no\r\n";
        });
        testenv::HungMount hung(testenv::HungMount::Mode::AnswersUntilHung);
        if (!hung.mounted())
            GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
        QPointer<frmMain> w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = hung.path() + "/w.bin";
        startDownload(w, row.overFtp ? QStringLiteral("ftp://127.0.0.1:%1/w.bin").arg(ftp.port()) : http.url("/w.bin"), target);
        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == 2000 || !ended.isEmpty(); }));
        ASSERT_TRUE(ended.isEmpty()) << log(w).toStdString();

        hung.hang();
        testenv::FreezeWatch watch(hung, std::chrono::seconds(60));
        Answering answering(w);
        testenv::MessageRecorder boxes;
        if (row.overFtp)
            ftp.sendDataAndHold(body.mid(2000, 100000));
        else
            http.held.first()->write(body.mid(2000, 100000));
        ASSERT_TRUE(waitFor([&] { return aWriteWaitsUnder(hung.path()); }, 30000)) << "the write never began";

        QElapsedTimer clock;
        clock.start();
        switch (row.action) {
        case Action::Stop:
            child<QPushButton>(w, "cmdStop")->click();
            EXPECT_EQ(status(w), "Download Aborted");
            // The transfer ends without waiting for the write.
            ASSERT_TRUE(waitFor([&] { return !w->transferRunning() && (!row.overFtp || !ended.isEmpty()); }, 30000))
                << "the transfer still waits on the write";
            EXPECT_TRUE(boxes.shown.isEmpty());
            break;
        case Action::Close:
            w->close();
            ASSERT_TRUE(waitFor([&] { return w.isNull() || !w->isVisible(); }, 30000));
            break;
        case Action::PauseThenResume:
            child<QPushButton>(w, "cmdPause")->click();
            EXPECT_EQ(status(w), "Download Paused");
            ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }, 30000)) << "the transfer still waits on the write";
            child<QPushButton>(w, "cmdPause")->click(); // Resume
            ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }, 30000));
            break;
        case Action::Wait:
            ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }, 30000));
            break;
        }
        const qint64 took = clock.elapsed();
        if (row.action != Action::Close) {
            EXPECT_EQ(status(w), "Download Aborted");
            // The same window downloads elsewhere at once.
            EXPECT_TRUE(enabled(w, "cmdDownload"));
            EXPECT_FALSE(w->transferRunning());
            held = false;
            ended.clear();
            const QString elsewhere = files.filePath(QStringLiteral("elsewhere%1.bin").arg(++number));
            startDownload(w, row.overFtp ? QStringLiteral("ftp://127.0.0.1:%1/w.bin").arg(ftp.port()) : http.url("/w.bin"),
                          elsewhere);
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
            EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
            EXPECT_TRUE(peers::readFile(elsewhere) == body);
            // Closing then goes at once too.
            w->close();
            ASSERT_TRUE(waitFor([&] { return w.isNull() || !w->isVisible(); }, 30000));
        }
        watch.over();
        ASSERT_FALSE(watch.frozen()) << "FROZEN: the window still waited on the write after 60 s";
        // Stop and closing do not wait for the bound; a Resume or a write left alone waits
        // for it, the window answering meanwhile.
        if (row.action == Action::Stop || row.action == Action::Close) {
            EXPECT_LT(took, platform::FileAnswer::kBound.count());
        } else {
            EXPECT_GE(took, 4000);
            EXPECT_GT(answering.handled, 5) << "the window handled no events while it waited";
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains("does not answer")) << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(boxes.shown[0].text.contains(hung.path())) << boxes.shown[0].text.toStdString();
        }
    }
}

// Whether a thread of this process waits for a user-space file system's answer: read from
// the kernel's account of where each thread sleeps.
static bool aThreadWaitsOnAFileSystem()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile where(tasks.filePath(task + QStringLiteral("/wchan")));
        if (where.open(QIODevice::ReadOnly)) {
            const QByteArray name = where.readAll();
            if (name.contains("fuse") || name.contains("request_wait_answer"))
                return true;
        }
    }
    return false;
}

// Whether this process holds a file under `folder` open for reading or writing (a mere
// reference to it, as a lock keeps, does not count): read from its descriptors' links as
// they are and their flags, which asks nothing of the file system.
static bool aFileIsOpenUnder(const QString& folder)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        char named[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), named, sizeof named);
        if (n <= 0 || !QFile::decodeName(QByteArray(named, n)).startsWith(folder + QLatin1Char('/')))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("flags:") && (line.mid(6).trimmed().toUInt(nullptr, 8) & O_PATH) == 0)
                return true;
        }
    }
    return false;
}

TEST_F(DownloaderWindow, AMountThatStopsAnsweringAsTheFileIsOpenedComparedOrCompletedEndsTheDownloadWithAWord)
{
    // The mount answers while the download begins and stops answering at the moment the
    // file is opened (the reply allows writing), the bytes kept are compared on a resume,
    // or the file is completed (its last flush, its length, its name). Over either
    // protocol the window answers throughout, Stop and closing answer at once, and left
    // alone the download ends after the bound saying the folder does not answer; the same
    // window then downloads elsewhere.
    enum class Step { Open, Compare, Complete };
    enum class Action { Wait, Stop, Close };
    const QByteArray body = peers::patternBytes(50000, 56);
    constexpr qint64 kept = 20000; // a resume fetches the last 1024 of them again
    constexpr qint64 from = kept - 1024;
    peers::ScriptedServer other([](const QByteArray&) { return QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx"); });
    int number = 0;
    for (const bool overFtp : {false, true}) {
        for (const Step step : {Step::Open, Step::Compare, Step::Complete}) {
            for (const Action action : {Action::Wait, Action::Stop, Action::Close}) {
                const char* steps[] = {"opened", "compared", "completed"};
                const char* actions[] = {"left alone", "Stop", "closing the window"};
                SCOPED_TRACE(std::string(overFtp ? "FTP, " : "HTTP, ") + steps[int(step)] + ", " + actions[int(action)]);
                testenv::HungMount hung(testenv::HungMount::Mode::AnswersUntilHung);
                if (!hung.mounted())
                    GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
                // The server says nothing until the test has the mount stop answering.
                peers::ScriptedServer http([](const QByteArray&) { return QByteArray(); }, /*keepOpen=*/true);
                peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
                    if (QByteArray said = peers::loginReply(f, c); !said.isEmpty())
                        return said;
                    if (c.startsWith("SIZE"))
                        return "213 " + QByteArray::number(body.size()) + "\r\n";
                    if (c.startsWith("REST"))
                        return "350 ok\r\n";
                    if (c.startsWith("RETR")) {
                        if (step == Step::Open) {
                            hung.hang();
                            f.sendDataAndHold(body.left(2000));
                        } else if (step == Step::Complete) {
                            f.sendData(body, {}); // the final reply waits for the test
                        }
                        return "150 sending\r\n";
                    }
                    if (c == "ABOR")
                        return "426 aborted\r\n226 abort done\r\n";
                    return "502 no\r\n";
                });
                const QString target = hung.path() + "/t.bin";
                if (step == Step::Compare)
                    ASSERT_TRUE(peers::writeFile(target, body.left(kept)));
                QPointer<frmMain> w = open({});
                w->askExisting = [](const QString&) { return -1; }; // Resume
                QSignalSpy ended(w, &frmMain::transferEnded);
                testenv::FreezeWatch watch(hung, std::chrono::seconds(30));
                Answering answering(w);
                testenv::MessageRecorder boxes;
                startDownload(w, overFtp ? QStringLiteral("ftp://127.0.0.1:%1/t.bin").arg(ftp.port()) : http.url("/t.bin"),
                              target);
                if (!overFtp) {
                    ASSERT_TRUE(waitFor([&] { return !http.held.isEmpty(); }, 30000));
                    QTcpSocket* reply = http.held.first();
                    switch (step) {
                    case Step::Open:
                        hung.hang();
                        reply->write("HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + body.left(2000));
                        break;
                    case Step::Compare:
                        reply->write("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from)
                                     + "-49999/50000\r\n\r\n");
                        ASSERT_TRUE(waitFor([&] { return log(w).contains("206 Partial") && aFileIsOpenUnder(hung.path()); }, 30000));
                        hung.hang();
                        reply->write(body.mid(from, 5000));
                        break;
                    case Step::Complete:
                        // No length: the end of the connection ends the file.
                        reply->write("HTTP/1.0 200 OK\r\n\r\n" + body);
                        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == body.size(); }, 30000));
                        hung.hang();
                        reply->disconnectFromHost();
                        break;
                    }
                } else if (step == Step::Compare) {
                    ASSERT_TRUE(waitFor([&] { return aFileIsOpenUnder(hung.path()); }, 30000));
                    hung.hang();
                    ftp.sendDataAndHold(body.mid(from, 5000));
                } else if (step == Step::Complete) {
                    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == body.size(); }, 30000));
                    hung.hang();
                    ftp.writeControl("226 sent\r\n");
                }
                const bool reached = waitFor([&] { return watch.frozen() || aThreadWaitsOnAFileSystem(); }, 30000);

                QElapsedTimer clock;
                clock.start();
                bool over = false;
                if (reached && !watch.frozen()) {
                    switch (action) {
                    case Action::Wait:
                        over = waitFor([&] { return watch.frozen() || !boxes.shown.isEmpty(); }, 60000);
                        break;
                    case Action::Stop:
                        child<QPushButton>(w, "cmdStop")->click();
                        over = waitFor([&] { return watch.frozen() || (!w->transferRunning() && (!overFtp || !ended.isEmpty())); },
                                       30000);
                        break;
                    case Action::Close:
                        w->close();
                        over = waitFor([&] { return watch.frozen() || w.isNull() || !w->isVisible(); }, 30000);
                        break;
                    }
                }
                const qint64 took = clock.elapsed();
                watch.over();
                EXPECT_FALSE(watch.frozen()) << "FROZEN: the window or its download still waited on the file system after 30 s";
                if (watch.frozen()) {
                    if (w)
                        w->close();
                    continue;
                }
                EXPECT_TRUE(reached) << "the file system was never asked";
                EXPECT_TRUE(over);
                if (action == Action::Close)
                    continue;
                EXPECT_EQ(status(w), "Download Aborted");
                EXPECT_TRUE(enabled(w, "cmdDownload"));
                EXPECT_FALSE(w->transferRunning());
                if (action == Action::Stop) {
                    EXPECT_LT(took, platform::FileAnswer::kBound.count());
                    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.first().text.toStdString();
                } else {
                    EXPECT_GE(took, 3000);
                    EXPECT_GT(answering.handled, 5) << "the window handled no events while it waited";
                    ASSERT_EQ(boxes.shown.size(), 1);
                    EXPECT_TRUE(boxes.shown[0].text.contains("does not answer")) << boxes.shown[0].text.toStdString();
                    EXPECT_TRUE(boxes.shown[0].text.contains(hung.path())) << boxes.shown[0].text.toStdString();
                }
                // The same window downloads elsewhere at once.
                ended.clear();
                const QString elsewhere = files.filePath(QStringLiteral("elsewhere%1.bin").arg(++number));
                startDownload(w, other.url("/x.bin"), elsewhere);
                ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
                EXPECT_EQ(ended.last()[0].toString(), "completed") << log(w).toStdString();
                w->close();
            }
        }
    }
}

TEST_F(DownloaderWindow, AMountThatStopsAnsweringAsTheFileIsNotedOrARetryMeasuresItEndsTheDownloadWithAWord)
{
    // The mount answers until the download has opened its file and then stops at the next
    // question about it: the one that notes what the file is (for the lock on its other
    // names and the record kept for a resume). Over FTP it may also stop just after a
    // broken transfer closed the file, at the retry's question about the bytes kept. The
    // window answers throughout, Stop answers at once, and left alone the download ends
    // after the bound saying the folder does not answer; the same window then downloads
    // elsewhere.
    enum class Moment { Noted, Retry };
    enum class Action { Wait, Stop };
    struct Row {
        bool overFtp;
        Moment moment;
        Action action;
        const char* name;
    };
    const Row rows[] = {
        {false, Moment::Noted, Action::Wait, "HTTP, the opened file noted, left alone"},
        {false, Moment::Noted, Action::Stop, "HTTP, the opened file noted, Stop"},
        {true, Moment::Noted, Action::Wait, "FTP, the opened file noted, left alone"},
        {true, Moment::Noted, Action::Stop, "FTP, the opened file noted, Stop"},
        {true, Moment::Retry, Action::Wait, "FTP, the kept bytes measured for a retry, left alone"},
        {true, Moment::Retry, Action::Stop, "FTP, the kept bytes measured for a retry, Stop"},
    };
    const QByteArray body = peers::patternBytes(50000, 57);
    peers::ScriptedServer other([](const QByteArray&) { return QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx"); });
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testenv::HungMount hung(row.moment == Moment::Noted ? testenv::HungMount::Mode::HangsAtANameAfterOpen
                                                            : testenv::HungMount::Mode::HangsAtANameAfterClose);
        if (!hung.mounted())
            GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
        peers::ScriptedServer http([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nETag: \"v1\"\r\nContent-Length: 50000\r\n\r\n" + body.left(2000);
        }, /*keepOpen=*/true);
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (QByteArray said = peers::loginReply(f, c); !said.isEmpty())
                return said;
            if (c.startsWith("SIZE"))
                return "213 " + QByteArray::number(body.size()) + "\r\n";
            if (c.startsWith("MDTM"))
                return "213 20260101000000\r\n";
            if (c.startsWith("REST"))
                return "350 ok\r\n";
            if (c.startsWith("RETR")) {
                // Noted: a transfer under way. Retry: the transfer breaks part way.
                if (row.moment == Moment::Noted)
                    f.sendDataAndHold(body.left(2000));
                else
                    f.sendData(body.left(20000), "426 connection broken\r\n");
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "426 aborted\r\n226 abort done\r\n";
            return "502 no\r\n";
        });
        const QString target = hung.path() + "/t.bin";
        QPointer<frmMain> w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        testenv::FreezeWatch watch(hung, std::chrono::seconds(30));
        Answering answering(w);
        // A broken transfer is retried; every other box is answered Ok.
        testenv::MessageRecorder boxes(row.moment == Moment::Retry
                                           ? QList<platform::MsgAnswer>{platform::MsgAnswer::Retry, platform::MsgAnswer::Ok}
                                           : QList<platform::MsgAnswer>{platform::MsgAnswer::Ok});
        const int boxesBefore = row.moment == Moment::Retry ? 1 : 0;
        startDownload(w, row.overFtp ? QStringLiteral("ftp://127.0.0.1:%1/t.bin").arg(ftp.port()) : http.url("/t.bin"), target);
        // A retry waits once the broken transfer was told (the file system answers until then).
        const bool reached = waitFor(
            [&] { return watch.frozen() || (boxes.shown.size() >= boxesBefore && aThreadWaitsOnAFileSystem()); }, 30000);

        QElapsedTimer clock;
        clock.start();
        bool over = false;
        if (reached && !watch.frozen()) {
            if (row.action == Action::Wait) {
                over = waitFor([&] { return watch.frozen() || boxes.shown.size() > boxesBefore; }, 60000);
            } else {
                child<QPushButton>(w, "cmdStop")->click();
                over = waitFor([&] { return watch.frozen() || (!w->transferRunning() && (!row.overFtp || !ended.isEmpty())); },
                               30000);
            }
        }
        const qint64 took = clock.elapsed();
        watch.over();
        EXPECT_FALSE(watch.frozen()) << "FROZEN: the window or its download still waited on the file system after 30 s";
        if (watch.frozen()) {
                if (w)
                w->close();
            continue;
        }
        EXPECT_TRUE(reached) << "the file system was never asked";
        EXPECT_TRUE(over);
        EXPECT_EQ(status(w), "Download Aborted");
        EXPECT_TRUE(enabled(w, "cmdDownload"));
        EXPECT_FALSE(w->transferRunning());
        if (row.moment == Moment::Retry) {
            ASSERT_GE(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains("failed")) << boxes.shown[0].text.toStdString();
        }
        if (row.action == Action::Stop) {
            EXPECT_LT(took, platform::FileAnswer::kBound.count());
            EXPECT_EQ(boxes.shown.size(), boxesBefore) << boxes.shown.last().text.toStdString();
        } else {
            EXPECT_GE(took, 3000);
            EXPECT_GT(answering.handled, 5) << "the window handled no events while it waited";
            ASSERT_EQ(boxes.shown.size(), boxesBefore + 1);
            EXPECT_TRUE(boxes.shown.last().text.contains("does not answer")) << boxes.shown.last().text.toStdString();
            EXPECT_TRUE(boxes.shown.last().text.contains(hung.path())) << boxes.shown.last().text.toStdString();
        }
        // The same window downloads elsewhere at once.
        ended.clear();
        const QString elsewhere = files.filePath(QStringLiteral("noted%1.bin").arg(++number));
        startDownload(w, other.url("/x.bin"), elsewhere);
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
        EXPECT_EQ(ended.last()[0].toString(), "completed") << log(w).toStdString();
        EXPECT_TRUE(peers::readFile(elsewhere) == "x");
        w->close();
    }
}

TEST_F(DownloaderWindow, NothingOnTheWindowsThreadAsksTheFileSystemOfARunningDownload)
{
    // From the moment the server is asked for the file until the window is told the
    // download ended, every question about the file goes to the download's own threads:
    // a mount that stops answering at any such moment holds none of the window. The mount
    // notes which thread asked each question; fresh and resumed, over either protocol.
    const QByteArray body = peers::patternBytes(50000, 58);
    for (const bool overFtp : {false, true}) {
        for (const bool resume : {false, true}) {
            SCOPED_TRACE(std::string(overFtp ? "FTP" : "HTTP") + (resume ? ", resumed" : ", fresh"));
            testenv::HungMount mount(testenv::HungMount::Mode::Records);
            if (!mount.mounted())
                GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
            const QString target = mount.path() + "/t.bin";
            if (resume)
                ASSERT_TRUE(peers::writeFile(target, body.left(20000)));
            qsizetype asked = -1; // the questions asked before the server was
            qint64 restart = 0;
            peers::ScriptedServer http([&](const QByteArray& request) {
                asked = mount.asked().size();
                if (request.contains("Range: bytes=18976-"))
                    return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 18976-49999/50000\r\n\r\n" + body.mid(18976);
                return "HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + body;
            });
            peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
                if (QByteArray said = peers::loginReply(f, c); !said.isEmpty())
                    return said;
                if (asked < 0)
                    asked = mount.asked().size();
                if (c.startsWith("SIZE"))
                    return "213 " + QByteArray::number(body.size()) + "\r\n";
                if (c.startsWith("REST")) {
                    restart = c.mid(5).trimmed().toLongLong();
                    return "350 ok\r\n";
                }
                if (c.startsWith("RETR")) {
                    f.sendData(body.mid(restart), "226 sent\r\n");
                    return "150 sending\r\n";
                }
                return "502 no\r\n";
            });
            QPointer<frmMain> w = open({});
            // Until the user is asked about the file there (the lock on it taken, what it is
            // looked at), the window's thread asks nothing either.
            qsizetype clicked = -1;
            qsizetype questioned = -1;
            w->askExisting = [&](const QString&) {
                questioned = mount.asked().size();
                return -1; // Resume
            };
            QSignalSpy ended(w, &frmMain::transferEnded);
            qsizetype atEnd = -1;
            QObject::connect(w, &frmMain::transferEnded, w, [&] { atEnd = mount.asked().size(); });
            const qint64 window = static_cast<qint64>(::syscall(SYS_gettid));
            child<QLineEdit>(w, "txtURL")->setText(overFtp ? QStringLiteral("ftp://127.0.0.1:%1/t.bin").arg(ftp.port())
                                                           : http.url("/t.bin"));
            w->chooseTarget = [&](const QString&, const QString&) {
                clicked = mount.asked().size();
                return std::optional<QString>(target);
            };
            child<QPushButton>(w, "cmdDownload")->click();
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
            EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
            EXPECT_TRUE(peers::readFile(target) == body);
            const QList<qint64> threads = mount.asked().first(atEnd);
            ASSERT_GE(asked, 0);
            EXPECT_LT(asked, threads.size()) << "the download asked nothing of the mount";
            EXPECT_EQ(threads.mid(asked).count(window), 0) << "questions from the window's thread while it ran";
            EXPECT_GT(threads.first(asked).count(window), 0) << "the thread was not told apart";
            if (resume) {
                ASSERT_GE(clicked, 0);
                ASSERT_GT(questioned, clicked) << "the file was not looked at before the question";
                EXPECT_EQ(threads.mid(clicked, questioned - clicked).count(window), 0)
                    << "questions from the window's thread before the user was asked about the file";
            }
            w->close();
        }
    }
    // Pause and Stop of a download whose file is open and idle (the server holds the rest):
    // closing the file and noting what it left go to the download's threads too, and a
    // Resume after the Pause continues from what was noted.
    for (const bool overFtp : {false, true}) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(overFtp ? "FTP" : "HTTP") + (stop ? ", Stop" : ", Pause"));
            testenv::HungMount mount(testenv::HungMount::Mode::Records);
            if (!mount.mounted())
                GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
            const QString target = mount.path() + "/t.bin";
            peers::ScriptedServer http(
                [&](const QByteArray& request) -> QByteArray {
                    if (request.contains("Range: bytes=18976-"))
                        return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 18976-49999/50000\r\n\r\n"
                            + body.mid(18976);
                    return "HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + body.left(20000);
                },
                /*keepOpen=*/true);
            qint64 restart = 0;
            peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
                if (QByteArray said = peers::loginReply(f, c); !said.isEmpty())
                    return said;
                if (c.startsWith("SIZE"))
                    return "213 " + QByteArray::number(body.size()) + "\r\n";
                if (c.startsWith("REST")) {
                    restart = c.mid(5).trimmed().toLongLong();
                    return "350 ok\r\n";
                }
                if (c.startsWith("RETR")) {
                    if (restart == 0)
                        f.sendDataAndHold(body.left(20000));
                    else
                        f.sendData(body.mid(restart), "226 sent\r\n");
                    return "150 sending\r\n";
                }
                if (c == "ABOR")
                    return "426 aborted\r\n226 abort done\r\n";
                return "502 no\r\n";
            });
            QPointer<frmMain> w = open({});
            QSignalSpy ended(w, &frmMain::transferEnded);
            const qint64 window = static_cast<qint64>(::syscall(SYS_gettid));
            startDownload(w, overFtp ? QStringLiteral("ftp://127.0.0.1:%1/t.bin").arg(ftp.port()) : http.url("/t.bin"), target);
            ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == 20000 || !ended.isEmpty(); }, 30000));
            ASSERT_TRUE(ended.isEmpty()) << log(w).toStdString();
            const qsizetype before = mount.asked().size();
            child<QPushButton>(w, stop ? "cmdStop" : "cmdPause")->click();
            ASSERT_TRUE(waitFor([&] { return !w->transferRunning() && (!overFtp || !ended.isEmpty()); }, 30000));
            EXPECT_EQ(status(w), stop ? "Download Aborted" : "Download Paused");
            const QList<qint64> threads = mount.asked().mid(before);
            EXPECT_FALSE(threads.isEmpty()) << "the file was not closed";
            EXPECT_EQ(threads.count(window), 0) << "questions from the window's thread as the download was left";
            if (!stop) {
                ended.clear();
                child<QPushButton>(w, "cmdPause")->click(); // Resume
                ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
                EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
                EXPECT_TRUE(peers::readFile(target) == body);
            }
            w->close();
        }
    }
}

TEST_F(DownloaderWindow, AnOverwriteClosedOrStoppedAsItsFileIsPutInPlaceEndsAsTheFileDoes)
{
    // The whole download is being put in the earlier file's place (the mount holds that
    // step) when the user closes the window or clicks Stop. The step is neither cut half way
    // nor left to end unseen: the window waits for it, answering, and tells the download
    // completed, as the file then is.
    const QByteArray earlier = peers::patternBytes(30000, 61);
    const QByteArray body = peers::patternBytes(50000, 62);
    peers::ScriptedServer http([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + body; });
    peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
        if (QByteArray said = peers::loginReply(f, c); !said.isEmpty())
            return said;
        if (c.startsWith("SIZE"))
            return "213 " + QByteArray::number(body.size()) + "\r\n";
        if (c.startsWith("RETR")) {
            f.sendData(body, "226 sent\r\n");
            return "150 sending\r\n";
        }
        return "502 no\r\n";
    });
    const struct Row {
        bool overFtp;
        bool closing; // else Stop
        const char* name;
    } rows[] = {
        {false, true, "HTTP, the window closed"},
        {false, false, "HTTP, Stop"},
        {true, false, "FTP, Stop"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testenv::HungMount mount(testenv::HungMount::Mode::HoldsRenames);
        if (!mount.mounted())
            GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
        const QString target = mount.path() + "/t.bin";
        ASSERT_TRUE(peers::writeFile(target, earlier));
        QPointer<frmMain> w = open({});
        w->askExisting = [](const QString&) { return 0; }; // Overwrite
        QSignalSpy ended(w, &frmMain::transferEnded);
        testenv::MessageRecorder boxes;
        startDownload(w, row.overFtp ? QStringLiteral("ftp://127.0.0.1:%1/t.bin").arg(ftp.port()) : http.url("/t.bin"), target);
        ASSERT_TRUE(waitFor([&] { return mount.renameHeld() || !ended.isEmpty(); }, 30000));
        ASSERT_TRUE(ended.isEmpty()) << log(w).toStdString();
        // The step ends only once the window takes its events again after the click.
        QTimer::singleShot(0, w, [&mount] { mount.release(); });
        if (row.closing)
            w->close();
        else
            child<QPushButton>(w, "cmdStop")->click();
        ASSERT_TRUE(waitFor([&] { return !mount.renameHeld(); }, 30000));
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty() && ended.last()[0].toString() != "stopped"; }, 30000))
            << "the download's end was never told; the file holds "
            << (peers::readFile(target) == body ? "the whole download" : "something else");
        EXPECT_EQ(ended.last()[0].toString(), "completed");
        EXPECT_TRUE(peers::readFile(target) == body);
        if (row.closing) {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains("completed as the window closed")) << boxes.shown[0].text.toStdString();
        } else {
            EXPECT_EQ(status(w), "Download Completed");
            EXPECT_TRUE(enabled(w, "cmdRun"));
            EXPECT_TRUE(boxes.shown.isEmpty());
            w->close();
        }
    }
}

TEST_F(DownloaderWindow, AMountThatStopsAnsweringWhileTheUserAnswersIsAskedAgainBeforeThePartIsTouched)
{
    // The mount answers when the download is started and stops answering while the user
    // answers a question about the file (File Exists, or whether to fetch a changed file
    // whole): the file is asked about again off the window's thread before it is measured
    // or a new file is made beside it, and after the bound the window says the folder does
    // not answer, answering throughout; nothing more goes to the server.
    const QByteArray body = peers::patternBytes(50000, 54);
    const QByteArray other = peers::patternBytes(50000, 55);
    peers::ScriptedServer http([&](const QByteArray& request) -> QByteArray {
        const qsizetype at = request.indexOf("Range: bytes=");
        if (at < 0)
            return "HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + body;
        const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
        return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-49999/50000\r\n\r\n"
            + other.mid(from);
    });
    enum class Answer { Resume, Overwrite, FetchTheChangedFileWhole };
    const struct Row {
        Answer answer;
        const char* name;
        int connections; // the server's, all before the question
    } rows[] = {
        {Answer::Resume, "File Exists, Resume", 0},
        {Answer::Overwrite, "File Exists, Overwrite", 0},
        {Answer::FetchTheChangedFileWhole, "the file changed, fetched whole", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testenv::HungMount hung(testenv::HungMount::Mode::AnswersUntilHung);
        if (!hung.mounted())
            GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
        const int before = http.connections;
        const QString target = hung.path() + "/e.bin";
        ASSERT_TRUE(peers::writeFile(target, body.left(20000)));
        frmMain* w = open({});
        testenv::FreezeWatch watch(hung, std::chrono::seconds(60));
        Answering answering(w);
        w->askExisting = [&](const QString&) {
            if (row.answer != Answer::FetchTheChangedFileWhole)
                hung.hang();
            return row.answer == Answer::Overwrite ? 0 : -1;
        };
        testenv::MessageRecorder boxes;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            boxes.shown.append(r);
            if (!r.text.contains("whole file again"))
                return platform::MsgAnswer::Ok;
            hung.hang();
            return platform::MsgAnswer::Yes;
        });
        startDownload(w, http.url("/e.bin"), target);
        const bool said = waitFor(
            [&] { return watch.frozen() || (!boxes.shown.isEmpty() && boxes.shown.last().text.contains("does not answer")); },
            60000);
        watch.over();
        ASSERT_FALSE(watch.frozen()) << "FROZEN: the window still waited on the file system after 60 s";
        ASSERT_TRUE(said) << (boxes.shown.isEmpty() ? std::string() : boxes.shown.last().text.toStdString());
        EXPECT_GT(answering.handled, 5) << "the window handled no events while it waited";
        EXPECT_TRUE(boxes.shown.last().text.contains(hung.path())) << boxes.shown.last().text.toStdString();
        EXPECT_TRUE(enabled(w, "cmdDownload"));
        EXPECT_FALSE(w->transferRunning());
        QCoreApplication::processEvents();
        EXPECT_EQ(http.connections - before, row.connections);
        w->close();
    }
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

TEST_F(DownloaderWindow, AServerWithoutSizeListsEachNameAsItIsSpelledAndALinkByItsFile)
{
    // Without SIZE the length comes from the folder's listing, where the user's name must
    // be found exactly as the server spells it: a run of spaces or spaces at its start are
    // part of it, a name with one space is another file, and a link's line ends in
    // " -> target" and gives the link's own length, not that of the file RETR sends.
    QTemporaryDir root;
    const QDir served(root.path());
    struct File {
        QString name;
        QByteArray bytes;
    };
    const QList<File> stored{
        {"two  spaces.bin", peers::patternBytes(200001, 21)},
        {"two spaces.bin", peers::patternBytes(140003, 22)},
        {"  lead.bin", peers::patternBytes(150007, 23)},
    };
    for (const File& f : stored)
        ASSERT_TRUE(peers::writeFile(served.filePath(f.name), f.bytes));
    ASSERT_TRUE(QFile::link("two  spaces.bin", served.filePath("link.bin")));
    // Sent slowly enough that the length shown while the bytes come can be read: the
    // server sends twice its limit at once, then waits, so every file is longer than that.
    peers::PyFtpd server(root.path(), false, 64 * 1024, 0, false, true);
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    const struct {
        QString asked;
        QString servedFile;
    } rows[] = {
        {"two  spaces.bin", "two  spaces.bin"},
        {"two spaces.bin", "two spaces.bin"},
        {"  lead.bin", "  lead.bin"},
        {"link.bin", "two  spaces.bin"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.asked.toStdString());
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("got%1.bin").arg(++n));
        startDownload(w, QStringLiteral("ftp://u:p@127.0.0.1:%1/%2").arg(server.port()).arg(row.asked), target);
        // The length is known from the listing while the bytes come.
        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() > 0 || !ended.isEmpty(); }, 60000));
        EXPECT_EQ(w->TotalSize(), QFileInfo(served.filePath(row.servedFile)).size()) << log(w).toStdString();
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 60000));
        EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
        EXPECT_EQ(status(w), "Download Completed");
        EXPECT_TRUE(log(w).contains("LIST")) << "the listing was not read: " << log(w).toStdString();
        QProcess cmp;
        cmp.start(QStringLiteral("cmp"), {served.filePath(row.servedFile), target});
        ASSERT_TRUE(cmp.waitForFinished(30000));
        EXPECT_EQ(cmp.exitCode(), 0) << cmp.readAllStandardOutput().toStdString();
        w->close();
    }
}

// On a server without SIZE a link's length is that of the file its links lead to, in the
// listing of the folder each link names: the window shows it while the file comes, for a
// link in the same folder and for one into another folder alike.
TEST_F(DownloaderWindow, WithoutSizeALinkToALinkShowsTheLengthOfItsFile)
{
    QTemporaryDir root;
    const QDir r(root.path());
    const QByteArray data = peers::patternBytes(400 * 1024 + 11, 23);
    const QByteArray deep = peers::patternBytes(300 * 1024 + 5, 24);
    ASSERT_TRUE(peers::writeFile(r.filePath("real"), data));
    ASSERT_TRUE(r.mkpath("other folder/deeper"));
    ASSERT_TRUE(peers::writeFile(r.filePath("other folder/deeper/file"), deep));
    ASSERT_TRUE(QFile::link("real", r.filePath("link one")));
    ASSERT_TRUE(QFile::link("link one", r.filePath("link two")));
    ASSERT_TRUE(QFile::link("other folder/deeper/file", r.filePath("into a folder")));
    // A link in the other folder leads back up to a link here.
    ASSERT_TRUE(QFile::link("../link one", r.filePath("other folder/back")));
    ASSERT_TRUE(QFile::link("other folder/back", r.filePath("there and back")));
    peers::PyFtpd server(root.path(), false, 128 * 1024, 0, false, true);
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    const struct {
        const char* asked;
        QByteArray bytes;
    } rows[] = {{"link two", data}, {"into a folder", deep}, {"there and back", data}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.asked);
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("%1.bin").arg(QString::fromUtf8(row.asked)));
        startDownload(w, QStringLiteral("ftp://u:p@127.0.0.1:%1/%2").arg(server.port()).arg(QString::fromUtf8(row.asked)),
                      target);
        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() > 0 || !ended.isEmpty(); }, 30000));
        const QString shown = PROBas::FormatByteSize(double(row.bytes.size()));
        EXPECT_TRUE(waitFor([&] { return child<QLabel>(w, "lblSize")->text() == shown || !ended.isEmpty(); }, 30000));
        EXPECT_TRUE(ended.isEmpty()) << "the transfer ended before its length was looked at";
        EXPECT_EQ(child<QLabel>(w, "lblSize")->text(), shown) << log(w).toStdString();
        EXPECT_EQ(w->TotalSize(), row.bytes.size());
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
        EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
        EXPECT_EQ(peers::readFile(target), row.bytes);
        w->close();
    }
}

TEST_F(DownloaderWindow, FtpShowsSizeProgressAndPausesAndResumesWithRest)
{
    QTemporaryDir root;
    const QByteArray data = peers::patternBytes(3 * 1024 * 1024, 12);
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("t.bin"), data));
    peers::PyFtpd server(root.path(), false, 512 * 1024);
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    const QString target = files.filePath("t.bin");
    startDownload(w, QStringLiteral("ftp://u:p@127.0.0.1:%1/t.bin").arg(server.port()), target);
    // The size is there with the first bytes, before the transfer ends.
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() > 0; }, 30000));
    EXPECT_EQ(w->TotalSize(), data.size());
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() > 512 * 1024; }, 30000));
    EXPECT_EQ(child<QLabel>(w, "lblSize")->text(), PROBas::FormatByteSize(data.size()));
    EXPECT_TRUE(w->windowTitle().endsWith('%')) << w->windowTitle().toStdString();
    ASSERT_TRUE(waitFor([&] { return !child<QLabel>(w, "lblRemaining")->text().isEmpty(); }, 30000));

    child<QPushButton>(w, "cmdPause")->click();
    EXPECT_EQ(child<QPushButton>(w, "cmdPause")->text(), "&Resume");
    EXPECT_EQ(status(w), "Download Paused");
    // Nothing comes while paused: no time left is claimed.
    EXPECT_EQ(child<QLabel>(w, "lblRemaining")->text(), QString());
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 60000));
    EXPECT_EQ(ended[0][0].toString(), "paused");
    const qint64 have = QFileInfo(target).size();
    EXPECT_GT(have, 512 * 1024);
    EXPECT_LT(have, data.size());
    EXPECT_EQ(peers::readFile(target), data.left(have));

    ended.clear();
    child<QPushButton>(w, "cmdPause")->click();
    bool sawSpeed = false, sawRemaining = false;
    ASSERT_TRUE(waitFor([&] {
        sawSpeed |= child<QLabel>(w, "lblSpeed")->text().endsWith(" Kbps");
        sawRemaining |= child<QLabel>(w, "lblRemaining")->text().startsWith("00:00:");
        return !ended.isEmpty();
    }, 30000));
    EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
    EXPECT_TRUE(log(w).contains(QStringLiteral("REST %1").arg(have - 1024))); // the last 1024 bytes compared
    EXPECT_TRUE(sawSpeed);
    EXPECT_TRUE(sawRemaining);
    EXPECT_EQ(w->windowTitle(), "100%");
    EXPECT_EQ(peers::readFile(target), data);
}

TEST_F(DownloaderWindow, ResumeOfAChangedFileOffersAFreshDownload)
{
    // 5000 bytes here; the server's file is now 4500 other bytes.
    const QByteArray now = peers::patternBytes(4500, 21);
    peers::ScriptedServer server([&](const QByteArray& request) -> QByteArray {
        if (request.contains("Range: bytes=3976-"))
            return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3976-4499/4500\r\nContent-Length: 524\r\n\r\n"
                + now.mid(3976);
        return "HTTP/1.0 200 OK\r\nContent-Length: 4500\r\n\r\n" + now;
    });
    const QString target = files.filePath("c.bin");
    ASSERT_TRUE(peers::writeFile(target, peers::patternBytes(5000, 20)));
    frmMain* w = open({});
    w->askExisting = [](const QString&) { return -1; };
    testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, server.url("/c.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("has changed")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(ended[0][0].toString(), "completed");
    EXPECT_EQ(peers::readFile(target), now);
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_FALSE(server.requests[1].contains("Range:"));
}

namespace {

// A server of one file that the test replaces: lighttpd (which names no validator for
// its files here), a scripted server with or without an ETag (its first reply stops part
// way and stays open; If-Range that names another file gets the whole file, a range past
// the end 416), a scripted server that ignores If-Range and answers every range with 206
// naming the file's present ETag or Last-Modified, a scripted server that names its file
// by a weak ETag (alone, or with Last-Modified, honouring If-Range or not), or pyftpdlib
// (MDTM, or refusing it).
// lighttpd and pyftpdlib send slowly, so that the first window leaves a part behind; once
// the file is replaced they send at full speed.
class ReplacedFileServer {
public:
    enum Kind {
        Lighttpd,
        Scripted,
        ScriptedWithETag,
        IgnoresIfRangeETag,
        IgnoresIfRangeDate,
        WeakETag,
        WeakETagAndDate,
        WeakETagAndDateIgnoringIfRange,
        Ftp,
        FtpWithoutMdtm
    };
    ReplacedFileServer(Kind kind, const QByteArray& first) : kind_(kind), bytes_(first)
    {
        EXPECT_TRUE(peers::writeFile(path(), first));
        if (kind == Lighttpd) {
            lighttpd_ = std::make_unique<peers::Lighttpd>(root_.path(), 64);
        } else if (kind == Ftp || kind == FtpWithoutMdtm) {
            ftp_ = std::make_unique<peers::PyFtpd>(root_.path(), false, 64 * 1024, 0, kind == FtpWithoutMdtm);
        } else {
            scripted_ = std::make_unique<peers::ScriptedServer>(
                [this](const QByteArray& request) -> QByteArray {
                    const QByteArray size = QByteArray::number(bytes_.size());
                    const bool weak = kind_ == WeakETag || kind_ == WeakETagAndDate || kind_ == WeakETagAndDateIgnoringIfRange;
                    const bool tagged = kind_ == ScriptedWithETag || kind_ == IgnoresIfRangeETag || weak;
                    const bool dated = kind_ == IgnoresIfRangeDate || kind_ == WeakETagAndDate
                        || kind_ == WeakETagAndDateIgnoringIfRange;
                    const QByteArray tag = tagged
                        ? QByteArray(weak ? "W/" : "") + "\"" + QCryptographicHash::hash(bytes_, QCryptographicHash::Sha1).toHex().left(16) + "\""
                        : QByteArray();
                    QByteArray validatorLine = tag.isEmpty() ? QByteArray() : "ETag: " + tag + "\r\n";
                    if (dated)
                        validatorLine += "Last-Modified: " + modified_ + "\r\n";
                    qsizetype at = request.indexOf("Range: bytes=");
                    if (at >= 0 && kind_ == ScriptedWithETag && !request.contains("If-Range: " + tag + "\r\n"))
                        at = -1; // another file than the one named: the whole of it
                    // If-Range naming another time than the file's: the whole of it.
                    if (at >= 0 && kind_ == WeakETagAndDate && request.contains("If-Range: ")
                        && !request.contains("If-Range: " + modified_ + "\r\n"))
                        at = -1;
                    if (at < 0) {
                        // The first window's download: the length, then only a part.
                        const QByteArray part = partly_ ? bytes_.left(kPart) : bytes_;
                        partly_ = false;
                        return "HTTP/1.0 200 OK\r\n" + validatorLine + "Content-Length: " + size + "\r\n\r\n" + part;
                    }
                    const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
                    if (from >= bytes_.size())
                        return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + size + "\r\n\r\n";
                    return "HTTP/1.1 206 Partial Content\r\n" + validatorLine + "Content-Range: bytes "
                        + QByteArray::number(from) + "-" + QByteArray::number(bytes_.size() - 1) + "/" + size
                        + "\r\nContent-Length: " + QByteArray::number(bytes_.size() - from) + "\r\n\r\n"
                        + bytes_.mid(from);
                },
                /*keepOpen=*/true);
        }
    }
    static constexpr qsizetype kPart = 100000;
    [[nodiscard]] bool running() const
    {
        return scripted_ || (lighttpd_ && lighttpd_->running()) || (ftp_ && ftp_->running());
    }
    [[nodiscard]] QString url() const
    {
        if (ftp_)
            return QStringLiteral("ftp://u:p@127.0.0.1:%1/f.bin").arg(ftp_->port());
        const quint16 port = lighttpd_ ? lighttpd_->port() : scripted_->port();
        return QStringLiteral("http://127.0.0.1:%1/f.bin").arg(port);
    }
    // Another file in its place, as an upload puts it there: written beside, renamed over,
    // with a later time.
    bool replace(const QByteArray& bytes)
    {
        bytes_ = bytes;
        modified_ = "Tue, 15 Dec 2026 09:30:00 GMT";
        if (!peers::writeFile(path() + ".new", bytes)
            || std::rename(QFile::encodeName(path() + ".new").constData(), QFile::encodeName(path()).constData()) != 0)
            return false;
        QFile f(path());
        if (!f.open(QIODevice::ReadWrite)
            || !f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime))
            return false;
        // The same server without the send limit, on the same port: lighttpd again once
        // the one before has let the port go.
        if (lighttpd_) {
            const quint16 port = lighttpd_->port();
            lighttpd_.reset();
            if (!waitFor([port] { return !peers::portAnswers(port); }))
                return false;
            lighttpd_ = std::make_unique<peers::Lighttpd>(root_.path(), 0, port);
        } else if (ftp_) {
            // The same server, its port never let go.
            return ftp_->unthrottle();
        }
        return running();
    }

private:
    [[nodiscard]] QString path() const { return QDir(root_.path()).filePath("f.bin"); }
    Kind kind_;
    QByteArray bytes_;
    QByteArray modified_ = "Mon, 14 Dec 2026 20:27:04 GMT";
    bool partly_ = true;
    QTemporaryDir root_;
    std::unique_ptr<peers::Lighttpd> lighttpd_;
    std::unique_ptr<peers::PyFtpd> ftp_;
    std::unique_ptr<peers::ScriptedServer> scripted_;
};

} // namespace

// The records' folder unusable (another program put a file under its name): what the
// server said of the file is still kept by the window for its own Pause and Resume, so a
// file the server replaced meanwhile is told apart as with a record on disk.
TEST_F(DownloaderWindow, AResumeRecordThatCannotBeWrittenIsStillKeptByItsWindow)
{
    const QByteArray before = peers::patternBytes(300000, 41);
    QByteArray after = before;
    after.replace(0, 50000, peers::patternBytes(50000, 43));
    ReplacedFileServer server(ReplacedFileServer::IgnoresIfRangeETag, before);
    QTemporaryDir settings;
    const platform::SettingsStore store(settings.path());
    ASSERT_TRUE(peers::writeFile(ResumeRecords::folderOf(store), "not a folder"));
    auto* w = new frmMain({CRegister(machine.path()), store, {}});
    windows << w;
    w->Form_Load();
    QSignalSpy ended(w, &frmMain::transferEnded);
    const QString target = files.filePath(QStringLiteral("unrecorded.bin"));
    startDownload(w, server.url(), target);
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == ReplacedFileServer::kPart; }));
    child<QPushButton>(w, "cmdPause")->click();
    ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
    ASSERT_TRUE(server.replace(after));
    testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
    ended.clear();
    child<QPushButton>(w, "cmdPause")->click(); // Resume
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty() && !w->transferRunning(); }));
    EXPECT_EQ(ended.last()[0].toString(), "completed") << log(w).toStdString();
    EXPECT_TRUE(peers::readFile(target) == after) << "a file of two versions";
    EXPECT_EQ(boxes.shown.size(), 1) << "the changed file is asked about";
}

// A part downloaded by one window, the window closed, the server's file replaced, and
// the resume started from a window made afresh (nothing of the first carried over):
// the changed-file question every time, and after Yes the server's new file byte for byte.
TEST_F(DownloaderWindow, AResumeInAFreshWindowOntoAReplacedFileAsksAndEndsWithTheServersFile)
{
    const QByteArray before = peers::patternBytes(300000, 31);
    using K = ReplacedFileServer;
    // Only the start differs: the bytes a resume fetches again are the same, and only what
    // the server said of its file when it was begun tells the two apart.
    QByteArray otherStart = before;
    otherStart.replace(0, 50000, peers::patternBytes(50000, 33));
    // Another length whose bytes where the resume starts are those kept: only the length
    // the server first announced tells it apart when nothing else names the file.
    const QByteArray longerOtherStart = otherStart + peers::patternBytes(30000, 34);
    // Only a stretch in the middle of the part kept differs: the same length, the same
    // bytes where the resume starts.
    QByteArray otherMiddle = before;
    otherMiddle.replace(40000, 20000, peers::patternBytes(20000, 35));
    const QByteArray shorterOtherStart = otherStart.left(before.size() - 20000);
    // What happened to the download between the windows besides the server's file.
    enum Damage {
        None,
        OlderRecord, // the record as the build before this one wrote it: no path, no length
        CutShort,    // the part kept cut to half by hand
    };
    const struct {
        const char* name;
        K::Kind kind;
        QByteArray after;
        Damage damage = None;
    } rows[] = {
        {"lighttpd, same length", K::Lighttpd, peers::patternBytes(before.size(), 32)},
        {"lighttpd, longer", K::Lighttpd, peers::patternBytes(before.size() + 30000, 32)},
        {"lighttpd, shorter than the part kept (416)", K::Lighttpd, peers::patternBytes(20000, 32)},
        {"HTTP with an ETag, same length", K::ScriptedWithETag, peers::patternBytes(before.size(), 32)},
        {"HTTP with an ETag, only the start differs", K::ScriptedWithETag, otherStart},
        {"HTTP without validators, same length", K::Scripted, peers::patternBytes(before.size(), 32)},
        {"HTTP without validators, shorter than the part kept (416)", K::Scripted, peers::patternBytes(20000, 32)},
        {"FTP same length", K::Ftp, peers::patternBytes(before.size(), 32)},
        {"FTP longer", K::Ftp, peers::patternBytes(before.size() + 30000, 32)},
        {"FTP shorter than the part kept", K::Ftp, peers::patternBytes(20000, 32)},
        {"FTP, only the start differs", K::Ftp, otherStart},
        {"HTTP ignoring If-Range, another ETag in its 206", K::IgnoresIfRangeETag, otherStart},
        {"HTTP ignoring If-Range, another Last-Modified in its 206", K::IgnoresIfRangeDate, otherStart},
        // A weak tag cannot go in If-Range, but another one names another version.
        {"HTTP naming only a weak ETag, same length, another middle", K::WeakETag, otherMiddle},
        {"HTTP naming a weak ETag and a date, honouring If-Range, another middle", K::WeakETagAndDate, otherMiddle},
        {"HTTP naming a weak ETag and a date, ignoring If-Range, another middle", K::WeakETagAndDateIgnoringIfRange,
         otherMiddle},
        {"HTTP without validators, longer, the resumed bytes alike", K::Scripted, longerOtherStart},
        {"HTTP without validators, shorter, the resumed bytes alike", K::Scripted, shorterOtherStart},
        {"FTP without MDTM, longer, the resumed bytes alike", K::FtpWithoutMdtm, longerOtherStart},
        {"FTP without MDTM, shorter, the resumed bytes alike", K::FtpWithoutMdtm, shorterOtherStart},
        // A partial download the build before this one began: its record still names the version.
        {"an older build's record, HTTP ignoring If-Range, only the start differs", K::IgnoresIfRangeETag, otherStart,
         OlderRecord},
        {"an older build's record, HTTP with an ETag, only the start differs", K::ScriptedWithETag, otherStart, OlderRecord},
        {"an older build's record, FTP, only the start differs", K::Ftp, otherStart, OlderRecord},
        {"the part cut short by hand, HTTP ignoring If-Range", K::IgnoresIfRangeETag, otherStart, CutShort},
        {"the part cut short by hand, HTTP without validators, longer", K::Scripted, longerOtherStart, CutShort},
        {"the part cut short by hand, FTP without MDTM, shorter", K::FtpWithoutMdtm, shorterOtherStart, CutShort},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        K server(row.kind, before);
        if (!server.running())
            GTEST_SKIP() << "needs lighttpd and python3-pyftpdlib";
        const QString target = files.filePath(QStringLiteral("r%1.bin").arg(++number));
        {
            QPointer<frmMain> first = open({});
            startDownload(first, server.url(), target);
            ASSERT_TRUE(waitFor([&] { return first->BytesReceived() >= 60000; }, 30000)) << log(first).toStdString();
            first->close();
            ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
        }
        const qint64 kept = QFileInfo(target).size();
        ASSERT_GE(kept, 60000);
        ASSERT_LT(kept, before.size());
        ASSERT_EQ(peers::readFile(target), before.left(kept));
        if (row.damage == CutShort)
            ASSERT_TRUE(QFile::resize(target, kept / 2));
        if (row.damage == OlderRecord) {
            // This part's record only: the files the rows before completed keep theirs. It
            // goes back into the settings file without its path and length, as that build
            // kept it there.
            const QString app = QStringLiteral("Quarn Download"), section = QStringLiteral("Resume");
            const QDir folder(ResumeRecords::folderOf(user));
            QString key;
            QMap<QString, QString> fields;
            for (const QString& name : folder.entryList(QDir::Files)) {
                QMap<QString, QString> read;
                for (const QByteArray& line : peers::readFile(folder.filePath(name)).split('\n'))
                    if (line.contains('='))
                        read.insert(QString::fromUtf8(line.left(line.indexOf('='))),
                                    QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(line.indexOf('=') + 1))));
                if (read.value(QStringLiteral("Target")) == QFileInfo(target).absoluteFilePath()) {
                    key = name;
                    fields = read;
                }
            }
            ASSERT_FALSE(key.isEmpty());
            ASSERT_EQ(fields.remove(QStringLiteral("Target")) + fields.remove(QStringLiteral("Total")), 2);
            ASSERT_TRUE(QFile::remove(folder.filePath(key)));
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                user.setValue(app, section, key + QLatin1Char(' ') + it.key(), it.value());
        }

        const QByteArray& after = row.after;
        ASSERT_TRUE(server.replace(after));
        frmMain* second = open({});
        second->askExisting = [](const QString&) { return -1; };
        testenv::MessageRecorder boxes;
        QStringList titles; // the window's title while the question is open
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            boxes.shown.append(r);
            titles << second->windowTitle();
            return platform::MsgAnswer::Yes;
        });
        QSignalSpy ended(second, &frmMain::transferEnded);
        startDownload(second, server.url(), target);
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 60000));
        EXPECT_EQ(boxes.shown.size(), 1) << log(second).toStdString();
        if (!boxes.shown.isEmpty()) {
            EXPECT_TRUE(boxes.shown[0].text.contains("has changed")) << boxes.shown[0].text.toStdString();
            // Times as a person reads them, not an FTP server's digits.
            EXPECT_FALSE(QRegularExpression(QStringLiteral("\\d{14}")).match(boxes.shown[0].text).hasMatch())
                << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(boxes.shown[0].text.endsWith("Download the whole file again?"));
            EXPECT_EQ(boxes.shown[0].buttons, platform::MsgButtons::YesNo);
            const QString title = titles.value(0);
            EXPECT_TRUE(!title.endsWith('%') || title.chopped(1).toInt() <= 100) << title.toStdString();
        }
        EXPECT_EQ(ended[0][0].toString(), "completed") << log(second).toStdString();
        EXPECT_EQ(peers::readFile(target), after);
        EXPECT_EQ(child<QLabel>(second, "lblSize")->text(), PROBas::FormatByteSize(after.size()));
        EXPECT_EQ(child<QLabel>(second, "lblRecieve")->text(), PROBas::FormatByteSize(after.size()));
        EXPECT_EQ(second->windowTitle(), "100%");
        second->close();
    }
}

// The title and the sizes after each kind of end: a Stop, a fresh download declined, a
// download whose length was never announced.
TEST_F(DownloaderWindow, TheTitleAndSizesSayHowADownloadEnded)
{
    const QByteArray body = peers::patternBytes(5000, 51);
    const QByteArray other = peers::patternBytes(5000, 52);
    peers::ScriptedServer open_([&](const QByteArray& request) -> QByteArray {
        if (request.contains("Range: bytes=476-")) // the file changed since the part was kept
            return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 476-4999/5000\r\nContent-Length: 4524\r\n\r\n"
                + other.mid(476);
        return "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + body.left(1500);
    }, /*keepOpen=*/true);
    peers::ScriptedServer unannounced([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\n\r\n" + body; });
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    const QString target = files.filePath("t.bin");

    startDownload(w, open_.url("/t.bin"), target);
    ASSERT_TRUE(waitFor([&] { return w->windowTitle() == "30%"; }));
    child<QPushButton>(w, "cmdStop")->click();
    EXPECT_EQ(status(w), "Download Aborted");
    EXPECT_EQ(w->windowTitle(), "Download Aborted");

    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::No);
        w->askExisting = [](const QString&) { return -1; };
        startDownload(w, open_.url("/t.bin"), target);
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("has changed")) << boxes.shown[0].text.toStdString();
    }
    EXPECT_EQ(ended[0][0].toString(), "aborted");
    EXPECT_EQ(status(w), "Download Aborted");
    EXPECT_EQ(w->windowTitle(), "Download Aborted");
    EXPECT_EQ(peers::readFile(target), body.left(1500)); // declined: the part kept as it was

    ended.clear();
    w->askExisting = [](const QString&) { return 0; };
    startDownload(w, unannounced.url("/t.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "completed");
    EXPECT_EQ(peers::readFile(target), body);
    EXPECT_EQ(child<QLabel>(w, "lblSize")->text(), PROBas::FormatByteSize(5000));
    EXPECT_EQ(child<QLabel>(w, "lblRecieve")->text(), PROBas::FormatByteSize(5000));
    EXPECT_EQ(w->windowTitle(), "100%");
}

// A data connection the server resets, with nothing said on control: the prompt names the
// lost connection at once (not after the time-out), and Retry goes on with REST from the
// bytes that arrived, checking the last of them again.
TEST_F(DownloaderWindow, AnFtpDataConnectionResetIsALostConnectionAndRetryRestarts)
{
    const QByteArray body = peers::patternBytes(400000, 41);
    int retrievals = 0;
    qint64 rest = 0;
    peers::ScriptedFtp server("220 ok\r\n", [&](peers::ScriptedFtp& ftp, const QByteArray& c) -> QByteArray {
        if (c.startsWith("USER"))
            return "331 password please\r\n";
        if (c.startsWith("PASS"))
            return "230 logged in\r\n";
        if (c == "PWD")
            return "257 \"/\" is current\r\n";
        if (c.startsWith("CWD") || c.startsWith("TYPE"))
            return c.startsWith("CWD") ? "250 ok\r\n" : "200 ok\r\n";
        if (c == "PASV")
            return ftp.passiveReply();
        if (c == "LIST") {
            ftp.sendData("-rw-r--r-- 1 o g " + QByteArray::number(body.size()) + " Jan 1 2020 r.bin\r\n", "226 done\r\n");
            return "150 listing\r\n";
        }
        if (c.startsWith("REST ")) {
            rest = c.mid(5).toLongLong();
            return "350 restarting\r\n";
        }
        if (c.startsWith("RETR")) {
            ftp.writeControl("150 sending\r\n");
            if (++retrievals == 1)
                ftp.sendDataThenReset(body.left(200000));
            else
                ftp.sendData(body.mid(rest), "226 sent\r\n");
            return {};
        }
        return "502 no\r\n";
    });
    // A time-out of an hour: a prompt that came only from it would never come.
    setMachine("FTP Timeout", "3600");
    frmMain* w = open({});
    const QString target = files.filePath("r.bin");
    testenv::MessageRecorder boxes;
    qint64 keptAtPrompt = -1;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        boxes.shown.append(r);
        keptAtPrompt = QFileInfo(target).size();
        return platform::MsgAnswer::Retry;
    });
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, QStringLiteral("ftp://127.0.0.1:%1/r.bin").arg(server.port()), target);
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 60000));
    ASSERT_EQ(boxes.shown.size(), 1) << log(w).toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains("connection to the server was lost")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
    EXPECT_EQ(peers::readFile(target), body);
    ASSERT_GT(keptAtPrompt, 1024);
    EXPECT_EQ(rest, keptAtPrompt - 1024);
    EXPECT_TRUE(log(w).contains(QStringLiteral("REST %1").arg(keptAtPrompt - 1024)));
}

// A connection that ends before the file does is said as such, with Retry; Retry goes on
// from the part kept. The second end falls inside the bytes a resume fetches again, of a
// reply that still announces the same length: a drop again, not another file.
TEST_F(DownloaderWindow, ADroppedConnectionOffersRetryEvenInsideTheBytesFetchedAgain)
{
    const QByteArray whole = peers::patternBytes(5000, 61);
    int replies = 0;
    peers::ScriptedServer server([&](const QByteArray& request) -> QByteArray {
        ++replies;
        if (!request.contains("Range: bytes=476-"))
            return "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + whole.left(1500);
        const QByteArray head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 476-4999/5000\r\nContent-Length: 4524\r\n\r\n";
        return head + (replies == 2 ? whole.mid(476, 500) : whole.mid(476));
    });
    frmMain* w = open({});
    testenv::MessageRecorder boxes(platform::MsgAnswer::Retry);
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, server.url("/d.bin"), files.filePath("d.bin"));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
    EXPECT_EQ(peers::readFile(files.filePath("d.bin")), whole);
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[0].text.contains("1500 of 5000")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[1].text.contains("976 of 5000")) << boxes.shown[1].text.toStdString();
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.buttons, platform::MsgButtons::RetryCancel);
        EXPECT_FALSE(box.text.contains("changed")) << box.text.toStdString();
    }
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_EQ(status(w), "Download Completed");
}

// Alt+P pressed just before a download completes: the toolkit's click of the shortcut
// arrives after the window went idle, and must change nothing; so must Stop's click,
// given the same way (Alt+S belongs to the Settings menu as well, so it is given as the
// shortcut gives it). The key is pressed as the window turns to completed (the Open
// button becomes enabled), so the click always comes after the end.
TEST_F(DownloaderWindow, AShortcutClickArrivingAfterTheDownloadCompletedChangesNothing)
{
    const QByteArray body = peers::patternBytes(200000, 71);
    peers::ScriptedServer http([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    QTemporaryDir root;
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("f.bin"), body));
    peers::PyFtpd ftp(root.path());
    const struct {
        const char* name;
        Qt::Key key;
        const char* button;
        bool overFtp;
    } rows[] = {
        {"Alt+P over HTTP", Qt::Key_P, "cmdPause", false},
        {"Stop's delayed click over HTTP", Qt::Key_unknown, "cmdStop", false},
        {"Alt+P over FTP", Qt::Key_P, "cmdPause", true},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.overFtp && !ftp.running())
            GTEST_SKIP() << "needs python3-pyftpdlib";
        frmMain* w = open({});
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        auto* button = child<QPushButton>(w, row.button);
        auto* open_ = child<QPushButton>(w, "cmdRun");
        bool pressed = false;
        bool wentDown = false;
        LambdaFilter filter(open_, [&](QObject*, QEvent* e) {
            if (e->type() == QEvent::EnabledChange && open_->isEnabled() && !pressed) {
                pressed = true;
                if (row.key == Qt::Key_unknown)
                    button->animateClick();
                else
                    QTest::keyClick(w, row.key, Qt::AltModifier);
                wentDown = button->isDown();
            }
            return false;
        });
        QSignalSpy clicked(button, &QPushButton::clicked);
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString url = row.overFtp ? QStringLiteral("ftp://u:p@127.0.0.1:%1/f.bin").arg(ftp.port()) : http.url("/f.bin");
        startDownload(w, url, files.filePath(QStringLiteral("s%1.bin").arg(++number)));
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
        EXPECT_EQ(ended[0][0].toString(), "completed");
        ASSERT_TRUE(pressed);
        ASSERT_TRUE(wentDown) << "the shortcut did not reach the button";
        ASSERT_TRUE(waitFor([&] { return !clicked.isEmpty(); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(status(w), "Download Completed");
        EXPECT_TRUE(child<QLabel>(w, "lblStatus")->isVisibleTo(w));
        EXPECT_TRUE(enabled(w, "cmdDownload"));
        EXPECT_FALSE(enabled(w, "cmdPause"));
        EXPECT_FALSE(enabled(w, "cmdStop"));
        EXPECT_TRUE(enabled(w, "cmdRun"));
        EXPECT_EQ(child<QPushButton>(w, "cmdPause")->text(), "&Pause");
        EXPECT_EQ(child<QPushButton>(w, "cmdDownload")->property("backColour").toString(), QString());
        EXPECT_EQ(w->windowTitle(), "100%");
        EXPECT_EQ(ended.size(), 1);
        w->close();
    }
}

// Alt+S is Stop's and the Settings menu's: while Stop applies (a transfer runs) the key
// stops it, as its caption promises, and opens no menu; when Stop does not apply the key
// opens the Settings menu.
TEST_F(DownloaderWindow, AltSStopsARunningDownloadAndOpensSettingsOtherwise)
{
    const QByteArray body = peers::patternBytes(100000, 72);
    // Sends a part and stays open: the download runs until stopped.
    peers::ScriptedServer server([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(3000);
    }, /*keepOpen=*/true);
    frmMain* w = open({});
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    testenv::MessageRecorder boxes;
    auto* settings = w->findChild<QMenu*>(QStringLiteral("mnuSettings"));
    ASSERT_NE(settings, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QSignalSpy ended(w, &frmMain::transferEnded);
        startDownload(w, server.url("/s.bin"), files.filePath(QStringLiteral("alts%1.bin").arg(round)));
        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() >= 3000 && enabled(w, "cmdStop"); }));
        QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(waitFor([&] { return !enabled(w, "cmdStop"); }, 10000)) << "Alt+S did not stop the download";
        QCoreApplication::processEvents();
        EXPECT_EQ(status(w), "Download Aborted");
        EXPECT_FALSE(settings->isVisible());
        EXPECT_TRUE(enabled(w, "cmdDownload"));
    }
    // Nothing to stop: the menu's key.
    QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return settings->isVisible(); }, 10000));
    settings->close();
}

// Two windows, one target: while the first downloads into it (or holds it paused) the
// second is refused before it asks about the file or touches it; once the first ends,
// the second may download. The first ends with its own server's file.
TEST_F(DownloaderWindow, ASecondDownloadIntoATargetInUseIsRefusedAndLeavesItAlone)
{
    const QByteArray body = peers::patternBytes(100000, 73);
    const QByteArray other = peers::patternBytes(100000, 74);
    // Sends a part and stays open until released, then the rest on the resume.
    bool release = false;
    peers::ScriptedServer slow([&](const QByteArray& request) -> QByteArray {
        const qsizetype at = request.indexOf("Range: bytes=");
        if (at < 0)
            return "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + body.left(release ? body.size() : 3000);
        const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
        return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-99999/100000\r\n"
            + "Content-Length: " + QByteArray::number(100000 - from) + "\r\n\r\n" + body.mid(from);
    }, /*keepOpen=*/true);
    peers::ScriptedServer fast([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + other;
    });
    const QString target = files.filePath(QStringLiteral("same.bin"));
    frmMain* first = open({});
    frmMain* second = open({});
    int asked = 0;
    second->askExisting = [&](const QString&) {
        ++asked;
        return 0; // overwrite
    };
    testenv::MessageRecorder boxes;
    QSignalSpy firstEnded(first, &frmMain::transferEnded);
    startDownload(first, slow.url("/s.bin"), target);
    ASSERT_TRUE(waitFor([&] { return first->BytesReceived() >= 3000; }));
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "the first paused" : "the first running");
        if (paused) {
            child<QPushButton>(first, "cmdPause")->click();
            ASSERT_EQ(status(first), "Download Paused");
        }
        QSignalSpy secondEnded(second, &frmMain::transferEnded);
        const int shown = boxes.shown.size();
        startDownload(second, fast.url("/o.bin"), target);
        ASSERT_TRUE(waitFor([&] { return boxes.shown.size() > shown; }));
        EXPECT_TRUE(boxes.shown.last().text.contains("another download")) << boxes.shown.last().text.toStdString();
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(fast.requests.isEmpty());
        EXPECT_TRUE(enabled(second, "cmdDownload"));
        EXPECT_EQ(peers::readFile(target), body.left(3000));
    }
    release = true;
    child<QPushButton>(first, "cmdPause")->click(); // Resume
    ASSERT_TRUE(waitFor([&] { return !firstEnded.isEmpty(); }));
    EXPECT_EQ(firstEnded.last()[0].toString(), "completed") << log(first).toStdString();
    EXPECT_TRUE(peers::readFile(target) == body);
    // The first is done with the file: the second may have it now.
    QSignalSpy secondEnded(second, &frmMain::transferEnded);
    startDownload(second, fast.url("/o.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !secondEnded.isEmpty(); }));
    EXPECT_EQ(secondEnded.last()[0].toString(), "completed") << log(second).toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(peers::readFile(target) == other);
}

// A File Exists question answered Cancel starts nothing and keeps nothing: the window
// looks as it did before the click (the last download's "Download Completed" still
// shown, no empty progress bar), its buttons are idle, and another window may download
// into that file at once.
TEST_F(DownloaderWindow, FileExistsCancelHoldsNothingAndAnotherWindowMayTakeTheFile)
{
    const QByteArray first = peers::patternBytes(50000, 81);
    const QByteArray second = peers::patternBytes(60000, 82);
    peers::ScriptedServer server([&](const QByteArray& request) {
        const QByteArray& body = request.startsWith("GET /second") ? second : first;
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    const QString target = files.filePath("kept.bin");
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, server.url("/first.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    ASSERT_EQ(status(w), "Download Completed");

    int asked = 0;
    w->askExisting = [&](const QString&) {
        ++asked;
        return -2;
    };
    startDownload(w, server.url("/second.bin"), target);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(child<QLabel>(w, "lblStatus")->isVisibleTo(w));
    EXPECT_EQ(status(w), "Download Completed");
    EXPECT_FALSE(child<QWidget>(w, "picDownloadProgress")->isVisibleTo(w));
    EXPECT_TRUE(enabled(w, "cmdDownload"));
    EXPECT_FALSE(enabled(w, "cmdPause"));
    EXPECT_FALSE(enabled(w, "cmdStop"));
    EXPECT_FALSE(w->transferRunning());
    EXPECT_EQ(server.connections, 1);

    // Another window, the same file: no "being written by another download".
    frmMain* other = open({});
    other->askExisting = [](const QString&) { return 0; };
    testenv::MessageRecorder boxes;
    QSignalSpy otherEnded(other, &frmMain::transferEnded);
    startDownload(other, server.url("/second.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !otherEnded.isEmpty(); }));
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
    EXPECT_EQ(otherEnded[0][0].toString(), "completed");
    EXPECT_TRUE(peers::readFile(target) == second);
}

// Pause applies to whatever transfer the window runs: over HTTP of no announced length
// and over FTP, before the server's reply header (or the file's size) came, with the
// header there and no byte yet, and part way. The window says "Download Paused", shows
// no time left while nothing comes, and Resume ends with the server's file byte for byte.
TEST_F(DownloaderWindow, PauseHoldsAnyRunningTransferAndResumeEndsWithTheFile)
{
    const QByteArray body = peers::patternBytes(200000, 83);
    constexpr qsizetype kHalf = 100000;
    enum Stage { BeforeTheHeader, AtNothing, PartWay };
    const struct {
        const char* name;
        bool overFtp;
        Stage stage;
    } rows[] = {
        {"HTTP without a length, before the header", false, BeforeTheHeader},
        {"HTTP without a length, at 0 %", false, AtNothing},
        {"HTTP without a length, part way", false, PartWay},
        {"FTP, before the size is told", true, BeforeTheHeader},
        {"FTP, at 0 %", true, AtNothing},
        {"FTP, part way", true, PartWay},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool held = true; // the first transfer stops at its stage and waits there
        peers::ScriptedServer http(
            [&](const QByteArray& request) -> QByteArray {
                const qsizetype at = request.indexOf("Range: bytes=");
                if (at >= 0) {
                    const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
                    return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-"
                        + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size()) + "\r\n\r\n"
                        + body.mid(from);
                }
                const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
                if (!held)
                    return head + body;
                return row.stage == BeforeTheHeader ? QByteArray() : head + (row.stage == PartWay ? body.left(kHalf) : QByteArray());
            },
            /*keepOpen=*/true);
        qint64 rest = 0;
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c == "PWD")
                return "257 \"/\" is current\r\n";
            if (c.startsWith("CWD"))
                return held && row.stage == BeforeTheHeader ? QByteArray() : QByteArray("250 ok\r\n");
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c == "PASV")
                return f.passiveReply();
            if (c == "LIST") {
                f.sendData("-rw-r--r-- 1 o g " + QByteArray::number(body.size()) + " Jan 1 2020 p.bin\r\n", "226 done\r\n");
                return "150 listing\r\n";
            }
            if (c.startsWith("REST ")) {
                rest = c.mid(5).toLongLong();
                return "350 restarting\r\n";
            }
            if (c.startsWith("RETR")) {
                if (held)
                    f.sendDataAndHold(row.stage == PartWay ? body.left(kHalf) : QByteArray());
                else
                    f.sendData(body.mid(rest), "226 sent\r\n");
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "426 aborted\r\n226 abort done\r\n";
            return "502 no\r\n";
        });
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("p%1.bin").arg(++number));
        const QString url = row.overFtp ? QStringLiteral("ftp://127.0.0.1:%1/p.bin").arg(ftp.port()) : http.url("/p.bin");
        startDownload(w, url, target);
        switch (row.stage) {
        case BeforeTheHeader:
            ASSERT_TRUE(waitFor([&] {
                if (!row.overFtp)
                    return http.requests.size() == 1;
                return std::any_of(ftp.commands.begin(), ftp.commands.end(), [](const QByteArray& c) { return c.startsWith("CWD"); });
            })) << ftp.commands.join(' ').toStdString();
            break;
        case AtNothing:
            ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(target) && log(w).contains(row.overFtp ? "150 sending" : "200 OK"); }));
            break;
        case PartWay:
            ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == kHalf; }));
            break;
        }
        ASSERT_TRUE(w->transferRunning());

        child<QPushButton>(w, "cmdPause")->click();
        EXPECT_EQ(child<QPushButton>(w, "cmdPause")->text(), "&Resume");
        EXPECT_EQ(status(w), "Download Paused");
        EXPECT_TRUE(child<QLabel>(w, "lblStatus")->isVisibleTo(w));
        EXPECT_TRUE(enabled(w, "cmdStop"));
        ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
        if (row.overFtp) {
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
            EXPECT_EQ(ended[0][0].toString(), "paused");
            ended.clear();
        }
        EXPECT_TRUE(ended.isEmpty());
        EXPECT_EQ(peers::readFile(target), row.stage == PartWay ? body.left(kHalf) : QByteArray());

        held = false;
        http.setKeepOpen(false);
        child<QPushButton>(w, "cmdPause")->click(); // Resume
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
        EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
        EXPECT_TRUE(peers::readFile(target) == body);
        EXPECT_EQ(status(w), "Download Completed");
        // Part way, the resume fetches the last 1024 bytes kept again; with nothing kept it starts afresh.
        if (row.overFtp) {
            EXPECT_EQ(rest, row.stage == PartWay ? kHalf - 1024 : 0);
        } else if (row.stage == PartWay) {
            EXPECT_TRUE(http.requests.last().contains("\r\nRange: bytes=98976-\r\n")) << http.requests.last().toStdString();
        } else {
            EXPECT_FALSE(http.requests.last().contains("Range:")) << http.requests.last().toStdString();
        }
        w->close();
    }
}

// Every byte of the file came over FTP and the data connection closed, but the server's
// final reply does not come. Pause pauses (it did nothing), and Resume ends with the
// file; left alone, the silence of the time-out ends the download whole, not aborted.
TEST_F(DownloaderWindow, AllFtpDataInWithoutTheFinalReplyPausesOrEndsWhole)
{
    const QByteArray body = peers::patternBytes(30000, 91);
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "Pause, then Resume" : "left to the time-out");
        bool silent = true; // the first RETR's final reply never comes
        qint64 rest = 0;
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c == "PWD")
                return "257 \"/\" is current\r\n";
            if (c.startsWith("CWD"))
                return "250 ok\r\n";
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c.startsWith("SIZE"))
                return "213 " + QByteArray::number(body.size()) + "\r\n";
            if (c == "PASV")
                return f.passiveReply();
            if (c.startsWith("REST ")) {
                rest = c.mid(5).toLongLong();
                return "350 restarting\r\n";
            }
            if (c.startsWith("RETR")) {
                f.sendData(body.mid(rest), silent ? QByteArray() : QByteArray("226 sent\r\n"));
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "426 aborted\r\n226 abort done\r\n";
            return "502 no\r\n";
        });
        setMachine("FTP Timeout", pause ? "3600" : "2");
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(pause ? "paused.bin" : "silent.bin");
        startDownload(w, QStringLiteral("ftp://127.0.0.1:%1/s.bin").arg(ftp.port()), target);
        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == body.size(); }));
        ASSERT_TRUE(w->transferRunning());
        if (pause) {
            child<QPushButton>(w, "cmdPause")->click();
            EXPECT_EQ(status(w), "Download Paused");
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
            EXPECT_EQ(ended[0][0].toString(), "paused");
            ended.clear();
            silent = false;
            child<QPushButton>(w, "cmdPause")->click(); // Resume
        }
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 60000));
        EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
        EXPECT_EQ(status(w), "Download Completed");
        EXPECT_TRUE(peers::readFile(target) == body);
        if (pause)
            EXPECT_EQ(rest, body.size() - 1024);
        w->close();
    }
}

// An earlier file the user told the window to replace (Overwrite) stays whole while the
// download is paused or has dropped, and Resume continues the part that came (it is
// not thrown away, nor is the earlier file taken for it): the file ends as the server's.
TEST_F(DownloaderWindow, AnOverwriteDownloadPausedPartWayResumesItsPartAndKeepsTheEarlierFileTillWhole)
{
    const QByteArray body = peers::patternBytes(200000, 83);
    const QByteArray earlier = peers::patternBytes(150000, 5);
    constexpr qsizetype kHalf = 100000;
    int number = 0;
    for (const bool overFtp : {false, true}) {
        SCOPED_TRACE(overFtp ? "FTP" : "HTTP");
        bool held = true;
        peers::ScriptedServer http(
            [&](const QByteArray& request) -> QByteArray {
                const qsizetype at = request.indexOf("Range: bytes=");
                if (at >= 0) {
                    const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
                    return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-"
                        + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size()) + "\r\n\r\n"
                        + body.mid(from);
                }
                const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
                return head + (held ? body.left(kHalf) : body);
            },
            /*keepOpen=*/true);
        qint64 rest = -1;
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c == "PWD")
                return "257 \"/\" is current\r\n";
            if (c.startsWith("CWD"))
                return "250 ok\r\n";
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c == "PASV")
                return f.passiveReply();
            if (c == "LIST") {
                f.sendData("-rw-r--r-- 1 o g " + QByteArray::number(body.size()) + " Jan 1 2020 p.bin\r\n", "226 done\r\n");
                return "150 listing\r\n";
            }
            if (c.startsWith("REST ")) {
                rest = c.mid(5).toLongLong();
                return "350 restarting\r\n";
            }
            if (c.startsWith("RETR")) {
                if (held)
                    f.sendDataAndHold(body.left(kHalf));
                else
                    f.sendData(body.mid(std::max<qint64>(rest, 0)), "226 sent\r\n");
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "426 aborted\r\n226 abort done\r\n";
            return "502 no\r\n";
        });
        frmMain* w = open({});
        w->askExisting = [](const QString&) { return 0; }; // Overwrite
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("over%1.bin").arg(++number));
        ASSERT_TRUE(peers::writeFile(target, earlier));
        startDownload(w, overFtp ? QStringLiteral("ftp://127.0.0.1:%1/p.bin").arg(ftp.port()) : http.url("/p.bin"), target);
        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == kHalf; }));
        child<QPushButton>(w, "cmdPause")->click();
        ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
        if (overFtp) {
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
            ended.clear();
        }
        EXPECT_TRUE(peers::readFile(target) == earlier) << "the earlier file stays whole while paused";

        held = false;
        http.setKeepOpen(false);
        testenv::MessageRecorder boxes(platform::MsgAnswer::No);
        child<QPushButton>(w, "cmdPause")->click(); // Resume
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
        EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
        for (const platform::MessageRequest& box : boxes.shown)
            ADD_FAILURE() << "asked: " << box.text.toStdString();
        EXPECT_TRUE(peers::readFile(target) == body) << peers::readFile(target).size();
        // The part is continued: its last 1024 bytes fetched again, not the whole file.
        if (overFtp)
            EXPECT_EQ(rest, kHalf - 1024);
        else
            EXPECT_TRUE(http.requests.last().contains("\r\nRange: bytes=98976-\r\n")) << http.requests.last().toStdString();
        // Nothing of the download is left beside the file.
        EXPECT_EQ(QDir(files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(
                      QStringLiteral("over%1").arg(number)).size(), 1);
        w->close();
    }
}

// An Overwrite of an earlier file that another program appends to (the same file, so the
// same device and inode) after the download began and before it takes the file's place:
// that program's file is kept, byte for byte, the download is not called complete and
// says why, and its bytes stay beside the file under the name it gives.
TEST_F(DownloaderWindow, AnOverwriteKeepsAnEarlierFileAnotherProgramChangedMeanwhile)
{
    const QByteArray body = peers::patternBytes(100000, 41);
    const QByteArray earlier = peers::patternBytes(35000, 3);
    peers::ScriptedServer http(
        [&](const QByteArray&) -> QByteArray {
            return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        },
        /*keepOpen=*/false);
    frmMain* w = open({});
    w->askExisting = [](const QString&) { return 0; }; // Overwrite
    QSignalSpy ended(w, &frmMain::transferEnded);
    const QString target = files.filePath(QStringLiteral("earlier.bin"));
    ASSERT_TRUE(peers::writeFile(target, earlier));
    testenv::AppendingWatcher other(target, testenv::AppendingWatcher::When::AsTheWriterBegins);
    testenv::MessageRecorder boxes(platform::MsgAnswer::No);
    startDownload(w, http.url("/p.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    ASSERT_TRUE(other.appended());
    EXPECT_NE(ended[0][0].toString(), "completed");
    EXPECT_TRUE(peers::readFile(target) == other.theirs(earlier)) << peers::readFile(target).size();
    EXPECT_TRUE(log(w).contains("another program")) << log(w).toStdString();
    // The downloaded bytes are not lost: they stay beside the file, under the name said.
    const QRegularExpressionMatch kept = QRegularExpression("kept as \"([^\"]+)\"").match(log(w));
    ASSERT_TRUE(kept.hasMatch()) << log(w).toStdString();
    EXPECT_TRUE(peers::readFile(kept.captured(1)) == body);
    w->close();
}

// An Overwrite of a file another program appends to while the user answers the question
// about it, just after choosing its name: that program's bytes stay, the download is not
// called complete, and the window says why.
TEST_F(DownloaderWindow, AnOverwriteKeepsAFileAnotherProgramChangedAfterTheChoice)
{
    const QByteArray body = peers::patternBytes(100000, 41);
    const QByteArray earlier = peers::patternBytes(35000, 3);
    peers::ScriptedServer http(
        [&](const QByteArray&) -> QByteArray {
            return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        },
        /*keepOpen=*/false);
    frmMain* w = open({});
    const QString target = files.filePath(QStringLiteral("chosen.bin"));
    ASSERT_TRUE(peers::writeFile(target, earlier));
    const QByteArray theirs = earlier + "a line another program added\n";
    w->askExisting = [&](const QString&) {
        EXPECT_TRUE(peers::writeFile(target, theirs));
        return 0; // Overwrite
    };
    QSignalSpy ended(w, &frmMain::transferEnded);
    testenv::MessageRecorder boxes(platform::MsgAnswer::Ok);
    startDownload(w, http.url("/p.bin"), target);
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_NE(ended[0][0].toString(), "completed");
    EXPECT_TRUE(peers::readFile(target) == theirs) << peers::readFile(target).size();
    QString said = log(w);
    for (const platform::MessageRequest& box : boxes.shown)
        said += box.text;
    EXPECT_TRUE(said.contains("another program")) << said.toStdString();
    w->close();
}

// An Overwrite whose transfer ends short, at any point, over HTTP (the connection
// closed) or FTP (the data connection closed with "226" before the listed length):
// never called complete, and the earlier file stays whole with nothing left beside it.
TEST_F(DownloaderWindow, AnOverwriteCutShortAtAnyPointKeepsTheEarlierFileWhole)
{
    const QByteArray body = peers::patternBytes(100000, 41);
    const QByteArray earlier = peers::patternBytes(35000, 3);
    int number = 0;
    for (const bool overFtp : {false, true}) {
        for (const qsizetype cut : {qsizetype(0), qsizetype(1200), qsizetype(50000), body.size() - 1}) {
            SCOPED_TRACE((overFtp ? "FTP, cut at " : "HTTP, cut at ") + std::to_string(cut));
            peers::ScriptedServer http(
                [&](const QByteArray&) -> QByteArray {
                    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                           + body.left(cut);
                },
                /*keepOpen=*/false);
            peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
                if (c.startsWith("USER"))
                    return "331 password please\r\n";
                if (c.startsWith("PASS"))
                    return "230 logged in\r\n";
                if (c == "PWD")
                    return "257 \"/\" is current\r\n";
                if (c.startsWith("CWD"))
                    return "250 ok\r\n";
                if (c.startsWith("TYPE"))
                    return "200 ok\r\n";
                if (c == "PASV")
                    return f.passiveReply();
                if (c == "LIST") {
                    f.sendData("-rw-r--r-- 1 o g " + QByteArray::number(body.size()) + " Jan 1 2020 p.bin\r\n", "226 done\r\n");
                    return "150 listing\r\n";
                }
                if (c.startsWith("RETR")) {
                    f.sendData(body.left(cut), "226 sent\r\n");
                    return "150 sending\r\n";
                }
                if (c == "ABOR")
                    return "426 aborted\r\n226 abort done\r\n";
                return "502 no\r\n";
            });
            frmMain* w = open({});
            w->askExisting = [](const QString&) { return 0; }; // Overwrite
            QSignalSpy ended(w, &frmMain::transferEnded);
            const QString target = files.filePath(QStringLiteral("cut%1.bin").arg(++number));
            ASSERT_TRUE(peers::writeFile(target, earlier));
            {
                testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
                startDownload(w, overFtp ? QStringLiteral("ftp://127.0.0.1:%1/p.bin").arg(ftp.port()) : http.url("/p.bin"),
                              target);
                ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
            }
            EXPECT_NE(ended[0][0].toString(), "completed");
            EXPECT_NE(status(w), "Download Completed");
            EXPECT_TRUE(peers::readFile(target) == earlier) << peers::readFile(target).size() << " bytes";
            EXPECT_EQ(QDir(files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                          .filter(QStringLiteral("cut%1.").arg(number)).size(), 1);
            w->close();
        }
    }
}

// The lock on a target names the file, not the way the path is written: a second window
// downloading into the same file through a link to its folder is refused while the
// first one runs, and the file holds the first window's download alone.
TEST_F(DownloaderWindow, TwoSpellingsOfOneFolderAreOneTarget)
{
    const QByteArray body = peers::patternBytes(100000, 84);
    const QByteArray other = peers::patternBytes(100000, 85);
    peers::ScriptedServer slow([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + body.left(3000);
    }, /*keepOpen=*/true);
    peers::ScriptedServer fast([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + other; });
    ASSERT_TRUE(QDir(files.path()).mkpath("real/sub"));
    ASSERT_TRUE(QFile::link(files.filePath("real"), files.filePath("alias")));
    ASSERT_TRUE(QFile::link(files.filePath("real/sub"), files.filePath("deep")));
    ASSERT_TRUE(QFile::link(files.filePath("real/same.bin"), files.filePath("named.bin")));
    const struct {
        const char* name;
        QString second;
    } rows[] = {
        {"a link to the folder", files.filePath("alias/same.bin")},
        {"a path through the parent", files.filePath("real/../real/./same.bin")},
        // "deep/.." is the folder above where "deep" leads, not the one "deep" is in.
        {"a link's parent", files.filePath("deep/../same.bin")},
        {"a link to the file", files.filePath("named.bin")},
    };
    frmMain* first = open({});
    startDownload(first, slow.url("/s.bin"), files.filePath("real/same.bin"));
    ASSERT_TRUE(waitFor([&] { return first->BytesReceived() >= 3000; }));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        frmMain* second = open({});
        second->askExisting = [](const QString&) { return 0; };
        testenv::MessageRecorder boxes;
        startDownload(second, fast.url("/o.bin"), row.second);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("another download")) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(enabled(second, "cmdDownload"));
        EXPECT_TRUE(fast.requests.isEmpty());
        EXPECT_EQ(peers::readFile(files.filePath("real/same.bin")), body.left(3000));
        second->close();
    }
    EXPECT_TRUE(first->transferRunning());
}

// A file resumed with no record of how it began (another window's or another program's
// part) learns its version from the first part the server sends: paused again and
// resumed after the server's file changed, the part naming the new version is refused
// with the question, and the bytes kept stay as they were.
TEST_F(DownloaderWindow, AResumeWithoutARecordKeepsTheVersionItsFirstPartNamed)
{
    const QByteArray body = peers::patternBytes(200000, 87);
    constexpr qsizetype kHeld = 100000;
    QByteArray tag = "W/\"v1\"";
    bool held = true;
    peers::ScriptedServer server(
        [&](const QByteArray& request) -> QByteArray {
            const qsizetype at = request.indexOf("Range: bytes=");
            if (at < 0)
                return "HTTP/1.0 500 no\r\n\r\n";
            const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
            return "HTTP/1.1 206 Partial Content\r\nETag: " + tag + "\r\nContent-Range: bytes " + QByteArray::number(from) + "-"
                + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size()) + "\r\n\r\n"
                + (held ? body.mid(from, kHeld - from) : body.mid(from));
        },
        /*keepOpen=*/true);
    const QString target = files.filePath("begun.bin");
    ASSERT_TRUE(peers::writeFile(target, body.left(50000)));
    frmMain* w = open({});
    w->askExisting = [](const QString&) { return -1; }; // Resume
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, server.url("/v.bin"), target);
    ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == kHeld; }));
    child<QPushButton>(w, "cmdPause")->click();
    ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
    ASSERT_TRUE(peers::readFile(target) == body.left(kHeld));

    // The server's file is now another version of the same length.
    tag = "W/\"v2\"";
    held = false;
    server.setKeepOpen(false);
    testenv::MessageRecorder boxes(platform::MsgAnswer::No);
    child<QPushButton>(w, "cmdPause")->click(); // Resume
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("changed")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(peers::readFile(target) == body.left(kHeld));
    w->close();
}

// Another name of the very file (a hard link in another folder) is the same target: a
// second window resuming it while the first resumes the file is refused, and the part
// kept is left to the first; so is one made to a file the first window created itself.
TEST_F(DownloaderWindow, AHardLinkToATargetInUseIsTheSameTarget)
{
    const QByteArray kept = peers::patternBytes(3000, 86);
    peers::ScriptedServer slow([&](const QByteArray&) { return QByteArray(); }, /*keepOpen=*/true);
    peers::ScriptedServer fast([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nother"; });
    ASSERT_TRUE(QDir(files.path()).mkpath("one"));
    ASSERT_TRUE(QDir(files.path()).mkpath("two"));
    const QString target = files.filePath("one/part.bin");
    const QString hardLink = files.filePath("two/part.bin");
    ASSERT_TRUE(peers::writeFile(target, kept));
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(hardLink).constData()), 0);

    frmMain* first = open({});
    first->askExisting = [](const QString&) { return -1; }; // Resume
    startDownload(first, slow.url("/s.bin"), target);
    ASSERT_TRUE(waitFor([&] { return slow.requests.size() == 1; }));
    ASSERT_TRUE(first->transferRunning());

    frmMain* second = open({});
    second->askExisting = [](const QString&) { return -1; };
    testenv::MessageRecorder boxes;
    startDownload(second, fast.url("/o.bin"), hardLink);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("another download")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(enabled(second, "cmdDownload"));
    EXPECT_TRUE(fast.requests.isEmpty());
    EXPECT_TRUE(peers::readFile(target) == kept);
    EXPECT_TRUE(first->transferRunning());
    second->close();

    // A file the download made itself, hard-linked while it is written.
    peers::ScriptedServer held([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + kept;
    }, /*keepOpen=*/true);
    const QString made = files.filePath("one/made.bin");
    const QString madeLink = files.filePath("two/made.bin");
    frmMain* third = open({});
    startDownload(third, held.url("/m.bin"), made);
    ASSERT_TRUE(waitFor([&] { return third->BytesReceived() == kept.size(); }));
    ASSERT_EQ(::link(QFile::encodeName(made).constData(), QFile::encodeName(madeLink).constData()), 0);
    frmMain* fourth = open({});
    fourth->askExisting = [](const QString&) { return -1; };
    testenv::MessageRecorder refusal;
    startDownload(fourth, fast.url("/o.bin"), madeLink);
    ASSERT_EQ(refusal.shown.size(), 1);
    EXPECT_TRUE(refusal.shown[0].text.contains("another download")) << refusal.shown[0].text.toStdString();
    EXPECT_TRUE(fast.requests.isEmpty());
    EXPECT_TRUE(peers::readFile(made) == kept);
    EXPECT_TRUE(third->transferRunning());
}

// A file an FTP download made itself (none was there, or the one there was removed while
// it was paused), hard-linked while it is written: its other name is the same target, as
// over HTTP.
TEST_F(DownloaderWindow, AHardLinkToAFileAnFtpDownloadMadeIsTheSameTarget)
{
    const QByteArray body = peers::patternBytes(200000, 87);
    constexpr qsizetype kHalf = 100000;
    peers::ScriptedServer fast([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nother"; });
    ASSERT_TRUE(QDir(files.path()).mkpath("one"));
    ASSERT_TRUE(QDir(files.path()).mkpath("two"));
    for (const bool removedWhilePaused : {false, true}) {
        SCOPED_TRACE(removedWhilePaused ? "made again on Resume" : "made by the first transfer");
        qint64 rest = -1;
        int transfers = 0;
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c == "PWD")
                return "257 \"/\" is current\r\n";
            if (c.startsWith("CWD"))
                return "250 ok\r\n";
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c == "PASV")
                return f.passiveReply();
            if (c.startsWith("SIZE"))
                return "213 " + QByteArray::number(body.size()) + "\r\n";
            if (c.startsWith("REST ")) {
                rest = c.mid(5).toLongLong();
                return "350 restarting\r\n";
            }
            if (c.startsWith("RETR")) {
                // The second transfer sends more, so the window's count shows it arrived.
                f.sendDataAndHold(body.mid(std::max<qint64>(rest, 0)).left(kHalf + 5000 * transfers++));
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "426 aborted\r\n226 abort done\r\n";
            return "502 no\r\n";
        });
        const QString name = removedWhilePaused ? QStringLiteral("again.bin") : QStringLiteral("made.bin");
        const QString made = files.filePath("one/" + name);
        const QString madeLink = files.filePath("two/" + name);
        frmMain* first = open({});
        QSignalSpy ended(first, &frmMain::transferEnded);
        startDownload(first, QStringLiteral("ftp://127.0.0.1:%1/p.bin").arg(ftp.port()), made);
        ASSERT_TRUE(waitFor([&] { return first->BytesReceived() == kHalf; }));
        if (removedWhilePaused) {
            child<QPushButton>(first, "cmdPause")->click();
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
            ASSERT_TRUE(QFile::remove(made));
            rest = -1;
            child<QPushButton>(first, "cmdPause")->click(); // Resume: nothing kept, made anew
            ASSERT_TRUE(waitFor([&] { return first->BytesReceived() == kHalf + 5000; }));
        }
        ASSERT_TRUE(first->transferRunning());
        ASSERT_EQ(::link(QFile::encodeName(made).constData(), QFile::encodeName(madeLink).constData()), 0);
        frmMain* second = open({});
        second->askExisting = [](const QString&) { return -1; }; // Resume
        testenv::MessageRecorder refusal;
        startDownload(second, fast.url("/o.bin"), madeLink);
        ASSERT_EQ(refusal.shown.size(), 1);
        EXPECT_TRUE(refusal.shown[0].text.contains("another download")) << refusal.shown[0].text.toStdString();
        EXPECT_TRUE(fast.requests.isEmpty());
        EXPECT_TRUE(peers::readFile(made) == body.left(first->BytesReceived()));
        EXPECT_TRUE(first->transferRunning());
        second->close();
        first->close();
        QCoreApplication::processEvents();
    }
}

// The target removed, or something else put under its name, while an HTTP download
// writes it: the bytes went into a file no name holds any more, so the download does
// not end "Download Completed"; what is under the name now is left as it is.
TEST_F(DownloaderWindow, ATargetRemovedOrSwappedMidDownloadIsNoCompletedDownload)
{
    const QByteArray body = peers::patternBytes(100000, 86);
    const struct {
        const char* name;
        bool pipe;
    } rows[] = {
        {"removed", false},
        {"swapped for a pipe", true},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        peers::ScriptedServer server([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + body.left(40000);
        }, /*keepOpen=*/true);
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("gone%1.bin").arg(++number));
        startDownload(w, server.url("/g.bin"), target);
        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == 40000 && !server.held.isEmpty(); }));
        ASSERT_TRUE(QFile::remove(target));
        std::unique_ptr<testenv::UnwrittenPipe> pipe;
        if (row.pipe) {
            pipe = std::make_unique<testenv::UnwrittenPipe>(target);
            ASSERT_TRUE(pipe->made());
        }
        testenv::MessageRecorder boxes;
        server.held.last()->write(body.mid(40000));
        server.held.last()->disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
        EXPECT_EQ(ended[0][0].toString(), "aborted");
        EXPECT_EQ(status(w), "Download Aborted");
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(target)) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(QFileInfo(target).isFile(), false);
        EXPECT_EQ(QFileInfo::exists(target), row.pipe);
        w->close();
    }
}

TEST_F(DownloaderWindow, AFullDiskSaysItsReasonInTheSameBoxOverHttpAndFtp)
{
    // The same file from lighttpd-like scripted HTTP and from pyftpdlib; the disk under the target fills up.
    QTemporaryDir root;
    const QByteArray body = peers::patternBytes(300000, 3);
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("f.bin"), body));
    peers::PyFtpd ftp(root.path());
    peers::ScriptedServer http([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    for (const bool overFtp : {false, true}) {
        SCOPED_TRACE(overFtp ? "FTP" : "HTTP");
        peers::SmallDisk disk(64 * 1024);
        if ((overFtp && !ftp.running()) || !disk.mounted())
            GTEST_SKIP() << "needs python3-pyftpdlib and a tmpfs mount (root)";
        frmMain* w = open({});
        testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString url = overFtp ? QStringLiteral("ftp://u:p@127.0.0.1:%1/f.bin").arg(ftp.port()) : http.url("/f.bin");
        startDownload(w, url, QDir(disk.path()).filePath("f.bin"));
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
        ASSERT_EQ(boxes.shown.size(), 1);
        const QString text = boxes.shown[0].text;
        EXPECT_TRUE(text.startsWith("The download failed:\r\nWriting ")) << text.toStdString();
        EXPECT_TRUE(text.contains("No space left on device")) << text.toStdString();
        EXPECT_EQ(status(w), "Download Aborted");
        EXPECT_EQ(w->windowTitle(), "Download Aborted");
        EXPECT_EQ(ended[0][0].toString(), "aborted");
    }
}

// A program killed (kill -9) while an Overwrite wrote its new file beside the earlier one
// left that hidden file in the user's folder. The next download of any file into that
// folder removes it; a file of the same look that another program made there, and the new
// file of a download still running, stay; the earlier file stays as it was.
TEST_F(DownloaderWindow, TheNewFileOfAKilledOverwriteGoesAtTheNextDownloadIntoItsFolder)
{
    const QString folder = files.filePath("killed");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString earlier = QDir(folder).filePath("k.bin");
    ASSERT_TRUE(peers::writeFile(earlier, "the earlier file"));
    const QString lookAlike = QDir(folder).filePath(".k.bin.3kq9z1x7");
    ASSERT_TRUE(peers::writeFile(lookAlike, "another program's file"));
    const QString other = QDir(folder).filePath("live.bin");
    ASSERT_TRUE(peers::writeFile(other, "being replaced"));
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    platform::FileWriter::Replacement running{platform::FileWriter::UsersName(other)};
    ASSERT_TRUE(running.started().ok());
    const QStringList withRunning = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(withRunning.size(), before.size() + 1);

    // The Overwrite's new file, begun by another process that is then killed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        platform::FileWriter::Replacement begun{platform::FileWriter::UsersName(earlier)};
        const bool ok = begun.started() && ::write(begun.descriptor(), "part of the download", 20) == 20;
        (void)!::write(ready[1], ok ? "1" : "0", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    const bool told = ::poll(&wait, 1, 60000) == 1;
    char answer = '0';
    if (told)
        (void)!::read(ready[0], &answer, 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(answer, '1');
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : withRunning)
        left.removeAll(name);
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    const QString leftover = QDir(folder).filePath(left[0]);
    EXPECT_TRUE(left[0].startsWith(".k.bin.")) << left[0].toStdString();

    // The next download into the folder, of another file.
    const QByteArray body = peers::patternBytes(5000, 23);
    peers::ScriptedServer http([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, http.url("/n.bin"), QDir(folder).filePath("n.bin"));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "completed");
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(peers::readFile(lookAlike), "another program's file");
    EXPECT_EQ(peers::readFile(earlier), "the earlier file");
    QStringList now = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    now.removeAll("n.bin");
    EXPECT_EQ(now, withRunning);
    running.discard();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), before.size() + 1); // n.bin
}

// A folder in which no file can be made while the file in it can still be written: as
// root a file system mounted read-only with the file mounted writable on itself, else a
// folder without write permission.
class FolderWithoutNewFiles {
public:
    FolderWithoutNewFiles(const QByteArray& earlier)
    {
        if (!dir_.isValid())
            return;
        const QByteArray folder = QFile::encodeName(dir_.path());
        const QByteArray file = QFile::encodeName(filePath());
        if (geteuid() == 0) {
            if (::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
                return;
            mounted_ = true;
            if (!peers::writeFile(filePath(), earlier) || ::mount(file.constData(), file.constData(), nullptr, MS_BIND, nullptr) != 0)
                return;
            fileMounted_ = true;
            if (::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return;
        } else {
            if (!peers::writeFile(filePath(), earlier) || ::chmod(folder.constData(), 0555) != 0)
                return;
            chmodded_ = true;
        }
        // Whether the setting holds: no new file there, the file itself writable.
        QFile probe(QDir(dir_.path()).filePath("probe"));
        QFile written(filePath());
        ready_ = !probe.open(QIODevice::WriteOnly) && written.open(QIODevice::ReadWrite);
    }
    ~FolderWithoutNewFiles()
    {
        if (fileMounted_)
            ::umount2(QFile::encodeName(filePath()).constData(), MNT_DETACH);
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
        if (chmodded_)
            ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    }
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] QString path() const { return dir_.path(); }
    [[nodiscard]] QString filePath() const { return QDir(dir_.path()).filePath("w.bin"); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false, fileMounted_ = false, chmodded_ = false, ready_ = false;
};

// Overwrite of a file that can be written, in a folder where no file can be made: the
// download's new file cannot go beside it, and the box says so of the folder, naming it
// (it said the file could not be written, which the user can see is not so). The earlier
// file stays as it was.
TEST_F(DownloaderWindow, OverwriteInAFolderWithoutNewFilesNamesTheFolder)
{
    QTemporaryDir root;
    const QByteArray body = peers::patternBytes(50000, 17);
    const QByteArray earlier = peers::patternBytes(40000, 18);
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("w.bin"), body));
    peers::PyFtpd ftp(root.path());
    peers::ScriptedServer http([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    for (const bool overFtp : {false, true}) {
        SCOPED_TRACE(overFtp ? "FTP" : "HTTP");
        if (overFtp && !ftp.running())
            GTEST_SKIP() << "python3-pyftpdlib is not installed";
        FolderWithoutNewFiles folder(earlier);
        if (!folder.ready())
            GTEST_SKIP() << "this machine makes no folder without new files and a writable file in it";
        frmMain* w = open({});
        w->askExisting = [](const QString&) { return 0; }; // File Exists › Overwrite
        testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString url = overFtp ? QStringLiteral("ftp://u:p@127.0.0.1:%1/w.bin").arg(ftp.port()) : http.url("/w.bin");
        startDownload(w, url, folder.filePath());
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
        ASSERT_EQ(boxes.shown.size(), 1);
        const QString text = boxes.shown[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("The folder %1 cannot be written").arg(folder.path()))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("The file %1 cannot be written").arg(folder.filePath()))) << text.toStdString();
        EXPECT_TRUE(peers::readFile(folder.filePath()) == earlier);
        w->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(DownloaderWindow, ButtonsShowTheStylesFaceOrOrange)
{
    frmMain* w = open({});
    w->show();
    // The same button as painted without any colour of ours.
    auto plain = [](QPushButton* b) {
        QPushButton reference(b->text(), b->parentWidget());
        reference.setIcon(b->icon());
        reference.setIconSize(b->iconSize());
        reference.setFlat(b->isFlat());
        reference.setFont(b->font());
        reference.setAutoFillBackground(b->autoFillBackground());
        reference.setEnabled(b->isEnabled());
        reference.setGeometry(b->geometry());
        return reference.grab().toImage();
    };
    auto orangeShare = [](const QImage& image) {
        int orange = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y).toHsv();
                orange += c.hsvHue() >= 15 && c.hsvHue() <= 45 && c.hsvSaturation() > 100;
            }
        return double(orange) / (image.width() * image.height());
    };
    auto* url = child<QLineEdit>(w, "txtURL");
    auto* download = child<QPushButton>(w, "cmdDownload");
    auto* browse = child<QPushButton>(w, "Command2");
    const struct {
        const char* address;
        QPushButton* face;
        QPushButton* orange;
    } cases[] = {{"http://h.test/p.htm", download, browse}, {"http://h.test/a.zip", browse, download}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        url->setText(QString::fromLatin1(c.address));
        EXPECT_EQ(c.face->grab().toImage(), plain(c.face));
        EXPECT_GT(orangeShare(c.orange->grab().toImage()), 0.3);
    }
}

TEST_F(DownloaderWindow, AFastDownloadEndsWithItsSizeAndAReadableLog)
{
    const QByteArray body = peers::patternBytes(10000);
    bool whole = true;
    peers::ScriptedServer server([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: 10000\r\n\r\n" + (whole ? body : body.left(4000));
    });
    frmMain* w = open({});
    QString folder;
    child<QLineEdit>(w, "txtURL")->setText(server.url("/a.bin"));
    w->chooseTarget = [&](const QString& f, const QString&) {
        folder = f;
        return std::optional<QString>(files.filePath("a.bin"));
    };
    QSignalSpy ended(w, &frmMain::transferEnded);
    child<QPushButton>(w, "cmdDownload")->click();
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "completed");
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    EXPECT_EQ(child<QLabel>(w, "lblSize")->text(), PROBas::FormatByteSize(10000));
    EXPECT_EQ(w->windowTitle(), "100%");

    whole = false;
    ended.clear();
    w->askExisting = [](const QString&) { return 0; };
    testenv::MessageRecorder boxes;
    child<QPushButton>(w, "cmdDownload")->click();
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "aborted");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("4000 of 10000")) << boxes.shown[0].text.toStdString();
    const QString text = log(w);
    EXPECT_TRUE(text.contains("4000 of 10000")) << text.toStdString();
    EXPECT_FALSE(text.contains("10000The")) << text.toStdString();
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
    EXPECT_EQ(platform::LocalFrames::shownUrl(*view->page()).toString(), page);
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

TEST_F(DownloaderWindow, ACaughtDownloadLinkIsNoNavigationError)
{
    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><a id=z href=\"/f/a.zip\">zip</a></body></html>";
    });
    frmMain* w = open({});
    ASSERT_TRUE(browse(w, server.url("/index.html")));
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    QSignalSpy ends(view, &QWebEngineView::loadFinished);
    view->page()->runJavaScript("document.getElementById('z').click()");
    ASSERT_TRUE(waitFor([&] { return child<QLineEdit>(w, "txtURL")->text() == server.url("/f/a.zip"); }));
    ASSERT_TRUE(waitFor([&] { return !ends.isEmpty(); })); // the view's end of the cancelled navigation
    EXPECT_FALSE(ends[0][0].toBool());
    EXPECT_FALSE(w->statusPanelText().contains("Navigation Error")) << w->statusPanelText().toStdString();
    // The browse button keeps the face the caught download address gave it: no red, no green.
    EXPECT_EQ(child<QPushButton>(w, "Command2")->property("backColour").toString(), "");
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
    ASSERT_TRUE(waitFor([&] { return QFile::exists(saved); }, 60000));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(child<QPushButton>(w, "Command1")->property("Tag").toString(), "");
}

// Save Page onto a name that is no regular file (a folder, a pipe) is refused with a
// word, as every save of a page is: the engine is never asked to write into it.
TEST_F(DownloaderWindow, SavePageOntoAFolderOrAPipeIsRefusedWithAWord)
{
    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>page</body></html>";
    });
    testenv::UnwrittenPipe pipe(files.filePath("pipe.html"));
    ASSERT_TRUE(pipe.made());
    const QString folder = files.filePath("folder.html");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& target : {folder, pipe.path()}) {
        SCOPED_TRACE(target.toStdString());
        testenv::MessageRecorder boxes;
        frmMain* w = nullptr;
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
            w = open({server.url("/page.html")}, "SAVEPAGE", false);
            w->choosePageFile = [&](const QString&) { return std::optional<QString>(target); };
            w->Form_Load();
            ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }, 60000));
        }));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown.first().text.contains(target)) << boxes.shown.first().text.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(QDir(folder).isEmpty());
        w->close();
    }
}

// Save Page over an earlier page on a nearly full disk: the disk has room for a part of
// the page as it is saved. Where room stays short the earlier page stays byte for byte
// and the failure is said once, naming the file; where another program frees room as
// the engine finishes, the page is written whole.
TEST_F(DownloaderWindow, SavePageOnANearlyFullDiskIsWholeOrLeavesTheEarlierPage)
{
    QByteArray html = "<html><body>";
    for (int i = 0; i < 2000; ++i)
        html += "<p>paragraph " + QByteArray::number(i) + " of the saved page</p>\n";
    html += "<p>the end</p></body></html>";
    peers::ScriptedServer server([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + html; });
    const QByteArray earlier = "<html><body>the earlier page, whole</body></html>\n";
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "room freed as the engine finishes" : "room stays short");
        testenv::SmallDisk disk(files.filePath(freed ? "freed" : "short"), 256);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk: only root may mount one";
        const QString saved = disk.filePath("saved.html");
        {
            QFile f(saved);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
        }
        disk.fill(16 * 1024);
        frmMain* w = open({server.url("/page.html")}, "SAVEPAGE", false);
        w->choosePageFile = [&](const QString&) { return std::optional<QString>(saved); };
        bool ended = false;
        QWebEngineProfile* profile = child<QWebEngineView>(w, "WebBrowser1")->page()->profile();
        const QMetaObject::Connection watch =
            QObject::connect(profile, &QWebEngineProfile::downloadRequested, w, [&](QWebEngineDownloadRequest* r) {
            // Connected before the save's own watch: runs first.
            QObject::connect(r, &QWebEngineDownloadRequest::isFinishedChanged, w, [&, r] {
                if (!r->isFinished() || ended)
                    return;
                ended = true;
                if (freed)
                    EXPECT_TRUE(QFile::remove(disk.filePath("filler")));
            });
        });
        testenv::MessageRecorder boxes;
        w->Form_Load();
        const bool done = waitFor([&] { return ended; }, 60000);
        QObject::disconnect(watch);
        ASSERT_TRUE(done);
        QCoreApplication::processEvents();
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        if (freed) {
            EXPECT_TRUE(after.contains("paragraph 1999 of the saved page</p>\n<p>the end</p></body></html>"))
                << after.right(200).toStdString();
            EXPECT_TRUE(boxes.shown.isEmpty());
        } else {
            EXPECT_EQ(after, earlier) << after.size() << " bytes";
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown.first().text.contains(saved)) << boxes.shown.first().text.toStdString();
        }
        EXPECT_EQ(QDir(QFileInfo(saved).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  freed ? 1 : 2)
            << "nothing left beside the page";
        w->close();
    }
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

// The lists the text view shows after the Source tab are plain text in the view's own
// colour: none takes the colour the source left at the caret.
TEST_F(DownloaderWindow, ListsAfterTheSourceTabAreNotInItsColours)
{
    QByteArray html = "<html><body>";
    for (int i = 0; i < 40; ++i)
        html += "<a href=\"/f" + QByteArray::number(i) + (i % 4 ? ".htm" : ".zip") + "\"></a>";
    html += "</body></html>";
    peers::ScriptedServer server([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + html; });
    frmMain* w = open({});
    w->show();
    {
        // Something in the report: the log of a download.
        QSignalSpy ended(w, &frmMain::transferEnded);
        startDownload(w, server.url("/x.zip"), files.filePath("x.zip"));
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    }
    ASSERT_TRUE(browse(w, server.url("/links.html")));
    auto* tabs = child<QTabBar>(w, "TabStrip1");
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    // What the view draws: how many pixels are of a colour, and how dark the darkest is.
    auto drawn = [text] {
        const QImage image = text->viewport()->grab().toImage();
        int coloured = 0;
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y).toHsv();
                coloured += c.hsvSaturation() > 80 && c.value() < 230;
                least = std::min(least, qGray(image.pixel(x, y)));
            }
        return std::pair(coloured, least);
    };
    const struct {
        const char* name;
        int tab;
        bool list; // built from the page (listBuilt), or the report (at once)
    } rows[] = {{"Links", 2, true}, {"Downloads", 4, true}, {"Report", 0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QSignalSpy coloured(w, &frmMain::sourceColoured);
        tabs->setCurrentIndex(3);
        ASSERT_TRUE(waitFor([&] { return !coloured.isEmpty(); }));
        ASSERT_GT(drawn().first, 100) << "the source is drawn in its colours";
        QSignalSpy built(w, &frmMain::listBuilt);
        tabs->setCurrentIndex(row.tab);
        if (row.list)
            ASSERT_TRUE(waitFor([&] { return !built.isEmpty(); }));
        ASSERT_FALSE(text->toPlainText().isEmpty());
        const auto [colouredPixels, least] = drawn();
        EXPECT_EQ(colouredPixels, 0);
        EXPECT_LT(least, 60);
        QTextCursor at(text->document());
        at.movePosition(QTextCursor::NextCharacter);
        EXPECT_FALSE(at.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    }
}

namespace {

// The Source tab as it was coloured through the coloured rich text: the text
// read from the suite's rich text, the colour runs laid over it, the font of
// the text view's insertion point over the whole, written and read back. What
// the tab shows and copies must stay exactly this.
QString richTextWay(const QString& plain, std::optional<double> size, std::optional<QString> family)
{
    platform::RichTextBox coloured;
    coloured.setTextRTF(HtmlColouring::richText(plain));
    const QString text = coloured.Text();
    for (const HtmlColouring::ColourRun& run : HtmlColouring::colourRuns(text, static_cast<int>(text.size()))) {
        if (run.colour == HtmlColouring::kBrace)
            continue;
        coloured.select(run.start, run.length);
        coloured.setSelColor(run.colour);
    }
    coloured.select(0, coloured.textLength());
    if (size)
        coloured.setSelFontSize(*size);
    if (family)
        coloured.setSelFontName(*family);
    platform::RichTextBox shown;
    shown.setTextRTF(coloured.TextRTF());
    // The rich-text way names a document font of its own (its \deff) that no letter
    // is in; the window shows the source without one. Letters and formats are compared.
    platform::rtf::setDocumentFont(*shown.document(), QString());
    return shown.TextRTF();
}

} // namespace

TEST_F(DownloaderWindow, SourceTabShowsTheColouredSource)
{
    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><p class=\"x\" width=100>a=b {c}</p>"
               "<!-- note --></body></html>";
    });
    frmMain* w = open({});
    const QString page = server.url("/s.html");
    ASSERT_TRUE(browse(w, page));
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    const std::optional<double> size = text->SelFontSize();
    const std::optional<QString> family = text->SelFontName();
    QSignalSpy coloured(w, &frmMain::sourceColoured);
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(3);
    ASSERT_TRUE(waitFor([&] { return coloured.size() == 1; }));
    EXPECT_FALSE(text->textCursor().hasSelection());
    EXPECT_EQ(text->SelStart(), 0);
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
    // Character for character and format for format what the rich-text way gave
    // (the page's source without the two closing empty lines that way adds).
    ASSERT_TRUE(plain.endsWith("\r\n\r\n"));
    EXPECT_EQ(text->TextRTF(), richTextWay(plain.chopped(4), size, family));
}

// A large page's source comes in without holding the window: the event loop
// keeps turning while the rest is coloured, and the whole page ends up in the
// colours the shared colouring gives it. (The longest wait between two turns,
// beside a colouring tool on the same page, is in analyzer_bench.)
TEST_F(DownloaderWindow, ALargeSourceIsColouredWithoutHoldingTheWindow)
{
    QByteArray html = "<html><head><title>big</title></head><body>\n";
    int paragraphs = 0;
    bool across = false;
    for (; html.size() < 1024 * 1024; ++paragraphs) {
        // A comment over many lines runs across the end of the start the view
        // shows at once (8 K characters).
        if (!across && html.size() >= 7 * 1024) {
            across = true;
            html += "<!-- across the start\n";
            for (int line = 0; line < 100; ++line)
                html += "line " + QByteArray::number(line) + " of the long comment\n";
            html += "-->\n";
        }
        html += "<p class=\"c" + QByteArray::number(paragraphs % 7) + "\" id=\"p" + QByteArray::number(paragraphs)
            + "\">Text a=b and <b>bold</b><!-- note " + QByteArray::number(paragraphs) + " --></p>\n";
    }
    html += "</body></html>";
    peers::ScriptedServer server([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + html; });
    frmMain* w = open({});
    ASSERT_TRUE(browse(w, server.url("/big.html")));
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    QTextCharFormat font;
    font.setFontPointSize(*text->SelFontSize());
    font.setFontFamilies({*text->SelFontName()});
    font.setProperty(QTextFormat::FontFamily, *text->SelFontName());

    QSignalSpy coloured(w, &frmMain::sourceColoured);
    // The start is in the view, coloured, as soon as the source is read.
    std::optional<QColor> startColour;
    bool listed = false;
    QObject::connect(w, &frmMain::listBuilt, text, [&] {
        listed = true;
        if (startColour)
            return;
        QTextCursor second(text->document());
        second.setPosition(2);
        startColour = second.charFormat().foreground().color();
    });
    // The turns the window took while the source was being coloured.
    int turnsWhileColouring = 0;
    auto turn = [&] {
        if (listed && coloured.isEmpty())
            ++turnsWhileColouring;
    };
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, turn);
    tick.start();
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(3);
    ASSERT_TRUE(waitFor([&] { return !coloured.isEmpty(); }, 60000));
    turn();
    tick.stop();
    // Coloured in one go, the window would take no turn between the start shown
    // and the end.
    EXPECT_GE(turnsWhileColouring, 2) << "the window was held until the page was coloured";
    EXPECT_EQ(startColour, platform::rtf::colorFromNumber(HtmlColouring::kTag));

    const QString plain = text->Text();
    EXPECT_TRUE(plain.startsWith("<head><title>big</title></head><body>\r\n<p class=\"c0\""));
    EXPECT_EQ(plain.count("<p class="), paragraphs);
    ASSERT_TRUE(plain.endsWith("\r\n\r\n"));
    const HtmlColouring::Colouring want = HtmlColouring::colouring(plain.chopped(4), font, false);
    ASSERT_TRUE(want.valid);
    const struct {
        const char* name;
        QString near;
        int offset;
        std::int32_t colour;
    } spans[] = {
        {"first tag", "<p class=\"c0\"", 1, HtmlColouring::kTag},
        {"attribute name", " id=\"p5\"", 2, HtmlColouring::kAttributeName},
        {"attribute value", "\"p5\"", 1, HtmlColouring::kAttributeValue},
        {"text with an equals sign", "Text a=b", 5, HtmlColouring::kPlain},
        {"comment across the start", "line 99 of the long comment", 2, HtmlColouring::kComment},
        {"comment in the middle", QStringLiteral("<!-- note %1 ").arg(paragraphs / 2), 6, HtmlColouring::kComment},
        {"last comment", QStringLiteral("<!-- note %1 ").arg(paragraphs - 1), 6, HtmlColouring::kComment},
        {"last tag", "</body>", 2, HtmlColouring::kTag},
    };
    QTextCursor cursor(text->document());
    for (const auto& span : spans) {
        SCOPED_TRACE(span.name);
        const qsizetype at = plain.indexOf(span.near);
        ASSERT_GE(at, 0);
        const int position = text->toDocumentPosition(static_cast<int>(at) + span.offset);
        cursor.setPosition(position + 1);
        const auto run = std::upper_bound(want.runs.begin(), want.runs.end(), position,
                                          [](int p, const HtmlColouring::FormatRun& r) { return p < r.start; }) - 1;
        EXPECT_EQ(cursor.charFormat(), run->format);
        EXPECT_EQ(cursor.charFormat().foreground().color(), platform::rtf::colorFromNumber(span.colour));
    }
    EXPECT_FALSE(text->isReadOnly());
    // The caret waits at the start with nothing selected: one key typed adds one character.
    EXPECT_FALSE(text->textCursor().hasSelection());
    QTest::keyClick(text, Qt::Key_A);
    EXPECT_EQ(text->Text().size(), plain.size() + 1);
    EXPECT_TRUE(text->Text().startsWith("a<head><title>big"));

    // The Links tab taken while the source goes in ends the colouring: nothing
    // of the source follows into the list, and the view can be edited again.
    auto* tabs = child<QTabBar>(w, "TabStrip1");
    tabs->setCurrentIndex(1);
    const QString title = w->windowTitle();
    QSignalSpy built(w, &frmMain::listBuilt);
    bool switched = false;
    QObject::connect(w, &frmMain::listBuilt, text, [&] {
        if (!std::exchange(switched, true))
            tabs->setCurrentIndex(2);
    });
    tabs->setCurrentIndex(3);
    ASSERT_TRUE(waitFor([&] { return built.size() == 2; }, 60000));
    EXPECT_EQ(coloured.size(), 2);
    EXPECT_EQ(text->toPlainText(), PageText::linksList({}));
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(w->windowTitle(), title);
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

namespace {

QString tempFile(const char* name)
{
    return platform::Folders::suitePath(QStringLiteral("Temp/") + QString::fromLatin1(name));
}

QString runScript(QWebEngineView* view, const QString& script)
{
    std::optional<QString> result;
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                [&](const QVariant& v) { result = v.toString(); });
    waitFor([&] { return result.has_value(); });
    return result.value_or(QStringLiteral("<no answer>"));
}

} // namespace

// The Images Scan's working pages are names of the suite's own in Temp: a link planted
// at either leads nowhere it could write. The user's file it points to keeps its bytes,
// the link stays, and the scan says which page it could not write and why.
TEST_F(DownloaderWindow, ImagesScanNeverWritesThroughALinkAtItsWorkingPages)
{
    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><img src=\"/a.gif\" alt=a></body></html>";
    });
    for (const char* name : {"Temp2.html", "ImageScan.html"}) {
        SCOPED_TRACE(name);
        QTemporaryDir user;
        const QString thesis = QDir(user.path()).filePath("thesis.txt");
        ASSERT_TRUE(peers::writeFile(thesis, "my thesis\n"));
        QDir().mkpath(QFileInfo(tempFile(name)).absolutePath());
        QFile::remove(tempFile(name));
        ASSERT_TRUE(QFile::link(thesis, tempFile(name)));
        testenv::MessageRecorder boxes;
        frmMain* w = open({server.url("/pics.html")}, "VIEWIMAG");
        EXPECT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }, 60000)) << "nothing was said";
        EXPECT_EQ(peers::readFile(thesis), "my thesis\n");
        EXPECT_EQ(QFileInfo(tempFile(name)).symLinkTarget(), thesis);
        for (const platform::MessageRequest& box : boxes.shown)
            EXPECT_TRUE(box.text.contains(tempFile(name))) << box.text.toStdString();
        w->close();
        QFile::remove(tempFile(name));
    }
}

TEST_F(DownloaderWindow, ViewImagModeScansThePicturesWithoutTheClipboard)
{
    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><script src=\"/s.js\"></script>"
               "<img src=\"/a.gif\" alt=a><img src=\"/b.png\" alt=b><img src=\"/c.JPEG\" width=1><img src=\"/d.gif\">"
               "<iframe src=\"/frame.html\"></iframe></body></html>";
    });
    QGuiApplication::clipboard()->setText("the user's own text");
    frmMain* w = open({server.url("/pics.html")}, "VIEWIMAG");
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    ASSERT_TRUE(waitFor([&] { return w->imagesWindow() && text->Text().contains("Image"); }, 60000));
    downloader::frmImageScan* scan = w->imagesWindow();
    EXPECT_EQ(scan->objectName(), "Form1");
    EXPECT_EQ(scan->windowTitle(), "View Images: " + server.url("/pics.html"));
    EXPECT_EQ(text->Text().replace("\r\n", "\n"),
              QString("Image 2  %1\nImage 4  %2\n").arg(server.url("/a.gif"), server.url("/c.JPEG")));
    EXPECT_EQ(child<QTabBar>(w, "TabStrip1")->currentIndex(), 5);
    EXPECT_TRUE(text->isVisibleTo(w));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own text");
    const QByteArray page = peers::readFile(tempFile("ImageScan.html"));
    EXPECT_TRUE(page.startsWith("<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
                                "<META content=\"MSHTML 6.00.2600.0\" name=GENERATOR></HEAD><BODY>\r\n"));
    EXPECT_TRUE(page.contains("<IMG alt=\"2\" hspace=0 src=\"" + server.url("/a.gif").toUtf8()
                              + "\" align=baseline border=1>&nbsp;\r\n"));
    EXPECT_TRUE(page.endsWith("</BODY>"));
    EXPECT_TRUE(peers::readFile(tempFile("Temp2.html")).endsWith("<BODY> </BODY>\r\n"));
    // The working page fetched none of the pasted frames.
    for (const QByteArray& r : server.requests)
        EXPECT_FALSE(r.startsWith("GET /frame.html") && server.requests.count(r) > 1) << r.left(40).constData();

    // The picture page completes: both windows topmost, the main window's tick set.
    QSignalSpy complete(scan, &downloader::frmImageScan::pictureComplete);
    ASSERT_TRUE(waitFor([&] { return !complete.isEmpty(); }, 60000));
    EXPECT_TRUE(scan->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(child<QAction>(w, "mnuViewTop")->isChecked());

    // The tab again while the window is open scans nothing; the next page unloads it.
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(1);
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(5);
    EXPECT_EQ(w->imagesWindow(), scan);
    QPointer<downloader::frmImageScan> gone(scan);
    ASSERT_TRUE(browse(w, server.url("/pics.html")));
    EXPECT_EQ(w->imagesWindow(), nullptr);
    EXPECT_TRUE(waitFor([&] { return gone.isNull(); }));
}

TEST_F(DownloaderWindow, ImagesTabShowsALocalPictureByItsPath)
{
    QDir(files.path()).mkdir("my pics");
    const QString picture = files.filePath("my pics/p.gif");
    ASSERT_TRUE(peers::writeFile(picture, QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=")));
    const QString html = files.filePath("my pics/page.html");
    ASSERT_TRUE(peers::writeFile(html, "<html><body><img src=\"p.gif\" alt=p></body></html>"));
    frmMain* w = open({});
    ASSERT_TRUE(browse(w, QUrl::fromLocalFile(html).toString()));
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(5);
    ASSERT_NE(w->imagesWindow(), nullptr);
    QSignalSpy scanned(w->imagesWindow(), &downloader::frmImageScan::scanned);
    ASSERT_TRUE(waitFor([&] { return !scanned.isEmpty(); }, 60000));
    const QByteArray written = peers::readFile(tempFile("ImageScan.html"));
    EXPECT_TRUE(written.contains("<IMG alt=\"1\" hspace=0 src=\"" + picture.toUtf8() + "\" align")) << written.constData();
    EXPECT_EQ(child<platform::RichTextBox>(w, "RichTextBox1")->Text(),
              "Image 1  " + QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded) + "\r\n");
}

TEST_F(DownloaderWindow, ToolbarButtonsByPositionAndTheTwoViews)
{
    frmMain* w = open({});
    auto* toolbar = child<QToolBar>(w, "MainToolbar");
    const QList<QAction*> buttons = toolbar->actions();
    ASSERT_EQ(buttons.size(), 23);
    const char* const keys[] = {"New",    "Open", "Save", "",      "Print", "Preview",   "",     "Cut",
                                "Copy",   "Paste", "",    "Source", "Links", "Downloads", "spr1", "Back",
                                "For",    "Stop", "Refresh", "Home", "Favorites", "spr2", "Minimized"};
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(buttons[i]->objectName(), keys[i]) << i + 1;
    EXPECT_EQ(buttons[0]->toolTip(), "Open a new HTML Document ");
    EXPECT_EQ(buttons[1]->toolTip(), "Open  Files ");
    EXPECT_TRUE(buttons[3]->isSeparator() && buttons[14]->isSeparator() && buttons[21]->isSeparator());

    auto* tabs = child<QTabBar>(w, "TabStrip1");
    const struct {
        int position;
        int tab; // -1: unchanged
    } dispatch[] = {{12, 3}, {13, 2}, {14, 4}, {4, -1}, {7, -1}, {11, -1}, {15, -1}, {22, -1}};
    for (const auto& d : dispatch) {
        tabs->setCurrentIndex(1);
        const QSize size = w->size();
        w->MainToolbar_ButtonClick(d.position);
        EXPECT_EQ(tabs->currentIndex(), d.tab < 0 ? 1 : d.tab) << d.position;
        if (d.tab < 0) {
            EXPECT_EQ(w->size(), size) << d.position;
        }
    }
    tabs->setCurrentIndex(0); // text view: the navigation buttons go
    for (int i = 14; i < 22; ++i)
        EXPECT_FALSE(buttons[i]->isVisible()) << i + 1;
    EXPECT_TRUE(buttons[22]->isVisible());
    EXPECT_TRUE(buttons[11]->isVisible());
    tabs->setCurrentIndex(1);
    for (int i = 14; i < 22; ++i)
        EXPECT_TRUE(buttons[i]->isVisible()) << i + 1;

    // Button 23 is the compact size toggle: leave compact, enter it again.
    auto* compact = child<QAction>(w, "mnuViewMin");
    const bool before = compact->isChecked();
    w->MainToolbar_ButtonClick(23);
    EXPECT_NE(compact->isChecked(), before);
    EXPECT_EQ(child<QStatusBar>(w, "StatusBar1")->isVisible(), !compact->isChecked());
}

TEST_F(DownloaderWindow, NewWindowsKeepTheirOwnTicksAndInternetOptionsFails)
{
    frmMain* first = open({});
    QSignalSpy opened(first, &frmMain::newWindowOpened);
    child<QAction>(first, "mnuNewInstanceFile")->trigger();
    ASSERT_EQ(opened.size(), 1);
    auto* second = opened.first().first().value<frmMain*>();
    windows << second;
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    auto* firstTop = child<QAction>(first, "mnuViewTop");
    auto* secondTop = child<QAction>(second, "mnuViewTop");
    firstTop->trigger();
    ASSERT_FALSE(firstTop->isChecked());
    EXPECT_TRUE(secondTop->isChecked());
    secondTop->trigger();
    secondTop->trigger();
    EXPECT_TRUE(secondTop->isChecked());
    EXPECT_TRUE(second->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(firstTop->isChecked());
    EXPECT_FALSE(first->windowFlags() & Qt::WindowStaysOnTopHint);

    testenv::MessageRecorder messages;
    child<QAction>(second, "mnuSetOptions")->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Velmora : IEsettings v1.03.1");
    EXPECT_FALSE(secondTop->isChecked());
}

// The source of a page declaring a charset, saved as a page from the text view, is read
// back by the charset it then declares as the page's text: UTF-8 declaring UTF-8, not
// UTF-8 under the page's own declaration.
TEST_F(DownloaderWindow, TheSourceSavedAsAPageAgreesWithItsDeclaration)
{
    frmMain* w = open({});
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    for (const testenv::CharsetPage& charset : testenv::kCharsetPages) {
        SCOPED_TRACE(charset.charset);
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(charset);
        ASSERT_TRUE(bytes.has_value());
        peers::ScriptedServer server([&](const QByteArray&) -> QByteArray {
            return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + *bytes;
        });
        ASSERT_TRUE(browse(w, server.url("/p.html")));
        QSignalSpy coloured(w, &frmMain::sourceColoured);
        child<QTabBar>(w, "TabStrip1")->setCurrentIndex(3);
        ASSERT_TRUE(waitFor([&] { return coloured.size() == 1; }));
        ASSERT_TRUE(text->Text().contains(QString::fromUtf8(charset.native))) << text->Text().toStdString();
        const QString path = files.filePath("source.HTM");
        w->chooseSaveFile = [&](const QString&, int, const QString&) { return std::pair<QString, int>{path, 4}; };
        child<QAction>(w, "mnuFileSave")->trigger();
        const QByteArray saved = peers::readFile(path);
        const QByteArray declared = platform::Charsets::prescan(saved).encoding;
        ASSERT_FALSE(declared.isEmpty()) << saved.toStdString();
        const std::optional<QByteArray> read =
            testenv::iconv(saved, QString::fromLatin1(declared), QStringLiteral("UTF-8"));
        ASSERT_TRUE(read.has_value()) << declared.toStdString();
        EXPECT_TRUE(read->contains(QByteArray("<p>") + charset.native + "</p>")) << declared.toStdString();
        child<QTabBar>(w, "TabStrip1")->setCurrentIndex(0);
    }
}

TEST_F(DownloaderWindow, SaveAsAndOpenRoundTripsOfTheTextView)
{
    frmMain* w = open({});
    auto* tabs = child<QTabBar>(w, "TabStrip1");
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    tabs->setCurrentIndex(0);
    text->setText("line one\r\nline two");
    QList<int> offered;
    QString chosen;
    int index = 0;
    w->chooseSaveFile = [&](const QString& name, int start, const QString&) {
        EXPECT_EQ(name, "Report.rtf");
        offered << start;
        return std::pair<QString, int>{chosen, index};
    };
    QStringList asked;
    bool replace = false;
    w->confirmOverwrite = [&](const QString& path) {
        asked << path;
        return replace;
    };

    chosen = files.filePath("rep");
    index = 3;
    child<QAction>(w, "mnuFileSave")->trigger();
    const QString txt = files.filePath("rep.txt");
    EXPECT_EQ(peers::readFile(txt), "line one\r\nline two");
    EXPECT_EQ(w->windowTitle(), txt);

    // The caption now starts the dialog on the text index; a name the rule changes
    // onto an existing file is asked about.
    ASSERT_TRUE(peers::writeFile(files.filePath("rep.rtf"), "keep"));
    chosen = txt;
    index = 1;
    child<QAction>(w, "mnuFileSave")->trigger();
    EXPECT_EQ(offered, (QList<int>{1, 3}));
    EXPECT_EQ(asked, QStringList{files.filePath("rep.rtf")});
    EXPECT_EQ(peers::readFile(files.filePath("rep.rtf")), "keep");
    EXPECT_EQ(w->windowTitle(), txt);
    replace = true;
    child<QAction>(w, "mnuFileSave")->trigger();
    EXPECT_TRUE(peers::readFile(files.filePath("rep.rtf")).startsWith("{\\rtf"));
    EXPECT_EQ(w->windowTitle(), files.filePath("rep.rtf"));

    // A save that fails says so and leaves the caption.
    testenv::MessageRecorder messages;
    ASSERT_TRUE(peers::writeFile(files.filePath("file"), "x"));
    chosen = files.filePath("file/under.txt");
    index = 6;
    QSignalSpy saved(w, &frmMain::reportSaved);
    child<QAction>(w, "mnuFileSave")->trigger();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(saved.first().first().toBool());
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(w->windowTitle(), files.filePath("rep.rtf"));

    // Open in the text view: the file into the panel, two log entries.
    text->setText("something else");
    w->chooseOpenFile = [&](const QString&, const QString&, const QString& filter) {
        EXPECT_EQ(filter, "Text Files |*.txt");
        return txt;
    };
    child<QAction>(w, "mnuFileOpen")->trigger();
    EXPECT_EQ(text->Text().replace("\r\n", "\n"), "line one\nline two");
    EXPECT_TRUE(log(w).contains(": Load File: " + txt));
    EXPECT_TRUE(log(w).replace("\r\n", "\n").contains("line one\nline two\n"));
}

// An RTF file of LibreOffice's opened in the text view and saved as rich text
// keeps its bookmarks, footnote, header and fields; when an edit took a part's
// text away, Save names the part first and No writes nothing.
TEST_F(DownloaderWindow, SavingOpenedRichTextKeepsItsPartsOrAsks)
{
    frmMain* w = open({});
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(0);
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    const QString source = files.filePath("report.rtf");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/fixtures/rtf/lo_parts.rtf"), source));
    w->chooseOpenFile = [&](const QString&, const QString&, const QString&) { return source; };
    child<QAction>(w, "mnuFileOpen")->trigger();
    ASSERT_TRUE(text->Text().contains("Second paragraph")) << text->Text().toStdString();
    const QString target = files.filePath("saved.rtf");
    w->chooseSaveFile = [&](const QString&, int, const QString&) { return std::pair<QString, int>{target, 1}; };
    w->confirmOverwrite = [](const QString&) { return true; };

    // Untouched: saved with every part and nothing asked (a box would fail the test).
    child<QAction>(w, "mnuFileSave")->trigger();
    QByteArray saved = peers::readFile(target);
    for (const char* part : {"{\\*\\bkmkstart intro}", "{\\*\\bkmkstart second}", "{\\*\\footnote", "{\\header",
                             "{\\footer", "{\\*\\fldinst  DATE"})
        EXPECT_TRUE(saved.contains(part)) << part << " in\n" << saved.toStdString();

    // The second paragraph's bookmark text deleted: No leaves the file as it was.
    QTextCursor c = text->document()->find(QStringLiteral("Second paragraph, written on "));
    ASSERT_FALSE(c.isNull());
    c.removeSelectedText();
    {
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        child<QAction>(w, "mnuFileSave")->trigger();
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_TRUE(no.shown[0].text.contains("1 bookmark")) << no.shown[0].text.toStdString();
    }
    EXPECT_EQ(peers::readFile(target), saved);
    {
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        child<QAction>(w, "mnuFileSave")->trigger();
        EXPECT_EQ(yes.shown.size(), 1);
    }
    saved = peers::readFile(target);
    EXPECT_FALSE(saved.contains("bkmkstart second")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("{\\*\\bkmkstart intro}")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("{\\header")) << saved.toStdString();
}

// File › Open in the text view on a file it cannot show says why, leaves the view
// as it was and logs no load; a pipe or a device is refused without waiting on it.
TEST_F(DownloaderWindow, OpenSaysWhyAFileIsRefused)
{
    const QString fifo = files.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = files.filePath("folder.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = files.filePath("link.txt");
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString socket = files.filePath("socket.txt");
    ASSERT_TRUE(testenv::makeSocket(socket));
    const struct {
        const char* name;
        QString path;
        const char* reason;
    } rows[] = {
        {"missing", files.filePath("missing.txt"), "No such file"},
        {"a folder", folder, "not a regular file"},
        {"a pipe", fifo, "not a regular file"},
        {"a link to a pipe", link, "not a regular file"},
        {"a socket", socket, "not a regular file"},
        {"a device", QStringLiteral("/dev/zero"), "not a regular file"},
    };
    frmMain* w = open({});
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(0);
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        text->setText("kept");
        const QString logBefore = log(w);
        w->chooseOpenFile = [&](const QString&, const QString&, const QString&) { return row.path; };
        testenv::MessageRecorder messages;
        child<QAction>(w, "mnuFileOpen")->trigger();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(row.reason)) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(row.path)) << messages.shown[0].text.toStdString();
        EXPECT_EQ(text->Text(), "kept");
        EXPECT_EQ(log(w), logBefore) << "a refused file is logged as loaded";
    }
}

TEST_F(DownloaderWindow, OpenInTheBrowserAndFavourites)
{
    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>Fav</title></head></html>";
    });
    const QString page = files.filePath("local.html");
    ASSERT_TRUE(peers::writeFile(page, "<html><head><title>Local</title></head><body>x</body></html>"));
    frmMain* w = open({});
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    QString folder;
    QString answer = page;
    w->chooseOpenFile = [&](const QString&, const QString& in, const QString&) {
        folder = in;
        return answer;
    };
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    child<QAction>(w, "mnuFileOpen")->trigger();
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(platform::LocalFrames::shownUrl(*view->page()), QUrl::fromLocalFile(page));
    EXPECT_EQ(child<QTabBar>(w, "TabStrip1")->currentIndex(), 1);

    answer = files.filePath("fav.URL");
    ASSERT_TRUE(peers::writeFile(answer, "[InternetShortcut]\r\nURL=" + server.url("/fav.html").toUtf8() + "\r\n"));
    loaded.clear();
    child<QAction>(w, "mnuViewFavorites")->trigger();
    EXPECT_EQ(folder, platform::Folders::suitePath("Favorites"));
    EXPECT_EQ(child<QLineEdit>(w, "txtURL")->text(), server.url("/fav.html"));
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(platform::LocalFrames::shownUrl(*view->page()).toString(), server.url("/fav.html"));

    // Neither prefix: the first 15 characters go. One line: the failure box, the box unchanged.
    ASSERT_TRUE(peers::writeFile(answer, "[x]\r\nPREFIX=ABCDEFGHhttp://h.test/\r\n"));
    child<QAction>(w, "mnuViewFavorites")->trigger();
    EXPECT_EQ(child<QLineEdit>(w, "txtURL")->text(), "http://h.test/");
    testenv::MessageRecorder messages;
    ASSERT_TRUE(peers::writeFile(answer, "only one line"));
    child<QAction>(w, "mnuViewFavorites")->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Velmora : DA2VadoradurEvov v1.03.1");
    EXPECT_EQ(child<QLineEdit>(w, "txtURL")->text(), "http://h.test/");

    // A pipe, a link to it, a folder or a device chosen as a favourite: refused at
    // once with the reason, not waited on or read for ever.
    testenv::UnwrittenPipe pipe(files.filePath("pipe.URL"));
    ASSERT_TRUE(pipe.made());
    for (const QString& special : testenv::notRegularFiles(files.path(), "fav2.URL", pipe)) {
        SCOPED_TRACE(special.toStdString());
        answer = special;
        messages.shown.clear();
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { child<QAction>(w, "mnuViewFavorites")->trigger(); }));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("not a regular file")) << messages.shown[0].text.toStdString();
        EXPECT_EQ(child<QLineEdit>(w, "txtURL")->text(), "http://h.test/");
    }
}

TEST_F(DownloaderWindow, BrowsingToALocalPipeSocketOrDeviceIsRefusedAtOnce)
{
    // Typed in the address box, or chosen by File › Open on the Browser tab: the
    // page view would wait for a writer on a pipe without end, and the program
    // would not end when closed. Refused with the reason, the page view keeps
    // what it shows.
    frmMain* w = open({});
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    const QUrl before = platform::LocalFrames::shownUrl(*view->page());
    testenv::UnwrittenPipe pipe(files.filePath("pipe.html"));
    ASSERT_TRUE(pipe.made());
    QString chosen;
    w->chooseOpenFile = [&](const QString&, const QString&, const QString&) { return chosen; };
    const struct {
        const char* way;
        std::function<void(const QString&)> show;
    } ways[] = {
        {"address box",
         [&](const QString& name) {
             child<QLineEdit>(w, "txtURL")->setText(name);
             child<QPushButton>(w, "Command2")->click();
         }},
        {"File > Open on the Browser tab",
         [&](const QString& name) {
             child<QTabBar>(w, "TabStrip1")->setCurrentIndex(1);
             chosen = name;
             child<QAction>(w, "mnuFileOpen")->trigger();
         }},
    };
    int round = 0;
    for (const auto& way : ways) {
        const QString beside = QStringLiteral("page%1.html").arg(++round);
        for (const QString& name : testenv::notRegularFiles(files.path(), beside, pipe)) {
            if (QFileInfo(name).isDir())
                continue; // a folder is listed
            SCOPED_TRACE(std::string(way.way) + ": " + name.toStdString());
            testenv::MessageRecorder boxes;
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
                way.show(name);
                EXPECT_TRUE(testenv::eventLoopTurns());
            }));
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(name)) << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(boxes.shown[0].text.contains("not a regular file")) << boxes.shown[0].text.toStdString();
            EXPECT_EQ(platform::LocalFrames::shownUrl(*view->page()), before);
        }
    }
}

TEST_F(DownloaderWindow, EditCommandsInBothViews)
{
    const QString page = files.filePath("edit.html");
    ASSERT_TRUE(peers::writeFile(page, "<html><body><p>Alpha Beta Gamma</p></body></html>"));
    frmMain* w = open({});
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    ASSERT_TRUE(browse(w, QUrl::fromLocalFile(page).toString()));
    auto* clipboard = QGuiApplication::clipboard();

    // Text view: plain text only, both ways.
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(0);
    auto* text = child<platform::RichTextBox>(w, "RichTextBox1");
    text->setText("one two three");
    text->select(4, 3);
    child<QAction>(w, "mnuEditCopy")->trigger();
    EXPECT_EQ(clipboard->text(), "two");
    EXPECT_FALSE(clipboard->mimeData()->hasHtml());
    child<QAction>(w, "mnuEditCut")->trigger();
    EXPECT_EQ(text->Text(), "one  three");
    auto* rich = new QMimeData;
    rich->setHtml("<b>bold</b>");
    rich->setText("bold");
    clipboard->setMimeData(rich);
    text->select(4, 0);
    child<QAction>(w, "mnuEditPaste")->trigger();
    EXPECT_EQ(text->Text(), "one bold three");

    // Select all acts on the page also in the text view; copy in the browser view.
    clipboard->clear();
    child<QAction>(w, "mnuEditSelectall")->trigger();
    EXPECT_TRUE(waitFor([&] { return runScript(view, "window.getSelection().toString()").contains("Alpha Beta Gamma"); }));
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(1);
    view->setFocus();
    child<QAction>(w, "mnuEditCopy")->trigger();
    ASSERT_TRUE(waitFor([&] { return clipboard->text().contains("Alpha Beta Gamma"); }));

    // Cut in the browser view leaves the page editable; "Lumbrae" keeps its tick.
    auto* design = child<QAction>(w, "mnuFileEdit");
    child<QAction>(w, "mnuEditCut")->trigger();
    EXPECT_TRUE(waitFor([&] { return runScript(view, "document.designMode") == "on"; }));
    EXPECT_FALSE(design->isChecked());
    design->trigger();
    EXPECT_TRUE(design->isChecked());
    EXPECT_EQ(runScript(view, "document.designMode"), "on");
    design->trigger();
    EXPECT_EQ(runScript(view, "document.designMode"), "off");
}

TEST_F(DownloaderWindow, FindBoxSearchesThePage)
{
    const QString page = files.filePath("find.html");
    ASSERT_TRUE(peers::writeFile(page, "<html><body>needle hay needle hay needle</body></html>"));
    frmMain* w = open({});
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    ASSERT_TRUE(browse(w, QUrl::fromLocalFile(page).toString()));
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(0);
    child<QAction>(w, "mnuEditFind")->trigger();
    EXPECT_TRUE(child<QWidget>(w, "Picture1")->isVisibleTo(w)); // the browser view
    auto* box = w->findChild<QDialog*>("frmFind");
    ASSERT_NE(box, nullptr);
    QSignalSpy found(view->page(), &QWebEnginePage::findTextFinished);
    child<QLineEdit>(box, "txtFind")->setText("needle");
    child<QPushButton>(box, "cmdFindNext")->click();
    ASSERT_TRUE(waitFor([&] { return !found.isEmpty(); }));
    EXPECT_EQ(found.first().first().value<QWebEngineFindTextResult>().numberOfMatches(), 3);
}

TEST_F(DownloaderWindow, WorkOfflineRefusesTheNetworkForThisView)
{
    peers::ScriptedServer server([](const QByteArray&) -> QByteArray {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>Online</title></head></html>";
    });
    frmMain* w = open({});
    auto* offline = child<QAction>(w, "mnuEditOffline");
    offline->trigger();
    EXPECT_TRUE(offline->isChecked());
    ASSERT_TRUE(browse(w, server.url("/a.html")));
    EXPECT_TRUE(server.requests.isEmpty());
    offline->trigger();
    ASSERT_TRUE(browse(w, server.url("/a.html")));
    // The engine may also ask for the site's icon; the page itself comes once.
    const auto pageRequests = std::count_if(server.requests.cbegin(), server.requests.cend(),
                                            [](const QByteArray& r) { return r.startsWith("GET /a.html "); });
    EXPECT_EQ(pageRequests, 1);
    // Stop names the page's title in the caption.
    child<QAction>(w, "mnuViewStop")->trigger();
    EXPECT_EQ(w->windowTitle(), "Quarn Download: Online");
}

TEST_F(DownloaderWindow, PrintPreviewSetupAndProperties)
{
    const QString page = files.filePath("print.html");
    ASSERT_TRUE(peers::writeFile(page, "<html><head><title>Printed</title></head><body>text to print</body></html>"));
    frmMain* w = open({});
    ASSERT_TRUE(browse(w, QUrl::fromLocalFile(page).toString()));
    const QString pdf = files.filePath("out.pdf");
    QStringList dialogs;
    w->execDialog = [&](QDialog& dialog) {
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
        }
        if (dialog.objectName() == "frmProperties") {
            EXPECT_EQ(child<QLabel>(&dialog, "lblTitle")->text(), "Printed");
            EXPECT_EQ(child<QLabel>(&dialog, "lblAddress")->text(), QUrl::fromLocalFile(page).toString());
            EXPECT_EQ(child<QLabel>(&dialog, "lblType")->text(), "text/html");
        }
        return true;
    };
    testenv::MessageRecorder messages;
    child<QAction>(w, "mnuEditPrint")->trigger();
    EXPECT_TRUE(peers::readFile(pdf).startsWith("%PDF"));
    child<QTabBar>(w, "TabStrip1")->setCurrentIndex(0);
    child<QAction>(w, "mnuEtitPreview")->trigger();
    EXPECT_TRUE(child<QWidget>(w, "Picture1")->isVisibleTo(w));
    child<QAction>(w, "mnuEtitSetup")->trigger();
    child<QAction>(w, "mnuEditPropert")->trigger();
    EXPECT_EQ(dialogs, (QStringList{"QPrintDialog", "QPrintPreviewDialog", "QPageSetupDialog", "QDialog"}));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Edit > Print Preview, its Print to a PDF file on a disk too full for the new file: the
// PDF is made in memory and saved by the suite's writer, so the earlier file stays whole
// and the failure is said; on a disk with room the new PDF is written whole.
TEST_F(DownloaderWindow, PrintPreviewToAFileKeepsTheEarlierFileOnAFullDisk)
{
    testenv::SmallDisk disk(files.path(), 512);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk of its own needs root";
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("<p>Line %1 of a page printed to a file, with words enough to fill it.</p>").arg(i);
    const QString page = files.filePath("print.html");
    ASSERT_TRUE(peers::writeFile(page, "<html><body>" + text.toUtf8() + "</body></html>"));
    frmMain* w = open({});
    ASSERT_TRUE(browse(w, QUrl::fromLocalFile(page).toString()));
    const QString pdf = disk.filePath("manual.pdf");
    const QByteArray earlier = "%PDF-1.4\n" + QByteArray(160 * 1024, 'e') + "\n%%EOF\n";
    ASSERT_TRUE(peers::writeFile(pdf, earlier));
    disk.fill(2048);
    // The preview's Print once the file is chosen: the printer, out of its preview, is
    // asked to be painted.
    w->execDialog = [&](QDialog& dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
        if (!preview)
            return false;
        preview->printer()->setOutputFormat(QPrinter::PdfFormat);
        preview->printer()->setOutputFileName(pdf);
        emit preview->paintRequested(preview->printer());
        return true;
    };
    {
        testenv::MessageRecorder messages;
        child<QAction>(w, "mnuEtitPreview")->trigger();
        EXPECT_TRUE(peers::readFile(pdf) == earlier) << "the earlier file was changed";
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown.first().text.contains(pdf)) << messages.shown.first().text.toStdString();
    }
    // With room for it, the new PDF whole.
    ASSERT_TRUE(QFile::remove(disk.filePath("filler")));
    testenv::MessageRecorder messages;
    child<QAction>(w, "mnuEtitPreview")->trigger();
    const QByteArray printed = peers::readFile(pdf);
    EXPECT_TRUE(printed.startsWith("%PDF") && printed.trimmed().endsWith("%%EOF")) << printed.left(40).toStdString();
    EXPECT_NE(printed, earlier);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(DownloaderWindow, NavigationCommandsAndTheBrowserViewsSaveAs)
{
    peers::ScriptedServer server([](const QByteArray& request) -> QByteArray {
        const QByteArray path = request.mid(4, request.indexOf(' ', 4) - 4);
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>" + path + "</title></head><body>" + path
            + "</body></html>";
    });
    user.setValue(kApp, kSection, "HomePage", server.url("/home.html"));
    frmMain* w = open({});
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    auto* tabs = child<QTabBar>(w, "TabStrip1");
    ASSERT_TRUE(browse(w, server.url("/a.html")));
    ASSERT_TRUE(browse(w, server.url("/b.html")));
    const struct {
        const char* item;
        const char* path;
    } steps[] = {{"mnuViewBack", "/a.html"}, {"mnuViewFor", "/b.html"}, {"mnuViewHome", "/home.html"},
                 {"mnuViewRefresh", "/home.html"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.item);
        tabs->setCurrentIndex(0); // each command returns to the browser view
        const qsizetype before = server.requests.size();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        child<QAction>(w, s.item)->trigger();
        EXPECT_TRUE(child<QWidget>(w, "Picture1")->isVisibleTo(w));
        ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
        // The window's own Back and Forward are never refused on the way to
        // the web: the one load it hears of is the page gone to, shown.
        EXPECT_EQ(loaded.size(), 1);
        EXPECT_TRUE(loaded.first().first().toBool());
        EXPECT_EQ(view->url().path(), QString::fromLatin1(s.path));
        EXPECT_FALSE(w->statusPanelText().startsWith("Navigation Error")) << w->statusPanelText().toStdString();
        if (QByteArray(s.item) == "mnuViewRefresh") {
            EXPECT_GT(server.requests.size(), before);
        }
    }

    // Save As in the browser view leaves the compact size and saves the page.
    auto* compact = child<QAction>(w, "mnuViewMin");
    if (!compact->isChecked())
        compact->trigger();
    ASSERT_TRUE(compact->isChecked());
    const QString saved = files.filePath("page.html");
    QString proposed;
    w->choosePageSaveFile = [&](const QString& name) {
        proposed = name;
        return std::optional<QString>(saved);
    };
    child<QAction>(w, "mnuFileSave")->trigger();
    EXPECT_FALSE(compact->isChecked());
    EXPECT_EQ(proposed, "home.html");
    EXPECT_TRUE(waitFor([&] { return peers::readFile(saved).contains("/home.html"); }, 60000));

    // A pipe, device, folder or socket chosen (or behind a link chosen), a link loop
    // or a name under a pipe: refused at once with the reason, and what is there is
    // not replaced by the page (a later save into a file shows the view has done).
    testenv::UnwrittenPipe pipe(files.filePath("pipe.html"));
    ASSERT_TRUE(pipe.made());
    const auto kindOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : mode_t(0);
    };
    QList<std::pair<QString, mode_t>> kinds;
    for (const testenv::WriteTarget& t : testenv::notRegularTargets(files.path(), "page.html", pipe)) {
        SCOPED_TRACE(t.path.toStdString());
        kinds.append({t.path, kindOf(t.path)});
        w->choosePageSaveFile = [&](const QString&) { return std::optional<QString>(t.path); };
        testenv::MessageRecorder boxes;
        child<QAction>(w, "mnuFileSave")->trigger();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(t.path)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(t.reason)) << boxes.shown[0].text.toStdString();
    }
    const QString after = files.filePath("after.html");
    w->choosePageSaveFile = [&](const QString&) { return std::optional<QString>(after); };
    child<QAction>(w, "mnuFileSave")->trigger();
    EXPECT_TRUE(waitFor([&] { return peers::readFile(after).contains("/home.html"); }, 60000));
    for (const auto& [path, kind] : kinds)
        EXPECT_EQ(kindOf(path), kind) << path.toStdString();
}

// What a local page leaves in the page view's window name reaches no web page
// the user goes to from it: by a link, a form, an address typed into the
// window or its Forward; a web page's name still reaches the next page of its
// site.
// A drawing, a file of XML or a page of XHTML shown in the page view shows
// without running its scripts, so it makes no worker that keeps something in
// the databases every local page shares.
TEST_F(DownloaderWindow, ALocalDocumentReadAsXmlMakesNoWorkerInThePageView)
{
    testenv::LocalXmlDocuments documents;
    ASSERT_TRUE(documents.valid());
    frmMain* w = open({});
    w->show();
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    for (const QString& name : testenv::LocalXmlDocuments::names()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(browse(w, documents.url(name).toString()));
        ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*view->page()) == documents.url(name); }));
        const QString tried = testenv::LocalXmlDocuments::tried(*view->page());
        EXPECT_TRUE(tried.isEmpty() || tried == testenv::LocalXmlDocuments::allDenied()) << tried.toStdString();
        if (name.endsWith(QLatin1String(".svg")))
            EXPECT_TRUE(testenv::LocalXmlDocuments::showsDrawing(*view));
        EXPECT_EQ(documents.kept(*view->page()->profile()), QStringLiteral("empty"));
    }
}

TEST_F(DownloaderWindow, AWebPageAfterALocalPageFindsNoWindowName)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    frmMain* w = open({});
    w->show();
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    const testenv::LocalFileProbe::WindowActions actions{
        [w](const QUrl& url) {
            child<QLineEdit>(w, "txtURL")->setText(url.toString());
            child<QPushButton>(w, "Command2")->click();
        },
        [w] { w->mnuViewBack_Click(); }, [w] { w->mnuViewFor_Click(); }};
    const QMap<QString, QString> names = probe.nameJourney(*view, actions);
    EXPECT_EQ(names, testenv::LocalFileProbe::namesExpected()) << probe.received().join(' ').toStdString();
}

// Installed documentation opened in place in the page view: its scripts, links
// into the system's shared scripts, run, and its search finds a word of another
// of its pages.
TEST_F(DownloaderWindow, InstalledDocumentationInThePageViewFindsAWordOfAnotherPage)
{
    ASSERT_TRUE(testenv::SphinxDoc::installed());
    frmMain* w = open({});
    w->show();
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    ASSERT_TRUE(browse(w, testenv::SphinxDoc::searchUrl().toString()));
    EXPECT_TRUE(testenv::SphinxDoc::results(*view->page()).contains(testenv::SphinxDoc::foundPage()))
        << view->page()->title().toStdString();
}

// A local page in the browser tab: no context its script runs in reads a file
// of its tree or sends anything out.
TEST_F(DownloaderWindow, NoContextOfALocalPageInTheBrowserTabReadsOrSends)
{
    testenv::ScriptContextsProbe probe;
    ASSERT_TRUE(probe.valid());
    frmMain* w = open({});
    w->show();
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    ASSERT_TRUE(browse(w, probe.pageUrl().toString()));
    probe.expectNothingReadOrSent(*view->page());
}

// A page saved in the home folder, opened in the page view: its script reads
// none of the files around it, while its picture, style sheet and frame show.
TEST_F(DownloaderWindow, LocalPageInThePageViewReadsNoFileAroundIt)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    frmMain* w = open({});
    w->show();
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    // Another local page of the user's, shown before, keeps something.
    ASSERT_TRUE(browse(w, probe.diaryUrl().toString()));
    ASSERT_FALSE(testenv::LocalFileProbe::diaryKept(*view->page()).isEmpty());
    ASSERT_TRUE(browse(w, probe.pageUrl().toString()));
    const QMap<QString, QString> report = testenv::LocalFileProbe::report(*view->page());
    ASSERT_EQ(report.size(), testenv::LocalFileProbe::ways.size()) << view->page()->title().toStdString();
    EXPECT_EQ(testenv::LocalFileProbe::reads(report), QStringList());
    EXPECT_EQ(report.value(QStringLiteral("storage-own")), testenv::LocalFileProbe::ownStorageKept);
    EXPECT_EQ(testenv::LocalFileProbe::secretsIn(view->page()->title()), QStringList());
    EXPECT_EQ(probe.received(), QStringList()) << "nothing of a local page reaches the network";
    EXPECT_EQ(testenv::LocalFileProbe::shown(*view->page()), testenv::LocalFileProbe::expectedShown());
    EXPECT_TRUE(testenv::LocalFileProbe::showsDrawings(*view));
}

// A transfer that failed claims no time left: the Remaining label is emptied with the
// end, as it is on Pause.
TEST_F(DownloaderWindow, AFailedFtpTransferClaimsNoTimeLeft)
{
    QTemporaryDir root;
    const QByteArray data = peers::patternBytes(3 * 1024 * 1024, 13);
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("t.bin"), data));
    auto server = std::make_unique<peers::PyFtpd>(root.path(), false, 256 * 1024);
    if (!server->running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    frmMain* w = open({});
    testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
    QSignalSpy ended(w, &frmMain::transferEnded);
    startDownload(w, QStringLiteral("ftp://u:p@127.0.0.1:%1/t.bin").arg(server->port()), files.filePath("t.bin"));
    ASSERT_TRUE(waitFor([&] { return !child<QLabel>(w, "lblRemaining")->text().isEmpty(); }, 30000));
    server.reset(); // the server goes away mid-transfer
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 60000));
    EXPECT_EQ(ended[0][0].toString(), "aborted");
    EXPECT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(status(w), "Download Aborted");
    EXPECT_EQ(child<QLabel>(w, "lblRemaining")->text(), QString());
}

// Edit › Properties tells the page's type from the file it opens once: asked again
// and again while another program keeps swapping the page's name (it has no
// extension, so only what it holds tells) between the page and a pipe nobody
// writes to, it never waits on the pipe.
TEST_F(DownloaderWindow, PropertiesTellTheTypeWithoutWaitingOnAPipeSwappedInForThePage)
{
    const QString regular = files.filePath("regular");
    ASSERT_TRUE(peers::writeFile(regular, "<!DOCTYPE html>\n<html><head><title>Swapped</title></head><body>text</body></html>\n"));
    testenv::UnwrittenPipe pipe(files.filePath("pipe"));
    ASSERT_TRUE(pipe.made());
    const QString name = files.filePath("page");
    ASSERT_TRUE(QFile::link(regular, name));
    frmMain* w = open({});
    ASSERT_TRUE(browse(w, QUrl::fromLocalFile(name).toString()));
    QStringList types;
    w->execDialog = [&](QDialog& dialog) {
        if (dialog.objectName() == "frmProperties")
            types << child<QLabel>(&dialog, "lblType")->text();
        return true;
    };
    QFile::remove(name);
    testenv::NameSwapper swapper(name, regular, pipe.path());
    EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
        for (int i = 0; i < 300; ++i)
            child<QAction>(w, "mnuEditPropert")->trigger();
    }));
    swapper.stop();
    EXPECT_EQ(types.size(), 300);
    EXPECT_TRUE(types.contains("text/html"));
}

// A page the Browser tab refuses as its very first (a page past the size bound): the
// tab draws why it is not shown, as it does over a page it already showed, rather
// than a blank page under the title "Not shown".
TEST_F(DownloaderWindow, APageRefusedAsTheBrowsersFirstIsShownWithTheReasonDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath("huge.html");
    ASSERT_TRUE(testenv::makePagePastTheBound(huge));
    frmMain* w = open({});
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    const auto text = [&] {
        const auto shown = testenv::runPageScript(view->page(), "document.body ? document.body.innerText : ''",
                                                  QWebEngineScript::ApplicationWorld, 20000);
        return shown ? shown->toString() : QString();
    };
    child<QLineEdit>(w, "txtURL")->setText(QUrl::fromLocalFile(huge).toString());
    child<QPushButton>(w, "Command2")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return text().contains("not shown"); }, 60000)) << text().toStdString();
    EXPECT_TRUE(text().contains("bytes")) << text().toStdString();
    EXPECT_TRUE(testenv::drawsWords(*view)) << "the reason is not drawn";
}

// A page refused as the first of a window started to save it or scan its pictures:
// the blank page its reason is drawn on is no page of the user's, so nothing is
// offered for saving and no pictures window opens over it.
TEST_F(DownloaderWindow, APageRefusedAsTheFirstOfAPageModeIsNeitherSavedNorScanned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath("huge.html");
    ASSERT_TRUE(testenv::makePagePastTheBound(huge));
    for (const char* mode : {"SAVEPAGE", "VIEWIMAG"}) {
        SCOPED_TRACE(mode);
        int asked = 0;
        frmMain* w = open({QUrl::fromLocalFile(huge).toString()}, mode, false);
        w->choosePageFile = [&](const QString&) {
            ++asked;
            return std::optional<QString>();
        };
        w->Form_Load();
        auto* view = child<QWebEngineView>(w, "WebBrowser1");
        const auto text = [&] {
            const auto shown = testenv::runPageScript(view->page(), "document.body ? document.body.innerText : ''",
                                                      QWebEngineScript::ApplicationWorld, 20000);
            return shown ? shown->toString() : QString();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return text().contains("not shown"); }, 60000)) << text().toStdString();
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(w->imagesWindow(), nullptr);
        w->close();
    }
}

// A local page that sends the Browser tab to a pipe of its folder (a refresh of its
// own, a link clicked, its script, Reload after another program swapped the page
// for a pipe): the tab says why it is not shown, and once the window is closed no
// reader of the engine is left waiting on the pipe, which would keep the program
// from ever ending.
TEST_F(DownloaderWindow, APageThatSendsTheBrowserToAPipeIsRefusedAndLeavesNoReaderOnceClosed)
{
    for (const testenv::PipeNavigation& row : testenv::kPipeNavigations) {
        SCOPED_TRACE(row.how);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        testenv::UnwrittenPipe pipe(dir.filePath("nav.html"));
        ASSERT_TRUE(pipe.made());
        const QString page = dir.filePath("page.html");
        ASSERT_TRUE(peers::writeFile(page, row.page));
        const QString watched = row.swap ? page : pipe.path();
        {
            frmMain* w = open({});
            auto* view = child<QWebEngineView>(w, "WebBrowser1");
            const auto text = [&] {
                const auto shown = testenv::runPageScript(view->page(),
                                                          "document.body ? document.body.innerText : ''",
                                                          QWebEngineScript::ApplicationWorld, 20000);
                return shown ? shown->toString() : QString();
            };
            child<QLineEdit>(w, "txtURL")->setText(QUrl::fromLocalFile(page).toString());
            child<QPushButton>(w, "Command2")->click();
            if (row.click || row.swap) {
                ASSERT_TRUE(testenv::noReaderWaitsUntil(pipe.path(), [&] { return !text().isEmpty(); }));
                if (row.click)
                    ASSERT_TRUE(testenv::runPageScript(view->page(), QString::fromLatin1(row.click),
                                                       QWebEngineScript::ApplicationWorld, 20000));
                if (row.swap) {
                    ASSERT_EQ(::rename(QFile::encodeName(pipe.path()).constData(), QFile::encodeName(page).constData()), 0);
                    view->page()->triggerAction(QWebEnginePage::Reload);
                }
            }
            EXPECT_TRUE(testenv::noReaderWaitsUntil(watched, [&] { return text().contains("not shown"); }));
            EXPECT_TRUE(text().contains("not a regular file")) << text().toStdString();
            EXPECT_TRUE(testenv::drawsWords(*view)) << "the reason is not drawn";
            windows.removeAll(w);
            delete w;
        }
        EXPECT_FALSE(testenv::readerWaitsOn(watched)) << "a reader still waits once the window is closed";
    }
}

// The box that says why an HTTP transfer broke off stays up while the clock goes on: no
// time left comes back beside "Download Aborted", during the box or after it.
TEST_F(DownloaderWindow, AnHttpTransferThatBrokeOffClaimsNoTimeLeftWhileItsReasonIsShown)
{
    peers::SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "needs a tmpfs mount (root)";
    const QByteArray body = peers::patternBytes(400000, 5);
    peers::ScriptedServer http(
        [&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                   body.left(20000);
        },
        true);
    frmMain* w = open({});
    auto* remaining = child<QLabel>(w, "lblRemaining");
    QSignalSpy ended(w, &frmMain::transferEnded);
    testenv::MessageRecorder boxes;
    bool cameBack = false;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        boxes.shown.append(r);
        // The user reads the reason for a while: the window's clock ticks meanwhile.
        cameBack = cameBack || waitFor([&] { return !remaining->text().isEmpty(); }, 2500);
        return platform::MsgAnswer::Ok;
    });
    startDownload(w, http.url("/f.bin"), QDir(disk.path()).filePath("f.bin"));
    ASSERT_TRUE(waitFor([&] { return !remaining->text().isEmpty(); }, 30000));
    ASSERT_EQ(http.held.size(), 1);
    http.held[0]->write(body.mid(20000)); // more than the disk under the target holds
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 30000));
    EXPECT_EQ(ended[0][0].toString(), "aborted");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("No space left on device")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(status(w), "Download Aborted");
    EXPECT_FALSE(cameBack) << "a time left was shown beside the reason";
    EXPECT_EQ(remaining->text(), QString());
}

// A local page's script in the browser tab that sends the view to a web
// address is refused, and the view stays at the local page, not at a page of
// the engine's naming the address the script made (with what it carried).
TEST_F(DownloaderWindow, AScriptsRefusedStepToTheWebLeavesTheLocalPageShown)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    const QString path = QDir(files.path()).filePath(QStringLiteral("away.htm"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<html><head><title>Away</title></head><body><script>addEventListener('load', () =>"
                                  " setTimeout(() => { location.href = '%1/away?k=SECRET-77'; document.title = 'tried'; },"
                                  " 0));</script></body></html>")
                       .arg(server.base())
                       .toUtf8());
    }
    frmMain* w = open({});
    w->show();
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    QSignalSpy started(view->page(), &QWebEnginePage::loadStarted);
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    ASSERT_TRUE(browse(w, QUrl::fromLocalFile(path).toString()));
    ASSERT_TRUE(waitFor([&] { return view->page()->title() == QLatin1String("tried"); }));
    // A step the engine started ends (refused) before the view is looked at.
    if (started.size() > 1)
        ASSERT_TRUE(waitFor([&] { return loaded.size() >= started.size(); }));
    EXPECT_EQ(platform::LocalFrames::shownUrl(*view->page()), QUrl::fromLocalFile(path));
    EXPECT_EQ(view->page()->title(), QStringLiteral("tried"));
    EXPECT_EQ(server.requested, QStringList());
}

// The user's click on a link to the web inside a frame of a local page in the
// browser tab takes the view there whole, with no referrer naming the page's
// file.
TEST_F(DownloaderWindow, AClickedLinkInALocalPagesFrameTakesTheViewToTheWeb)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    server.page(QStringLiteral("/away?k=link"), "<html><head><title>Away</title></head><body>away</body></html>");
    const testenv::FrameLinkPage local(files.path(), server.url(QStringLiteral("/away?k=link")));
    ASSERT_TRUE(local.valid());
    frmMain* w = open({});
    w->show();
    auto* view = child<QWebEngineView>(w, "WebBrowser1");
    ASSERT_TRUE(browse(w, QUrl::fromLocalFile(local.path()).toString()));
    ASSERT_TRUE(testenv::FrameLinkPage::frameShown(view->page()));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 10000));
    EXPECT_TRUE(testenv::FrameLinkPage::clickUntil(*view, [&] { return view->page()->title() == QLatin1String("Away"); }))
        << view->page()->title().toStdString();
    EXPECT_EQ(server.requested, QStringList{QStringLiteral("/away?k=link")});
    ASSERT_EQ(server.heads.size(), 1);
    EXPECT_FALSE(server.heads.first().contains("Referer")) << server.heads.first().toStdString();
}

// The user chose Overwrite, then paused before the server's reply came: nothing of this
// download is in the file, which is still the old version of the same length with the
// same last bytes as the server's. Resume fetches the server's file, never continuing
// the old one (the comparison of the last bytes cannot tell the two apart).
TEST_F(DownloaderWindow, OverwriteThenPauseBeforeTheReplyNeverContinuesTheOldFile)
{
    const QByteArray body = peers::patternBytes(200000, 91);
    // The old version: another first half, the same second half.
    const QByteArray old = peers::patternBytes(100000, 92) + body.mid(100000);
    ASSERT_EQ(old.size(), body.size());
    enum Hold { HttpHead, FtpCwd, FtpRetr };
    const struct {
        const char* name;
        Hold hold;
    } rows[] = {
        {"HTTP with a strong ETag, before the header", HttpHead},
        {"FTP, before the folder is entered", FtpCwd},
        {"FTP, before the server answers RETR", FtpRetr},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool held = true; // the first request waits for its reply until the user has paused
        peers::ScriptedServer http(
            [&](const QByteArray& request) -> QByteArray {
                if (held)
                    return {};
                const QByteArray tag = "\"v2\"";
                const qsizetype at = request.indexOf("Range: bytes=");
                const qsizetype ifRange = request.indexOf("If-Range: ");
                const bool rangeHolds = ifRange < 0 || request.mid(ifRange + 10, tag.size()) == tag;
                if (at >= 0 && rangeHolds) {
                    const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
                    return "HTTP/1.1 206 Partial Content\r\nETag: " + tag + "\r\nContent-Range: bytes "
                        + QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1) + "/"
                        + QByteArray::number(body.size()) + "\r\nContent-Length: " + QByteArray::number(body.size() - from)
                        + "\r\n\r\n" + body.mid(from);
                }
                return "HTTP/1.1 200 OK\r\nETag: " + tag + "\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\n\r\n" + body;
            },
            /*keepOpen=*/true);
        qint64 rest = 0;
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c == "PWD")
                return "257 \"/\" is current\r\n";
            if (c.startsWith("CWD"))
                return held && row.hold == FtpCwd ? QByteArray() : QByteArray("250 ok\r\n");
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c.startsWith("SIZE"))
                return "213 " + QByteArray::number(body.size()) + "\r\n";
            if (c == "PASV")
                return f.passiveReply();
            if (c == "LIST") {
                f.sendData("-rw-r--r-- 1 o g " + QByteArray::number(body.size()) + " Jan 1 2020 p.bin\r\n", "226 done\r\n");
                return "150 listing\r\n";
            }
            if (c.startsWith("REST ")) {
                rest = c.mid(5).toLongLong();
                return "350 restarting\r\n";
            }
            if (c.startsWith("RETR")) {
                if (held)
                    return {};
                f.sendData(body.mid(rest), "226 sent\r\n");
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "226 abort done\r\n";
            return "502 no\r\n";
        });
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("o%1.bin").arg(++number));
        ASSERT_TRUE(peers::writeFile(target, old));
        w->askExisting = [](const QString&) { return 0; }; // File Exists › Overwrite
        const bool overFtp = row.hold != HttpHead;
        startDownload(w, overFtp ? QStringLiteral("ftp://127.0.0.1:%1/p.bin").arg(ftp.port()) : http.url("/p.bin"), target);
        ASSERT_TRUE(waitFor([&] {
            if (!overFtp)
                return http.requests.size() == 1;
            const QByteArray waitingOn = row.hold == FtpCwd ? "CWD" : "RETR";
            return std::any_of(ftp.commands.begin(), ftp.commands.end(),
                               [&](const QByteArray& c) { return c.startsWith(waitingOn); });
        })) << ftp.commands.join(' ').toStdString();
        ASSERT_TRUE(w->transferRunning());

        child<QPushButton>(w, "cmdPause")->click();
        EXPECT_EQ(status(w), "Download Paused");
        ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
        if (overFtp) {
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
            ended.clear();
        }

        held = false;
        http.setKeepOpen(false);
        child<QPushButton>(w, "cmdPause")->click(); // Resume
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
        EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
        EXPECT_TRUE(peers::readFile(target) == body);
        if (overFtp)
            EXPECT_EQ(rest, 0);
        else
            EXPECT_FALSE(http.requests.last().contains("Range:")) << http.requests.last().toStdString();
        w->close();
    }
}

// The user chose to replace the earlier file, then stopped the download or closed its window
// before the server's reply or just after its head, with nothing of it written: the earlier
// file is not a part of that download, so a later File Exists › Resume never continues it,
// however its last bytes compare with the server's. The window asks to fetch the whole file
// (Yes: the server's file; No: the earlier file stays as it was).
TEST_F(DownloaderWindow, AResumeAfterAnOverwriteWasStoppedNeverContinuesTheEarlierFile)
{
    const QByteArray body = peers::patternBytes(200000, 94);
    // An earlier file of the same length whose last KiB equals the server's; no record of it.
    const QByteArray old = peers::patternBytes(100000, 95) + body.mid(100000);
    ASSERT_EQ(old.size(), body.size());
    enum When { BeforeTheReply, AfterTheHead };
    enum How { Stop, Close };
    const struct {
        const char* name;
        bool ftp;
        When when;
        How how;
        bool yes; // the answer to "Download the whole file again?"
    } rows[] = {
        {"HTTP, stopped before the reply", false, BeforeTheReply, Stop, true},
        {"HTTP, stopped just after the head", false, AfterTheHead, Stop, false},
        {"HTTP, window closed before the reply", false, BeforeTheReply, Close, false},
        {"HTTP, window closed just after the head", false, AfterTheHead, Close, true},
        {"FTP, stopped before RETR is answered", true, BeforeTheReply, Stop, false},
        {"FTP, stopped just after 150", true, AfterTheHead, Stop, true},
        {"FTP, window closed before RETR is answered", true, BeforeTheReply, Close, true},
        {"FTP, window closed just after 150", true, AfterTheHead, Close, false},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool held = true; // the first request is answered no further than `when`
        peers::ScriptedServer http(
            [&](const QByteArray& request) -> QByteArray {
                const QByteArray head = "HTTP/1.1 200 OK\r\nETag: \"v2\"\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\n\r\n";
                if (held)
                    return row.when == AfterTheHead ? head : QByteArray();
                const qsizetype at = request.indexOf("Range: bytes=");
                if (at < 0 || request.contains("If-Range:"))
                    return head + body;
                const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
                return "HTTP/1.1 206 Partial Content\r\nETag: \"v2\"\r\nContent-Range: bytes " + QByteArray::number(from) + "-"
                    + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size())
                    + "\r\nContent-Length: " + QByteArray::number(body.size() - from) + "\r\n\r\n" + body.mid(from);
            },
            /*keepOpen=*/true);
        qint64 rest = 0;
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c == "PWD")
                return "257 \"/\" is current\r\n";
            if (c.startsWith("CWD"))
                return "250 ok\r\n";
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c.startsWith("SIZE"))
                return "213 " + QByteArray::number(body.size()) + "\r\n";
            if (c == "PASV")
                return f.passiveReply();
            if (c == "LIST") {
                f.sendData("-rw-r--r-- 1 o g " + QByteArray::number(body.size()) + " Jan 1 2020 p.bin\r\n", "226 done\r\n");
                return "150 listing\r\n";
            }
            if (c.startsWith("REST ")) {
                rest = c.mid(5).toLongLong();
                return "350 restarting\r\n";
            }
            if (c.startsWith("RETR")) {
                if (held)
                    return row.when == AfterTheHead ? QByteArray("150 sending\r\n") : QByteArray();
                f.sendData(body.mid(rest), "226 sent\r\n");
                rest = 0;
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "226 abort done\r\n";
            return "502 no\r\n";
        });
        const QString url = row.ftp ? QStringLiteral("ftp://127.0.0.1:%1/p.bin").arg(ftp.port()) : http.url("/p.bin");
        const QString target = files.filePath(QStringLiteral("s%1.bin").arg(++number));
        ASSERT_TRUE(peers::writeFile(target, old));
        QPointer<frmMain> w = open({});
        w->askExisting = [](const QString&) { return 0; }; // File Exists › Overwrite
        startDownload(w, url, target);
        ASSERT_TRUE(waitFor([&] {
            if (!row.ftp)
                return row.when == BeforeTheReply ? http.requests.size() == 1 : w->TotalSize() == body.size();
            if (row.when == AfterTheHead)
                return log(w).contains("150 sending");
            return std::any_of(ftp.commands.begin(), ftp.commands.end(), [](const QByteArray& c) { return c.startsWith("RETR"); });
        })) << log(w).toStdString();
        ASSERT_TRUE(w->transferRunning());
        if (row.how == Stop) {
            child<QPushButton>(w, "cmdStop")->click();
            ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
        } else {
            w->close();
            ASSERT_TRUE(waitFor([&] { return w.isNull(); }));
            w = open({});
        }
        EXPECT_TRUE(peers::readFile(target) == old) << "the earlier file was changed before anything of the download came";

        held = false;
        http.setKeepOpen(false);
        testenv::MessageRecorder boxes(row.yes ? platform::MsgAnswer::Yes : platform::MsgAnswer::No);
        QSignalSpy ended(w.data(), &frmMain::transferEnded);
        w->askExisting = [](const QString&) { return -1; }; // File Exists › Resume
        startDownload(w, url, target);
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty() && !w->transferRunning(); })) << log(w).toStdString();
        EXPECT_EQ(boxes.shown.size(), 1) << status(w).toStdString() << "; " << log(w).toStdString();
        if (!boxes.shown.isEmpty())
            EXPECT_TRUE(boxes.shown[0].text.contains("Download the whole file again?")) << boxes.shown[0].text.toStdString();
        if (row.yes) {
            EXPECT_EQ(ended.last()[0].toString(), "completed") << log(w).toStdString();
            EXPECT_TRUE(peers::readFile(target) == body) << "not the server's file";
            if (!row.ftp)
                EXPECT_FALSE(http.requests.last().contains("Range:")) << http.requests.last().toStdString();
        } else {
            EXPECT_EQ(status(w), "Download Aborted");
            EXPECT_TRUE(peers::readFile(target) == old) << "the earlier file was continued";
        }
        w->close();
    }
}

// Open is for the file of the window's download that completed, and a paused download can be
// given up with Stop: after a completed download, a later one that is refused, stopped while
// running or stopped while paused leaves Open disabled, and the Stop of a paused one lets the
// file go (the earlier file as it was, the next download into it free to run).
TEST_F(DownloaderWindow, OpenIsForACompletedFileAndStopGivesUpAPausedDownload)
{
    const QByteArray first = peers::patternBytes(5000, 96);
    const QByteArray second = peers::patternBytes(5000, 97);
    enum How { Refused, StoppedRunning, StoppedPaused };
    const struct {
        const char* name;
        How how;
    } rows[] = {
        {"refused by the server", Refused},
        {"stopped while running", StoppedRunning},
        {"stopped while paused", StoppedPaused},
    };
    int number = 0;
    for (const bool overFtp : {false, true})
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (overFtp ? " (FTP)" : " (HTTP)"));
        int request = 0;
        int retr = 0;
        // The same over FTP: the first RETR gets the whole file, the second is refused or sent
        // in part and held, any later one gets the second file whole.
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c == "PWD")
                return "257 \"/\" is current\r\n";
            if (c.startsWith("CWD"))
                return "250 ok\r\n";
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c.startsWith("SIZE"))
                return "213 5000\r\n";
            if (c == "PASV")
                return f.passiveReply();
            if (c == "LIST") {
                f.sendData("-rw-r--r-- 1 o g 5000 Jan 1 2020 f.bin\r\n", "226 done\r\n");
                return "150 listing\r\n";
            }
            if (c.startsWith("RETR")) {
                ++retr;
                if (retr == 2 && row.how == Refused)
                    return "550 not now\r\n";
                if (retr == 2)
                    f.sendDataAndHold(second.left(2000));
                else
                    f.sendData(retr == 1 ? first : second, "226 sent\r\n");
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "226 abort done\r\n";
            return "502 no\r\n";
        });
        const auto url = [&] { return overFtp ? QStringLiteral("ftp://127.0.0.1:%1/f.bin").arg(ftp.port()) : QString(); };
        // The first request gets the whole file; the second is refused or sent in part and
        // held open; any later one gets the second file whole.
        peers::ScriptedServer server(
            [&](const QByteArray&) -> QByteArray {
                ++request;
                if (request == 1)
                    return "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + first;
                if (request == 2 && row.how == Refused)
                    return "HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
                if (request == 2)
                    return "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + second.left(2000);
                return "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + second;
            },
            /*keepOpen=*/true);
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("open%1.bin").arg(++number));
        const QString address = overFtp ? url() : server.url("/f.bin");
        startDownload(w, address, target);
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty() && enabled(w, "cmdDownload"); }));
        ASSERT_EQ(ended.last()[0].toString(), "completed");
        EXPECT_TRUE(enabled(w, "cmdRun"));

        w->askExisting = [](const QString&) { return 0; }; // File Exists › Overwrite
        ended.clear();
        std::optional<testenv::MessageRecorder> boxes;
        if (row.how == Refused)
            boxes.emplace();
        startDownload(w, address, target);
        if (row.how == Refused) {
            ASSERT_TRUE(waitFor([&] { return enabled(w, "cmdDownload") && !w->transferRunning(); }));
        } else {
            ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == 2000; }));
            if (row.how == StoppedPaused) {
                child<QPushButton>(w, "cmdPause")->click();
                ASSERT_EQ(status(w), "Download Paused");
                ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
                EXPECT_TRUE(enabled(w, "cmdStop"));
            }
            child<QPushButton>(w, "cmdStop")->click();
            EXPECT_EQ(status(w), "Download Aborted");
            EXPECT_TRUE(enabled(w, "cmdDownload"));
            EXPECT_FALSE(enabled(w, "cmdPause"));
            EXPECT_FALSE(enabled(w, "cmdStop"));
            EXPECT_EQ(child<QPushButton>(w, "cmdPause")->text(), "&Pause");
        }
        EXPECT_FALSE(enabled(w, "cmdRun")) << "Open offered for a download that did not complete";
        EXPECT_TRUE(peers::readFile(target) == first) << "the earlier file was changed";
        boxes.reset();

        // The file is free again: the next download into it runs to its end, from this window
        // and from another one.
        frmMain* other = open({});
        other->askExisting = [](const QString&) { return 0; };
        QSignalSpy otherEnded(other, &frmMain::transferEnded);
        server.setKeepOpen(false);
        startDownload(other, address, target);
        ASSERT_TRUE(waitFor([&] { return !otherEnded.isEmpty() && enabled(other, "cmdDownload"); }));
        EXPECT_EQ(otherEnded.last()[0].toString(), "completed");
        EXPECT_TRUE(peers::readFile(target) == second);
        other->close();
        w->close();
    }
}

// A download into a file that is not there yet starts with nothing of its own, whatever
// the window's last download wrote: a file another program put there while the user held
// the download paused before any reply is fetched anew, not continued.
TEST_F(DownloaderWindow, AFileThatAppearsWhileANewDownloadIsPausedIsNotContinued)
{
    const QByteArray body = peers::patternBytes(200000, 93);
    const QByteArray other = peers::patternBytes(100000, 94) + body.mid(100000);
    bool held = false;
    peers::ScriptedServer http(
        [&](const QByteArray& request) -> QByteArray {
            if (held)
                return {};
            const qsizetype at = request.indexOf("Range: bytes=");
            if (at >= 0) {
                const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
                return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-"
                    + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size())
                    + "\r\nContent-Length: " + QByteArray::number(body.size() - from) + "\r\n\r\n" + body.mid(from);
            }
            return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        },
        /*keepOpen=*/true);
    frmMain* w = open({});
    QSignalSpy ended(w, &frmMain::transferEnded);
    // The window's last download wrote its own file whole.
    startDownload(w, http.url("/first.bin"), files.filePath("first.bin"));
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    ASSERT_EQ(ended[0][0].toString(), "completed");
    ended.clear();

    held = true;
    const QString target = files.filePath("second.bin");
    ASSERT_FALSE(QFileInfo::exists(target));
    startDownload(w, http.url("/second.bin"), target);
    ASSERT_TRUE(waitFor([&] { return http.requests.size() == 2; }));
    child<QPushButton>(w, "cmdPause")->click();
    ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
    ASSERT_TRUE(peers::writeFile(target, other)); // another program's file of the same length

    held = false;
    http.setKeepOpen(false);
    child<QPushButton>(w, "cmdPause")->click(); // Resume
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
    EXPECT_TRUE(peers::readFile(target) == body);
    EXPECT_FALSE(http.requests.last().contains("Range:")) << http.requests.last().toStdString();
}

// A paused part another program rewrote, with the last bytes it kept as they were (the
// bytes a resume fetches again and compares), holds bytes this download never wrote: it
// is not continued. The window asks to fetch the whole file again, in the window that
// paused (Resume) and in a later one (File Exists › Resume), over HTTP and FTP, whether
// the part was rewritten in place or replaced by another file; the file ends as the
// server's (cmp).
TEST_F(DownloaderWindow, APausedPartAnotherProgramRewroteIsNotContinued)
{
    const QByteArray body = peers::patternBytes(200000, 95);
    constexpr qsizetype kHalf = 100000;
    // Another program's bytes of the kept length, ending in the same 2048 bytes.
    const QByteArray theirs = peers::patternBytes(kHalf - 2048, 96) + body.mid(kHalf - 2048, 2048);
    const QString serverCopy = files.filePath(QStringLiteral("server.bin"));
    ASSERT_TRUE(peers::writeFile(serverCopy, body));
    const struct {
        const char* name;
        bool overFtp;
        bool inPlace;    // rewritten where it is, or replaced by a new file under its name
        bool laterWindow; // resumed from a new window by File Exists › Resume, not by Resume
    } rows[] = {
        {"HTTP, rewritten in place, Resume", false, true, false},
        {"FTP, replaced by another file, Resume", true, false, false},
        {"HTTP, replaced by another file, a later window", false, false, true},
        {"FTP, rewritten in place, a later window", true, true, true},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool held = true; // the first transfer sends half and waits
        peers::ScriptedServer http(
            [&](const QByteArray& request) -> QByteArray {
                const QByteArray tag = "\"v1\"";
                const qsizetype at = request.indexOf("Range: bytes=");
                if (at >= 0) {
                    const qint64 from = request.mid(at + 13, request.indexOf('-', at) - at - 13).toLongLong();
                    return "HTTP/1.1 206 Partial Content\r\nETag: " + tag + "\r\nContent-Range: bytes "
                        + QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1) + "/"
                        + QByteArray::number(body.size()) + "\r\nContent-Length: " + QByteArray::number(body.size() - from)
                        + "\r\n\r\n" + body.mid(from);
                }
                const QByteArray head = "HTTP/1.1 200 OK\r\nETag: " + tag + "\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n";
                return head + (held ? body.left(kHalf) : body);
            },
            /*keepOpen=*/true);
        qint64 rest = 0;
        peers::ScriptedFtp ftp("220 ok\r\n", [&](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c == "PWD")
                return "257 \"/\" is current\r\n";
            if (c.startsWith("CWD"))
                return "250 ok\r\n";
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c.startsWith("SIZE"))
                return "213 " + QByteArray::number(body.size()) + "\r\n";
            if (c.startsWith("MDTM"))
                return "213 20240101000000\r\n";
            if (c == "PASV")
                return f.passiveReply();
            if (c == "LIST") {
                f.sendData("-rw-r--r-- 1 o g " + QByteArray::number(body.size()) + " Jan 1 2024 p.bin\r\n", "226 done\r\n");
                return "150 listing\r\n";
            }
            if (c.startsWith("REST ")) {
                rest = c.mid(5).toLongLong();
                return "350 restarting\r\n";
            }
            if (c.startsWith("RETR")) {
                if (held)
                    f.sendDataAndHold(body.left(kHalf));
                else
                    f.sendData(body.mid(rest), "226 sent\r\n");
                rest = 0;
                return "150 sending\r\n";
            }
            if (c == "ABOR")
                return "426 aborted\r\n226 abort done\r\n";
            return "502 no\r\n";
        });
        frmMain* w = open({});
        QSignalSpy ended(w, &frmMain::transferEnded);
        const QString target = files.filePath(QStringLiteral("r%1.bin").arg(++number));
        const QString url = row.overFtp ? QStringLiteral("ftp://127.0.0.1:%1/p.bin").arg(ftp.port()) : http.url("/p.bin");
        startDownload(w, url, target);
        ASSERT_TRUE(waitFor([&] { return w->BytesReceived() == kHalf; }));
        child<QPushButton>(w, "cmdPause")->click();
        ASSERT_TRUE(waitFor([&] { return !w->transferRunning(); }));
        if (row.overFtp) {
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
            ended.clear();
        }
        ASSERT_EQ(peers::readFile(target), body.left(kHalf));
        if (row.laterWindow) {
            w->close();
            ASSERT_TRUE(waitFor([&] { return windows.last().isNull(); }));
        }

        // The other program writes after the file system's clock has moved on from the
        // part's last write, as any later program does.
        const QString probe = files.filePath(QStringLiteral("probe"));
        ASSERT_TRUE(waitFor([&] {
            peers::writeFile(probe, "x");
            return QFileInfo(probe).lastModified() > QFileInfo(target).lastModified();
        }));
        if (row.inPlace) {
            QFile part(target);
            ASSERT_TRUE(part.open(QIODevice::ReadWrite));
            ASSERT_EQ(part.write(theirs), theirs.size());
            part.close();
        } else {
            const QString other = files.filePath(QStringLiteral("other.bin"));
            ASSERT_TRUE(peers::writeFile(other, theirs));
            ASSERT_TRUE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(target).constData()) == 0);
        }
        ASSERT_EQ(QFileInfo(target).size(), kHalf);

        held = false;
        http.setKeepOpen(false);
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        if (row.laterWindow) {
            w = open({});
            w->askExisting = [](const QString&) { return -1; }; // File Exists › Resume
            QSignalSpy later(w, &frmMain::transferEnded);
            startDownload(w, url, target);
            ASSERT_TRUE(waitFor([&] { return !later.isEmpty(); }));
            EXPECT_EQ(later[0][0].toString(), "completed") << log(w).toStdString();
        } else {
            child<QPushButton>(w, "cmdPause")->click(); // Resume
            ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
            EXPECT_EQ(ended[0][0].toString(), "completed") << log(w).toStdString();
        }
        EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {target, serverCopy}), 0);
        EXPECT_EQ(boxes.shown.size(), 1);
        if (!boxes.shown.isEmpty()) {
            EXPECT_TRUE(boxes.shown[0].text.contains("another program rewrote or replaced it")) << boxes.shown[0].text.toStdString();
            EXPECT_EQ(boxes.shown[0].buttons, platform::MsgButtons::YesNo);
        }
        w->close();
    }
}

// A link's address handed on by the browser names the file the save dialog offers, in the
// download folder: never a hidden one, and Enter downloads the file under the name shown.
TEST_F(DownloaderWindow, TheSaveDialogOffersALinksFileNameNeverHidden)
{
    const QByteArray body = peers::patternBytes(5000);
    peers::ScriptedServer server([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    setMachine("SavePath", files.path());
    const std::pair<const char*, const char*> rows[] = {
        {"/files/.bashrc.zip", "bashrc.zip"},
        {"/files/..zip", "zip"},
    };
    for (const auto& [path, offered] : rows) {
        SCOPED_TRACE(path);
        frmMain* w = open({server.url(QString::fromLatin1(path))}, "DOWNPAGE");
        QSignalSpy ended(w, &frmMain::transferEnded);
        EnterInSaveDialog user;
        child<QPushButton>(w, "cmdDownload")->click();
        ASSERT_TRUE(waitFor([&] { return user.answered(); })) << "the save dialog comes up";
        EXPECT_EQ(user.shownFolder, files.path());
        EXPECT_EQ(user.shownName, QString::fromLatin1(offered));
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
        EXPECT_EQ(peers::readFile(files.filePath(QString::fromLatin1(offered))), body);
        w->close();
    }
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"bashrc.zip", "zip"}));
}

// Save As of a page in the browser view offers the last part of its address as one file
// name: a "~user" there (as in a user's pages) is not a home folder the real dialog goes to
// on Enter, and Enter chooses the name shown, in the folder shown.
TEST_F(DownloaderWindow, SaveAsOfAUsersPageChoosesTheNameTheDialogShows)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("HOME", savedHome); });
    peers::ScriptedServer server([](const QByteArray&) {
        const QByteArray page = "<html><head><title>Root's page</title></head><body><p>Welcome</p></body></html>";
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size()) +
               "\r\n\r\n" + page;
    });
    frmMain* w = open({});
    ASSERT_TRUE(browse(w, server.url("/~root")));
    testenv::MessageRecorder boxes;
    EnterInSaveDialog user;
    child<QAction>(w, "mnuFileSave")->trigger();
    ASSERT_TRUE(waitFor([&] { return user.answered(); })) << "the save dialog comes up";
    EXPECT_EQ(user.shownName, QStringLiteral("root"));
    EXPECT_TRUE(user.folderAfterEnter.isNull()) << "Enter went to " << user.folderAfterEnter.toStdString();
    EXPECT_EQ(user.chosen, QDir(home.path()).filePath("root"));
    // A name with no extension is saved with the page form's, as the dialog's filter says.
    const QString saved = QDir(home.path()).filePath("root.htm");
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(saved) || !boxes.shown.isEmpty(); }));
    for (const auto& box : boxes.shown)
        ADD_FAILURE() << box.text.toStdString();
    EXPECT_TRUE(peers::readFile(saved).contains("<p>Welcome</p>"));
    w->close();
}
