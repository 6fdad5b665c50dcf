// Generated sequences in the real browser window against a loopback server whose replies
// are generated too: a page, a redirect to another, a download under a name the server
// suggests (climbing folders, hidden, absolute, with dots), or a page that shows a run of
// boxes. The user types addresses into the address box (also just the site's own address,
// which begins every address visited before, and addresses of a site only a proxy
// reaches), goes Back, chooses a proxy (a second loopback server) or none in Internet
// Options, adds the page to the Favorites under a name of its own (with dots, climbing,
// hidden), and closes the window (also while a box is up). After every address typed: the
// box held what the user typed, no more, and shows the page arrived at; the server was
// asked for what the user typed, the proxy for the site only it reaches while it is
// chosen and for nothing else (nothing at all once No proxy is chosen). After every
// step, as it applies: a download was offered and written in the download folder only,
// under a name that is neither hidden nor a path; a favourite was written in the
// Favorites under the name typed, dots and all, and nothing above them; nothing appeared
// anywhere else in the home folder; a page's boxes were shown, but in a window whose load
// failed (made silent by it, as the browser control is); and every window closed went,
// never while its page's box was still up (a window destroyed under its box ends the
// program: the test keeps such a window until the box is answered and fails the
// sequence, so that it is shrunk and shown like any other).

#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/browser/pageboxes.h"
#include "tests/shell/waitfor.h"
#include "tests/support/property.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/webview/engineproxy.h"
#include "platform/webview/localframes.h"
#include "platform/webview/pagedialogs.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"

#include <QAction>
#include <QCheckBox>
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
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

namespace browserseq {

// The names a server suggests for a download.
const char* const kNames[] = {"../.config/autostart/evil.desktop", "../../evil name.zip", "..\\..\\win.zip",
                              ".hidden",  "/etc/cron.d/job", "report 1.2.txt", "...", ""};
// The names the user types for a favourite: one of these words after one of the
// beginnings (none, a dot, folders climbed).
const char* const kFavouriteStarts[] = {"", ".", "../", "../../", "../../../", "./../"};
const char* const kFavouriteWords[] = {"Flask 2.2 release notes", "escaped fav", ".hidden", "v1.0.url", "notes.txt"};
// A site of a name no resolver answers (of the reserved .test domain): reached through
// the proxy chosen, or not at all.
const char kProxiedSite[] = "http://orbisk-sequences.test";

// Every page names its icon in itself: the engine asks for no /favicon.ico, a request
// made after the page has loaded at a time of the engine's own, which may come after
// the next step has begun (the first request after a proxy is chosen goes the way the
// engine takes up).
const QByteArray kHead = QByteArrayLiteral("<html><head><link rel=\"icon\" href=\"data:,\">");

struct Step {
    enum Kind { Type, Back, Close, Proxy, Favourite } kind = Type;
    // Type: how the server answers the address typed (Root: the site's own address,
    // "/", is typed, which every address visited on the site begins with).
    enum Reply { Page, Redirect, Download, Boxes, Root } reply = Page;
    int name = 0;          // Download: the index in kNames; Favourite: in kFavouriteWords
    int start = 0;         // Favourite: the index in kFavouriteStarts
    bool proxy = false;    // Proxy: a manual proxy (the loopback proxy) or none
    bool proxyOnly = false; // Type: an address of the site only the proxy reaches
    int boxes = 1;         // Boxes: how many in a row
    bool closeDuringBox = false; // Boxes: the user closes the window at the first box
    bool stopBoxes = false;      // Boxes: the user stops the page's boxes once offered

    [[nodiscard]] QString favouriteName() const
    {
        return QString::fromUtf8(kFavouriteStarts[start]) + QString::fromUtf8(kFavouriteWords[name]);
    }
};

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    static const char* const kinds[] = {"Type", "Back", "Close", "Proxy", "Favourite"};
    static const char* const replies[] = {"Page", "Redirect", "Download", "Boxes", "Root"};
    os << kinds[s.kind];
    if (s.kind == Step::Proxy)
        os << (s.proxy ? " manual" : " none");
    if (s.kind == Step::Favourite)
        os << " \"" << s.favouriteName().toStdString() << "\"";
    if (s.kind == Step::Type) {
        os << " " << replies[s.reply] << (s.proxyOnly ? " (site only the proxy reaches)" : "");
        if (s.reply == Step::Download)
            os << " \"" << kNames[s.name] << "\"";
        if (s.reply == Step::Boxes)
            os << " x" << s.boxes << (s.closeDuringBox ? " closed during a box" : "")
               << (s.stopBoxes ? " stopped" : "");
    }
    return os;
}

