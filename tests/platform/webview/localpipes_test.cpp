// A local page that names a pipe, a device or a socket of its folder as a
// picture, a style sheet, a script or a frame: each is refused at once, so the
// page finishes loading, no reader of the engine waits on a pipe (which would keep
// the program from ending when its window closes) and none reads a device without
// end.
#include "platform/core/filewriter.h"
#include "platform/webview/localdocuments.h"
#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"
#include "platform/webview/webprofile.h"

#include "tests/support/familymemory.h"
#include "tests/support/nameswapper.h"
#include "tests/support/pagescript.h"
#include "tests/support/pipenavigation.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testenv::noReaderWaitsUntil;
using testenv::readerWaitsOn;
using Type = QWebEngineUrlRequestInfo::ResourceType;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a page of the folder may name: a file of each kind, by its use.
struct Use {
    const char* name;
    const char* extension;
    Type type;
};
const Use kUses[] = {
    {"picture", "png", Type::ResourceTypeImage},
    {"sheet", "css", Type::ResourceTypeStylesheet},
    {"script", "js", Type::ResourceTypeScript},
    {"frame", "htm", Type::ResourceTypeSubFrame},
};

// A folder with a page and, for each use, a pipe nobody writes to, a device that
// reads as endless zeros, a socket and a regular file of that use's kind.
struct Folder {
    Folder()
    {
        for (const Use& use : kUses) {
            const QString ext = QLatin1String(use.extension);
            pipes.push_back(std::make_unique<testenv::UnwrittenPipe>(dir.filePath(QStringLiteral("pipe.") + ext)));
            devices = devices && testenv::makeZeroDevice(dir.filePath(QStringLiteral("device.") + ext));
            sockets = sockets && testenv::makeSocket(dir.filePath(QStringLiteral("socket.") + ext));
        }
        QImage picture(9, 7, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        regular = picture.save(dir.filePath(QStringLiteral("regular.png"))) &&
                  writeFile(dir.filePath(QStringLiteral("regular.css")), "#styled { width: 41px; }") &&
                  writeFile(dir.filePath(QStringLiteral("regular.js")), "window.ran = 'yes';") &&
                  writeFile(dir.filePath(QStringLiteral("regular.htm")), "<p>frame</p>");
    }
    [[nodiscard]] bool made() const
    {
        return dir.isValid() && regular && sockets &&
               std::all_of(pipes.cbegin(), pipes.cend(), [](const auto& p) { return p->made(); });
    }
    [[nodiscard]] QString path(const char* kind, const Use& use) const
    {
        return dir.filePath(QLatin1String(kind) + QLatin1Char('.') + QLatin1String(use.extension));
    }
    // The kinds of name that are no regular file here (devices where the user may make one).
    [[nodiscard]] QStringList oddKinds() const
    {
        QStringList kinds{QStringLiteral("pipe"), QStringLiteral("socket")};
        if (devices)
            kinds << QStringLiteral("device");
        return kinds;
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<testenv::UnwrittenPipe>> pipes;
    bool devices = true;
    bool sockets = true;
    bool regular = false;
};

} // namespace

// The rule itself: a page's file of any use is allowed only when it is a regular
// file, for file addresses and for the suite's own addresses of frames alike.
TEST(LocalPipes, TheRuleAllowsOnlyRegularFilesToAPage)
{
    Folder folder;
    ASSERT_TRUE(folder.made());
    const QUrl page = QUrl::fromLocalFile(folder.dir.filePath(QStringLiteral("page.htm")));
    const QString root = platform::LocalFilesInterceptor::treeOf(page);
    for (const Use& use : kUses) {
        QStringList kinds = folder.oddKinds();
        kinds << QStringLiteral("regular");
        for (const QString& kind : kinds) {
            SCOPED_TRACE(std::string(use.name) + " " + kind.toStdString());
            const QString path = folder.path(kind.toLatin1().constData(), use);
            const bool regular = kind == QLatin1String("regular");
            EXPECT_EQ(platform::LocalFilesInterceptor::allows(QUrl::fromLocalFile(path), page, use.type), regular);
            EXPECT_EQ(platform::LocalFilesInterceptor::allows(platform::LocalFrames::newAddress(path, root), page,
                                                              use.type),
                      regular);
        }
    }
}

// A real page of the folder names every one of them: it finishes loading with
// its regular files shown, and no reader is left waiting on a pipe.
TEST(LocalPipes, APageNamingPipesDevicesAndSocketsLoadsAndLeavesNoReaderWaiting)
{
    Folder folder;
    ASSERT_TRUE(folder.made());
    QStringList kinds = folder.oddKinds();
    kinds << QStringLiteral("regular");
    QByteArray html = "<html><head>";
    for (const QString& kind : kinds)
        html += "<link rel=\"stylesheet\" href=\"" + kind.toLatin1() + ".css\">";
    html += "</head><body><div id=\"styled\"></div>";
    for (const QString& kind : kinds) {
        const QByteArray name = kind.toLatin1();
        html += "<img id=\"" + name + "\" src=\"" + name + ".png\"><script src=\"" + name + ".js\"></script>"
                "<iframe src=\"" + name + ".htm\"></iframe>";
    }
    html += "</body></html>";
    ASSERT_TRUE(writeFile(folder.dir.filePath(QStringLiteral("page.htm")), html));

    QWebEngineProfile profile;
    platform::secureProfile(profile);
    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl::fromLocalFile(folder.dir.filePath(QStringLiteral("page.htm"))));
    const bool finished = loaded.wait(60000);

