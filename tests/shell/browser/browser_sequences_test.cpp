// Generated sequences in the real browser window against a loopback server whose replies
// are generated too: a page, a redirect to another, a download under a name the server
// suggests (climbing folders, hidden, absolute, with dots), or a page that shows a run of
// boxes. The user types addresses into the address box (also just the site's own address,
// which begins every address visited before), goes Back, chooses a proxy or none in
// Internet Options, adds the page to the Favorites under a name of its own (with dots,
// climbing, hidden), and closes the window (also while a box is up). After every step: the
// server was asked for what the user typed, through the proxy while one is chosen, a
// download was offered and written in the download folder only, under a name that is
// neither hidden nor a path, a favourite was written in the Favorites under the name typed,
// dots and all, nothing appeared anywhere else in the home folder, and every window closed
// went.

#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/browser/pageboxes.h"
#include "tests/shell/waitfor.h"
#include "tests/support/property.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/webview/engineproxy.h"
#include "platform/webview/localframes.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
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
// The names the user types for a favourite.
const char* const kFavouriteNames[] = {"Flask 2.2 release notes", "../../../escaped fav", ".hidden", "v1.0.url",
                                       "notes.txt"};
// A site of a name no resolver answers (of the reserved .test domain): reached through
// the proxy chosen, or not at all.
const char kProxiedSite[] = "http://orbisk-sequences.test";

struct Step {
    enum Kind { Type, Back, Close, Proxy, Favourite } kind = Type;
    // Type: how the server answers the address typed (Root: the site's own address,
    // "/", is typed, which every address visited on the site begins with).
    enum Reply { Page, Redirect, Download, Boxes, Root } reply = Page;
    int name = 0;          // Download: the index in kNames; Favourite: in kFavouriteNames
    bool proxy = false;    // Proxy: a manual proxy (the loopback server) or none
    int boxes = 1;         // Boxes: how many in a row
    bool closeDuringBox = false; // Boxes: the user closes the window at the first box
};

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    static const char* const kinds[] = {"Type", "Back", "Close", "Proxy", "Favourite"};
    static const char* const replies[] = {"Page", "Redirect", "Download", "Boxes", "Root"};
    os << kinds[s.kind];
    if (s.kind == Step::Proxy)
        os << (s.proxy ? " manual" : " none");
    if (s.kind == Step::Favourite)
        os << " \"" << kFavouriteNames[s.name] << "\"";
    if (s.kind == Step::Type) {
        os << " " << replies[s.reply];
        if (s.reply == Step::Download)
            os << " \"" << kNames[s.name] << "\"";
        if (s.reply == Step::Boxes)
            os << " x" << s.boxes << (s.closeDuringBox ? " closed during a box" : "");
    }
    return os;
}