Step typed(Step::Reply reply, bool proxyOnly = false)
{
    Step s;
    s.kind = Step::Type;
    s.reply = reply;
    s.proxyOnly = proxyOnly;
    return s;
}

Step proxyChosen(bool manual)
{
    Step s;
    s.kind = Step::Proxy;
    s.proxy = manual;
    return s;
}

// RapidCheck scales the range of inRange (and of arbitrary values) with the size, and
// the sequence's size is held small to keep it short: each step is generated at full
// size, or every reply would be a page, every name the first and every run one box.
// The site's own address, which every address visited begins with, is typed twice as
// often as any one reply; the site only the proxy reaches once in three.
rc::Gen<Step> aTypedStep()
{
    using rc::gen::inRange;
    return rc::gen::resize(
        100, rc::gen::map(rc::gen::tuple(inRange(0, 6), inRange(0, int(std::size(kNames))), inRange(1, 6),
                                         rc::gen::arbitrary<bool>(), inRange(0, 3)),
                          [](const std::tuple<int, int, int, bool, int>& t) {
                              Step s = typed(Step::Reply(std::min(std::get<0>(t), int(Step::Root))), std::get<4>(t) == 0);
                              s.name = std::get<1>(t);
                              s.boxes = std::get<2>(t);
                              s.closeDuringBox = std::get<3>(t);
                              return s;
                          }));
}

// A favourite under a name of the words and beginnings above (most beginnings climb).
rc::Gen<Step> aFavourite()
{
    using rc::gen::inRange;
    return rc::gen::resize(
        100, rc::gen::map(rc::gen::tuple(inRange(0, int(std::size(kFavouriteStarts))),
                                         inRange(0, int(std::size(kFavouriteWords)))),
                          [](const std::tuple<int, int>& t) {
                              Step s;
                              s.kind = Step::Favourite;
                              s.start = std::get<0>(t);
                              s.name = std::get<1>(t);
                              return s;
                          }));
}

rc::Gen<Step> aStep()
{
    Step back;
    back.kind = Step::Back;
    Step close;
    close.kind = Step::Close;
    auto proxy = rc::gen::map(rc::gen::arbitrary<bool>(), proxyChosen);
    return rc::gen::resize(100, rc::gen::weightedOneOf<Step>({{6, aTypedStep()},
                                                              {2, rc::gen::just(back)},
                                                              {1, rc::gen::just(close)},
                                                              {2, proxy},
                                                              {1, aFavourite()}}));
}

