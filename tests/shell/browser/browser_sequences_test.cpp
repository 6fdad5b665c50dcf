// Generated sequences in the real browser window against a loopback server whose replies
// are generated too: a page, a redirect to another, a download under a name the server
// suggests (climbing folders, hidden, absolute, with dots), or a page that shows a run of
// boxes. The user types addresses into the address box, goes Back, and closes the window
// (also while a box is up). After every step: the server was asked for what the user
// typed, a download was offered and written in the download folder only, under a name
// that is neither hidden nor a path, nothing appeared anywhere else in the home folder,
// and every window closed went.

#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/browser/pageboxes.h"
#include "tests/shell/waitfor.h"
#include "tests/support/property.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/webview/localframes.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWebEngineHistory>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace browserseq {

// The names a server suggests for a download.
const char* const kNames[] = {"../.config/autostart/evil.desktop", "../../evil name.zip", "..\\..\\win.zip",
                              ".hidden",  "/etc/cron.d/job", "report 1.2.txt", "...", ""};

struct Step {
    enum Kind { Type, Back, Close } kind = Type;
    // Type: how the server answers the address typed.
    enum Reply { Page, Redirect, Download, Boxes } reply = Page;
    int name = 0;          // Download: the index in kNames
    int boxes = 1;         // Boxes: how many in a row
    bool closeDuringBox = false; // Boxes: the user closes the window at the first box
};

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    static const char* const kinds[] = {"Type", "Back", "Close"};
    static const char* const replies[] = {"Page", "Redirect", "Download", "Boxes"};
    os << kinds[s.kind];
    if (s.kind == Step::Type) {
        os << " " << replies[s.reply];
        if (s.reply == Step::Download)
            os << " \"" << kNames[s.name] << "\"";
        if (s.reply == Step::Boxes)
            os << " x" << s.boxes << (s.closeDuringBox ? " closed during a box" : "");
    }
    return os;
}

rc::Gen<Step> aStep()
{
    using rc::gen::inRange;
    auto typed = rc::gen::map(rc::gen::tuple(inRange(0, 4), inRange(0, int(std::size(kNames))), inRange(1, 6),
                                             rc::gen::arbitrary<bool>()),
                              [](const std::tuple<int, int, int, bool>& t) {
                                  Step s;
                                  s.kind = Step::Type;
                                  s.reply = Step::Reply(std::get<0>(t));
                                  s.name = std::get<1>(t);
                                  s.boxes = std::get<2>(t);
                                  s.closeDuringBox = std::get<3>(t);
                                  return s;
                              });
    Step back;
    back.kind = Step::Back;
    Step close;
    close.kind = Step::Close;
    return rc::gen::weightedOneOf<Step>({{6, typed}, {2, rc::gen::just(back)}, {1, rc::gen::just(close)}});
}

class BrowserSequences : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform::Folders::seedRoot(QStringLiteral(VELMORA_BIN_DIR), platform::Folders::suiteRoot());
        if (!profile)
            profile = new QWebEngineProfile(qApp);
    }
    static inline QWebEngineProfile* profile = nullptr;
};

// One generated sequence, in a frame of its own with a home folder of its own.
struct Sequence {
    QTemporaryDir dir;
    QTemporaryDir settings;
    QTemporaryDir install;
    QString home;
    QString downloads;
    LoopbackServer server;
    shell::BrowserFactory factory;
    std::unique_ptr<frmMain> frame;
    QPointer<frmBrowser> browser;
    QStringList problems;
    int count = 0;

    explicit Sequence(QWebEngineProfile* profile) : factory(profile)
    {
        home = dir.filePath(QStringLiteral("home"));
        downloads = QDir(home).filePath(QStringLiteral("Downloads"));
        const QString config = QDir(home).filePath(QStringLiteral(".config"));
        QDir().mkpath(downloads);
        QDir().mkpath(QDir(config).filePath(QStringLiteral("autostart")));
        QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\n");
        dirs.close();
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        server.page(QStringLiteral("/start"), "<html><head><title>Start</title></head><body>start</body></html>");
        frame = std::make_unique<frmMain>(platform::SettingsStore(settings.path()),
                                          platform::Launcher(install.path()), &factory);
        frame->show();
        open();
    }

    void open()
    {
        Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/start")), 2);
        browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        if (!browser || !waitFor([&] { return !browser->Busy() && browser->page()->url().path() == QLatin1String("/start"); }, 30000))
            problems.append(QStringLiteral("a new window did not show its first page"));
    }

    // Every entry of the home folder (hidden ones too) outside the download folder,
    // besides the configuration made for the run.
    QStringList strayFiles() const
    {
        QStringList stray;
        QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        const QStringList expected = {QStringLiteral(".config"), QStringLiteral(".config/autostart"),
                                      QStringLiteral(".config/user-dirs.dirs"), QStringLiteral("Downloads")};
        while (it.hasNext()) {
            const QString relative = QDir(home).relativeFilePath(it.next());
            if (!expected.contains(relative) && !relative.startsWith(QLatin1String("Downloads/")))
                stray.append(relative);
        }
        return stray;
    }

    void closeWindow(bool duringBox, int boxes)
    {
        QPointer<frmBrowser> going = browser;
        QMdiSubWindow* sub = frame->subWindow(going.data());
        if (!sub) {
            problems.append(QStringLiteral("the window has no frame window"));
            return;
        }
        if (!duringBox)
            sub->close();
        if (!waitFor([&] { return going.isNull(); }, 30000)) {
            problems.append(QStringLiteral("the window could not be closed (%1 boxes)").arg(boxes));
            return;
        }
        open();
    }

