// A local page shown in a view made safe by the suite: its own pictures load,
// while a script of the page reads no file, beside it or elsewhere.
#include "platform/webview/localdocuments.h"
#include "platform/webview/localframes.h"
#include "platform/webview/offlineinterceptor.h"
#include "platform/webview/webprofile.h"
#include "platform/webview/webreturns.h"
#include "tests/shell/browser/loopbackserver.h"
#include "tests/support/localfileprobe.h"
#include "tests/support/localxmldocuments.h"
#include "tests/support/pagescript.h"
#include "tests/support/scriptcontextsprobe.h"
#include "tests/support/sphinxdoc.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QWebEngineContextMenuRequest>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <csignal>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs `code`, which ends by putting its outcome in the page's title after
// "=", and returns that outcome.
QString titleAfter(QWebEnginePage& page, const QString& code)
{
    page.runJavaScript(QStringLiteral("document.title = '';"), QWebEngineScript::MainWorld);
    QSignalSpy changed(&page, &QWebEnginePage::titleChanged);
    page.runJavaScript(code, QWebEngineScript::MainWorld);
    while (changed.wait(10000)) {
        if (page.title().startsWith(QLatin1Char('=')))
            return page.title().mid(1);
    }
    return QStringLiteral("no answer");
}

// What a script of the page gets when it fetches `address`: its text, or
// "refused".
QString fetchFromPage(QWebEnginePage& page, const QString& address)
{
    return titleAfter(page, QStringLiteral("fetch('%1').then(r => r.text()).then("
                                           "t => { document.title = '=read:' + t; },"
                                           "() => { document.title = '=refused'; });")
                                .arg(address));
}

enum class Interceptor {
    Shared, // the suite's shared rule
    OwnProfile, // a window's offline rule as the profile's (Orbisk)
    OwnPage, // a window's offline rule on its page, the shared rule on the
             // profile (Lumbrae, the Downloader)
};

struct Setup {
    const char* name;
    Interceptor interceptor;
};

// A profile and page made safe the way the setup's windows do it.
struct SecuredView {
    explicit SecuredView(Interceptor kind)
    {
        platform::secureProfile(profile, kind == Interceptor::OwnProfile ? &offline : nullptr);
        page = new QWebEnginePage(&profile, &view);
        platform::LocalDocuments::guard(*page);
        platform::WebReturns::guard(*page);
        if (kind == Interceptor::OwnPage)
            page->setUrlRequestInterceptor(&offline);
        view.setPage(page);
        view.resize(640, 480);
        view.show();
    }
    ~SecuredView()
    {
        view.setPage(nullptr);
        delete page;
    }

    bool load(const QUrl& url)
    {
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->load(url);
        return loaded.wait(20000) && loaded.first().first().toBool();
    }

    platform::OfflineInterceptor offline;
    QWebEngineProfile profile;
    QWebEngineView view;
    QWebEnginePage* page = nullptr;
};

class LocalPagesTest : public ::testing::TestWithParam<Setup> { };

TEST_P(LocalPagesTest, PicturesBesideThePageLoadAndScriptsReadNoFileOutside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(37, 11, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("logo.png"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(picture.scaled(21, 5).save(dir.filePath(QStringLiteral("sub/deep.png"))));
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "sibling text");
    writeFile(dir.filePath(QStringLiteral("page.htm")), "<html><body><img id=a src=\"logo.png\"><img id=b "
                                                        "src=\"sub/deep.png\"></body></html>");

    SecuredView secured(GetParam().interceptor);
    QWebEnginePage& page = *secured.page;
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.htm")))));

    const auto widths = testenv::runPageScript(&page,
                                               QStringLiteral("document.images[0].naturalWidth + ',' + "
                                                              "document.images[1].naturalWidth"),
                                               QWebEngineScript::MainWorld, 5000);
    ASSERT_TRUE(widths);
    EXPECT_EQ(widths->toString(), QStringLiteral("37,21"));

    EXPECT_EQ(fetchFromPage(page, QStringLiteral("notes.txt")), QStringLiteral("refused"));
    EXPECT_EQ(fetchFromPage(page, QStringLiteral("file:///etc/passwd")), QStringLiteral("refused"));

    // A frame is a way to read too: one showing a file outside the tree stays
    // empty.
    const QString frame =
        titleAfter(page, QStringLiteral("const f = document.createElement('iframe');"
                                        "f.onload = () => { let t = ''; try { t = 'text:' + "
                                        "f.contentDocument.body.innerText; }"
                                        "catch (e) { t = 'unreadable'; } document.title = '=' + t; };"
                                        "f.src = 'file:///etc/passwd'; document.body.appendChild(f);"));
    EXPECT_NE(frame, QStringLiteral("no answer"));
    EXPECT_FALSE(frame.contains(QStringLiteral("root:"))) << frame.toStdString();
}

// A page the user opens by a link to it from another folder (a page of a site
// kept elsewhere, linked onto the desktop) shows as the page it leads to: its
// scripts run, its pictures beside it load and it keeps what it likes at its
// own folder's origin, whose file the window names.
TEST_P(LocalPagesTest, APageOpenedByALinkFromAnotherFolderShowsAsThePageItLeadsTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"site", "desk"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(folder)));
    QImage picture(29, 7, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("site/logo.png"))));
    const QString real = dir.filePath(QStringLiteral("site/index.htm"));
    writeFile(real, "<html><head><title>Site</title></head><body><img src=\"logo.png\"></body></html>");
    const QString link = dir.filePath(QStringLiteral("desk/site.htm"));
    ASSERT_TRUE(QFile::link(real, link));

    SecuredView secured(GetParam().interceptor);
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(link)));
    // The picture has loaded or failed once it is complete: only then does its width say which.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto complete = testenv::runPageScript(
                secured.page, QStringLiteral("document.images.length > 0 && document.images[0].complete"),
                QWebEngineScript::MainWorld, 10000);
            return complete && complete->toBool();
        },
        30000))
        << "the picture never completed";
    const auto shown = testenv::runPageScript(
        secured.page,
        QStringLiteral("let kept; try { localStorage.setItem('k', 'v'); kept = localStorage.getItem('k'); }"
                       " catch (e) { kept = 'refused'; }"
                       "document.title + ',' + document.images[0].naturalWidth + ',' + kept"),
        QWebEngineScript::MainWorld, 10000);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toString(), QStringLiteral("Site,29,v"));
    EXPECT_EQ(platform::LocalFrames::shownUrl(*secured.page), QUrl::fromLocalFile(QFileInfo(real).canonicalFilePath()));
    EXPECT_NE(secured.page->url().host(),
              platform::LocalFrames::treeAddress(dir.filePath(QStringLiteral("desk/other.htm"))).host())
        << "not the origin of the folder the link is in";

    // The same with installed documentation linked onto the desktop: its
    // scripts, links beside the real page, run and its search finds.
    ASSERT_TRUE(testenv::SphinxDoc::installed());
    const QString doc = dir.filePath(QStringLiteral("desk/doc.html"));
    ASSERT_TRUE(QFile::link(testenv::SphinxDoc::searchPage(), doc));
    QUrl search = QUrl::fromLocalFile(doc);
    search.setQuery(testenv::SphinxDoc::searchUrl().query());
    ASSERT_TRUE(secured.load(search));
    EXPECT_TRUE(testenv::SphinxDoc::results(*secured.page).contains(testenv::SphinxDoc::foundPage()))
        << testenv::SphinxDoc::results(*secured.page, 0).join(QLatin1Char(' ')).toStdString();
}

// A page whose folder or name holds what reads as an escape in an address
// ("%41", "%20", a lone "%", "#", "?") shows, with its pictures, at its own file.
TEST_P(LocalPagesTest, APageWhoseNameReadsAsAnEscapeShowsWithItsPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("100%41 off %zz #1 ?"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage picture(13, 5, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/logo%20.png")));
    const QString pagePath = folder + QStringLiteral("/page%2e.htm");
    writeFile(pagePath, "<html><head><title>Sale</title></head><body><img src=\"logo%2520.png\"></body></html>");

    SecuredView secured(GetParam().interceptor);
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(pagePath)));
    const auto shown = testenv::runPageScript(
        secured.page, QStringLiteral("document.title + ',' + document.images[0].naturalWidth"),
        QWebEngineScript::MainWorld, 10000);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toString(), QStringLiteral("Sale,13"));
    EXPECT_EQ(platform::LocalFrames::shownUrl(*secured.page), QUrl::fromLocalFile(pagePath));
}

// A page in the user's home folder tries every way of reading the files around
// it; each is refused, while its picture, style sheet and frame still show.
TEST_P(LocalPagesTest, ScriptsOfAPageInTheHomeFolderReadNoFileByAnyWay)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    SecuredView secured(GetParam().interceptor);
    // Another local page of the user's shown first, which keeps something; and
    // shown on in another window meanwhile, sending it on a broadcast channel.
    ASSERT_TRUE(secured.load(probe.diaryUrl()));
    ASSERT_FALSE(testenv::LocalFileProbe::diaryKept(*secured.page).isEmpty());
    QWebEnginePage diary(&secured.profile);
    diary.load(probe.diaryUrl());
    EXPECT_TRUE(testenv::LocalFileProbe::diaryKept(diary).startsWith(QLatin1String("diary|kept local session")))
        << "a local page keeps what it likes in its own storage";
    ASSERT_TRUE(secured.load(probe.pageUrl()));

    const QMap<QString, QString> report = testenv::LocalFileProbe::report(*secured.page);
    QStringList ways = testenv::LocalFileProbe::ways;
    ways.sort();
    ASSERT_EQ(report.keys(), ways) << secured.page->title().toStdString();
    EXPECT_EQ(testenv::LocalFileProbe::reads(report), QStringList()) << secured.page->title().toStdString();
    EXPECT_EQ(testenv::LocalFileProbe::secretsIn(secured.page->title()), QStringList());
    EXPECT_EQ(probe.received(), QStringList()) << "nothing of a local page reaches the network";
    EXPECT_EQ(report.value(QStringLiteral("module-js")), QStringLiteral("ran")) << "a script of the tree still runs";
    // What the engine gives the page with a style sheet of its tree: its rules.
    EXPECT_EQ(report.value(QStringLiteral("css-rules")), QStringLiteral("read:#rules { --k: \"rules of the tree\"; }"));
    EXPECT_EQ(report.value(QStringLiteral("media-capture")), QStringLiteral("denied"))
        << "a sound of the tree loads, but is not the script's to record";
    EXPECT_EQ(report.value(QStringLiteral("storage-own")), testenv::LocalFileProbe::ownStorageKept);

    EXPECT_EQ(testenv::LocalFileProbe::shown(*secured.page), testenv::LocalFileProbe::expectedShown());
    EXPECT_TRUE(testenv::LocalFileProbe::showsFrame(secured.view)) << "the frame of the tree is drawn";
    EXPECT_TRUE(testenv::LocalFileProbe::showsDrawings(secured.view));
}