// A few steps that reach a state most single steps drawn at random reach rarely:
//  - a proxy chosen or none and an address only the proxy reaches typed right after, as
//    the first request after the choice is the one an engine that took the choice up
//    late still sends the old way (any request between, a page's icon, Back, a new
//    window's page, would hide that);
//  - a proxy chosen, a page through it, then No proxy and the same site typed again:
//    the proxy must see nothing of it;
//  - a page that redirects, then the site's own address typed, which begins the
//    addresses visited before: the box must keep what was typed, no more;
//  - downloads under the names a server may suggest, of every kind;
//  - a run of boxes during which the user closes the window;
//  - a run of boxes longer than the page may show before the user can stop them, and
//    the user stopping them;
//  - favourites under names with dots, leading dots and "..", one after another.
// Besides them, any single step.
rc::Gen<std::vector<Step>> anEpisode()
{
    using rc::gen::inRange;
    auto single = rc::gen::map(aStep(), [](const Step& s) { return std::vector<Step>{s}; });
    auto proxyThenTyped = rc::gen::map(rc::gen::tuple(rc::gen::arbitrary<bool>(), aTypedStep()),
                                       [](const std::tuple<bool, Step>& t) {
                                           Step page = std::get<1>(t);
                                           page.proxyOnly = true;
                                           return std::vector<Step>{proxyChosen(std::get<0>(t)), page};
                                       });
    auto proxyThenNone = rc::gen::map(rc::gen::tuple(inRange(0, 4), inRange(0, 4)), [](const std::tuple<int, int>& t) {
        // Any reply through the proxy; after No proxy, the site is not reached at all,
        // whatever it would have answered.
        return std::vector<Step>{proxyChosen(true), typed(Step::Reply(std::get<0>(t)), true), proxyChosen(false),
                                 typed(Step::Reply(std::get<1>(t)), true)};
    });
    auto revisit = rc::gen::map(rc::gen::arbitrary<bool>(), [](bool redirect) {
        return std::vector<Step>{typed(redirect ? Step::Redirect : Step::Page), typed(Step::Root)};
    });
    auto aDownload = rc::gen::map(inRange(0, int(std::size(kNames))), [](int name) {
        Step s = typed(Step::Download);
        s.name = name;
        return s;
    });
    auto downloads = rc::gen::mapcat(inRange(1, 3), [aDownload](int n) {
        return rc::gen::container<std::vector<Step>>(std::size_t(n), aDownload);
    });
    auto closedDuringBoxes = rc::gen::map(inRange(1, 6), [](int boxes) {
        Step s = typed(Step::Boxes);
        s.boxes = boxes;
        s.closeDuringBox = true;
        return std::vector<Step>{s};
    });
    auto stoppedBoxes = rc::gen::map(inRange(platform::PageDialogs::kOfferFrom + 1, 10), [](int boxes) {
        Step s = typed(Step::Boxes);
        s.boxes = boxes;
        s.stopBoxes = true;
        return std::vector<Step>{s};
    });
    auto favourites = rc::gen::mapcat(inRange(1, 4), [](int n) {
        return rc::gen::container<std::vector<Step>>(std::size_t(n), aFavourite());
    });
    return rc::gen::resize(100, rc::gen::weightedOneOf<std::vector<Step>>({{4, single},
                                                                           {3, proxyThenTyped},
                                                                           {4, proxyThenNone},
                                                                           {4, revisit},
                                                                           {3, downloads},
                                                                           {2, closedDuringBoxes},
                                                                           {2, stoppedBoxes},
                                                                           {4, favourites}}));
}