    std::vector<std::string> held;
    for (const auto& pipe : folder.pipes)
        if (readerWaitsOn(pipe->path()))
            held.push_back(QFileInfo(pipe->path()).fileName().toStdString());
    EXPECT_TRUE(held.empty()) << "a reader waits on " << ::testing::PrintToString(held);
    ASSERT_TRUE(finished);
    const auto shown = testenv::runPageScript(
        &page,
        QStringLiteral("document.getElementById('regular').naturalWidth + ',' + "
                       "document.getElementById('styled').getBoundingClientRect().width + ',' + window.ran"),
        QWebEngineScript::MainWorld, 20000);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toString(), QStringLiteral("9,41,yes"));
}

// Whether a local file runs scripts is told by what it holds when its name does
// not say (no extension): asked again and again about a name another program keeps
// swapping between a page and a pipe nobody writes to, the look never waits on the
// pipe, and the page is told a page whenever it is the page that is read.
TEST(LocalPipes, TheKindOfAFileSwappedForAPipeIsToldWithoutWaiting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString regular = dir.filePath(QStringLiteral("regular"));
    {
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write("<!DOCTYPE html>\n<html><head><title>t</title></head><body><p>hi</p></body></html>\n"), 0);
    }
    ASSERT_TRUE(platform::LocalDocuments::runsScripts(regular));
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(pipe.made());
    const QString name = dir.filePath(QStringLiteral("page"));
    testenv::NameSwapper swapper(name, regular, pipe.path());
    EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
        for (int i = 0; i < 3000; ++i)
            (void)platform::LocalDocuments::runsScripts(name);
    }));
}

namespace {

// A page as every view of the suite holds one: an address of the suite's local
// scheme that the whole window is sent to is shown as its file instead, and
// the guard that turns scripts off for files that may not run them.
class ViewPage : public QWebEnginePage {
public:
    explicit ViewPage(QWebEngineProfile* profile) : QWebEnginePage(profile)
    {
        platform::LocalDocuments::guard(*this);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !platform::LocalFrames::showFileInstead(*this, url, isMainFrame);
    }
};

// The text the page shows.
QString shownText(QWebEnginePage& page)
{
    const auto text = testenv::runPageScript(&page, QStringLiteral("document.body ? document.body.innerText : ''"),
                                             QWebEngineScript::ApplicationWorld, 20000);
    return text ? text->toString() : QString();
}

} // namespace