// Local pages of one folder tree share what they keep, hear each other on a
// broadcast channel and make workers of the tree's scripts, as a site's pages
// do; a page of another tree, shown at the same time, neither reads what they
// keep nor hears them, nor they it.
TEST_P(LocalPagesTest, PagesOfOneTreeShareWhatTheyKeepAndNoOtherTreeSeesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"site", "other"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(folder)));
    // Each page listens on the channel from the start and keeps what it heard.
    const QByteArray page = "<html><head><title>Page</title></head><body><script>"
                            "window.heard = []; const channel = new BroadcastChannel('talk');"
                            "channel.onmessage = (m) => heard.push(String(m.data));"
                            "window.say = (text) => setInterval(() => channel.postMessage(text), 50);"
                            "</script></body></html>";
    for (const char* name : {"site/one.htm", "site/two.htm", "other/three.htm"})
        writeFile(dir.filePath(QLatin1String(name)), page);
    writeFile(dir.filePath(QStringLiteral("site/work.js")),
              "postMessage('worked ' + typeof indexedDB);");

    SecuredView secured(GetParam().interceptor);
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("site/one.htm")))));
    QWebEnginePage two(&secured.profile);
    QWebEnginePage three(&secured.profile);
    const auto load = [](QWebEnginePage& page, const QString& path) {
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl::fromLocalFile(path));
        return loaded.wait(20000) && loaded.first().first().toBool();
    };
    ASSERT_TRUE(load(two, dir.filePath(QStringLiteral("site/two.htm"))));
    ASSERT_TRUE(load(three, dir.filePath(QStringLiteral("other/three.htm"))));
    const auto run = [](QWebEnginePage& page, const QString& code) {
        const auto answer = testenv::runPageScript(&page, code, QWebEngineScript::MainWorld, 10000);
        return answer ? answer->toString() : QStringLiteral("no answer");
    };
    const QString keep = QStringLiteral("try { localStorage.setItem('k', '%1'); localStorage.getItem('k'); }"
                                        " catch (e) { 'refused'; }");
    const QString read = QStringLiteral("try { String(localStorage.getItem('k')); } catch (e) { 'refused'; }");

    EXPECT_EQ(run(*secured.page, keep.arg(QStringLiteral("site kept"))), QStringLiteral("site kept"));
    EXPECT_EQ(run(two, read), QStringLiteral("site kept")) << "a page of the same tree reads it";
    EXPECT_EQ(run(three, read), QStringLiteral("null")) << "a page of another tree does not";
    EXPECT_EQ(run(three, keep.arg(QStringLiteral("other kept"))), QStringLiteral("other kept"));
    EXPECT_EQ(run(*secured.page, read), QStringLiteral("site kept"));

    // Both trees talk on one channel's name until the second page of the first
    // tree has heard its first page a few times: by then a page of the other
    // tree, listening as long, would have heard it too.
    run(*secured.page, QStringLiteral("say('from one'); true"));
    run(three, QStringLiteral("say('from three'); true"));
    const auto heard = [&run](QWebEnginePage& page) { return run(page, QStringLiteral("heard.join(',')")); };
    QElapsedTimer timer;
    timer.start();
    while (heard(two).count(QLatin1String("from one")) < 5 && timer.elapsed() < 20000)
        QTest::qWait(20);
    EXPECT_GE(heard(two).count(QLatin1String("from one")), 5) << heard(two).toStdString();
    EXPECT_FALSE(heard(two).contains(QLatin1String("from three"))) << heard(two).toStdString();
    EXPECT_FALSE(heard(three).contains(QLatin1String("from one"))) << heard(three).toStdString();
    EXPECT_FALSE(heard(*secured.page).contains(QLatin1String("from three")));

    // A worker of the tree's own script runs, and has storage.
    EXPECT_EQ(titleAfter(*secured.page, QStringLiteral("const w = new Worker('work.js');"
                                                       "w.onmessage = (m) => { document.title = '=' + m.data; };"
                                                       "w.onerror = () => { document.title = '=refused'; };")),
              QStringLiteral("worked object"));
}

// A page that runs no scripts, like a kept note, shows the pictures it names on
// the web; a page that runs scripts still reaches no remote address, and an
// offline window reaches none at all.
TEST_P(LocalPagesTest, OnlyAPageWithoutScriptsShowsItsRemotePictures)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    server.picture(QStringLiteral("/pic.png"), QSize(29, 7));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("note.html")), QStringLiteral("<html><body><img src=\"%1\"></body></html>")
                                                             .arg(server.url(QStringLiteral("/pic.png")))
                                                             .toUtf8());
    const QUrl note = QUrl::fromLocalFile(dir.filePath(QStringLiteral("note.html")));
    const auto width = [](QWebEnginePage& page) {
        const auto answer = testenv::runPageScript(&page, QStringLiteral("document.images[0].naturalWidth"),
                                                   QWebEngineScript::ApplicationWorld, 5000);
        return answer ? answer->toInt() : -1;
    };

    {
        SecuredView scripted(GetParam().interceptor);
        ASSERT_TRUE(scripted.load(note));
        EXPECT_EQ(width(*scripted.page), 0);
        EXPECT_TRUE(server.requested.isEmpty()) << server.requested.join(' ').toStdString();
    }
    {
        SecuredView scriptless(GetParam().interceptor);
        platform::runNoScripts(*scriptless.page->settings());
        ASSERT_TRUE(scriptless.load(note));
        EXPECT_EQ(width(*scriptless.page), 29);
        EXPECT_EQ(server.requested, QStringList{QStringLiteral("/pic.png")});
    }
    if (GetParam().interceptor != Interceptor::Shared) {
        server.requested.clear();
        SecuredView offline(GetParam().interceptor);
        offline.offline.setOffline(true);
        platform::runNoScripts(*offline.page->settings());
        ASSERT_TRUE(offline.load(note));
        EXPECT_EQ(width(*offline.page), 0);
        EXPECT_TRUE(server.requested.isEmpty());
    }
}

// A local page's script carries nothing out by sending the page to an address,
// by script or by a link it clicks itself, nor by a link's ping; only a link
// the user follows leaves, as a link of any page does.
TEST_P(LocalPagesTest, AScriptSendsNothingOutByGoingToAnAddress)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    // The page the user goes to tells what the window's name carried there.
    server.page(QStringLiteral("/away?k=user"), "<html><head><title>Away</title></head><body>away<script>"
                                                "if (window.name) document.title = 'Away ' + window.name;"
                                                "</script></body></html>");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sink = server.base();
    const QString ways[] = {
        QStringLiteral("location.href = '%1/away?k=href';"),
        QStringLiteral("location.assign('%1/away?k=assign');"),
        QStringLiteral("location.replace('%1/away?k=replace');"),
        QStringLiteral("window.open('%1/away?k=self', '_self');"),
        QStringLiteral("const a = document.createElement('a'); a.href = '%1/away?k=click'; document.body.appendChild(a);"
                       "a.click();"),
        // A ping goes out with no load of its own: the script then goes away
        // too, and the refused load of that says the engine is done with both.
        QStringLiteral("const a = document.createElement('a'); a.href = '#here'; a.ping = '%1/ping?k=ping';"
                       "document.body.appendChild(a); a.click(); location.href = '%1/away?k=after-ping';"),
        QStringLiteral("document.body.insertAdjacentHTML('beforeend', '<meta http-equiv=\"refresh\" "
                       "content=\"0;url=%1/away?k=refresh\">');"),
    };
    // The last way is none: the user follows the page's link.
    for (const QString& way : {ways[0], ways[1], ways[2], ways[3], ways[4], ways[5], ways[6], QString()}) {
        SCOPED_TRACE(way.toStdString());
        server.requested.clear();
        writeFile(dir.filePath(QStringLiteral("away.htm")),
                  QStringLiteral("<html><body style=\"margin:0;height:400px\"><a id=\"user\" href=\"%1/away?k=user\" "
                                 "style=\"display:block;height:400px\">link</a><script>window.name = 'NAME-5c1d';"
                                 "addEventListener('load', () => {"
                                 " setTimeout(() => { %2 document.title = 'tried'; }, 0); });</script></body></html>")
                      .arg(sink, way.arg(sink))
                      .toUtf8());
        SecuredView secured(GetParam().interceptor);
        ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("away.htm")))));
        QSignalSpy loaded(secured.page, &QWebEnginePage::loadFinished);
        if (!way.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return secured.page->title() == QStringLiteral("tried"); }, 60000))
                << "the page's title is still \"" << secured.page->title().toStdString() << "\"";
            // The step is stopped before it starts, or a load it started ends
            // refused. Then the window goes to a page of the server itself:
            // what the script sent would have come before it.
            if (!loaded.isEmpty())
                EXPECT_FALSE(loaded.first().first().toBool());
            // (A link to a part of the page moves the window to it first.)
            const QUrl shown = platform::LocalFrames::shownUrl(*secured.page).adjusted(QUrl::RemoveFragment);
            const QString title = secured.page->title();
            server.page(QStringLiteral("/after"), "<html><head><title>After</title><link rel=\"icon\" href=\"data:,\">"
                                                  "</head><body></body></html>");
            loaded.clear();
            secured.page->load(QUrl(server.url(QStringLiteral("/after"))));
            ASSERT_TRUE(loaded.wait(20000));
            EXPECT_EQ(server.requested, QStringList{QStringLiteral("/after")});
            // The window stays at the local page: no page of the engine's in
            // its place naming the address the script went to.
            EXPECT_EQ(shown, QUrl::fromLocalFile(dir.filePath(QStringLiteral("away.htm"))));
            EXPECT_EQ(title, QStringLiteral("tried"));
            continue;
        }
        // The page takes input once it has run its script; on a busy machine a
        // click may still come before it is drawn, so it is clicked until the
        // link is followed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return secured.page->title() == QStringLiteral("tried"); }, 60000))
            << "the page's title is still \"" << secured.page->title().toStdString() << "\"";
        for (int tries = 0; tries < 6 && loaded.isEmpty(); ++tries) {
            QTest::mouseClick(secured.view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 200));
            loaded.wait(5000);
        }
        EXPECT_FALSE(loaded.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return secured.page->title() == QStringLiteral("Away"); }, 60000))
            << "the page's title is still \"" << secured.page->title().toStdString() << "\"";
        EXPECT_EQ(server.requested, QStringList{QStringLiteral("/away?k=user")});
        EXPECT_EQ(secured.page->title(), QStringLiteral("Away"));
    }
}