// RapidCheck scales the range of inRange (and of arbitrary values) with the size, and
// the sequence's size is held small to keep it short: each step is generated at full
// size, or every reply would be a page, every name the first and every run one box.
rc::Gen<Step> aStep()
{
    using rc::gen::inRange;
    auto typed = rc::gen::map(rc::gen::tuple(inRange(0, 5), inRange(0, int(std::size(kNames))), inRange(1, 6),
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
    auto proxy = rc::gen::map(rc::gen::arbitrary<bool>(), [](bool manual) {
        Step s;
        s.kind = Step::Proxy;
        s.proxy = manual;
        return s;
    });
    auto favourite = rc::gen::map(inRange(0, int(std::size(kFavouriteNames))), [](int name) {
        Step s;
        s.kind = Step::Favourite;
        s.name = name;
        return s;
    });
    return rc::gen::resize(100, rc::gen::weightedOneOf<Step>({{6, typed},
                                                              {2, rc::gen::just(back)},
                                                              {1, rc::gen::just(close)},
                                                              {2, proxy},
                                                              {1, favourite}}));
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
    QWebEngineProfile* engine;
    QString home;
    QString downloads;
    LoopbackServer server;
    shell::BrowserFactory factory;
    std::unique_ptr<frmMain> frame;
    QPointer<frmBrowser> browser;
    QStringList problems;
    int count = 0;
    bool proxied = false; // the model: a manual proxy is chosen

    explicit Sequence(QWebEngineProfile* profile) : engine(profile), factory(profile)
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
        server.page(QStringLiteral("/"), "<html><head><title>Root</title></head><body>root</body></html>");
        directEngine();
        frame = std::make_unique<frmMain>(platform::SettingsStore(settings.path()),
                                          platform::Launcher(install.path()), &factory);
        frame->show();
        open();
    }

    ~Sequence() { directEngine(); }

    // The engine fetches pages directly, as at the start of a run, whatever the run
    // before chose.
    void directEngine()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        platform::EngineProxy::takeUp(*engine);
    }

    void open()
    {
        Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/start")), 2);
        browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        if (!browser || !waitFor([&] { return !browser->Busy() && browser->page()->url().path() == QLatin1String("/start"); }, 30000))
            problems.append(QStringLiteral("a new window did not show its first page"));
    }

    // The windows shown besides the frame (a box left up, a dialog), for a problem's words.
    static QString shownWindows()
    {
        QStringList shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<frmMain*>(top)) {
                const auto* box = qobject_cast<QMessageBox*>(top);
                shown.append(QStringLiteral("%1 \"%2\"").arg(top->windowTitle(), box ? box->text() : top->objectName()));
            }
        return shown.isEmpty() ? QString() : QStringLiteral(" (shown: %1)").arg(shown.join(QStringLiteral(", ")));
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
        // Closed during a box, the window goes once the box has ended, which may be
        // already.
        if (!duringBox) {
            QMdiSubWindow* sub = frame->subWindow(going.data());
            if (!sub) {
                problems.append(QStringLiteral("the window has no frame window"));
                return;
            }
            sub->close();
        }
        if (!waitFor([&] { return going.isNull(); }, 30000)) {
            problems.append(QStringLiteral("the window could not be closed (%1 boxes)").arg(boxes));
            return;
        }
        open();
    }

    void type(const Step& s)
    {
        const QString path = s.reply == Step::Root ? QStringLiteral("/") : QStringLiteral("/s%1").arg(++count);
        QString finalPath = path;
        const QByteArray bytes = QByteArray("bytes of ") + path.toLatin1();
        // While a proxy is chosen the user goes to a site only the proxy reaches (the
        // engine goes to this machine's own addresses directly), and the proxy is asked
        // for the whole address.
        const QString site = proxied ? QString::fromLatin1(kProxiedSite) : server.base();
        const QString asked = proxied ? site + path : path;
        switch (s.reply) {
        case Step::Root:
            break;
        case Step::Page:
            server.page(asked, "<html><head><title>P</title></head><body>page</body></html>");
            break;
        case Step::Redirect:
            finalPath = path + QStringLiteral("/to?all=1");
            server.moved(asked, finalPath);
            server.page((proxied ? site : QString()) + finalPath,
                        "<html><head><title>R</title></head><body>moved</body></html>");
            break;
        case Step::Download:
            server.page(asked, bytes, "application/octet-stream");
            server.header(asked, QByteArray("Content-Disposition: attachment; filename=\"") + kNames[s.name] + "\"");
            break;
        case Step::Boxes:
            server.page(asked, "<html><head><title>B</title></head><body><script>for (var i = 0; i < " +
                                   QByteArray::number(s.boxes) + "; ++i) alert('box ' + i); document.title = 'after';"
                                   "</script></body></html>");
            break;
        }
        if (proxied && s.reply == Step::Root)
            server.page(asked, "<html><head><title>Root</title></head><body>root</body></html>");
        QString offered;
        browser->setSavePathChooser([&](QWidget*, const QString& suggested) {
            offered = suggested;
            return suggested;
        });
        int boxesSeen = 0;
        QStringList said; // the program's own boxes, closed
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
            if (const auto* message = qobject_cast<QMessageBox*>(box))
                said.append(message->text());
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->accept();
        }, true);
        server.requested.clear();
        frame->setStatusText(QString());
        QLineEdit* edit = browser->cboAddress()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, site + path);
        QTest::keyClick(edit, Qt::Key_Return);

        if (s.reply == Step::Download) {
            // The file as the user finds it, wherever it was offered (the status line's
            // "Saved" may give way to the next words before it is looked at).
            const auto arrived = [&] {
                QFile written(offered);
                return !offered.isEmpty() && written.open(QIODevice::ReadOnly) && written.readAll() == bytes;
            };
            if (!waitFor(arrived, 30000)) {
                problems.append(QStringLiteral("the download was not saved (offered at \"%1\"): ").arg(offered) +
                                frame->statusText() + shownWindows() +
                                (said.isEmpty() ? QString() : QStringLiteral(" (said: %1)").arg(said.join(u' '))));
                return;
            }
            const QFileInfo file(offered);
            const QString name = file.fileName();
            if (file.absolutePath() != downloads || name.isEmpty() || name.startsWith(QLatin1Char('.')) ||
                name.contains(QLatin1Char('\\')))
                problems.append(QStringLiteral("offered at %1").arg(offered));
            QFile::remove(offered);
        } else if (s.reply == Step::Boxes && s.closeDuringBox) {
            if (!waitFor([&] { return closing; }, 30000))
                problems.append(QStringLiteral("no box was shown"));
            closeWindow(true, boxesSeen);
            return;
        } else {
            // The address typed may be the one shown: the window has arrived once the
            // server was asked again.
            const bool arrived = waitFor([&] {
                return !askedFor().isEmpty() && browser && !browser->Busy() &&
                       browser->page()->url().path() == QUrl(finalPath).path() &&
                       (s.reply != Step::Boxes || browser->page()->title() == QLatin1String("after"));
            }, 30000);
            if (!arrived)
                problems.append(QStringLiteral("the window did not arrive at %1").arg(finalPath));
            if (s.reply == Step::Boxes && boxesSeen != s.boxes)
                problems.append(QStringLiteral("%1 boxes of %2 were shown").arg(boxesSeen).arg(s.boxes));
        }
        const QStringList requested = askedFor();
        if (requested.value(0) != asked)
            problems.append(QStringLiteral("typed %1, the server was asked for %2").arg(site + path, requested.join(u' ')));
    }

    // What the server was asked for since the step began, but the page before's icon,
    // asked for late.
    QStringList askedFor() const
    {
        QStringList requested = server.requested;
        requested.removeAll(QStringLiteral("/favicon.ico"));
        requested.removeAll(QString::fromLatin1(kProxiedSite) + QStringLiteral("/favicon.ico"));
        return requested;
    }

    // Internet Options: a manual proxy (this machine's server, which answers for the
    // site only it reaches) or none, then OK.
    void chooseProxy(bool manual)
    {
        bool chosen = false;
        BoxDriver driver([&](QWidget* widget) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || dialog->objectName() != QLatin1String("InternetOptions"))
                return;
            dialog->findChild<QRadioButton*>(QLatin1String(manual ? "ManualProxy" : "NoProxy"))->setChecked(true);
            dialog->findChild<QLineEdit*>(QStringLiteral("ProxyHost"))->setText(QStringLiteral("127.0.0.1"));
            dialog->findChild<QSpinBox*>(QStringLiteral("ProxyPort"))->setValue(server.port());
            chosen = true;
            dialog->accept();
        }, true);
        browser->findChild<QAction*>(QStringLiteral("IEsettings"))->trigger();
        if (!chosen)
            problems.append(QStringLiteral("Internet Options did not show"));
        else
            proxied = manual;
    }

    // Every file of the Favorites, hidden ones too.
    static QStringList favouriteFiles()
    {
        QStringList files;
        QDirIterator it(platform::Folders::suitePath(QStringLiteral("Favorites")), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // Favorites › Add to Favorites, the name typed, OK: one file is written, in the
    // Favorites, named as typed (only what would make it a path or hidden is left out:
    // its separators and the dots it begins with), with ".url" after it.
    void addFavourite(int index)
    {
        const QString folder = platform::Folders::suitePath(QStringLiteral("Favorites"));
        const QStringList before = favouriteFiles();
        browser->findChild<QAction*>(QStringLiteral("AddSiteToIEList2"))->trigger();
        QDialog* dialog = browser->findChild<QDialog*>(QStringLiteral("AddFavorite"));
        if (!dialog) {
            problems.append(QStringLiteral("Add Favorite did not show"));
            return;
        }
        const QString typed = QString::fromUtf8(kFavouriteNames[index]);
        dialog->findChild<QLineEdit*>(QStringLiteral("FavoriteName"))->setText(typed);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QString expected = typed;
        expected.remove(QLatin1Char('/'));
        while (expected.startsWith(QLatin1Char('.')))
            expected.remove(0, 1);
        if (!expected.endsWith(QLatin1String(".url")))
            expected += QStringLiteral(".url");
        expected = QDir(folder).filePath(expected);
        QStringList added;
        waitFor([&] {
            added = favouriteFiles();
            for (const QString& file : before)
                added.removeOne(file);
            return !added.isEmpty();
        }, 10000);
        if (added != QStringList{expected})
            problems.append(QStringLiteral("typed the favourite \"%1\", written: %2").arg(typed, added.join(u' ')));
        for (const QString& file : std::as_const(added))
            QFile::remove(file);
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
            // Back to a page of boxes shows them again, and the user answers each.
            BoxDriver driver([](QWidget* box) {
                if (auto* dialog = qobject_cast<QDialog*>(box))
                    dialog->accept();
            }, true);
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
        case Step::Proxy:
            chooseProxy(s.proxy);
            break;
        case Step::Favourite:
            addFavourite(s.name);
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
    // A sequence takes a second or two; a fault a step of few in ten makes shows in
    // twice as many sequences as were first run here.
    testenv::checkSequences(16, [] {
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