// A page that sends the whole window to a pipe of its folder, by every way a
// page or the user goes on (a refresh of its own, a link, its script, an address
// typed, Reload after another program swapped the page for a pipe): the window is
// told why and no reader of the engine is left waiting on the pipe, which would
// keep the program from ever ending once its window closes.
TEST(LocalPipes, ANavigationToAPipeIsRefusedWithTheReasonAndLeavesNoReaderWaiting)
{
    const struct {
        const char* how;
        QByteArray page; // page.html; empty: the pipe itself is asked for
        bool swap;       // the page is swapped for the pipe, then reloaded
        const char* step; // a script the user's click stands for
    } rows[] = {
        {"refresh", "<html><head><meta http-equiv=\"refresh\" content=\"1;url=nav.html\"></head><body>p</body></html>",
         false, nullptr},
        {"link", "<html><body><a id=\"go\" href=\"nav.html\">go</a></body></html>", false,
         "document.getElementById('go').click()"},
        {"script", "<html><body><script>location.href = 'nav.html';</script></body></html>", false, nullptr},
        {"typed", "", false, nullptr},
        {"reload after a swap", "<html><body>page</body></html>", true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("nav.html")));
        ASSERT_TRUE(pipe.made());
        const QString pagePath = dir.filePath(QStringLiteral("page.html"));
        if (!row.page.isEmpty())
            ASSERT_TRUE(writeFile(pagePath, row.page));
        {
            QWebEngineProfile profile;
            platform::secureProfile(profile);
            ViewPage page(&profile);
            QWebEngineView view;
            view.setPage(&page);
            view.resize(480, 240);
            view.show();
            QList<bool> finished;
            QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { finished.append(ok); });
            const auto refused = [&] { return shownText(page).contains(QLatin1String("not shown")); };
            if (row.page.isEmpty()) {
                page.load(QUrl::fromLocalFile(pipe.path()));
            } else {
                page.load(QUrl::fromLocalFile(pagePath));
                const bool shown = noReaderWaitsUntil(pipe.path(), [&] { return !finished.isEmpty(); });
                EXPECT_TRUE(shown) << "a reader waited before the page was shown";
                if (!shown)
                    continue;
                if (row.step)
                    ASSERT_TRUE(testenv::runPageScript(&page, QString::fromLatin1(row.step),
                                                       QWebEngineScript::ApplicationWorld, 20000));
                if (row.swap) {
                    ASSERT_TRUE(finished.value(0));
                    ASSERT_EQ(::rename(QFile::encodeName(pipe.path()).constData(),
                                       QFile::encodeName(pagePath).constData()),
                              0);
                    page.triggerAction(QWebEnginePage::Reload);
                }
            }
            const QString waited = row.swap ? pagePath : pipe.path();
            const qsizetype loads = finished.size();
            EXPECT_TRUE(noReaderWaitsUntil(waited, [&] { return finished.size() > loads && refused(); }));
            const QString text = shownText(page);
            EXPECT_TRUE(text.contains(QLatin1String("not shown"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String("not a regular file"))) << text.toStdString();
            // And the user sees it: the view draws the reason, the window's very
            // first load (typed) as much as a page it already showed.
            EXPECT_TRUE(testenv::drawsWords(view)) << "the reason is not drawn";
        }
        // The engine's readers of this page are all gone with it.
        EXPECT_FALSE(readerWaitsOn(row.swap ? pagePath : pipe.path()));
    }
}