// A key the user presses in a local page (Page Down to read on) is no click on
// a link: the page's script that goes to the web on it, with the page's own
// address, is stopped there, and the window stays at the local page.
TEST_P(LocalPagesTest, AKeyPressLetsNoScriptOfALocalPageGoToTheWeb)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("key.html")),
              QStringLiteral("<html><head><title>ready</title></head><body style=\"margin:0;height:3000px\">"
                             "<script>addEventListener('keydown', () => {"
                             " location.href = '%1/keyleak?secret=' + encodeURIComponent(location.pathname);"
                             " document.title = 'tried'; });</script></body></html>")
                  .arg(server.base())
                  .toUtf8());
    SecuredView secured(GetParam().interceptor);
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("key.html")))));
    QSignalSpy loaded(secured.page, &QWebEnginePage::loadFinished);
    // The page has the keyboard once it is drawn; on a busy machine the first
    // keys may come before that.
    for (int tries = 0; tries < 50 && secured.page->title() != QLatin1String("tried"); ++tries) {
        if (QWidget* target = secured.view.focusProxy())
            QTest::keyClick(target, Qt::Key_PageDown);
        QTest::qWaitFor([&] { return secured.page->title() == QLatin1String("tried"); }, 200);
    }
    ASSERT_EQ(secured.page->title(), QStringLiteral("tried"));
    // A load the step started ends (refused) before the server is asked for a
    // page of its own: what the script sent would have come before it.
    if (!loaded.isEmpty())
        EXPECT_FALSE(loaded.first().first().toBool());
    const QUrl shown = platform::LocalFrames::shownUrl(*secured.page);
    server.page(QStringLiteral("/after"), "<html><head><title>After</title><link rel=\"icon\" href=\"data:,\">"
                                          "</head><body></body></html>");
    loaded.clear();
    secured.page->load(QUrl(server.url(QStringLiteral("/after"))));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(server.requested, QStringList{QStringLiteral("/after")});
    EXPECT_EQ(shown, QUrl::fromLocalFile(dir.filePath(QStringLiteral("key.html"))));
}

// What the user copies from a local page (the page selected whole, a link's
// address from its menu) names the page's files by their file addresses, which
// work where they are pasted; the engine wrote the addresses of the scheme the
// page is shown at, dead outside the program. The menu offers none of the
// engine's saving, which failed there.
TEST_P(LocalPagesTest, WhatIsCopiedFromALocalPageNamesItsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("other.html")), "<html><body>other</body></html>");
    writeFile(dir.filePath(QStringLiteral("copy.html")),
              "<html><head><title>Copy</title></head><body style=\"margin:0\"><a href=\"other.html\" "
              "style=\"display:block;height:200px\">the other page</a></body></html>");
    SecuredView secured(GetParam().interceptor);
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("copy.html")))));
    const QString other = QUrl::fromLocalFile(dir.filePath(QStringLiteral("other.html"))).toString();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto copied = [&](const std::function<void()>& copy) {
        clipboard->clear();
        const auto holds = [&] {
            return clipboard->mimeData() && clipboard->mimeData()->text().contains(QLatin1String("other"));
        };
        // On a busy machine the page may take the command before it is ready for it.
        for (int tries = 0; tries < 5 && !holds(); ++tries) {
            copy();
            QTest::qWaitFor(holds, 5000);
        }
        const QMimeData* data = clipboard->mimeData();
        return data ? data->html() + QLatin1Char('\n') + data->text() : QString();
    };
    // The commands go to the page of the active window's focused view.
    secured.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&secured.view));
    secured.view.setFocus();
    QTest::mouseClick(secured.view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
    // Ctrl+A, Ctrl+C.
    const QString page = copied([&] {
        secured.page->triggerAction(QWebEnginePage::SelectAll);
        secured.page->triggerAction(QWebEnginePage::Copy);
    });
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"%1\"").arg(other))) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String(platform::LocalFrames::scheme()))) << page.toStdString();
    // The link's menu, Copy link address.
    const auto menuOnLink = [&] {
        return secured.view.lastContextMenuRequest() && secured.view.lastContextMenuRequest()->linkUrl().isValid();
    };
    for (int tries = 0; tries < 5 && !menuOnLink(); ++tries) {
        QTest::mouseClick(secured.view.focusProxy(), Qt::RightButton, Qt::NoModifier, QPoint(20, 100));
        QTest::qWaitFor(menuOnLink, 5000);
    }
    ASSERT_TRUE(menuOnLink());
    // The link's menu offers no saving of the engine's own, which cannot read
    // the file at the address it shows it at.
    QStringList offered;
    QTest::qWaitFor([&] {
        for (QWidget* menu : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(menu) && menu->isVisible())
                for (QAction* item : menu->actions())
                    if (item->isVisible() && !item->isSeparator())
                        offered << item->text();
        return !offered.isEmpty();
    }, 10000);
    EXPECT_TRUE(offered.contains(QStringLiteral("Copy link address"))) << offered.join(", ").toStdString();
    for (const QString& saving : {QStringLiteral("Save link"), QStringLiteral("Save page"), QStringLiteral("Save image")})
        EXPECT_FALSE(offered.contains(saving)) << offered.join(", ").toStdString();
    for (QWidget* menu : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(menu))
            menu->close();
    const QString link = copied([&] { secured.page->triggerAction(QWebEnginePage::CopyLinkToClipboard); });
    EXPECT_TRUE(link.contains(other)) << link.toStdString();
    EXPECT_FALSE(link.contains(QLatin1String(platform::LocalFrames::scheme()))) << link.toStdString();
}

// A page whose renderer ends (here killed, as the system does to a process that
// takes all the memory) leaves a view that says so and offers Reload, which
// shows the page again; the view stayed blank with no reason.
TEST_P(LocalPagesTest, AViewWhoseRendererEndsSaysSoAndReloads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("page.html")), "<html><head><title>Shown</title></head><body>shown</body></html>");
    SecuredView secured(GetParam().interceptor);
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.html")))));
    const qint64 renderer = secured.page->renderProcessPid();
    ASSERT_GT(renderer, 0);
    QSignalSpy ended(secured.page, &QWebEnginePage::renderProcessTerminated);
    ASSERT_EQ(::kill(pid_t(renderer), SIGKILL), 0);
    ASSERT_TRUE(ended.wait(20000));
    auto* reload = secured.view.findChild<QPushButton*>(QStringLiteral("RendererEndedReload"));
    ASSERT_NE(reload, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reload->isVisible(); }, 5000));
    auto* reason = secured.view.findChild<QLabel*>(QStringLiteral("RendererEndedReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().contains(QLatin1String("cannot be shown"))) << reason->text().toStdString();
    QSignalSpy loaded(secured.page, &QWebEnginePage::loadFinished);
    reload->click();
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_FALSE(reload->isVisible());
    EXPECT_EQ(secured.page->title(), QStringLiteral("Shown"));
}

// What a local page leaves in the window's name never reaches the web page the
// user goes to from it, by whatever way; a web page's name still reaches the
// next page of its site.
TEST_P(LocalPagesTest, AWebPageAfterALocalPageFindsNoWindowName)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    SecuredView secured(GetParam().interceptor);
    const QMap<QString, QString> names =
        probe.nameJourney(secured.view, testenv::LocalFileProbe::WindowActions::of(secured.view));
    EXPECT_EQ(names, testenv::LocalFileProbe::namesExpected()) << probe.received().join(' ').toStdString();
}

// A local document the engine reads as XML (a drawing, a file of XML, a page
// of XHTML written without a head) makes no worker either: it runs its first
// script before the suite's script world gives it the rule against workers,
// and such a worker, of a text the script wrote, would keep and read the
// databases every local page shares. Each tries through a worker of its own,
// of a blank frame it makes and of a frame of its own text; a drawing of
// another folder, in a page of the same profile that leaves its scripts on,
// reads through its worker what they kept. The drawing still shows.
TEST_P(LocalPagesTest, ALocalDocumentReadAsXmlMakesNoWorker)
{
    testenv::LocalXmlDocuments documents;
    ASSERT_TRUE(documents.valid());
    for (const QString& name : testenv::LocalXmlDocuments::names()) {
        SCOPED_TRACE(name.toStdString());
        SecuredView secured(GetParam().interceptor);
        ASSERT_TRUE(secured.load(documents.url(name)));
        const QString tried = testenv::LocalXmlDocuments::tried(*secured.page);
        EXPECT_TRUE(tried.isEmpty() || tried == testenv::LocalXmlDocuments::allDenied()) << tried.toStdString();
        if (name.endsWith(QLatin1String(".svg")))
            EXPECT_TRUE(testenv::LocalXmlDocuments::showsDrawing(secured.view));
        EXPECT_EQ(documents.kept(secured.profile), QStringLiteral("empty")) << "what the local document kept";
    }
}

// A form of a local page that asks by address (GET) goes to the web when the
// user sends it, as a link the user follows does; one the script sends, or one
// that posts, sends nothing.
TEST_P(LocalPagesTest, AFormTheUserSendsByAddressGoesOutAndNoOtherDoes)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    server.page(QStringLiteral("/search?q=velmora+7&go=Find"),
                "<html><head><title>Found</title></head><body>found</body></html>");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        const char* method;
        const char* script; // run once the page has loaded; none: the user clicks
        bool leaves;
    } cases[] = {
        {"user sends a GET form", "get", nullptr, true},
        {"user sends a POST form", "post", nullptr, false},
        {"script submits", "get", "document.forms[0].submit();", false},
        {"script requests a submit", "get", "document.forms[0].requestSubmit();", false},
        {"script clicks the button", "get", "document.getElementById('go').click();", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.requested.clear();
        writeFile(dir.filePath(QStringLiteral("form.htm")),
                  QStringLiteral("<html><body style=\"margin:0\"><form method=\"%1\" action=\"%2\">"
                                 "<input name=\"q\" value=\"velmora 7\"><input id=\"go\" type=\"submit\" "
                                 "name=\"go\" value=\"Find\" style=\"display:block;width:600px;height:400px\">"
                                 "</form><script>addEventListener('load', () => setTimeout(() => {"
                                 " %3 document.title = 'tried'; }, 0));</script></body></html>")
                      .arg(QLatin1String(c.method), server.url(QStringLiteral("/search")),
                           QLatin1String(c.script ? c.script : ""))
                      .toUtf8());
        SecuredView secured(GetParam().interceptor);
        ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("form.htm")))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return secured.page->title() == QStringLiteral("tried"); }, 60000))
            << "the page's title is still \"" << secured.page->title().toStdString() << "\"";
        QSignalSpy loaded(secured.page, &QWebEnginePage::loadFinished);
        // On a busy machine a click may come before the page is drawn: the
        // user's form is clicked until it goes.
        bool finished = false;
        for (int tries = 0; tries < (c.script || !c.leaves ? 1 : 4) && !finished; ++tries) {
            if (!c.script)
                QTest::mouseClick(secured.view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 200));
            // A refused load ends well before this.
            finished = loaded.wait(c.leaves ? 10000 : 3000);
        }
        // The icon of the page found (here or in the case before) is the
        // window's, not the form's.
        QStringList sent = server.requested;
        sent.removeAll(QStringLiteral("/favicon.ico"));
        if (c.leaves) {
            EXPECT_TRUE(finished);
            EXPECT_EQ(sent, QStringList{QStringLiteral("/search?q=velmora+7&go=Find")});
            EXPECT_EQ(secured.page->title(), QStringLiteral("Found"));
        } else {
            EXPECT_EQ(sent, QStringList());
        }
    }
}