    void type(const Step& s)
    {
        const QString path = QStringLiteral("/s%1").arg(++count);
        QString finalPath = path;
        const QByteArray bytes = QByteArray("bytes of ") + path.toLatin1();
        switch (s.reply) {
        case Step::Page:
            server.page(path, "<html><head><title>P</title></head><body>page</body></html>");
            break;
        case Step::Redirect:
            finalPath = path + QStringLiteral("/to?all=1");
            server.moved(path, finalPath);
            server.page(finalPath, "<html><head><title>R</title></head><body>moved</body></html>");
            break;
        case Step::Download:
            server.page(path, bytes, "application/octet-stream");
            server.header(path, QByteArray("Content-Disposition: attachment; filename=\"") + kNames[s.name] + "\"");
            break;
        case Step::Boxes:
            server.page(path, "<html><head><title>B</title></head><body><script>for (var i = 0; i < " +
                                  QByteArray::number(s.boxes) + "; ++i) alert('box ' + i); document.title = 'after';"
                                  "</script></body></html>");
            break;
        }
        QString offered;
        browser->setSavePathChooser([&](QWidget*, const QString& suggested) {
            offered = suggested;
            return suggested;
        });
        int boxesSeen = 0;
        bool closing = false;
        QPointer<QWidget> lastBox;
        BoxDriver driver([&](QWidget* box) {
            if (box == lastBox || closing)
                return;
            lastBox = box;
            ++boxesSeen;
            if (s.closeDuringBox && browser) {
                closing = true;
                if (QMdiSubWindow* sub = frame->subWindow(browser.data()))
                    sub->close();
                return;
            }
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->accept();
        }, true);
        server.requested.clear();
        frame->setStatusText(QString());
        QLineEdit* edit = browser->cboAddress()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, server.url(path));
        QTest::keyClick(edit, Qt::Key_Return);

        if (s.reply == Step::Download) {
            if (!waitFor([&] { return frame->statusText().contains(QStringLiteral("Saved")); }, 30000)) {
                problems.append(QStringLiteral("the download was not saved: ") + frame->statusText());
                return;
            }
            const QFileInfo file(offered);
            const QString name = file.fileName();
            if (file.absolutePath() != downloads || name.isEmpty() || name.startsWith(QLatin1Char('.')) ||
                name.contains(QLatin1Char('\\')))
                problems.append(QStringLiteral("offered at %1").arg(offered));
            QFile written(offered);
            if (!written.open(QIODevice::ReadOnly) || written.readAll() != bytes)
                problems.append(QStringLiteral("%1 does not hold the server's bytes").arg(offered));
            QFile::remove(offered);
        } else if (s.reply == Step::Boxes && s.closeDuringBox) {
            if (!waitFor([&] { return closing; }, 30000))
                problems.append(QStringLiteral("no box was shown"));
            closeWindow(true, boxesSeen);
            return;
        } else {
            const bool arrived = waitFor([&] {
                return browser && !browser->Busy() && browser->page()->url().path() == QUrl(finalPath).path() &&
                       (s.reply != Step::Boxes || browser->page()->title() == QLatin1String("after"));
            }, 30000);
            if (!arrived)
                problems.append(QStringLiteral("the window did not arrive at %1").arg(finalPath));
            if (s.reply == Step::Boxes && boxesSeen != s.boxes)
                problems.append(QStringLiteral("%1 boxes of %2 were shown").arg(boxesSeen).arg(s.boxes));
        }
        QStringList asked = server.requested;
        asked.removeAll(QStringLiteral("/favicon.ico")); // the page before's, late
        if (asked.value(0) != path)
            problems.append(QStringLiteral("typed %1, the server was asked for %2").arg(path, asked.join(u' ')));
    }

    void act(const Step& s)
    {
        if (!browser) {
            problems.append(QStringLiteral("no window"));
            return;
        }
        switch (s.kind) {
        case Step::Type:
            type(s);
            break;
        case Step::Back: {
            const bool canGoBack = browser->page()->history()->canGoBack();
            const QUrl before = browser->page()->url();
            browser->tbToolBar_ButtonClick(QStringLiteral("Back"));
            if (!waitFor([&] { return browser && !browser->Busy() && (!canGoBack || browser->page()->url() != before); }, 30000))
                problems.append(QStringLiteral("Back never ended"));
            break;
        }
        case Step::Close:
            closeWindow(false, 0);
            break;
        }
        if (const QStringList stray = strayFiles(); !stray.isEmpty())
            problems.append(QStringLiteral("files outside the download folder: ") + stray.join(u' '));
    }
};

} // namespace browserseq

using namespace browserseq;

TEST_F(BrowserSequences, DownloadsStayInTheirFolderAndEveryWindowCloses)
{
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME")};
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_HOME", saved[1]);
    });
    testenv::checkSequences(8, [] {
        const auto steps = *rc::gen::resize(6, rc::gen::container<std::vector<Step>>(aStep())).as("steps");
        Sequence run(profile);
        for (const Step& s : steps) {
            run.act(s);
            if (!run.problems.isEmpty())
                break;
        }
        if (run.browser)
            run.closeWindow(false, 0);
        run.frame->close();
        RC_ASSERT(run.problems.join(QStringLiteral("; ")).toStdString() == std::string());
    });
}