// A 50 GB sparse file (it takes no disk) named by a page as its script, its style
// sheet or a picture, or opened as the page itself: the page is shown without it
// (or says why it is not shown) at once, and the engine's memory stays where it
// was instead of growing by gigabytes.
TEST(LocalPipes, AFilePastTheSizeBoundIsRefusedAndTheMemoryStaysBounded)
{
    const struct {
        const char* as;
        const char* name;
        QByteArray page; // empty: the file itself is opened
    } rows[] = {
        {"page", "huge.html", ""},
        {"script", "huge.js", "<html><body><script src=\"huge.js\"></script><p>after</p></body></html>"},
        {"sheet", "huge.css", "<html><head><link rel=\"stylesheet\" href=\"huge.css\"></head><body><p>after</p></body></html>"},
        {"picture", "huge.png", "<html><body><img src=\"huge.png\"><p>after</p></body></html>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.as);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString huge = dir.filePath(QLatin1String(row.name));
        {
            QFile file(huge);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(qint64(50) * 1024 * 1024 * 1024));
        }
        const QString pagePath = dir.filePath(QStringLiteral("page.html"));
        if (!row.page.isEmpty())
            ASSERT_TRUE(writeFile(pagePath, row.page));
        QWebEngineProfile profile;
        platform::secureProfile(profile);
        ViewPage page(&profile);
        QList<bool> finished;
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { finished.append(ok); });
        // Settled, with its first page shown, before the file is asked for.
        page.setHtml(QStringLiteral("<p>start</p>"));
        QSignalSpy started(&page, &QWebEnginePage::loadFinished);
        ASSERT_TRUE(started.wait(60000));
        const qint64 before = testenv::familyMemory();
        qint64 peak = before;
        const QString expected = row.page.isEmpty() ? QStringLiteral("not shown") : QStringLiteral("after");
        page.load(QUrl::fromLocalFile(row.page.isEmpty() ? huge : pagePath));
        QElapsedTimer clock;
        clock.start();
        bool shown = false;
        while (!shown && clock.elapsed() < 30000) {
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
            peak = std::max(peak, testenv::familyMemory());
            shown = finished.size() > 1 && shownText(page).contains(expected);
        }
        const qint64 grown = peak - before;
        ::testing::Test::RecordProperty(std::string("grownKiB_") + row.as, int(grown / 1024));
        std::printf("%s past the bound: memory %lld MiB before, peak %lld MiB\n", row.as,
                    static_cast<long long>(before >> 20), static_cast<long long>(peak >> 20));
        EXPECT_TRUE(shown) << shownText(page).toStdString();
        if (row.page.isEmpty())
            EXPECT_TRUE(shownText(page).contains(QLatin1String("bytes"))) << shownText(page).toStdString();
        EXPECT_LT(grown, qint64(200) * 1024 * 1024);
    }
}

// A text or a picture opened as the whole window while another program keeps
// swapping its name between the file and a pipe nobody writes to: whatever the
// name leads to when it is looked at, the window is shown either the file or
// why it is not shown, and no reader of the engine is ever left waiting on the
// pipe (the file shown is read from what was opened and looked at, never opened
// by its name again).
TEST(LocalPipes, AFileShownWholeNeverWaitsOnAPipeSwappedUnderItsName)
{
    const struct {
        const char* kind;
        const char* name;
        QString shownScript; // what the page shows, read in the suite's own world
        QString shown;
    } rows[] = {
        {"text", "name.txt", QStringLiteral("document.body ? document.body.innerText : ''"), QStringLiteral("plain words")},
        {"picture", "name.png", QStringLiteral("document.images.length ? String(document.images[0].naturalWidth) : ''"),
         QStringLiteral("9")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString name = dir.filePath(QLatin1String(row.name));
        const QString regular = dir.filePath(QStringLiteral("regular-") + QLatin1String(row.name));
        if (QLatin1String(row.kind) == QLatin1String("text")) {
            ASSERT_TRUE(writeFile(regular, "plain words\n"));
        } else {
            QImage picture(9, 7, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            ASSERT_TRUE(picture.save(regular, "PNG"));
        }
        testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe")));
        ASSERT_TRUE(pipe.made());
        QWebEngineProfile profile;
        platform::secureProfile(profile);
        ViewPage page(&profile);
        QList<bool> finished;
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { finished.append(ok); });
        testenv::NameSwapper swapper(name, regular, pipe.path());
        // Opened again and again, on until the file was shown at least once (a busy
        // machine may keep the other program from swapping for a while), within a
        // bound that is checked.
        int waited = 0;
        int shown = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; (i < 25 || shown == 0) && clock.elapsed() < 120000; ++i) {
            const qsizetype loads = finished.size();
            page.load(QUrl::fromLocalFile(name));
            // A reader found waiting is let go, so the load ends either way.
            bool held = false;
            while (!noReaderWaitsUntil(pipe.path(), [&] { return finished.size() > loads; }, 30000))
                held = true;
            waited += held ? 1 : 0;
            ASSERT_GT(finished.size(), loads);
            const auto text = testenv::runPageScript(&page, row.shownScript, QWebEngineScript::ApplicationWorld, 20000);
            if (text && text->toString().contains(row.shown))
                ++shown;
        }
        EXPECT_EQ(waited, 0) << "loads on which a reader of the engine waited on the pipe";
        EXPECT_GT(shown, 0);
    }
}