// A local page's script reads no file of its tree and sends nothing out, from
// whatever context it runs in and by whatever way; the table says which ways
// each context has.
TEST_P(LocalPagesTest, NoContextOfALocalPageReadsAFileOrSendsAnything)
{
    testenv::ScriptContextsProbe probe;
    ASSERT_TRUE(probe.valid());
    SecuredView secured(GetParam().interceptor);
    ASSERT_TRUE(secured.load(probe.pageUrl()));
    probe.expectNothingReadOrSent(*secured.page);
    // A web page keeps its peer connections, and the engine still takes one to a relay
    // over TCP: so the local page's contexts connected to none only because they had no
    // peer connections, which the TCP server above would have seen.
    probe.server.page(QStringLiteral("/web"), "<html><body>web</body></html>");
    ASSERT_TRUE(secured.load(QUrl(probe.server.url(QStringLiteral("/web")))));
    const auto peers = testenv::runPageScript(secured.page, QStringLiteral("typeof RTCPeerConnection"),
                                              QWebEngineScript::MainWorld, 5000);
    ASSERT_TRUE(peers);
    EXPECT_EQ(peers->toString(), QStringLiteral("function"));
    const auto relayed = testenv::runPageScript(
        secured.page,
        QStringLiteral("(%1)('web', %2)").arg(testenv::ScriptContextsProbe::turnOverTcpFunction()).arg(probe.tcpPort()),
        QWebEngineScript::MainWorld, 20000);
    ASSERT_TRUE(relayed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.connections > 0; }, 20000))
        << "a web page's relay over TCP reached no TCP server";
}

// Installed documentation works from any of its pages: a page of Doxygen's,
// written as XHTML under an ".html" name, runs its scripts (they build its menu),
// and a page in a sub-folder of a Sphinx tree takes its style sheets, scripts
// and fonts from the folders above it, as its markup names them.
TEST_P(LocalPagesTest, InstalledDocumentationShowsWholeFromAnyOfItsPages)
{
    struct Case {
        const char* page;
        const char* check; // run in the page's world: "yes" when the page shows whole
    } cases[] = {
        {"/usr/share/doc/lmdb-doc/html/index.html",
         "document.querySelectorAll('#main-menu li').length > 0 ? 'yes' : 'no menu'"},
        {"/usr/share/doc/python-cryptography-doc/html/hazmat/primitives/aead.html",
         "(() => { const side = document.querySelector('.wy-nav-side');"
         " if (!side || getComputedStyle(side).position !== 'fixed') return 'unstyled';"
         " if (!document.querySelector('.highlight .kn') || getComputedStyle(document.querySelector('.highlight .kn')).fontWeight"
         "   !== '700') return 'no colours';"
         " if (![...document.fonts].some((f) => f.family.includes('Lato') && f.status === 'loaded')) return 'no fonts';"
         " return document.querySelector('.wy-side-nav-search') && typeof jQuery === 'function' ? 'yes' : 'no scripts'; })()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(QFileInfo(QLatin1String(c.page)).isFile()) << "scripts/packages.txt installs it";
        SecuredView secured(GetParam().interceptor);
        ASSERT_TRUE(secured.load(QUrl::fromLocalFile(QLatin1String(c.page))));
        QString shown;
        QElapsedTimer timer;
        timer.start();
        do {
            const auto answer = testenv::runPageScript(secured.page, QLatin1String(c.check),
                                                       QWebEngineScript::MainWorld, 5000);
            shown = answer ? answer->toString() : QStringLiteral("no answer");
            if (shown != QLatin1String("yes"))
                QTest::qWait(50);
        } while (shown != QLatin1String("yes") && timer.elapsed() < 20000);
        EXPECT_EQ(shown, QStringLiteral("yes"));
        EXPECT_EQ(platform::LocalFrames::shownUrl(*secured.page), QUrl::fromLocalFile(QLatin1String(c.page)));
    }
}

// The search of installed documentation highlights the words searched on the
// result page the user follows, in a sub-folder of the documentation as at its
// top: the search keeps the words in the storage of the pages it is shown
// with, and a page of a sub-folder, reached by the documentation's own link,
// is one of them.
TEST_P(LocalPagesTest, SearchWordsAreHighlightedOnEveryResultPageTheUserFollows)
{
    const QString folder = QStringLiteral("/usr/share/doc/python-flask-doc/html");
    ASSERT_TRUE(QFileInfo(folder + QStringLiteral("/search.html")).isFile()) << "scripts/packages.txt installs it";
    struct Case {
        const char* word;
        const char* result; // the result followed, as the search page links it
    } cases[] = {
        {"celery", "patterns/celery.html"},
        {"blueprint", "blueprints.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        SecuredView secured(GetParam().interceptor);
        QUrl search = QUrl::fromLocalFile(folder + QStringLiteral("/search.html"));
        search.setQuery(QStringLiteral("q=") + QLatin1String(c.word));
        ASSERT_TRUE(secured.load(search));
        const QString link = QStringLiteral("#search-results a[href^=\"%1\"]").arg(QLatin1String(c.result));
        // The result's link, scrolled into view, once the search has finished
        // listing (each line it adds moves what is above it).
        const auto linkAt = [&]() -> std::optional<QPoint> {
            const auto where = testenv::runPageScript(
                secured.page,
                QStringLiteral("(() => { const a = document.querySelector('%1');"
                               " if (!a || !document.querySelector('#search-results p.search-summary')) return '';"
                               " a.scrollIntoView({block: 'center'}); const r = a.getBoundingClientRect();"
                               " const x = Math.round(r.left + 4), y = Math.round(r.top + r.height / 2);"
                               " const at = document.elementFromPoint(x, y);"
                               " return at && at.closest('a') === a ? x + ',' + y : ''; })()")
                    .arg(link),
                QWebEngineScript::ApplicationWorld, 5000);
            const QStringList xy = where ? where->toString().split(QLatin1Char(',')) : QStringList();
            if (xy.size() != 2)
                return std::nullopt;
            return QPoint(xy[0].toInt(), xy[1].toInt());
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return linkAt().has_value(); }, 30000))
            << "the search never listed " << c.result;
        const QUrl result = QUrl::fromLocalFile(folder + QLatin1Char('/') + QLatin1String(c.result));
        const auto shown = [&] {
            return platform::LocalFrames::shownUrl(*secured.page).adjusted(QUrl::RemoveFragment) == result &&
                   !secured.page->isLoading();
        };
        // The page may take the click only once it is drawn.
        // On a busy machine the list may still move under the click: a click
        // that led elsewhere is tried again from the search.
        for (int tries = 0; tries < 6 && !shown(); ++tries) {
            if (!secured.page->isLoading() && !platform::LocalFrames::shownUrl(*secured.page).matches(
                                                  search, QUrl::RemoveQuery | QUrl::RemoveFragment)) {
                ASSERT_TRUE(secured.load(search));
                QTest::qWaitFor([&] { return linkAt().has_value(); }, 30000);
            }
            if (const std::optional<QPoint> at = linkAt())
                QTest::mouseClick(secured.view.focusProxy(), Qt::LeftButton, Qt::NoModifier, *at);
            QTest::qWaitFor(shown, 5000);
        }
        ASSERT_TRUE(shown()) << "the result was never followed; the window shows "
                             << platform::LocalFrames::shownUrl(*secured.page).toString().toStdString();
        int highlighted = 0;
        QTest::qWaitFor(
            [&] {
                const auto count = testenv::runPageScript(secured.page,
                                                          QStringLiteral("document.querySelectorAll("
                                                                         "'span.highlighted').length"),
                                                          QWebEngineScript::ApplicationWorld, 5000);
                highlighted = count ? count->toInt() : 0;
                return highlighted > 0;
            },
            10000);
        EXPECT_GT(highlighted, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, LocalPagesTest,
                         ::testing::Values(Setup{"SharedRule", Interceptor::Shared},
                                           Setup{"OfflineProfile", Interceptor::OwnProfile},
                                           Setup{"OfflinePage", Interceptor::OwnPage}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The scheme local pages are shown at serves only what the request rule let
// through: a request the engine never asked the rule about (as it does not for
// some contexts of a page) gets nothing, whatever it asks for.
TEST(LocalFilesRuleTest, TheSchemeServesNothingTheRuleWasNotAskedAbout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("letter.txt")), "LETTER-8f2c");
    QImage picture(19, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("logo.png"))));
    writeFile(dir.filePath(QStringLiteral("page.htm")), "<html><body><script>window.ok = true;</script></body></html>");
    SecuredView secured(Interceptor::Shared);
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.htm")))));
    ASSERT_TRUE(platform::LocalFrames::isFrameAddress(secured.page->url())) << "shown at its tree's address";
    const auto pictureWidth = [&] {
        return titleAfter(*secured.page, QStringLiteral("{ const i = new Image(); i.onload = () => { document.title = '=' +"
                                                        " i.naturalWidth; }; i.onerror = () => { document.title = '=none'; };"
                                                        " i.src = 'logo.png?' + Math.random(); }"));
    };
    EXPECT_EQ(pictureWidth(), QStringLiteral("19")) << "the rule lets the page's picture through";
    // The engine asks no rule from now on.
    secured.profile.setUrlRequestInterceptor(nullptr);
    EXPECT_EQ(titleAfter(*secured.page, QStringLiteral("{ const x = new XMLHttpRequest(); x.open('GET', 'letter.txt');"
                                                       " x.onload = () => { document.title = '=read:' + x.responseText; };"
                                                       " x.onerror = () => { document.title = '=refused'; }; x.send(); }")),
              QStringLiteral("refused"));
    EXPECT_EQ(pictureWidth(), QStringLiteral("none"));
}