// One to three episodes, their steps in a row. A failing sequence shrinks by whole
// episodes and then step by step within them.
rc::Gen<std::vector<Step>> aSequence()
{
    return rc::gen::map(
        rc::gen::resize(3, rc::gen::nonEmpty(rc::gen::container<std::vector<std::vector<Step>>>(anEpisode()))),
        [](const std::vector<std::vector<Step>>& episodes) {
            std::vector<Step> steps;
            for (const std::vector<Step>& episode : episodes)
                steps.insert(steps.end(), episode.begin(), episode.end());
            return steps;
        });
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
    LoopbackServer proxy;
    QString above; // the folder the suite root, and the Favorites in it, lie in
    shell::BrowserFactory factory;
    std::unique_ptr<frmMain> frame;
    QPointer<frmBrowser> browser;
    QStringList problems;
    int count = 0;
    bool proxied = false; // the model: a manual proxy is chosen
    // The model: a load of the window failed (a site not reached, an error status),
    // after which the window shows no box of a page (as the browser control it stands
    // for is made silent by a failed load).
    bool silent = false;
    QMetaObject::Connection watchFailures;

    Sequence(QWebEngineProfile* profile, const QString& rootsFolder)
        : engine(profile), above(rootsFolder), factory(profile)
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
        server.page(QStringLiteral("/start"), kHead + "<title>Start</title></head><body>start</body></html>");
        server.page(QStringLiteral("/"), kHead + "<title>Root</title></head><body>root</body></html>");
        directEngine();
        frame = std::make_unique<frmMain>(platform::SettingsStore(settings.path()),
                                          platform::Launcher(install.path()), &factory);
        frame->show();
        open();
    }

    ~Sequence()
    {
        QObject::disconnect(watchFailures);
        directEngine();
    }

    // The engine fetches pages directly, as at the start of a run, whatever the run
    // before chose.
    void directEngine()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        platform::EngineProxy::takeUp(*engine);
    }

    void open()
    {
        silent = false;
        QObject::disconnect(watchFailures);
        Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/start")), 2);
        browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        if (browser)
            watchFailures = QObject::connect(browser->page(), &QWebEnginePage::loadingChanged, browser,
                                             [this](const QWebEngineLoadingInfo& info) {
                                                 if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
                                                     (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                                                      info.errorCode() >= 400))
                                                     silent = true;
                                             });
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

    // Cancels the destruction a close has asked for of `window` and of what it holds.
    static void keepAlive(QObject* window)
    {
        QCoreApplication::removePostedEvents(window, QEvent::DeferredDelete);
        for (QObject* part : window->findChildren<QObject*>())
            QCoreApplication::removePostedEvents(part, QEvent::DeferredDelete);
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
        // The site only the proxy reaches is not reached at all while none is chosen:
        // whatever it would answer, the load fails and the proxy is asked nothing.
        const bool reached = !s.proxyOnly || proxied;
        const Step::Reply reply = reached ? s.reply : Step::Page;
        // A window made silent shows no box: its page's run of boxes goes on unseen, and
        // there is no box to close the window at.
        const bool closeAtBox = reply == Step::Boxes && s.closeDuringBox && !silent;
        QString finalPath = path;
        const QByteArray bytes = QByteArray("bytes of ") + path.toLatin1();
        // The site only the proxy reaches (the engine goes to this machine's own
        // addresses directly, proxy or not): the proxy is asked for the whole address.
        const QString site = s.proxyOnly ? QString::fromLatin1(kProxiedSite) : server.base();
        LoopbackServer& answering = s.proxyOnly ? proxy : server;
        const QString asked = s.proxyOnly ? site + path : path;
        const QString pageBase = s.proxyOnly ? site : QString();
        switch (reply) {
        case Step::Root:
            if (s.proxyOnly)
                proxy.page(asked, kHead + "<title>Root</title></head><body>root</body></html>");
            break;
        case Step::Page:
            answering.page(asked, kHead + "<title>P</title></head><body>page</body></html>");
            break;
        case Step::Redirect:
            finalPath = path + QStringLiteral("/to?all=1");
            answering.moved(asked, finalPath);
            answering.page(pageBase + finalPath, kHead + "<title>R</title></head><body>moved</body></html>");
            break;
        case Step::Download:
            answering.page(asked, bytes, "application/octet-stream");
            answering.header(asked, QByteArray("Content-Disposition: attachment; filename=\"") + kNames[s.name] + "\"");
            break;
        case Step::Boxes:
            answering.page(asked, kHead + "<title>B</title></head><body><script>for (var i = 0; i < " +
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
        QStringList said; // the program's own boxes, closed
        bool closing = false;
        // The window took the close while the box still held the engine's call into it.
        QPointer<QMdiSubWindow> wentUnderBox;
        QPointer<QWidget> lastBox;
        BoxDriver driver([&](QWidget* box) {
            if (box == lastBox || (closing && !wentUnderBox))
                return;
            lastBox = box;
            ++boxesSeen;
            if (closeAtBox && browser && !closing) {
                closing = true;
                QMdiSubWindow* sub = frame->subWindow(browser.data());
                if (!sub || !sub->close())
                    return;
                // Destroyed as the close left it, the window would go under its box and
                // end the program on the box's return, taking the steps that led there
                // with it: it is kept until the page's boxes are answered, and the
                // sequence fails here instead.
                keepAlive(sub);
                wentUnderBox = sub;
                problems.append(QStringLiteral("the window was closed at once while its page's box was up"));
            }
            if (const auto* message = qobject_cast<QMessageBox*>(box))
                said.append(message->text());
            // The box that offers to stop the page's boxes: the user takes the offer.
            if (s.stopBoxes)
                if (auto* stop = box->findChild<QCheckBox*>(QStringLiteral("StopPageBoxes")))
                    stop->setChecked(true);
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->accept();
        }, true);
        // A load of the address typed that fails (a site not reached) ends the wait for
        // what it would have brought at once. A load that gave way (to a download, or to
        // another load) is aborted, no failure.
        constexpr int kAborted = -3;
        QString failed;
        const QMetaObject::Connection watchLoad = QObject::connect(
            browser->page(), &QWebEnginePage::loadingChanged, browser, [&](const QWebEngineLoadingInfo& info) {
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != kAborted &&
                    (info.url() == QUrl(site + path) || info.url().path() == QUrl(finalPath).path()))
                    failed = info.url().toString() + QStringLiteral(": ") + info.errorString();
            });
        const auto unwatch = qScopeGuard([&] { QObject::disconnect(watchLoad); });
        server.requested.clear();
        proxy.requested.clear();
        frame->setStatusText(QString());
        QLineEdit* edit = browser->cboAddress()->lineEdit();
        // The user types into the box of the window in front, as after a click in it: a
        // dialog closed before (Internet Options, Add Favorite) leaves no window active,
        // and a box without the keyboard's focus neither offers nor completes.
        frame->activateWindow();
        edit->setFocus(Qt::MouseFocusReason);
        if (!waitFor([&] { return edit->hasFocus(); }, 10000)) {
            problems.append(QStringLiteral("the address box did not take the focus"));
            return;
        }
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, site + path);
        // What the user typed is what the box holds: an address visited before that
        // begins with it may be offered, never written in.
        if (edit->text() != site + path) {
            problems.append(QStringLiteral("typed %1, the address box holds %2").arg(site + path, edit->text()));
            return;
        }
        // Enter goes where the keyboard is: to the list of offers while it is shown (the
        // user's Enter there goes where was typed, or to the offer picked), else the box.
        QWidget* offers = QApplication::activePopupWidget();
        QTest::keyClick(offers ? offers : edit, Qt::Key_Return);

        if (!reached) {
            // Ends at once with the failure, or (the proxy still used) once the proxy
            // has answered.
            waitFor([&] { return !failed.isEmpty() || !askedFor(proxy).isEmpty() || !askedFor(server).isEmpty(); },
                    30000);
            if (!askedFor(proxy).isEmpty() || !askedFor(server).isEmpty()) {
                problems.append(QStringLiteral("typed %1 with no proxy chosen, the proxy was asked for %2")
                                    .arg(site + path, (askedFor(proxy) + askedFor(server)).join(u' ')));
            } else if (failed.isEmpty()) {
                // The name is still being looked up (a resolver slow to say it knows no
                // such name): the proxy was not asked, and the user stops the load.
                browser->page()->triggerAction(QWebEnginePage::Stop);
            }
            // The failure's page is shown before the next step types.
            if (!waitFor([&] { return !browser || !browser->Busy(); }, 30000))
                problems.append(QStringLiteral("typed %1 with no proxy chosen, the window stayed busy").arg(site + path));
            return;
        }
        if (reply == Step::Download) {
            // The file as the user finds it, wherever it was offered (the status line's
            // "Saved" may give way to the next words before it is looked at).
            const auto arrived = [&] {
                QFile written(offered);
                return !offered.isEmpty() && written.open(QIODevice::ReadOnly) && written.readAll() == bytes;
            };
            waitFor([&] { return !failed.isEmpty() || arrived(); }, 30000);
            if (!arrived()) {
                problems.append(QStringLiteral("the download was not saved (offered at \"%1\"): ").arg(offered) +
                                (failed.isEmpty() ? QString() : QStringLiteral("failed: %1; ").arg(failed)) +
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
        } else if (closeAtBox) {
            waitFor([&] { return closing || !failed.isEmpty(); }, 30000);
            if (!closing) {
                problems.append(QStringLiteral("no box was shown") +
                                (failed.isEmpty() ? QString() : QStringLiteral(" (failed: %1)").arg(failed)));
                return;
            }
            if (wentUnderBox) {
                // The boxes answered and the page's script ended, the window goes.
                waitFor([&] { return !browser || browser->page()->title() == QLatin1String("after"); }, 30000);
                wentUnderBox->deleteLater();
                waitFor([&] { return wentUnderBox.isNull(); }, 30000);
                return;
            }
            closeWindow(true, boxesSeen);
            return;
        } else {
            // The address typed may be the one shown: the window has arrived once the
            // server was asked again.
            const auto arrived = [&] {
                return !askedFor(answering).isEmpty() && browser && !browser->Busy() &&
                       browser->page()->url().path() == QUrl(finalPath).path() &&
                       (reply != Step::Boxes || browser->page()->title() == QLatin1String("after"));
            };
            waitFor([&] { return !failed.isEmpty() || arrived(); }, 30000);
            if (!arrived())
                problems.append(QStringLiteral("the window did not arrive at %1").arg(finalPath) +
                                (failed.isEmpty() ? QString() : QStringLiteral(" (failed: %1)").arg(failed)));
            // Once the user has stopped them, the page's further boxes are answered
            // at once, unseen.
            const int shown = silent        ? 0
                              : s.stopBoxes ? std::min(s.boxes, platform::PageDialogs::kOfferFrom)
                                            : s.boxes;
            if (reply == Step::Boxes && boxesSeen != shown)
                problems.append(QStringLiteral("%1 boxes of %2 were shown (%3 expected)").arg(boxesSeen).arg(s.boxes).arg(shown));
            // The box names the page arrived at (where the redirect led).
            const QString shownAddress = site + finalPath;
            if (!waitFor([&] { return browser && edit->text() == shownAddress; }, 10000))
                problems.append(QStringLiteral("at %1 the address box shows %2").arg(shownAddress, edit->text()));
        }
        const QStringList requested = askedFor(answering);
        if (requested.value(0) != asked)
            problems.append(QStringLiteral("typed %1, %2 was asked for %3")
                                .arg(site + path, s.proxyOnly ? QStringLiteral("the proxy") : QStringLiteral("the server"),
                                     requested.join(u' ')));
        // This machine's own addresses are reached directly, proxy or not; the site only
        // the proxy reaches never without it.
        const QStringList other = askedFor(s.proxyOnly ? server : proxy);
        if (!other.isEmpty())
            problems.append(QStringLiteral("typed %1, %2 was asked for %3")
                                .arg(site + path, s.proxyOnly ? QStringLiteral("the server") : QStringLiteral("the proxy"),
                                     other.join(u' ')));
    }

    // What `from` was asked for since the step began, but the page before's icon, asked
    // for late.
    static QStringList askedFor(const LoopbackServer& from)
    {
        QStringList requested = from.requested;
        requested.removeAll(QStringLiteral("/favicon.ico"));
        requested.removeAll(QString::fromLatin1(kProxiedSite) + QStringLiteral("/favicon.ico"));
        return requested;
    }

    // Internet Options: a manual proxy (the loopback proxy, which answers for the site
    // only it reaches) or none, then OK.
    void chooseProxy(bool manual)
    {
        bool chosen = false;
        BoxDriver driver([&](QWidget* widget) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || dialog->objectName() != QLatin1String("InternetOptions"))
                return;
            dialog->findChild<QRadioButton*>(QLatin1String(manual ? "ManualProxy" : "NoProxy"))->setChecked(true);
            dialog->findChild<QLineEdit*>(QStringLiteral("ProxyHost"))->setText(QStringLiteral("127.0.0.1"));
            dialog->findChild<QSpinBox*>(QStringLiteral("ProxyPort"))->setValue(proxy.port());
            chosen = true;
            dialog->accept();
        }, true);
        browser->findChild<QAction*>(QStringLiteral("IEsettings"))->trigger();
        if (!chosen)
            problems.append(QStringLiteral("Internet Options did not show"));
        else
            proxied = manual;
    }

    // Every file of `folder` and below, hidden ones too.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // The files of the folders above the Favorites, up to the one the run made them in
    // (the suite root's own among them), where a name climbing out of the Favorites lands.
    QStringList filesAbove(const QString& favourites) const
    {
        QStringList files;
        for (QDir up(favourites); up.cdUp() && up.absolutePath().startsWith(above);)
            for (const QString& name : up.entryList(QDir::Files | QDir::Hidden | QDir::System))
                files.append(up.filePath(name));
        return files;
    }

    // Favorites › Add to Favorites, the name typed, OK: one file is written, in the
    // Favorites, named as typed (only what would make it a path or hidden is left out:
    // its separators and the dots it begins with), with ".url" after it; nothing is
    // written above the Favorites.
    void addFavourite(const Step& s)
    {
        const QString folder = platform::Folders::suitePath(QStringLiteral("Favorites"));
        QDir().mkpath(folder);
        const QStringList before = filesBelow(folder);
        const QStringList aboveBefore = filesAbove(folder);
        browser->findChild<QAction*>(QStringLiteral("AddSiteToIEList2"))->trigger();
        QDialog* dialog = browser->findChild<QDialog*>(QStringLiteral("AddFavorite"));
        if (!dialog) {
            problems.append(QStringLiteral("Add Favorite did not show"));
            return;
        }
        const QString typed = s.favouriteName();
        dialog->findChild<QLineEdit*>(QStringLiteral("FavoriteName"))->setText(typed);
        QPointer<QDialog> asked(dialog);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // Gone before the next step, whose boxes would otherwise count it as one of theirs.
        if (!waitFor([&] { return asked.isNull(); }, 10000))
            problems.append(QStringLiteral("Add Favorite stayed after OK"));
        QString expected = typed;
        expected.remove(QLatin1Char('/'));
        while (expected.startsWith(QLatin1Char('.')))
            expected.remove(0, 1);
        if (!expected.endsWith(QLatin1String(".url")))
            expected += QStringLiteral(".url");
        expected = QDir(folder).filePath(expected);
        QStringList added;
        QStringList climbed;
        waitFor([&] {
            added = filesBelow(folder);
            for (const QString& file : before)
                added.removeOne(file);
            climbed = filesAbove(folder);
            for (const QString& file : aboveBefore)
                climbed.removeOne(file);
            return !added.isEmpty() || !climbed.isEmpty();
        }, 10000);
        if (added != QStringList{expected} || !climbed.isEmpty())
            problems.append(QStringLiteral("typed the favourite \"%1\", written: %2").arg(typed, (added + climbed).join(u' ')));
        for (const QString& file : std::as_const(added) + climbed)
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
            const int before = browser->page()->history()->currentItemIndex();
            browser->tbToolBar_ButtonClick(QStringLiteral("Back"));
            // Arrived where the history says (an address typed again after its load failed
            // leaves two entries of one address: going back changes the entry, not the address).
            if (!waitFor([&] {
                    return browser && !browser->Busy()
                        && (!canGoBack || browser->page()->history()->currentItemIndex() != before);
                }, 30000))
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
            addFavourite(s);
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
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME"), qgetenv("VELMORA_HOME")};
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_HOME", saved[1]);
        qputenv("VELMORA_HOME", saved[2]);
    });
    // The suite root (and the Favorites in it) lies a few folders down in a folder of the
    // test's own, so that a favourite's name that climbs lands where it is looked for.
    QTemporaryDir roots;
    ASSERT_TRUE(roots.isValid());
    const QString root = roots.filePath(QStringLiteral("a/b/c/root"));
    ASSERT_TRUE(QDir().mkpath(root));
    qputenv("VELMORA_HOME", root.toUtf8());
    platform::Folders::seedRoot(QStringLiteral(VELMORA_BIN_DIR), platform::Folders::suiteRoot());
    // A sequence takes a second or two. Drawn in episodes, each of the states a fault
    // hid in before (a proxy chosen then a page, a proxy then none, the site's own
    // address typed after others, a download under a server's name, a close during a
    // box, boxes the user stops, favourites named with dots and climbing) is reached in
    // a good part of the sequences.
    testenv::checkSequences(16, [&roots] {
        const auto steps = *aSequence().as("steps");
        Sequence run(profile, roots.path());
        // The steps taken, named in the failure's message: a failure that depends on
        // timing may pass when run again, and its message is all there is of it.
        std::ostringstream taken;
        for (const Step& s : steps) {
            taken << "\n  " << s;
            run.act(s);
            if (!run.problems.isEmpty())
                break;
        }
        if (run.browser)
            run.closeWindow(false, 0);
        run.frame->close();
        if (!run.problems.isEmpty())
            RC_FAIL(run.problems.join(QStringLiteral("; ")).toStdString() + "\n after the steps:" + taken.str());
    });
}