// What the user is shown of a file opened as the whole window, by its kind: the
// address and title the file's, its text or picture, a drawing's script
// not run, and a file the engine cannot show offered for download.
TEST(LocalPipes, AFileShownWholeShowsAsItsKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(9, 7, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("picture.png")), "PNG"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("notes.txt")), "plain words\n"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("drawing.svg")),
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\">"
                          "<script>document.documentElement.setAttribute('data-ran', 'yes');</script>"
                          "<rect width=\"30\" height=\"20\" fill=\"red\"/></svg>"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("packed.zip")), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
    const struct {
        const char* name;
        QString script; // what the window shows, read in the suite's own world
        QString shown;
        QString title;
        bool download;
    } rows[] = {
        {"notes.txt", QStringLiteral("document.body.innerText"), QStringLiteral("plain words\n"), QStringLiteral("notes.txt"),
         false},
        {"picture.png", QStringLiteral("String(document.images[0].naturalWidth)"), QStringLiteral("9"),
         QStringLiteral("picture.png (9\u00d77)"), false},
        {"drawing.svg",
         QStringLiteral("document.documentElement.localName + ':' + document.documentElement.getAttribute('data-ran')"),
         QStringLiteral("svg:null"), QStringLiteral("drawing.svg"), false},
        {"packed.zip", QString(), QString(), QString(), true},
    };
    QWebEngineProfile profile;
    platform::secureProfile(profile);
    ViewPage page(&profile);
    QList<bool> finished;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { finished.append(ok); });
    // A file offered for download is saved whole, under its own name (into a folder
    // the suite's writer made, as the suite hands the engine's saves one).
    platform::FileWriter::TemporaryFolder saved;
    ASSERT_TRUE(saved.isValid());
    QList<QUrl> downloads;
    QList<QWebEngineDownloadRequest*> saving;
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, [&](QWebEngineDownloadRequest* download) {
        downloads.append(platform::LocalFrames::shownAddress(download->url()));
        download->setDownloadDirectory(saved.path());
        download->accept();
        saving.append(download);
    });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QUrl file = QUrl::fromLocalFile(dir.filePath(QLatin1String(row.name)));
        const qsizetype loads = finished.size();
        const qsizetype asked = downloads.size();
        page.load(file);
        QElapsedTimer clock;
        clock.start();
        // A download may end the page's load before the engine asks where to save it:
        // for a file offered for download, its request is what is waited for.
        const auto waiting = [&] {
            return row.download ? downloads.size() == asked : finished.size() == loads && downloads.size() == asked;
        };
        while (waiting() && clock.elapsed() < 60000) {
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (row.download) {
            ASSERT_EQ(downloads.size(), asked + 1);
            EXPECT_EQ(downloads.last(), file);
            QWebEngineDownloadRequest* download = saving.last();
            clock.restart();
            while (!download->isFinished() && clock.elapsed() < 60000) {
                QEventLoop loop;
                QTimer::singleShot(50, &loop, &QEventLoop::quit);
                loop.exec();
            }
            ASSERT_EQ(download->state(), QWebEngineDownloadRequest::DownloadCompleted);
            EXPECT_EQ(download->downloadFileName(), QLatin1String(row.name));
            QFile copy(QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
            QFile original(file.toLocalFile());
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), original.readAll());
            continue;
        }
        ASSERT_GT(finished.size(), loads);
        EXPECT_TRUE(finished.last());
        EXPECT_EQ(downloads.size(), asked);
        EXPECT_EQ(platform::LocalFrames::shownUrl(page), file);
        EXPECT_EQ(platform::LocalFrames::shownTitle(page), row.title);
        const auto shown = testenv::runPageScript(&page, row.script, QWebEngineScript::ApplicationWorld, 20000);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->toString(), row.shown);
    }
}