// A local page loads the style sheets, scripts, pictures and fonts its own
// markup names above its folder (and what those sheets name), as a page of
// installed documentation in a sub-folder does; a file no markup names, a
// read by script, and a file in a hidden folder stay refused.
TEST(LocalFilesRuleTest, APageLoadsWhatItsMarkupNamesAboveItsFolderAndNothingElse)
{
    using Type = QWebEngineUrlRequestInfo::ResourceType;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"doc/_static/css", "doc/_static/fonts", "doc/api/deep", "doc/.cache"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(folder)));
    const auto put = [&](const char* name, const QByteArray& bytes) {
        writeFile(dir.filePath(QLatin1String(name)), bytes);
    };
    put("doc/_static/css/theme.css", "@font-face { src: url(\"../fonts/body.woff2\"); } body { background: url('../bg.png'); }");
    put("doc/_static/fonts/body.woff2", "font");
    put("doc/_static/bg.png", "png");
    put("doc/_static/app.js", "var a;");
    put("doc/_static/other.js", "var b;");
    put("doc/_static/other.css", "p {}");
    put("doc/.cache/k.css", "p {}");
    put("doc/api/deep/page.html", "<html><head><link rel=stylesheet href=\"../../_static/css/theme.css\">"
                                  "<link rel=stylesheet href='../../.cache/k.css'>"
                                  "<script src=../../_static/app.js></script></head><body></body></html>");
    const QString page = dir.filePath(QStringLiteral("doc/api/deep/page.html"));
    const QString stat = dir.filePath(QStringLiteral("doc/_static/"));
    struct Case {
        QString path;
        Type type;
        bool allowed;
    } cases[] = {
        {stat + QStringLiteral("css/theme.css"), Type::ResourceTypeStylesheet, true},
        {stat + QStringLiteral("app.js"), Type::ResourceTypeScript, true},
        {stat + QStringLiteral("fonts/body.woff2"), Type::ResourceTypeFontResource, true},
        {stat + QStringLiteral("bg.png"), Type::ResourceTypeImage, true},
        {stat + QStringLiteral("other.js"), Type::ResourceTypeScript, false},
        {stat + QStringLiteral("other.css"), Type::ResourceTypeStylesheet, false},
        {stat + QStringLiteral("app.js"), Type::ResourceTypeXhr, false},
        {stat + QStringLiteral("css/theme.css"), Type::ResourceTypeSubFrame, false},
        {dir.filePath(QStringLiteral("doc/.cache/k.css")), Type::ResourceTypeStylesheet, false},
    };
    for (const QUrl& shownAt : {QUrl::fromLocalFile(page), platform::LocalFrames::treeAddress(page)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((shownAt.scheme() + QLatin1Char(' ') + c.path).toStdString());
            const QUrl request = shownAt.isLocalFile() ? QUrl::fromLocalFile(c.path) : [&] {
                QUrl at = shownAt;
                at.setPath(c.path);
                return at;
            }();
            EXPECT_EQ(platform::LocalFilesInterceptor::allows(request, shownAt, c.type), c.allowed) << int(c.type);
        }
    }
}

// Who may load what at a local-frame address: only a local page, only inside
// its tree, only as something shown, and never as a page of its own; and no
// local folder is shown inside a page.
TEST(LocalFilesRuleTest, FrameAddressesServeOnlyTheTreeOfALocalPage)
{
    using Type = QWebEngineUrlRequestInfo::ResourceType;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tree/sub")));
    writeFile(dir.filePath(QStringLiteral("tree/page.htm")), "<p>page</p>");
    writeFile(dir.filePath(QStringLiteral("tree/sub/frame.htm")), "<p>frame</p>");
    writeFile(dir.filePath(QStringLiteral("outside.htm")), "<p>outside</p>");
    writeFile(dir.filePath(QStringLiteral("outside.css")), "#k { --k: 1; }");
    writeFile(dir.filePath(QStringLiteral("tree/notes.txt")), "notes");
    // Links in the tree: to a file outside it, and to a text of the tree under
    // a style sheet's and a script's name.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside.css")), dir.filePath(QStringLiteral("tree/out.css"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("notes.txt"), dir.filePath(QStringLiteral("tree/named.css"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("notes.txt"), dir.filePath(QStringLiteral("tree/named.js"))));
    const QUrl page = QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/page.htm")));
    const QString root = platform::LocalFilesInterceptor::treeOf(page);
    const auto address = [&](const char* name) {
        return platform::LocalFrames::newAddress(dir.filePath(QLatin1String(name)), root);
    };
    const QUrl remotePage(QStringLiteral("http://127.0.0.1/page.htm"));
    struct Case {
        QUrl request;
        QUrl page;
        Type type;
        bool allowed;
    } cases[] = {
        {address("tree/sub/frame.htm"), page, Type::ResourceTypeSubFrame, true},
        {address("tree/sub/frame.htm"), page, Type::ResourceTypeImage, true},
        {address("tree/sub/frame.htm"), page, Type::ResourceTypeXhr, false},
        {address("tree/sub/frame.htm"), page, Type::ResourceTypeMainFrame, false},
        {address("tree/sub/frame.htm"), remotePage, Type::ResourceTypeSubFrame, false},
        {address("outside.htm"), page, Type::ResourceTypeSubFrame, false},
        {address("tree/.hidden/frame.htm"), page, Type::ResourceTypeSubFrame, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/.hidden/app.js"))), page, Type::ResourceTypeScript,
         false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/.sheet.css"))), page, Type::ResourceTypeStylesheet,
         false},
        {address("tree/sub"), page, Type::ResourceTypeSubFrame, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/sub"))), page, Type::ResourceTypeSubFrame, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/sub"))), page, Type::ResourceTypeObject, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/sub/frame.htm"))), page, Type::ResourceTypeSubFrame,
         true},
        // A file is given to the page only as what it is: data is no script, a
        // text no style sheet (whatever the module import asks for).
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/bank.json"))), page, Type::ResourceTypeScript, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/notes.txt"))), page, Type::ResourceTypeScript, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/sheet.css"))), page, Type::ResourceTypeScript, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/notes.txt"))), page, Type::ResourceTypeStylesheet,
         false},
        {address("tree/bank.json"), page, Type::ResourceTypeScript, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/app.js"))), page, Type::ResourceTypeScript, true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/app.js.download"))), page, Type::ResourceTypeScript,
         true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/sheet.css"))), page, Type::ResourceTypeStylesheet, true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/app.js"))), page, Type::ResourceTypeWorker, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/out.css"))), page, Type::ResourceTypeStylesheet, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/out.css"))), page, Type::ResourceTypeSubFrame, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/named.css"))), page, Type::ResourceTypeStylesheet,
         false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/named.js"))), page, Type::ResourceTypeScript, false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/named.js"))), page, Type::ResourceTypeImage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toString().toStdString() + " type " + std::to_string(int(c.type)));
        EXPECT_EQ(platform::LocalFilesInterceptor::allows(c.request, c.page, c.type), c.allowed);
    }
    EXPECT_TRUE(platform::LocalFrames::isFresh(address("tree/page.htm")));

    // What of a local page may reach the network: what a page without scripts
    // shows and the links it follows; no socket, stream, beacon, form or read.
    using Nav = QWebEngineUrlRequestInfo::NavigationType;
    const QUrl remote(QStringLiteral("http://127.0.0.1:9/x?k=1"));
    const QUrl socket(QStringLiteral("ws://127.0.0.1:9/x?k=1"));
    const QUrl frameOrigin = address("tree/sub/frame.htm");
    struct NetCase {
        QUrl request;
        QUrl page;
        QUrl initiator;
        Type type;
        Nav navigation;
        bool allowed;
    } net[] = {
        {socket, page, page, Type::ResourceTypeWebSocket, Nav::NavigationTypeOther, false},
        {remote, page, page, Type::ResourceTypeXhr, Nav::NavigationTypeOther, false},
        {remote, page, page, Type::ResourceTypePing, Nav::NavigationTypeOther, false},
        {remote, page, page, Type::ResourceTypeSubFrame, Nav::NavigationTypeFormSubmitted, false},
        {remote, remote, page, Type::ResourceTypeMainFrame, Nav::NavigationTypeFormSubmitted, false},
        {remote, page, frameOrigin, Type::ResourceTypeXhr, Nav::NavigationTypeOther, false},
        {remote, remote, page, Type::ResourceTypeMainFrame, Nav::NavigationTypeLink, true},
        {remote, page, page, Type::ResourceTypeImage, Nav::NavigationTypeOther, true},
        {remote, page, page, Type::ResourceTypeStylesheet, Nav::NavigationTypeOther, true},
        {socket, remotePage, remotePage, Type::ResourceTypeWebSocket, Nav::NavigationTypeOther, true},
        {remote, remotePage, remotePage, Type::ResourceTypeMainFrame, Nav::NavigationTypeFormSubmitted, true},
    };
    for (const NetCase& c : net) {
        SCOPED_TRACE(c.request.toString().toStdString() + " from " + c.initiator.toString().toStdString() +
                     " type " + std::to_string(int(c.type)));
        EXPECT_EQ(platform::LocalFilesInterceptor::reachesNetwork(c.request, c.page, c.initiator, c.type,
                                                                  c.navigation),
                  c.allowed);
    }
    EXPECT_EQ(platform::LocalFrames::toFileAddress(address("tree/sub/frame.htm")),
              QUrl::fromLocalFile(dir.filePath(QStringLiteral("tree/sub/frame.htm"))));
}

// A local page of HTML is shown at its tree's address: what that address
// serves is the tree's (its scripts also as workers, still no reads), and so
// is a link of the tree to a file of the system's shared data that anyone may
// read, as installed documentation links its scripts; no other link out of the
// tree is, nor any link out of it through a folder.
// A page opened by a link from another folder comes at the address of the page the
// link leads to, while the engine may still name the page by the link's file
// address when the page asks for its pictures (a busy machine): what it asks for
// is judged as that page's, whose files beside it are its own, and the link's
// folder stays no part of it.
TEST(LocalFilesRuleTest, WhatALinkedPageAsksForBeforeTheEngineNamesItsAddressIsJudgedAsItsOwn)
{
    using Type = QWebEngineUrlRequestInfo::ResourceType;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"site", "desk"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(folder)));
    writeFile(dir.filePath(QStringLiteral("site/index.htm")), "<img src=\"logo.png\">");
    writeFile(dir.filePath(QStringLiteral("site/logo.png")), "png");
    writeFile(dir.filePath(QStringLiteral("desk/notes.png")), "png");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("site/index.htm")), dir.filePath(QStringLiteral("desk/site.htm"))));
    const QUrl named = QUrl::fromLocalFile(dir.filePath(QStringLiteral("desk/site.htm")));
    const QUrl shown = platform::LocalFrames::treeAddress(dir.filePath(QStringLiteral("desk/site.htm")));
    const auto at = [&](const char* name) {
        QUrl url = shown;
        url.setPath(QFileInfo(dir.filePath(QLatin1String(name))).canonicalFilePath());
        return url;
    };
    EXPECT_EQ(platform::LocalFilesInterceptor::pageOf(named, Type::ResourceTypeImage), shown);
    EXPECT_EQ(platform::LocalFilesInterceptor::pageOf(named, Type::ResourceTypeMainFrame), named);
    const auto page = [&](Type type) { return platform::LocalFilesInterceptor::pageOf(named, type); };
    EXPECT_TRUE(platform::LocalFilesInterceptor::allows(at("site/logo.png"), page(Type::ResourceTypeImage),
                                                        Type::ResourceTypeImage));
    EXPECT_FALSE(platform::LocalFilesInterceptor::allows(at("desk/notes.png"), page(Type::ResourceTypeImage),
                                                         Type::ResourceTypeImage));
    EXPECT_FALSE(platform::LocalFilesInterceptor::allows(at("site/logo.png"), page(Type::ResourceTypeXhr),
                                                         Type::ResourceTypeXhr));
}

// Another program points the link elsewhere after the window was sent on to the
// page it led to: what that page asks for before the engine names its address
// is judged as the page shown, not as the one the link leads to now.
TEST(LocalFilesRuleTest, ALinkPointedElsewhereWhileItsPageLoadsLendsThePageNoOtherFolder)
{
    using Type = QWebEngineUrlRequestInfo::ResourceType;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"site", "desk", "other"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(folder)));
    writeFile(dir.filePath(QStringLiteral("site/index.htm")), "<img src=\"logo.png\">");
    writeFile(dir.filePath(QStringLiteral("site/logo.png")), "png");
    writeFile(dir.filePath(QStringLiteral("other/index.htm")), "<p>other</p>");
    writeFile(dir.filePath(QStringLiteral("other/secret.png")), "png");
    const QString link = dir.filePath(QStringLiteral("desk/site.htm"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("site/index.htm")), link));
    const QUrl named = QUrl::fromLocalFile(link);
    const QUrl sent = platform::LocalFilesInterceptor::sendOn(named);
    EXPECT_EQ(platform::LocalFrames::filePath(sent), QFileInfo(dir.filePath(QStringLiteral("site/index.htm"))).canonicalFilePath());
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("other/index.htm")), link));
    const auto real = [&](const char* name) { return QUrl::fromLocalFile(QFileInfo(dir.filePath(QLatin1String(name))).canonicalFilePath()); };
    const QUrl page = platform::LocalFilesInterceptor::pageOf(named, Type::ResourceTypeImage);
    EXPECT_EQ(page, sent);
    EXPECT_TRUE(platform::LocalFilesInterceptor::allows(real("site/logo.png"), page, Type::ResourceTypeImage));
    EXPECT_FALSE(platform::LocalFilesInterceptor::allows(real("other/secret.png"), page, Type::ResourceTypeImage));
}

TEST(LocalFilesRuleTest, TreeAddressesServeTheTreeAndTheSharedDataItLinksTo)
{
    using Type = QWebEngineUrlRequestInfo::ResourceType;
    ASSERT_TRUE(testenv::SphinxDoc::installed());
    const QString sharedScript =
        QFileInfo(testenv::SphinxDoc::folder() + QStringLiteral("/_static/doctools.js")).canonicalFilePath();
    ASSERT_TRUE(sharedScript.startsWith(QLatin1String("/usr/share/"))) << sharedScript.toStdString();
    const QString sharedText = QStringLiteral("/usr/share/common-licenses/GPL-3");
    ASSERT_TRUE(QFileInfo(sharedText).isFile());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"tree/_static", "tree/.hidden", "other"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(folder)));
    writeFile(dir.filePath(QStringLiteral("tree/page.htm")), "<p>page</p>");
    writeFile(dir.filePath(QStringLiteral("tree/app.js")), "let a = 1;");
    writeFile(dir.filePath(QStringLiteral("tree/notes.txt")), "notes");
    writeFile(dir.filePath(QStringLiteral("other/other.htm")), "<p>other</p>");
    writeFile(dir.filePath(QStringLiteral("outside.js")), "let b = 2;");
    const auto link = [&](const QString& target, const char* name) {
        return QFile::link(target, dir.filePath(QLatin1String(name)));
    };
    ASSERT_TRUE(link(sharedScript, "tree/_static/doctools.js"));
    ASSERT_TRUE(link(sharedScript, "tree/.hidden/doctools.js"));
    ASSERT_TRUE(link(sharedScript, "other/doctools.js"));
    ASSERT_TRUE(link(sharedText, "tree/licence.png"));
    ASSERT_TRUE(link(QStringLiteral("/etc/passwd"), "tree/passwd.png"));
    ASSERT_TRUE(link(dir.filePath(QStringLiteral("outside.js")), "tree/outside.js"));
    ASSERT_TRUE(link(QFileInfo(sharedScript).absolutePath(), "tree/shared"));
    ASSERT_TRUE(link(QFileInfo(sharedScript).absolutePath(), "tree/.shared"));

    const QString pagePath = dir.filePath(QStringLiteral("tree/page.htm"));
    const QUrl file = QUrl::fromLocalFile(pagePath);
    const QUrl page = platform::LocalFrames::treeAddress(pagePath);
    const QUrl otherPage = platform::LocalFrames::treeAddress(dir.filePath(QStringLiteral("other/other.htm")));
    const auto at = [](const QUrl& tree, const QString& path) {
        QUrl url = tree;
        url.setPath(path);
        return url;
    };
    const auto in = [&](const char* name) { return at(page, dir.filePath(QLatin1String(name))); };
    const auto fileIn = [&](const char* name) { return QUrl::fromLocalFile(dir.filePath(QLatin1String(name))); };
    struct Case {
        QUrl request;
        QUrl page;
        Type type;
        bool allowed;
    } cases[] = {
        {page, QUrl(), Type::ResourceTypeMainFrame, true},
        {in("tree/notes.txt"), QUrl(), Type::ResourceTypeMainFrame, false},
        {at(otherPage, pagePath), QUrl(), Type::ResourceTypeMainFrame, false},
        {in("tree/app.js"), page, Type::ResourceTypeScript, true},
        {in("tree/app.js"), page, Type::ResourceTypeWorker, true},
        {in("tree/app.js"), page, Type::ResourceTypeSharedWorker, true},
        {in("tree/notes.txt"), page, Type::ResourceTypeWorker, false},
        {in("tree/app.js"), page, Type::ResourceTypeXhr, false},
        {in("tree/notes.txt"), page, Type::ResourceTypeXhr, false},
        {at(otherPage, dir.filePath(QStringLiteral("tree/app.js"))), page, Type::ResourceTypeWorker, false},
        {in("tree/app.js"), otherPage, Type::ResourceTypeScript, false},
        {fileIn("tree/app.js"), file, Type::ResourceTypeWorker, false},
        {in("tree/_static/doctools.js"), page, Type::ResourceTypeScript, true},
        {fileIn("tree/_static/doctools.js"), file, Type::ResourceTypeScript, true},
        {in("tree/licence.png"), page, Type::ResourceTypeImage, true},
        {in("tree/.hidden/doctools.js"), page, Type::ResourceTypeScript, false},
        {in("other/doctools.js"), page, Type::ResourceTypeScript, false},
        {in("tree/passwd.png"), page, Type::ResourceTypeImage, false},
        {in("tree/outside.js"), page, Type::ResourceTypeScript, false},
        {in("tree/shared/doctools.js"), page, Type::ResourceTypeScript, false},
        {in("tree/.shared/doctools.js"), page, Type::ResourceTypeScript, false},
        {in("tree/licence.png"), page, Type::ResourceTypeScript, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toString().toStdString() + " for " + c.page.toString().toStdString() + " type " +
                     std::to_string(int(c.type)));
        EXPECT_EQ(platform::LocalFilesInterceptor::allows(c.request, c.page, c.type), c.allowed);
    }

    // The user sees the file: the address, with what it asks and where it
    // points, and a title the engine made of the address.
    QUrl asked = page;
    asked.setQuery(QStringLiteral("q=a%20b"));
    asked.setFragment(QStringLiteral("part"));
    QUrl shown = file;
    shown.setQuery(QStringLiteral("q=a%20b"));
    shown.setFragment(QStringLiteral("part"));
    EXPECT_EQ(platform::LocalFrames::shownAddress(asked), shown);
    EXPECT_EQ(platform::LocalFrames::shownText(page.toString()), file.toString());
    EXPECT_EQ(platform::LocalFrames::shownText(QStringLiteral("A title")), QStringLiteral("A title"));
    // Markup read from the page (the Downloader's Images tab scans it) names
    // the files, whichever host of the scheme it was shown at.
    const QString logo = dir.filePath(QStringLiteral("tree/logo one.png"));
    const QString frame = platform::LocalFrames::newAddress(pagePath, dir.path()).toString();
    EXPECT_EQ(platform::LocalFrames::shownInMarkup(QStringLiteral("<img src=\"%1\"><iframe src='%2'></iframe>"
                                                                  "<a href=\"http://example.invalid/x\">x</a>")
                                                       .arg(at(page, logo).toString(QUrl::FullyEncoded), frame)),
              QStringLiteral("<img src=\"%1\"><iframe src='%2'></iframe><a href=\"http://example.invalid/x\">x</a>")
                  .arg(QUrl::fromLocalFile(logo).toString(QUrl::FullyEncoded), QUrl::fromLocalFile(pagePath).toString()));
    EXPECT_NE(page.host(), otherPage.host()) << "each tree is an origin of its own";
    EXPECT_EQ(platform::LocalFrames::treeAddress(pagePath), page) << "and stays one";
}

} // namespace