// A file a local page names by its full file address (a picture, a style sheet,
// a script), and a folder opened as the whole window, while another program
// keeps swapping the name between the real thing and a pipe nobody writes to:
// the page is shown each time, the named file whenever it was the file that
// was looked at, and no reader of the engine is ever left waiting on the pipe
// (what is shown is read from what the suite opened and looked at, never
// opened by its name again after the look).
TEST(LocalPipes, AFileNamedByItsFullAddressAndAFolderNeverWaitOnAPipeSwappedUnderTheirNames)
{
    const struct {
        const char* kind;
        const char* name;
        const char* markup; // the page's, %1 the named file's full address
        QString shownScript;
        QString shown;
    } rows[] = {
        {"picture", "named.png", "<img src=\"%1\">",
         QStringLiteral("document.images.length ? String(document.images[0].naturalWidth) : ''"), QStringLiteral("9")},
        {"sheet", "named.css", "<link rel=\"stylesheet\" href=\"%1\"><p id=\"p\">words</p>",
         QStringLiteral("getComputedStyle(document.getElementById('p')).color"), QStringLiteral("rgb(1, 2, 3)")},
        {"script", "named.js", "<script src=\"%1\"></script>",
         QStringLiteral("document.body ? document.body.getAttribute('data-ran') || '' : ''"), QStringLiteral("yes")},
        {"font", "named.ttf",
         "<style>@font-face { font-family: named; src: url(\"%1\"); } p { font-family: named; }</style><p>words</p>",
         QStringLiteral("document.fonts.check('12px named') && [...document.fonts].some(f => f.status == 'loaded') ? 'yes' : ''"),
         QStringLiteral("yes")},
        {"folder", "named", nullptr, QStringLiteral("document.body ? document.body.innerText : ''"),
         QStringLiteral("inside.txt")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString name = dir.filePath(QLatin1String(row.name));
        const QString regular = dir.filePath(QStringLiteral("real-") + QLatin1String(row.name));
        const QString kind = QLatin1String(row.kind);
        if (kind == QLatin1String("picture")) {
            QImage picture(9, 7, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            ASSERT_TRUE(picture.save(regular, "PNG"));
        } else if (kind == QLatin1String("sheet")) {
            ASSERT_TRUE(writeFile(regular, "#p { color: rgb(1, 2, 3); }\n"));
        } else if (kind == QLatin1String("script")) {
            ASSERT_TRUE(writeFile(regular, "document.body.setAttribute('data-ran', 'yes');\n"));
        } else if (kind == QLatin1String("font")) {
            ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), regular));
        } else {
            ASSERT_TRUE(QDir().mkpath(regular));
            ASSERT_TRUE(writeFile(QDir(regular).filePath(QStringLiteral("inside.txt")), "words\n"));
        }
        QUrl shownPage = QUrl::fromLocalFile(name + QLatin1Char('/'));
        if (row.markup) {
            const QString pagePath = dir.filePath(QStringLiteral("page.html"));
            ASSERT_TRUE(writeFile(pagePath, QStringLiteral("<!doctype html><html><body>%1</body></html>")
                                                .arg(QString::fromLatin1(row.markup)
                                                         .arg(QUrl::fromLocalFile(name).toString(QUrl::FullyEncoded)))
                                                .toUtf8()));
            shownPage = QUrl::fromLocalFile(pagePath);
        }
        testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe")));
        ASSERT_TRUE(pipe.made());
        QWebEngineProfile profile;
        platform::secureProfile(profile);
        ViewPage page(&profile);
        QList<bool> finished;
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { finished.append(ok); });
        testenv::NameSwapper swapper(name, regular, pipe.path());
        // Loaded again and again, on until the named thing was shown at least once
        // (a busy machine may keep the other program from swapping for a while),
        // within a bound that is checked.
        int waited = 0;
        int shown = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; (i < 25 || shown == 0) && clock.elapsed() < 120000; ++i) {
            const qsizetype loads = finished.size();
            page.load(shownPage);
            // A reader found waiting is let go, so the load ends either way.
            bool held = false;
            while (!noReaderWaitsUntil(pipe.path(), [&] { return finished.size() > loads; }, 30000))
                held = true;
            waited += held ? 1 : 0;
            ASSERT_GT(finished.size(), loads);
            const auto text = testenv::runPageScript(&page, row.shownScript, QWebEngineScript::ApplicationWorld, 20000);
            if (text && text->toString().contains(row.shown))
                ++shown;
        }
        EXPECT_EQ(waited, 0) << "loads on which a reader of the engine waited on the pipe";
        EXPECT_GT(shown, 0);
    }
}