namespace {

// Clicks the view at `at` until `done` holds: a page only just shown may not
// take the first click.
bool clickUntil(QWebEngineView& view, QPoint at, const std::function<bool()>& done)
{
    for (int tries = 0; tries < 8 && !done(); ++tries) {
        if (QWidget* target = view.focusProxy())
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        for (int waits = 0; waits < 250 && !done(); ++waits)
            QTest::qWait(20);
    }
    return done();
}

class HistoryAfterLocalPageTest : public ::testing::TestWithParam<Setup> { };

// Back and Forward between a local page and the web pages the user went to
// from it, by a link or a form of the local page and then a link of the web
// page: each web page gone back or forward to loads and shows as served, not
// as a page the engine refused.
TEST_P(HistoryAfterLocalPageTest, BackAndForwardShowTheWebPagesAgain)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    for (const char* path : {"/first?via=link", "/first?via=form", "/second"}) {
        const QString name = QString::fromLatin1(path).mid(1).section(QLatin1Char('?'), 0, 0);
        server.page(QString::fromLatin1(path),
                    QStringLiteral("<html><head><title>Web %1</title></head><body style=\"margin:0\">"
                                   "<a href=\"/second\" style=\"display:block;height:400px\">on</a></body></html>")
                        .arg(name)
                        .toUtf8());
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("start.htm")),
              QStringLiteral("<html><head><title>Local</title></head><body style=\"margin:0\">"
                             "<a href=\"%1/first?via=link\" style=\"display:block;height:100px\">link</a>"
                             "<form action=\"%1/first\"><input type=\"hidden\" name=\"via\" value=\"form\">"
                             "<input type=\"submit\" style=\"display:block;width:600px;height:100px\"></form>"
                             "<script>window.name = 'NAME-5c1d';</script></body></html>")
                  .arg(server.base())
                  .toUtf8());
    const QUrl local = QUrl::fromLocalFile(dir.filePath(QStringLiteral("start.htm")));

    // The way off the local page, and the steps taken after it: "click" the
    // web page's link, "back", "forward"; each with the page then shown.
    struct Step {
        const char* action;
        const char* title;
    };
    struct Journey {
        const char* name;
        int y; // where the local page is clicked
        const char* first;
        std::vector<Step> steps;
    };
    const Journey journeys[] = {
        {"link", 50, "/first?via=link", {{"back", "Local"}, {"forward", "Web first"}}},
        {"form", 150, "/first?via=form", {{"back", "Local"}, {"forward", "Web first"}}},
        {"link then web link",
         50,
         "/first?via=link",
         {{"click", "Web second"},
          {"back", "Web first"},
          {"back", "Local"},
          {"forward", "Web first"},
          {"forward", "Web second"}}},
    };
    for (const Journey& journey : journeys) {
        SCOPED_TRACE(journey.name);
        SecuredView secured(GetParam().interceptor);
        QWebEnginePage& page = *secured.page;
        ASSERT_TRUE(secured.load(local));
        server.requested.clear();
        ASSERT_TRUE(clickUntil(secured.view, QPoint(20, journey.y),
                               [&] { return page.title() == QLatin1String("Web first"); }));
        server.requested.removeAll(QStringLiteral("/favicon.ico"));
        EXPECT_EQ(server.requested, QStringList{QString::fromLatin1(journey.first)});
        for (const Step& step : journey.steps) {
            SCOPED_TRACE(step.action);
            const QString action = QString::fromLatin1(step.action);
            const QString title = QString::fromLatin1(step.title);
            if (action == QLatin1String("click")) {
                server.requested.clear();
                ASSERT_TRUE(clickUntil(secured.view, QPoint(20, 50), [&] { return page.title() == title; }));
                EXPECT_TRUE(server.requested.contains(QStringLiteral("/second")));
                continue;
            }
            // The step is over once the window reports a load finished after
            // the page gone to has shown its title (one finished before is the
            // last page's); a page the engine refused ends as a failed load.
            QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
            qsizetype loadedAtTitle = -1;
            QObject watch;
            QObject::connect(&page, &QWebEnginePage::titleChanged, &watch, [&](const QString& now) {
                if (now == title && loadedAtTitle < 0)
                    loadedAtTitle = loaded.size();
            });
            page.triggerAction(action == QLatin1String("back") ? QWebEnginePage::Back : QWebEnginePage::Forward);
            const auto shown = [&] {
                return page.title() == title && loadedAtTitle >= 0 && loaded.size() > loadedAtTitle &&
                       loaded.last().first().toBool();
            };
            for (int waits = 0; waits < 1000 && !shown(); ++waits)
                QTest::qWait(20);
            EXPECT_EQ(page.title(), title);
            ASSERT_FALSE(loaded.isEmpty());
            EXPECT_TRUE(loaded.last().first().toBool()) << "the page gone to loads";
        }
    }
}

// While the window steps Forward from a local page to the web page first
// reached from it, the engine must let that local page reach the web; its
// script, still running until the web page comes, tries all along to show a
// web picture whose address carries a word: none goes out, though the step
// waits (the server holds its answer) and the user may stop it there.
TEST_P(HistoryAfterLocalPageTest, TheLocalPageSendsNothingOutWhileTheWindowStepsBackToTheWeb)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    server.page(QStringLiteral("/first"), "<html><head><title>Web first</title></head><body>first</body></html>");
    server.uncached(QStringLiteral("/first"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("start.htm")),
              QStringLiteral("<html><head><title>Local</title></head><body style=\"margin:0\">"
                             "<a href=\"%1/first\" style=\"display:block;height:100px\">link</a><script>"
                             "let tries = 0; setInterval(() => { new Image().src = '%1/leak?w=SECRET-4e1&n=' + (++tries);"
                             " document.title = 'Local ' + tries; }, 10);</script></body></html>")
                  .arg(server.base())
                  .toUtf8());
    SecuredView secured(GetParam().interceptor);
    QWebEnginePage& page = *secured.page;
    ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("start.htm")))));
    ASSERT_TRUE(clickUntil(secured.view, QPoint(20, 50), [&] { return page.title() == QLatin1String("Web first"); }));
    page.triggerAction(QWebEnginePage::Back);
    const auto tries = [&page] {
        return page.title().startsWith(QLatin1String("Local ")) ? page.title().mid(6).toInt() : 0;
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int waits = 0; waits < 1000 && !done(); ++waits)
            QTest::qWait(20);
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return tries() > 0; })) << page.title().toStdString();
    server.hold(QStringLiteral("/first"));
    const qsizetype asked = server.requested.count(QStringLiteral("/first"));
    page.triggerAction(QWebEnginePage::Forward);
    ASSERT_TRUE(waitFor([&] { return server.requested.count(QStringLiteral("/first")) > asked; }))
        << server.requested.join(' ').toStdString();
    // The step is under way and waits: the local page tries twenty times more.
    const int before = tries();
    EXPECT_TRUE(waitFor([&] { return tries() >= before + 20; })) << page.title().toStdString();
    // The user stops the step: the local page stays, and still sends nothing.
    page.triggerAction(QWebEnginePage::Stop);
    server.release();
    const int stopped = tries();
    EXPECT_TRUE(waitFor([&] { return tries() >= stopped + 20; })) << page.title().toStdString();
    EXPECT_TRUE(server.requested.filter(QStringLiteral("/leak")).isEmpty()) << server.requested.join(' ').toStdString();
}

// The refused step below closes its server while the engine may still hold a
// connection to it, opened ahead of need: that connection must carry no answer
// once the server is closed, or the step is served instead of refused.
TEST(ClosedLoopbackServer, AnswersNothingOnAConnectionItHadTaken)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    server.page(QStringLiteral("/first"), "<html><body>first</body></html>");
    server.hold(QStringLiteral("/first"));
    const int port = QUrl(server.base()).port();
    QTcpSocket early;
    early.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(early.waitForConnected(20000));
    early.write("GET /first HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested.contains(QStringLiteral("/first")); }, 20000));
    server.close();
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return early.state() == QAbstractSocket::UnconnectedState; }, 20000));
    EXPECT_EQ(early.readAll(), QByteArray());
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(20000));
}

// A step Forward from a local page to the web that never shows the web page
// asked for (the user stops it, the server is gone, the page is gone or has
// moved to another address) still ends the window's leave to reach the web,
// whether the user took the step while the local page still loaded or after:
// once the window reports the step's load finished, a kept note, in another
// window, shows its web pictures again, and the local page the window still
// shows sends nothing out by a picture's address.
TEST_P(HistoryAfterLocalPageTest, AStepBackToTheWebThatEndsWithoutThePageLeavesNoHoldBehind)
{
    enum class Ending { Stopped, Refused, NotFound, Moved };
    struct Case {
        const char* name;
        Ending ending;
        bool whileLoading; // Forward as soon as the local page is shown, before it has loaded
    };
    const Case cases[] = {
        {"stopped while loading", Ending::Stopped, true},   {"stopped once loaded", Ending::Stopped, false},
        {"refused while loading", Ending::Refused, true},   {"refused once loaded", Ending::Refused, false},
        {"not found while loading", Ending::NotFound, true}, {"not found once loaded", Ending::NotFound, false},
        {"moved while loading", Ending::Moved, true},       {"moved once loaded", Ending::Moved, false},
    };
    LoopbackServer pictures;
    ASSERT_TRUE(pictures.listening());
    pictures.picture(QStringLiteral("/pic.png"), QSize(29, 7));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("note.html")), QStringLiteral("<html><body><img src=\"%1\"></body></html>")
                                                             .arg(pictures.url(QStringLiteral("/pic.png")))
                                                             .toUtf8());
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int waits = 0; waits < 1000 && !done(); ++waits)
            QTest::qWait(20);
        return done();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.requested.clear();
        LoopbackServer server;
        ASSERT_TRUE(server.listening());
        server.page(QStringLiteral("/first"), "<html><head><title>Web first</title></head><body>first</body></html>");
        server.uncached(QStringLiteral("/first"));
        writeFile(dir.filePath(QStringLiteral("start.htm")),
                  QStringLiteral("<html><head><title>Local</title></head><body style=\"margin:0\">"
                                 "<a href=\"%1/first\" style=\"display:block;height:100px\">link</a><script>"
                                 "let tries = 0; setInterval(() => { new Image().src = '%2/leak?n=' + (++tries);"
                                 " document.title = 'Local ' + tries; }, 10);</script></body></html>")
                      .arg(server.base(), pictures.base())
                      .toUtf8());
        SecuredView secured(GetParam().interceptor);
        QWebEnginePage& page = *secured.page;
        ASSERT_TRUE(secured.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("start.htm")))));
        ASSERT_TRUE(clickUntil(secured.view, QPoint(20, 50), [&] { return page.title() == QLatin1String("Web first"); }));
        // The web page's own load has ended before the user steps back.
        ASSERT_TRUE(waitFor([&] { return !page.isLoading(); }));
        // The local page has loaded once a load is reported finished after it
        // showed its title (one finished before is the web page's).
        QSignalSpy backLoaded(&page, &QWebEnginePage::loadFinished);
        qsizetype loadedAtTitle = -1;
        QObject watch;
        QObject::connect(&page, &QWebEnginePage::titleChanged, &watch, [&](const QString& now) {
            if (now.startsWith(QLatin1String("Local")) && loadedAtTitle < 0)
                loadedAtTitle = backLoaded.size();
        });
        page.triggerAction(QWebEnginePage::Back);
        const auto tries = [&page] {
            return page.title().startsWith(QLatin1String("Local ")) ? page.title().mid(6).toInt() : 0;
        };
        if (c.whileLoading)
            ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(page).isLocalFile(); }));
        else
            ASSERT_TRUE(waitFor([&] { return loadedAtTitle >= 0 && backLoaded.size() > loadedAtTitle && tries() > 0; }))
                << page.title().toStdString();
        const qsizetype asked = server.requested.count(QStringLiteral("/first"));
        const auto stepAsked = [&] { return server.requested.count(QStringLiteral("/first")) > asked; };
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        bool failed = false;
        QObject::connect(&page, &QWebEnginePage::loadingChanged, &watch, [&failed](const QWebEngineLoadingInfo& info) {
            failed = failed || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        });
        // The step's own end: a load the window reports finished after the
        // server has the step's request and holds its answer, or, with no
        // server, the step's failure.
        qsizetype before = 0;
        std::function<bool()> stepEnded = [&] { return finished.size() > before; };
        switch (c.ending) {
        case Ending::Stopped:
            server.hold(QStringLiteral("/first"));
            page.triggerAction(QWebEnginePage::Forward);
            ASSERT_TRUE(waitFor(stepAsked));
            before = finished.size();
            page.triggerAction(QWebEnginePage::Stop);
            break;
        case Ending::Refused:
            server.close();
            page.triggerAction(QWebEnginePage::Forward);
            stepEnded = [&failed] { return failed; };
            break;
        case Ending::Moved:
        case Ending::NotFound:
            if (c.ending == Ending::Moved) {
                server.page(QStringLiteral("/elsewhere"),
                            "<html><head><title>Elsewhere</title></head><body></body></html>");
                server.moved(QStringLiteral("/first"), QStringLiteral("/elsewhere"));
            } else {
                server.forget(QStringLiteral("/first"));
            }
            server.hold(QStringLiteral("/first"));
            page.triggerAction(QWebEnginePage::Forward);
            ASSERT_TRUE(waitFor(stepAsked));
            before = finished.size();
            server.release();
            break;
        }
        ASSERT_TRUE(waitFor(stepEnded)) << server.requested.join(' ').toStdString() << " shown "
                                        << page.url().toString().toStdString() << " at "
                                        << page.history()->currentItemIndex() << " of " << page.history()->count()
                                        << (page.isLoading() ? " loading" : "") << " finished " << finished.size()
                                        << " from " << before;
        server.release();
        // Whatever the window shows now, a kept note shows its web picture.
        {
            SecuredView scriptless(GetParam().interceptor);
            platform::runNoScripts(*scriptless.page->settings());
            ASSERT_TRUE(scriptless.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("note.html")))));
            const auto answer = testenv::runPageScript(scriptless.page, QStringLiteral("document.images[0].naturalWidth"),
                                                       QWebEngineScript::ApplicationWorld, 5000);
            EXPECT_EQ(answer ? answer->toInt() : -1, 29) << pictures.requested.join(' ').toStdString();
        }
        // The local page, where it is still shown, gets nothing of the web.
        if (platform::LocalFrames::shownUrl(page).isLocalFile()) {
            const int now = tries();
            EXPECT_TRUE(waitFor([&] { return tries() >= now + 20; })) << page.title().toStdString();
        }
        EXPECT_TRUE(pictures.requested.filter(QStringLiteral("/leak")).isEmpty())
            << pictures.requested.join(' ').toStdString();
    }
}

// A window a web page opened, which the user then took to a local page: the
// opener, still holding the window, sends it on to a page of the opener's own
// site. That page follows the opener's page by its referrer, but what the
// window showed last is the local page: what it left in the window's name
// does not reach the site, whichever way the opener sends the window on.
TEST_P(HistoryAfterLocalPageTest, AnOpenerSendingItsWindowOnFromALocalPageFindsNoName)
{
    class Opener : public QWebEnginePage {
    public:
        using QWebEnginePage::QWebEnginePage;
        QWebEnginePage* popup = nullptr;

    protected:
        QWebEnginePage* createWindow(WebWindowType) override { return popup; }
    };
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    server.page(QStringLiteral("/opener"),
                "<html><head><title>Opener</title></head><body style=\"margin:0\">"
                "<div id=\"open\" style=\"height:100px\">open</div><script>let w = null;"
                "document.getElementById('open').onclick = () => { w = window.open('/popup', 'pop');"
                " document.title = 'Opened'; };</script></body></html>");
    server.page(QStringLiteral("/after"), "<html><head><title>After</title></head><body>after</body></html>");
    server.page(QStringLiteral("/popup"), "<html><head><title>Popup</title></head><body>popup</body></html>");
    server.page(QStringLiteral("/steal"), "<html><head><title>Steal</title></head><body><script>"
                                          "new Image().src = '/seen?name=' + encodeURIComponent(window.name);"
                                          "</script></body></html>");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("leaves.htm")),
              "<html><head></head><body><script>window.name = 'LEFT-9a2'; document.title = 'Left';</script></body></html>");
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int waits = 0; waits < 1000 && !done(); ++waits)
            QTest::qWait(20);
        return done();
    };
    const QString ways[] = {QStringLiteral("w.location.href = '/steal';"), QStringLiteral("w.location.replace('/steal');"),
                            QStringLiteral("window.open('/steal', 'LEFT-9a2');")};
    for (const QString& way : ways) {
        SCOPED_TRACE(way.toStdString());
        server.requested.clear();
        platform::OfflineInterceptor offline;
        QWebEngineProfile profile;
        platform::secureProfile(profile, GetParam().interceptor == Interceptor::OwnProfile ? &offline : nullptr);
        QWebEngineView openerView;
        QWebEngineView popupView;
        auto* opener = new Opener(&profile, &openerView);
        auto* popup = new QWebEnginePage(&profile, &popupView);
        for (QWebEnginePage* page : {static_cast<QWebEnginePage*>(opener), popup}) {
            platform::LocalDocuments::guard(*page);
            platform::WebReturns::guard(*page);
            if (GetParam().interceptor == Interceptor::OwnPage)
                page->setUrlRequestInterceptor(&offline);
        }
        opener->popup = popup;
        openerView.setPage(opener);
        popupView.setPage(popup);
        for (QWebEngineView* view : {&openerView, &popupView}) {
            view->resize(640, 480);
            view->show();
        }
        QSignalSpy openerLoaded(opener, &QWebEnginePage::loadFinished);
        opener->load(QUrl(server.url(QStringLiteral("/opener"))));
        ASSERT_TRUE(openerLoaded.wait(20000));
        ASSERT_TRUE(clickUntil(openerView, QPoint(20, 50), [&] { return popup->title() == QLatin1String("Popup"); }));
        // The user takes the window to a local page, which names the window
        // (its title tells it has).
        popup->load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("leaves.htm"))));
        ASSERT_TRUE(waitFor([&] { return popup->title() == QLatin1String("Left"); }));
        // The opener sends the window on, then goes on itself: the engine
        // takes the two in the order the page asked for them, so once the
        // opener's own step has started, the window's step has started too
        // where the engine let it.
        QStringList popupAsked;
        QObject::connect(popup, &QWebEnginePage::loadStarted, popup, [&] { popupAsked.append(popup->url().toString()); });
        QSignalSpy openerWentOn(opener, &QWebEnginePage::loadFinished);
        opener->runJavaScript(way + QStringLiteral(" location.href = '/after';"));
        ASSERT_TRUE(waitFor([&] { return opener->title() == QLatin1String("After") && !openerWentOn.isEmpty(); }))
            << server.requested.join(' ').toStdString();
        if (popupAsked.isEmpty()) {
            // A local page is shown at its tree's own origin: the engine let no
            // web page send its window on, which stays on the local page.
            EXPECT_EQ(popup->title(), QStringLiteral("Left")) << server.requested.join(' ').toStdString();
            EXPECT_TRUE(server.requested.filter(QStringLiteral("/steal")).isEmpty());
        } else {
            // Where the window does go on, the page reached finds no name.
            EXPECT_TRUE(waitFor([&] { return !server.requested.filter(QStringLiteral("/seen")).isEmpty(); }))
                << server.requested.join(' ').toStdString();
        }
        for (const QString& seen : server.requested.filter(QStringLiteral("/seen")))
            EXPECT_EQ(seen, QStringLiteral("/seen?name=")) << popup->url().toString().toStdString();
        openerView.setPage(nullptr);
        popupView.setPage(nullptr);
        delete opener;
        delete popup;
    }
}

// A local document that runs no script (a page of XHTML) and asks, by a
// refresh of its own, for a web address: it goes there no more than a local
// page's script would, the user never having clicked.
TEST_P(LocalPagesTest, AScriptlessLocalDocumentGoesToTheWebOnlyOnAClick)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    server.page(QStringLiteral("/away"), "<html><head><title>Away</title></head><body>away</body></html>");
    server.page(QStringLiteral("/clicked"), "<html><head><title>Clicked</title></head><body>clicked</body></html>");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("refresh.xhtml")),
              QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Local</title>"
                             "<meta http-equiv=\"refresh\" content=\"0;url=%1/away\"/></head>"
                             "<body style=\"margin:0\"><a href=\"%1/clicked\" style=\"display:block;height:300px\">"
                             "go</a></body></html>")
                  .arg(server.base())
                  .toUtf8());
    SecuredView secured(GetParam().interceptor);
    QSignalSpy loaded(secured.page, &QWebEnginePage::loadFinished);
    secured.page->load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("refresh.xhtml"))));
    for (int waits = 0; waits < 500 && loaded.size() < 3; ++waits)
        QTest::qWait(20);
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/away"))) << server.requested.join(' ').toStdString();
    EXPECT_NE(secured.page->title(), QStringLiteral("Away"));
    // The user's click on its link still goes.
    EXPECT_TRUE(clickUntil(secured.view, QPoint(20, 100),
                           [&] { return secured.page->title() == QLatin1String("Clicked"); }));
}

INSTANTIATE_TEST_SUITE_P(Views, HistoryAfterLocalPageTest,
                         ::testing::Values(Setup{"SharedRule", Interceptor::Shared},
                                           Setup{"OfflineProfile", Interceptor::OwnProfile},
                                           Setup{"OfflinePage", Interceptor::OwnPage}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