// A folder opened as the whole window: the address and title are the folder's,
// its names are listed (one with the characters of markup shown as they are),
// and a name clicked leads into the folder below, or to the file shown, as the
// user expects of a listing.
TEST(LocalPipes, AFolderShownWholeListsItsNamesAndLeadsIntoThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("below")));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("below/notes.txt")), "plain words\n"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("<b>odd & name.txt")), "x\n"));
    QWebEngineProfile profile;
    platform::secureProfile(profile);
    ViewPage page(&profile);
    QList<bool> finished;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { finished.append(ok); });
    const auto loadsTo = [&](const std::function<void()>& step, int loads) {
        step();
        QElapsedTimer clock;
        clock.start();
        while (finished.size() < loads && clock.elapsed() < 60000) {
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return finished.size() >= loads && finished.last();
    };
    const QUrl folder = QUrl::fromLocalFile(dir.path() + QLatin1Char('/'));
    ASSERT_TRUE(loadsTo([&] { page.load(folder); }, 1));
    EXPECT_EQ(platform::LocalFrames::shownUrl(page), folder);
    EXPECT_EQ(platform::LocalFrames::shownTitle(page), QStringLiteral("Index of ") + folder.toLocalFile());
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("below/")));
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("<b>odd & name.txt")));
    // The user clicks the folder below, then the file in it.
    const auto click = [&](const QString& text) {
        return QStringLiteral("[...document.links].find(a => a.textContent == '%1').click()").arg(text);
    };
    ASSERT_TRUE(loadsTo([&] { (void)testenv::runPageScript(&page, click(QStringLiteral("below/")), QWebEngineScript::ApplicationWorld, 20000); }, 2));
    EXPECT_EQ(platform::LocalFrames::shownUrl(page), QUrl::fromLocalFile(dir.filePath(QStringLiteral("below/"))));
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("notes.txt")));
    ASSERT_TRUE(loadsTo([&] { (void)testenv::runPageScript(&page, click(QStringLiteral("notes.txt")), QWebEngineScript::ApplicationWorld, 20000); }, 3));
    EXPECT_EQ(platform::LocalFrames::shownUrl(page), QUrl::fromLocalFile(dir.filePath(QStringLiteral("below/notes.txt"))));
    EXPECT_EQ(shownText(page), QStringLiteral("plain words\n"));
}
