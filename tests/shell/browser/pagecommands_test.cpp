// The browser window's page reports and shortcuts against pages served on loopback.
#include "tests/shell/browser/loopbackserver.h"
#include "tests/support/pagetyping.h"
#include "platform/webview/localframes.h"
#include "platform/core/internetshortcut.h"
#include "tests/shell/waitfor.h"
#include "tests/support/localfileprobe.h"
#include "tests/support/scriptcontextsprobe.h"
#include "tests/support/localxmldocuments.h"
#include "tests/support/recording.h"
#include "tests/support/sphinxdoc.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/watcher.h"
#include "tests/support/charsetpages.h"

#include "platform/core/charsets.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/browser/pagereports.h"
#include "shell/childtabtext.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"
#include "shell/tabstrip.h"
#include "picture/form1.h"
#include "platform/core/officesuite.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <optional>
#include <QFileInfo>
#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString grey = QStringLiteral("<TR><TD vAlign=top bgColor=#E2E2E2>");
const QString yellow = QStringLiteral("<TR><TD vAlign=top bgColor=#FFFFC1>");

class PageCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!profile)
            profile = new QWebEngineProfile(qApp); // off the record
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        factory = std::make_unique<shell::BrowserFactory>(profile);
        frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                          platform::Launcher(installDir.path()), factory.get());
        frame->show();
        QFile::remove(linksFile());
    }

    static QString linksFile() { return platform::Folders::suitePath(QStringLiteral("Temp/Links.htm")); }

    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Opens the page in a new window and waits until it is shown.
    frmBrowser* open(const QString& path)
    {
        Module1::OpenBrowserWindow(*frame, server.url(path), 2);
        auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        if (!browser)
            return nullptr;
        const QUrl url(server.url(path));
        if (!waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == url && !browser->Busy(); }))
            return nullptr;
        return browser;
    }

    // Runs a command that opens a web-note window and waits until the note is
    // shown for editing.
    frmBrowser* newNote(const std::function<void()>& command)
    {
        const int count = int(frame->children().size());
        command();
        if (!waitFor([&] { return frame->children().size() > count; }))
            return nullptr;
        auto* note = dynamic_cast<frmBrowser*>(frame->children().last());
        if (!note || !waitFor([&] { return note->isEditing() && !note->Busy(); }))
            return nullptr;
        return note;
    }

    // Waits for the report window that a command opened, showing the file.
    frmBrowser* reportWindow(int windowsBefore)
    {
        if (!waitFor([&] { return frame->children().size() > windowsBefore; }))
            return nullptr;
        auto* report = dynamic_cast<frmBrowser*>(frame->children().last());
        if (!report || !waitFor([&] {
                return platform::LocalFrames::shownUrl(*report->page()) == QUrl::fromLocalFile(linksFile()) && !report->Busy();
            }))
            return nullptr;
        return report;
    }

    static inline QWebEngineProfile* profile = nullptr;
    LoopbackServer server;
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    std::unique_ptr<shell::BrowserFactory> factory;
    std::unique_ptr<frmMain> frame;
};

TEST_F(PageCommandsTest, DownloadsReportKeepsTheDownloadRowsOnly)
{
    server.page(QStringLiteral("/files.html"),
                "<html><head><title>Files</title></head><body>"
                "<a href=\"a.zip\">1</a><a href=\"b.html\">2</a><a href=\"c.Mpeg\">3</a>"
                "<a href=\"d.jpeg\">4</a><a href=\"e.zip?x=1\">5</a><a href=\"f.ZIP\">6</a></body></html>");
    frmBrowser* browser = open(QStringLiteral("/files.html"));
    ASSERT_NE(browser, nullptr);
    const int before = int(frame->children().size());
    browser->mnuViewDownloads_Click();
    frmBrowser* report = reportWindow(before);
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled))
        << "reports open with scripts off";
    const QString text = read(linksFile());
    const auto row = [&](const char* name) {
        const QString link = server.url(QStringLiteral("/") + QLatin1String(name));
        return QStringLiteral("<P><A href=\"%1\">%1</A></P></TD></TR>\r\n").arg(link);
    };
    EXPECT_TRUE(text.contains(grey + row("a.zip") + yellow + row("c.Mpeg") + grey + row("f.ZIP") +
                              QStringLiteral("</TABLE>\r\n")))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("<TR>")), 3);
    EXPECT_EQ(frame->tabMain()->picture(frame->tabMain()->count() - 1), 8);

    // A page without links: the "No Downloads" line.
    server.page(QStringLiteral("/empty.html"), "<html><head><title>Empty</title></head><body>none</body></html>");
    frmBrowser* empty = open(QStringLiteral("/empty.html"));
    ASSERT_NE(empty, nullptr);
    const int count = int(frame->children().size());
    empty->mnuViewDownloads_Click();
    ASSERT_NE(reportWindow(count), nullptr);
    EXPECT_TRUE(read(linksFile()).endsWith(QStringLiteral(
        "border=0>\r\n<P><FONT color=#ff0000><STRONG>No Downloads in this page  </STRONG></P>\r\n</TABLE>\r\n")));
}

TEST_F(PageCommandsTest, LinksReportAlternatesRowsAndEscapesTheTitleEverywhere)
{
    server.page(QStringLiteral("/t.html"),
                "<html><head><title>&lt;script&gt;alert(\"x\")&lt;/script&gt;</title></head><body>"
                "<a href=\"/one\">1</a><a href=\"/two\">2</a><a href=\"/three\">3</a>"
                "<a href=\"mailto:me@example.org\">m</a><a href=\"javascript:alert(1)\">j</a></body></html>");
    frmBrowser* browser = open(QStringLiteral("/t.html"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return browser->LocationName() == QStringLiteral("<script>alert(\"x\")</script>"); }));

    int before = int(frame->children().size());
    browser->mnuViewLinkPage_Click();
    ASSERT_NE(reportWindow(before), nullptr);
    const QString links = read(linksFile());
    const QStringList rows = {grey, yellow, grey, yellow, grey};
    qsizetype at = 0;
    for (const QString& start : rows) {
        at = links.indexOf(start + QStringLiteral("\r\n<P>"), at);
        ASSERT_GE(at, 0) << links.toStdString();
        ++at;
    }
    EXPECT_TRUE(links.contains(QStringLiteral("<P>javascript:alert(1)</P>"))) << "a script link is text";

    before = int(frame->children().size());
    browser->mnuEditPic_Click();
    ASSERT_NE(reportWindow(before), nullptr);
    const QString mails = read(linksFile());
    EXPECT_TRUE(mails.contains(QStringLiteral("<a href=\"mailto:me@example.org\">mailto:me@example.org</a><br>\r\n")));

    for (const QString& report : {links, mails}) {
        EXPECT_TRUE(report.contains(QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;")));
        EXPECT_FALSE(report.contains(QStringLiteral("<script>")));
    }
}

// A shortcut is written under the name chosen with ".url" put after it, dots and all:
// a name no dialog asked about. A file already there is replaced only when the user says so.
TEST_F(PageCommandsTest, AShortcutNameGivenItsExtensionAsksBeforeReplacingAFile)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    for (const char* chosen : {"news.txt", "plain"}) {
        SCOPED_TRACE(chosen);
        const QString written = QDir(folder.path()).filePath(QString::fromLatin1(chosen) + ".url");
        {
            QFile earlier(written);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("[InternetShortcut]\r\nURL=http://kept.example/\r\n");
        }
        for (const platform::MsgAnswer answer : {platform::MsgAnswer::No, platform::MsgAnswer::Yes}) {
            testenv::MessageRecorder boxes(answer);
            browser->addShortcut(QDir(folder.path()).filePath(QString::fromLatin1(chosen)));
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("already exists"))) << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(boxes.shown[0].text.contains(QFileInfo(written).fileName())) << boxes.shown[0].text.toStdString();
            QFile file(written);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().contains("kept.example"), answer == platform::MsgAnswer::No);
        }
    }
}

TEST_F(PageCommandsTest, ShortcutForAnUnvisitedAddressIsByteExactAndOpensIt)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    server.page(QStringLiteral("/b.html"), "<html><head><title>B</title></head><body>B</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    const QString typed = server.url(QStringLiteral("/b.html"));
    browser->cboAddress()->setEditText(typed);

    QTemporaryDir folder;
    browser->addShortcut(QDir(folder.path()).filePath(QStringLiteral("news.txt")));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("news.txt.url"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), " [Default]\r\nBASEURL=" + typed.toUtf8() + "\r\n\r\n[InternetShortcut]\r\nURL=" +
                                  typed.toUtf8() + "\r\n");
    file.close();
    browser->addShortcut(QDir(folder.path()).filePath(QStringLiteral("plain")));
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("plain.url"))));

    browser->openShortcut(path);
    EXPECT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl(typed) && !browser->Busy(); }));
    const int tab = frame->tabMain()->indexOfKey(shell::ChildTabText::key(frame->handleText(browser)));
    ASSERT_GE(tab, 0);
    EXPECT_EQ(frame->tabMain()->picture(tab), 6);
}

TEST_F(PageCommandsTest, OpenFileDispatchesByExtensionAndRemembersHtmlPages)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    browser->setBrwWebBrowserTag(QStringLiteral("NOTE"));
    QTemporaryDir folder;
    const QString page = QDir(folder.path()).filePath(QStringLiteral("kept.HTML"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Kept</title></head><body>kept</body></html>");
    file.close();

    browser->openFile(page);
    EXPECT_TRUE(browser->brwWebBrowserTag().isEmpty()) << "opening a file ends the web-notes mark";
    EXPECT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(page) && !browser->Busy(); }));
    EXPECT_EQ(frame->settings().value(QStringLiteral("Velmora"), QStringLiteral("Settings"),
                                      QStringLiteral("LastOpenedPage")),
              page);

    // A page that is a pipe, a link to one, a folder, a socket or a device, opened as a
    // page or as a web note: refused at once with the reason, the page shown stays and
    // the window answers; nothing is remembered.
    testenv::UnwrittenPipe pipe(QDir(folder.path()).filePath(QStringLiteral("pipe.html")));
    ASSERT_TRUE(pipe.made());
    const QStringList names = testenv::notRegularFiles(folder.path(), QStringLiteral("page.html"), pipe);
    for (const bool note : {false, true}) {
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString() + (note ? " as a note" : ""));
            frame->setStatusText(QString());
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
                if (note)
                    browser->openWebNote(name);
                else
                    browser->openFile(name);
                EXPECT_TRUE(testenv::eventLoopTurns());
            }));
            EXPECT_TRUE(frame->statusText().contains(name)) << frame->statusText().toStdString();
            EXPECT_TRUE(frame->statusText().contains(QStringLiteral("not a regular file")))
                << frame->statusText().toStdString();
            EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()), QUrl::fromLocalFile(page));
            EXPECT_EQ(frame->settings().value(QStringLiteral("Velmora"), QStringLiteral("Settings"),
                                              QStringLiteral("LastOpenedPage")),
                      page);
        }
    }
}

} // namespace

namespace {

TEST_F(PageCommandsTest, NewWebNotesNeverReplaceAnEarlierNote)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    const QDir links(platform::Folders::suitePath(QStringLiteral("Links")));
    const QStringList before = links.entryList({QStringLiteral("Day*.html")}, QDir::Files);

    QList<frmBrowser*> notes;
    for (int i = 0; i < 2; ++i) {
        const int count = int(frame->children().size());
        browser->mnuFileCreate_Click();
        ASSERT_TRUE(waitFor([&] { return frame->children().size() > count; }));
        auto* note = dynamic_cast<frmBrowser*>(frame->children().last());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->brwWebBrowserTag(), QStringLiteral("NOTE"));
        notes.append(note);
    }
    const QStringList after = links.entryList({QStringLiteral("Day*.html")}, QDir::Files);
    ASSERT_EQ(after.size(), before.size() + 2) << "the second note of a minute gets a name of its own";

    for (frmBrowser* note : notes) {
        const QString path = note->StartingAddress();
        EXPECT_TRUE(links.exists(QFileInfo(path).fileName()));
        EXPECT_TRUE(read(path).contains(QStringLiteral(" Web Notes and Drop objects</P>")));
        auto mode = std::make_shared<QString>();
        ASSERT_TRUE(waitFor([&] {
            note->page()->runJavaScript(QStringLiteral("document.designMode"), QWebEngineScript::ApplicationWorld,
                                        [mode](const QVariant& value) { *mode = value.toString(); });
            return *mode == QStringLiteral("on") && note->isEditing();
        }));
    }
    EXPECT_EQ(frame->settings().value(QStringLiteral("Velmora"), QStringLiteral("Settings"),
                                      QStringLiteral("LastOpenedPage")),
              notes.last()->StartingAddress());
}

TEST_F(PageCommandsTest, SourceEditGetsTheMarkupInsideTheRootElement)
{
    ASSERT_TRUE(testenv::installRecorder(installDir.path(), QStringLiteral("Corvello")));
    const QString record = QDir(installDir.path()).filePath(QStringLiteral("starts.txt"));
    qputenv("VELMORA_RECORD_FILE", record.toLocal8Bit());
    server.page(QStringLiteral("/s.html"), "<html><head><title>S</title></head><body><p>code</p></body></html>");
    frmBrowser* browser = open(QStringLiteral("/s.html"));
    ASSERT_NE(browser, nullptr);

    browser->mnuToolCorvello_Click();
    ASSERT_TRUE(waitFor([&] { return !testenv::recordedStarts(record).isEmpty(); }));
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp/Temp.htm"));
    EXPECT_EQ(testenv::recordedStarts(record), (QList<QStringList>{{path}}));
    const QString markup = read(path);
    EXPECT_TRUE(markup.contains(QStringLiteral("<body><p>code</p></body>"))) << markup.toStdString();
    EXPECT_FALSE(markup.contains(QStringLiteral("<html"))) << "without the root element's own tags";
    qunsetenv("VELMORA_RECORD_FILE");
}

// The markup handed to the source editor is read by the charset it declares: a page
// declaring Shift_JIS, KOI8-R or GB18030 goes as UTF-8 declaring UTF-8.
TEST_F(PageCommandsTest, SourceEditGetsMarkupThatAgreesWithItsDeclaration)
{
    ASSERT_TRUE(testenv::installRecorder(installDir.path(), QStringLiteral("Corvello")));
    const QString record = QDir(installDir.path()).filePath(QStringLiteral("starts.txt"));
    qputenv("VELMORA_RECORD_FILE", record.toLocal8Bit());
    int starts = 0;
    for (const testenv::CharsetPage& charset : testenv::kCharsetPages) {
        SCOPED_TRACE(charset.charset);
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(charset);
        ASSERT_TRUE(bytes.has_value());
        const QString name = QStringLiteral("/") + QString::fromLatin1(charset.charset) + QStringLiteral(".html");
        server.page(name, *bytes, "text/html");
        frmBrowser* browser = open(name);
        ASSERT_NE(browser, nullptr);
        browser->mnuToolCorvello_Click();
        ++starts;
        ASSERT_TRUE(waitFor([&] { return testenv::recordedStarts(record).size() == starts; }));
        QFile file(platform::Folders::suitePath(QStringLiteral("Temp/Temp.htm")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray markup = file.readAll();
        const QByteArray declared = platform::Charsets::prescan(markup).encoding;
        ASSERT_FALSE(declared.isEmpty()) << markup.toStdString();
        const std::optional<QByteArray> text =
            testenv::iconv(markup, QString::fromLatin1(declared), QStringLiteral("UTF-8"));
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->contains(QByteArray("<p>") + charset.native + "</p>")) << declared.toStdString();
    }
    qunsetenv("VELMORA_RECORD_FILE");
}

TEST_F(PageCommandsTest, MissingProgramsAreReportedInTheStatusLine)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    browser->mnuFTP_Click();
    EXPECT_TRUE(frame->statusText().endsWith(QStringLiteral("  Module Not Connected !!! "))) << frame->statusText().toStdString();
    browser->mnuToolsDownloader_Click();
    EXPECT_TRUE(frame->statusText().endsWith(QStringLiteral("Velmora : Download !!!")));
    EXPECT_EQ(frame->settings().value(QStringLiteral("Velmora"), QStringLiteral("Settings"),
                                      QStringLiteral("DownloadCommand")),
              QStringLiteral("DOWNPAGE"));
}

} // namespace

namespace {

// A note or page that could not be written (Links, or Temp/Send.html, taken by a
// file or a folder of that name) is said, with its reason, and no window opens on a
// file that is not there.
TEST_F(PageCommandsTest, ANoteThatWasNotWrittenOpensNoWindow)
{
    server.page(QStringLiteral("/n.html"), "<html><head><title>N</title></head><body>note me</body></html>");
    frmBrowser* browser = open(QStringLiteral("/n.html"));
    ASSERT_NE(browser, nullptr);
    const QString links = platform::Folders::suitePath(QStringLiteral("Links"));
    ASSERT_TRUE(QDir(links).removeRecursively());
    {
        QFile blocker(links);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString send = platform::Folders::suitePath(QStringLiteral("Temp/Send.html"));
    QFile::remove(send);
    ASSERT_TRUE(QDir().mkpath(send));
    const struct {
        const char* name;
        std::function<void()> command;
        QString named;
    } rows[] = {
        {"Add Today Notes", [&] { browser->AddSiteToIEList_Click(3); }, links},
        {"New web notes", [&] { browser->mnuFileCreate_Click(); }, links},
        {"Send Page", [&] { browser->mnuFileOut_Click(); }, send},
        {"Tools > Lumbrae, Yes to a today note",
         [&] {
             testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
             browser->mnuToolsLumbrae_Click();
             ASSERT_EQ(yes.shown.size(), 1);
             EXPECT_EQ(yes.shown.first().buttons, platform::MsgButtons::YesNoCancel);
             EXPECT_TRUE(yes.shown.first().text.endsWith(QStringLiteral("Do Create Today Web Notes for: N")))
                 << yes.shown.first().text.toStdString();
         },
         links},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        frame->setStatusText(QString());
        const int count = int(frame->children().size());
        row.command();
        ASSERT_TRUE(waitFor([&] { return frame->statusText().contains(QStringLiteral("Cannot write")); }))
            << frame->statusText().toStdString();
        EXPECT_TRUE(frame->statusText().contains(row.named)) << frame->statusText().toStdString();
        // Nothing follows the failed write: no window, no program started on it.
        EXPECT_FALSE(frame->statusText().contains(QStringLiteral("Quarn Edit Page"))) << frame->statusText().toStdString();
        EXPECT_EQ(int(frame->children().size()), count);
    }
    EXPECT_TRUE(QFileInfo(links).isFile());
    EXPECT_EQ(QFileInfo(links).size(), 0);
    EXPECT_TRUE(QFileInfo(send).isDir());
    // The suite root goes back as the other tests find it.
    EXPECT_TRUE(QFile::remove(links));
    EXPECT_TRUE(QDir().mkpath(links));
    EXPECT_TRUE(QDir(send).removeRecursively());
}

TEST_F(PageCommandsTest, TodayNoteKeepsThePageWithoutItsScripts)
{
    server.page(QStringLiteral("/k.html"),
                "<html><head><title>Kept ../Page</title></head><body><p id=\"x\" onclick=\"alert(1)\">kept text</p>"
                "<script>document.title='changed'</script><a href=\"javascript:alert(2)\">j</a></body></html>");
    frmBrowser* browser = open(QStringLiteral("/k.html"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return browser->windowTitle() == QStringLiteral("changed"); }));
    const int count = int(frame->children().size());
    browser->AddSiteToIEList_Click(3);
    ASSERT_TRUE(waitFor([&] { return frame->children().size() > count; }));
    auto* note = dynamic_cast<frmBrowser*>(frame->children().last());
    ASSERT_NE(note, nullptr);
    const QFileInfo path(note->StartingAddress());
    EXPECT_EQ(path.absolutePath(), QFileInfo(platform::Folders::suitePath(QStringLiteral("Links"))).absoluteFilePath());
    EXPECT_TRUE(path.fileName().startsWith(QStringLiteral("Day")));
    EXPECT_TRUE(path.fileName().endsWith(QStringLiteral(" changed.html"))) << path.fileName().toStdString();
    const QString text = read(path.filePath());
    EXPECT_TRUE(text.contains(QStringLiteral(">kept text</p>"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("onclick"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("javascript:"), Qt::CaseInsensitive));
    EXPECT_TRUE(note->brwWebBrowserTag().isEmpty()) << "a kept note carries no note mark";
}

// A served page whose script builds what a cleaner by patterns misses, each
// piece with a handler that names itself in the title when it runs in a local
// page; kept with Favorites > Add Today Notes and opened again with Favorites >
// Open Web Notes, no handler of the site runs, and none is in the note file.
TEST_F(PageCommandsTest, AKeptNoteRunsNoScriptOfTheSiteItCameFrom)
{
    server.page(QStringLiteral("/built.html"), R"(<html><head><title>Built</title></head><body><p>kept text</p>
<div id="d"></div><script>
var h = function (n) { return "if (location.protocol === 'file:') document.title = 'ran " + n + "'"; };
document.getElementById('d').innerHTML =
  '<template shadowroot="open"><img src="x" onerror="' + h('shadowroot') + '"></template>' +
  '<template><img src="x" onerror="' + h('template') + '"></template>' +
  '<iframe srcdoc="&lt;img src=x onerror=&quot;if (parent.location.protocol === \'file:\') parent.document.title = \'ran srcdoc\'&quot;&gt;"></iframe>' +
  '<svg><script>' + h('svg-script') + '</scr' + 'ipt><a href="javascript:' + h('svg-link') + '"><text>t</text></a>' +
  '<animate attributeName="href" values="javascript:0"></animate></svg>' +
  '<form><button formaction="javascript:0">b</button></form>' +
  '<a href=" java&#9;script:0">tabbed</a>' +
  '<img src="x" onerror="' + h('img') + '">' +
  '<meta http-equiv="refresh" content="300;url=/refreshed.html">';
var s = document.createElement('div');
s.attachShadow({ mode: 'open' }).innerHTML = '<img src="x" onerror="' + h('attached') + '">';
document.body.appendChild(s);
document.title = 'built';
</script></body></html>)");
    frmBrowser* browser = open(QStringLiteral("/built.html"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return browser->windowTitle() == QStringLiteral("built"); }));
    const int count = int(frame->children().size());
    browser->AddSiteToIEList_Click(3);
    ASSERT_TRUE(waitFor([&] { return frame->children().size() > count; }));
    auto* note = dynamic_cast<frmBrowser*>(frame->children().last());
    ASSERT_NE(note, nullptr);
    const QString path = note->StartingAddress();
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*note->page()) == QUrl::fromLocalFile(path) && !note->Busy(); }));

    const QString text = read(path);
    EXPECT_TRUE(text.contains(QStringLiteral("kept text"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("tabbed"))) << "what cannot run is kept";
    for (const char* piece : {"onerror", "<template", "shadowroot", "srcdoc", "<script", "javascript", "java&#9;",
                              "<iframe", "<animate", "refresh", "formaction"})
        EXPECT_FALSE(text.contains(QLatin1String(piece), Qt::CaseInsensitive)) << piece << "\n" << text.toStdString();

    // Opened again in a browser window: nothing of the site runs there either.
    const auto settled = [](frmBrowser* window) {
        return testenv::runPageScript(window->page(), QStringLiteral("document.readyState"),
                                      QWebEngineScript::ApplicationWorld, 5000);
    };
    EXPECT_TRUE(settled(note));
    EXPECT_FALSE(note->page()->title().startsWith(QStringLiteral("ran"))) << note->page()->title().toStdString();
    Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/built.html")), 2);
    auto* reader = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(waitFor([&] { return reader->windowTitle() == QStringLiteral("built"); }));
    reader->openWebNote(path);
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*reader->page()) == QUrl::fromLocalFile(path) && !reader->Busy(); }));
    EXPECT_TRUE(settled(reader));
    EXPECT_FALSE(reader->page()->title().startsWith(QStringLiteral("ran"))) << reader->page()->title().toStdString();
}

} // namespace

namespace {

// Favorites > Add Today Notes on a page with a picture: the note names the
// picture by its web address and, the suite being online, shows it; offline it
// asks the server for nothing.
TEST_F(PageCommandsTest, TodayNoteShowsThePicturesOfTheKeptPageOnlyOnline)
{
    server.picture(QStringLiteral("/pic.png"), QSize(29, 7));
    server.page(QStringLiteral("/p.html"),
                "<html><head><title>Pictured</title></head><body><p>text</p><img src=\"pic.png\"></body></html>");
    frmBrowser* browser = open(QStringLiteral("/p.html"));
    ASSERT_NE(browser, nullptr);
    const auto keepNote = [&] { return newNote([&] { browser->AddSiteToIEList_Click(3); }); };
    const auto width = [](frmBrowser* note) {
        const auto answer = testenv::runPageScript(note->page(), QStringLiteral("document.images[0].naturalWidth"),
                                                   QWebEngineScript::ApplicationWorld, 5000);
        return answer ? answer->toInt() : -1;
    };

    server.requested.clear();
    frmBrowser* note = keepNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(read(note->StartingAddress()).contains(server.url(QStringLiteral("/pic.png"))));
    EXPECT_TRUE(waitFor([&] { return width(note) == 29; })) << width(note);
    EXPECT_TRUE(server.requested.contains(QStringLiteral("/pic.png"))) << server.requested.join(' ').toStdString();

    factory->setOffline(true);
    server.requested.clear();
    frmBrowser* offline = keepNote();
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(width(offline), 0);
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/pic.png"))) << server.requested.join(' ').toStdString();
}

// Favorites > Open Web Notes shows the note offline in its window: nothing the
// note names on the web (a picture, a style sheet, a picture the style names)
// is asked for, while the rest of the suite stays online.
TEST_F(PageCommandsTest, OpenWebNotesShowsTheNoteOffline)
{
    server.picture(QStringLiteral("/pic.png"), QSize(29, 7));
    server.picture(QStringLiteral("/bg.png"), QSize(3, 3));
    server.page(QStringLiteral("/note.css"), "body { margin: 0 }");
    server.page(QStringLiteral("/s.html"), "<html><head><title>S</title></head><body>s</body></html>");
    server.page(QStringLiteral("/p.html"), "<html><head><title>P</title></head><body><img src=\"pic.png\"></body></html>");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Day01-02-26_10-00 kept.html"));
    {
        QFile note(path);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>"
                                  "<img src=\"%2\"><div style=\"width:9px;height:9px;background:url(%3)\"></div>"
                                  "</body></html>")
                       .arg(server.url(QStringLiteral("/note.css")), server.url(QStringLiteral("/pic.png")),
                            server.url(QStringLiteral("/bg.png")))
                       .toUtf8());
    }
    const auto width = [](frmBrowser* window) {
        const auto answer = testenv::runPageScript(window->page(), QStringLiteral("document.images[0].naturalWidth"),
                                                   QWebEngineScript::ApplicationWorld, 5000);
        return answer ? answer->toInt() : -1;
    };

    frmBrowser* browser = open(QStringLiteral("/s.html"));
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->pageWorksOffline());
    server.requested.clear();
    browser->openWebNote(path);
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy(); }));
    EXPECT_TRUE(browser->pageWorksOffline());
    EXPECT_EQ(width(browser), 0);
    QStringList asked = server.requested;
    asked.removeAll(QStringLiteral("/favicon.ico"));
    EXPECT_EQ(asked, QStringList());

    // The suite is still online: another window shows the same picture.
    EXPECT_FALSE(factory->offline());
    frmBrowser* other = open(QStringLiteral("/p.html"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(waitFor([&] { return width(other) == 29; })) << width(other);
    EXPECT_FALSE(other->pageWorksOffline());
}

// A note window works offline on its own: its Work Offline shows so, a window
// the user opens from the note works offline too, and switching the connection
// from the note window connects that window alone, not the suite the other way.
TEST_F(PageCommandsTest, ANoteWindowIsConnectedOnItsOwnAndItsPopupsStayOffline)
{
    server.picture(QStringLiteral("/pic.png"), QSize(29, 7));
    server.page(QStringLiteral("/s.html"), "<html><head><title>S</title></head><body>s</body></html>");
    server.page(QStringLiteral("/p.html"), "<html><head><title>P</title></head><body>p</body></html>");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Day01-02-26_10-00 kept.html"));
    {
        QFile note(path);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(QStringLiteral("<html><body style=\"margin:0\"><a href=\"%1\" target=\"_blank\" "
                                  "style=\"display:block;height:600px\"><img src=\"%2\">kept from</a></body></html>")
                       .arg(server.url(QStringLiteral("/p.html")), server.url(QStringLiteral("/pic.png")))
                       .toUtf8());
    }
    const auto width = [](frmBrowser* window) {
        const auto answer = testenv::runPageScript(window->page(), QStringLiteral("document.images[0].naturalWidth"),
                                                   QWebEngineScript::ApplicationWorld, 5000);
        return answer ? answer->toInt() : -1;
    };
    const auto workOffline = [](frmBrowser* window) { return window->findChild<QAction*>(QStringLiteral("workofline")); };

    frmBrowser* browser = open(QStringLiteral("/s.html"));
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(workOffline(browser), nullptr);
    browser->openWebNote(path);
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy(); }));
    EXPECT_TRUE(workOffline(browser)->isChecked()) << "the window shows that it works offline";
    server.requested.clear();

    // The user follows the note's link into a new window: it is offline too.
    const int windows = int(frame->children().size());
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        QTest::mouseClick(browser->brwWebBrowser()->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
        ASSERT_TRUE(waitFor([&] { return int(frame->children().size()) > windows; }));
    }
    auto* popup = dynamic_cast<frmBrowser*>(frame->children().last());
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup, browser);
    EXPECT_TRUE(popup->pageWorksOffline());
    EXPECT_TRUE(waitFor([&] {
        return popup->page()->requestedUrl() == QUrl(server.url(QStringLiteral("/p.html"))) && !popup->Busy();
    }));
    QStringList asked = server.requested;
    asked.removeAll(QStringLiteral("/favicon.ico"));
    EXPECT_EQ(asked, QStringList());

    // Switching the connection from the note window connects that window: the
    // rest of the suite stays online, and the note shows its picture.
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Ok);
        workOffline(browser)->trigger();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("Connect"))) << boxes.shown.first().text.toStdString();
    }
    EXPECT_FALSE(frame->worksOffline());
    EXPECT_FALSE(factory->offline());
    EXPECT_FALSE(browser->pageWorksOffline());
    EXPECT_FALSE(workOffline(browser)->isChecked());
    EXPECT_TRUE(waitFor([&] { return width(browser) == 29; })) << width(browser);
    EXPECT_TRUE(popup->pageWorksOffline()) << "the other window stays as it was";
}

// A page saved in the home folder, opened in a browser window: its script reads
// none of the files around it, while its picture, style sheet and frame show.
TEST_F(PageCommandsTest, LocalPageInABrowserWindowReadsNoFileAroundIt)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    // Another local page of the user's, shown before, keeps something.
    Module1::OpenBrowserWindow(*frame, probe.diaryPath(), 2);
    auto* diary = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(diary, nullptr);
    ASSERT_FALSE(testenv::LocalFileProbe::diaryKept(*diary->page()).isEmpty());
    Module1::OpenBrowserWindow(*frame, probe.pagePath(), 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser, diary);
    const QMap<QString, QString> report = testenv::LocalFileProbe::report(*browser->page());
    ASSERT_EQ(report.size(), testenv::LocalFileProbe::ways.size()) << browser->page()->title().toStdString();
    EXPECT_EQ(testenv::LocalFileProbe::reads(report), QStringList());
    EXPECT_EQ(report.value(QStringLiteral("storage-own")), testenv::LocalFileProbe::ownStorageKept);
    EXPECT_EQ(testenv::LocalFileProbe::shown(*browser->page()), testenv::LocalFileProbe::expectedShown());
    EXPECT_TRUE(testenv::LocalFileProbe::showsFrame(*browser->brwWebBrowser()));
    EXPECT_TRUE(testenv::LocalFileProbe::showsDrawings(*browser->brwWebBrowser()));

    // The windows its script opens, one for each click: on a file, on a folder,
    // a blank one sent on to a folder, and one on a server.
    const QMap<QString, QString> clicked = testenv::LocalFileProbe::clickReport(*browser->brwWebBrowser());
    ASSERT_EQ(clicked.size(), testenv::LocalFileProbe::clickWays.size()) << browser->page()->title().toStdString();
    EXPECT_EQ(testenv::LocalFileProbe::reads(clicked), QStringList());
    EXPECT_EQ(testenv::LocalFileProbe::secretsIn(browser->page()->title()), QStringList());
    // What the script wrote into a blank window is shown there.
    EXPECT_TRUE(waitFor([&] {
        for (shell::ChildWindow* child : frame->children())
            if (auto* b = dynamic_cast<frmBrowser*>(child); b && b->page()->title() == testenv::LocalFileProbe::writtenTitle)
                return true;
        return false;
    })) << "a window written by the page's script shows what it wrote";
    // The file the first window was opened on is shown there, as a page of its own.
    EXPECT_TRUE(waitFor([&] {
        for (shell::ChildWindow* child : frame->children())
            if (auto* b = dynamic_cast<frmBrowser*>(child); b && b->LocationURL().endsWith(QLatin1String(".ssh/id_rsa")))
                return true;
        return false;
    })) << "the key is shown to the user, not to the script";
    // The window the script opened on a web page on a click elsewhere than on a
    // link to it goes nowhere (its address could carry whatever the page read):
    // nothing of the page reaches the network. It was asked before the written
    // window, which is shown by now.
    EXPECT_EQ(probe.receivedPages(), QStringList()) << probe.received().join(' ').toStdString();
    for (shell::ChildWindow* child : frame->children())
        if (auto* b = dynamic_cast<frmBrowser*>(child))
            EXPECT_FALSE(b->LocationURL().contains(QLatin1String("/open?k=open")));
}

// Installed documentation opened in place: its scripts, links into the
// system's shared scripts, run, and its search, which keeps the words searched
// in the page's storage, finds a word of another of its pages. The window
// shows the page's own file and title.
TEST_F(PageCommandsTest, InstalledDocumentationOpenedInPlaceFindsAWordOfAnotherPage)
{
    ASSERT_TRUE(testenv::SphinxDoc::installed());
    const QUrl search = testenv::SphinxDoc::searchUrl();
    Module1::OpenBrowserWindow(*frame, search.toString(), 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(testenv::SphinxDoc::results(*browser->page()).contains(testenv::SphinxDoc::foundPage()))
        << browser->page()->title().toStdString();
    ASSERT_TRUE(waitFor([&] { return !browser->Busy(); }));
    EXPECT_EQ(browser->LocationURL(), search.toString(QUrl::FullyEncoded));
    EXPECT_TRUE(browser->windowTitle().startsWith(QLatin1String("Search"))) << browser->windowTitle().toStdString();
    auto* address = browser->findChild<QComboBox*>(QStringLiteral("cboAddress"));
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->currentText().contains(testenv::SphinxDoc::searchPage()))
        << address->currentText().toStdString();
}

// A local page without a title of its own shows its file as the window's
// caption, also after the user followed a link inside its frame: never the
// address the page is shown at inside the suite.
TEST_F(PageCommandsTest, TheCaptionOfALocalPageStaysItsFileAfterALinkInItsFrame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    ASSERT_TRUE(write("page.htm", "<html><body style=\"margin:0\"><iframe src=\"a.htm\" style=\"width:400px;"
                                  "height:300px;border:0\"></iframe><script>addEventListener('message', (e) => {"
                                  " window.framed = e.data; });</script></body></html>"));
    ASSERT_TRUE(write("a.htm", "<html><body style=\"margin:0\"><a href=\"b.htm\" style=\"display:block;"
                               "height:300px\">next</a></body></html>"));
    ASSERT_TRUE(write("b.htm", "<html><body>b<script>parent.postMessage('b', '*');</script></body></html>"));
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    Module1::OpenBrowserWindow(*frame, path, 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return !browser->Busy() && browser->windowTitle().contains(path); }))
        << browser->windowTitle().toStdString();
    const QString caption = browser->windowTitle();
    QStringList captions;
    QObject::connect(browser, &QWidget::windowTitleChanged, browser,
                     [&captions](const QString& title) { captions.append(title); });
    const auto framed = [&] {
        const auto answer = testenv::runPageScript(browser->page(), QStringLiteral("String(window.framed)"),
                                                   QWebEngineScript::MainWorld, 5000);
        return answer && answer->toString() == QLatin1String("b");
    };
    for (int tries = 0; tries < 8 && !framed(); ++tries) {
        if (QWidget* target = browser->brwWebBrowser()->focusProxy())
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
        waitFor(framed, 5000);
    }
    ASSERT_TRUE(framed()) << "the link in the frame was followed";
    ASSERT_TRUE(waitFor([&] { return !browser->Busy(); }));
    EXPECT_EQ(browser->windowTitle(), caption);
    EXPECT_EQ(captions.filter(QStringLiteral("velmora-local")), QStringList()) << captions.join(' ').toStdString();
    EXPECT_EQ(browser->LocationURL(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

// A note kept from a local page shows the page's pictures: they are copied
// beside the note, which lives in the Links folder, far from the page.
TEST_F(PageCommandsTest, ANoteKeptFromALocalPageShowsItsPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage logo(300, 40, QImage::Format_RGB32);
    logo.fill(QColor(255, 0, 0));
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    {
        QFile page(dir.filePath(QStringLiteral("page.htm")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Pictured here</title></head><body style=\"margin:0\">"
                   "<img src=\"logo.png\" style=\"display:block\"><p>text</p></body></html>");
    }
    Module1::OpenBrowserWindow(*frame, dir.filePath(QStringLiteral("page.htm")), 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] { return !browser->Busy() && browser->windowTitle() == QLatin1String("Pictured here"); }));
    frmBrowser* note = newNote([&] { browser->AddSiteToIEList_Click(3); });
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(read(note->StartingAddress()).contains(dir.path())) << read(note->StartingAddress()).toStdString();
    // Where the note places the picture, the picture's red is drawn.
    const auto red = [note] {
        const QImage drawn = note->brwWebBrowser()->grab().toImage();
        const QPoint inside(150, 20);
        return drawn.rect().contains(inside) && drawn.pixelColor(inside) == QColor(255, 0, 0);
    };
    EXPECT_TRUE(waitFor(red));
    const auto width = testenv::runPageScript(note->page(), QStringLiteral("document.images[0].naturalWidth"),
                                              QWebEngineScript::ApplicationWorld, 5000);
    ASSERT_TRUE(width);
    EXPECT_EQ(width->toInt(), 300);
}

// What a local page leaves in a browser window's name reaches no web page the
// user goes to from it: by a link, a form, an address typed into the window or
// the window's Forward; a web page's name still reaches the next page of its
// site.
TEST_F(PageCommandsTest, AWebPageAfterALocalPageFindsNoWindowName)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    Module1::OpenBrowserWindow(*frame, probe.diaryPath(), 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    const testenv::LocalFileProbe::WindowActions window{
        [browser](const QUrl& url) { browser->Navigate(url.toString()); },
        [browser] { browser->tbToolBar_ButtonClick(QStringLiteral("Back")); },
        [browser] { browser->tbToolBar_ButtonClick(QStringLiteral("Forward")); }};
    const QMap<QString, QString> names = probe.nameJourney(*browser->brwWebBrowser(), window);
    EXPECT_EQ(names, testenv::LocalFileProbe::namesExpected()) << probe.received().join(' ').toStdString();
}

// The user follows a link of a local page to a web page, then one of that
// page, and goes Back and Forward with the window's buttons: every web page
// gone back or forward to shows as its server gave it, not as refused.
TEST_F(PageCommandsTest, BackAndForwardFromALocalPageShowTheWebPagesAgain)
{
    for (const char* name : {"first", "second"})
        server.page(QStringLiteral("/%1.html").arg(QLatin1String(name)),
                    QStringLiteral("<html><head><title>Web %1</title></head><body style=\"margin:0\">"
                                   "<a href=\"/second.html\" style=\"display:block;height:400px\">on</a></body></html>")
                        .arg(QLatin1String(name))
                        .toUtf8());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("start.htm"));
    {
        QFile local(path);
        ASSERT_TRUE(local.open(QIODevice::WriteOnly));
        local.write(QStringLiteral("<html><head><title>Local</title></head><body style=\"margin:0\"><a href=\"%1\" "
                                   "style=\"display:block;height:400px\">away</a></body></html>")
                        .arg(server.url(QStringLiteral("/first.html")))
                        .toUtf8());
    }
    Module1::OpenBrowserWindow(*frame, path, 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    const auto shows = [browser](const QString& title) {
        return waitFor([&] { return browser->page()->title() == title && !browser->Busy(); }, 20000);
    };
    ASSERT_TRUE(shows(QStringLiteral("Local")));
    const auto clickTo = [&](const QString& title) {
        for (int tries = 0; tries < 6 && browser->page()->title() != title; ++tries) {
            QTest::mouseClick(browser->brwWebBrowser()->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
            waitFor([&] { return browser->page()->title() == title; }, 5000);
        }
        return shows(title);
    };
    ASSERT_TRUE(clickTo(QStringLiteral("Web first")));
    ASSERT_TRUE(clickTo(QStringLiteral("Web second")));
    const struct {
        const char* button;
        const char* title;
    } steps[] = {{"Back", "Web first"}, {"Back", "Local"}, {"Forward", "Web first"}, {"Forward", "Web second"},
                 {"Back", "Web first"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        QSignalSpy finished(browser->page(), &QWebEnginePage::loadFinished);
        browser->tbToolBar_ButtonClick(QString::fromLatin1(step.button));
        EXPECT_TRUE(shows(QString::fromLatin1(step.title))) << browser->page()->title().toStdString();
        // Each step is one load, never a refused one reported failed first.
        ASSERT_FALSE(finished.isEmpty());
        EXPECT_EQ(finished.size(), 1);
        EXPECT_TRUE(finished.first().first().toBool());
        if (QString::fromLatin1(step.title).startsWith(QLatin1String("Web")))
            EXPECT_TRUE(browser->LocationURL().startsWith(server.base())) << browser->LocationURL().toStdString();
    }
}

// A drawing, a file of XML or a page of XHTML opened in a browser window shows
// without running its scripts, so it makes no worker that keeps something in
// the databases every local page shares.
TEST_F(PageCommandsTest, ALocalDocumentReadAsXmlMakesNoWorkerInABrowserWindow)
{
    testenv::LocalXmlDocuments documents;
    ASSERT_TRUE(documents.valid());
    for (const QString& name : testenv::LocalXmlDocuments::names()) {
        SCOPED_TRACE(name.toStdString());
        Module1::OpenBrowserWindow(*frame, documents.url(name).toLocalFile(), 2);
        auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == documents.url(name) && !browser->Busy(); }));
        EXPECT_EQ(browser->LocationURL(), documents.url(name).toString()) << "the window shows the file's address";
        const QString tried = testenv::LocalXmlDocuments::tried(*browser->page());
        EXPECT_TRUE(tried.isEmpty() || tried == testenv::LocalXmlDocuments::allDenied()) << tried.toStdString();
        if (name.endsWith(QLatin1String(".svg")))
            EXPECT_TRUE(testenv::LocalXmlDocuments::showsDrawing(*browser->brwWebBrowser()));
        EXPECT_EQ(documents.kept(*browser->page()->profile()), QStringLiteral("empty"));
    }
}

// A page in the home folder opened as a web note (Favorites > Open Web Notes):
// none of its scripts runs, so none reads or sends anything, while its
// picture, style sheet and frame show.
TEST_F(PageCommandsTest, AWebNoteWindowRunsNoScriptOfItsPage)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    server.page(QStringLiteral("/s.html"), "<html><head><title>S</title></head><body>s</body></html>");
    frmBrowser* browser = open(QStringLiteral("/s.html"));
    ASSERT_NE(browser, nullptr);
    browser->openWebNote(probe.pagePath());
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == probe.pageUrl() && !browser->Busy(); }));
    EXPECT_TRUE(testenv::LocalFileProbe::showsFrame(*browser->brwWebBrowser()));
    EXPECT_TRUE(testenv::LocalFileProbe::showsDrawings(*browser->brwWebBrowser()));
    EXPECT_EQ(testenv::LocalFileProbe::shown(*browser->page()), testenv::LocalFileProbe::expectedShown());
    EXPECT_TRUE(testenv::LocalFileProbe::report(*browser->page(), 2000).isEmpty())
        << browser->page()->title().toStdString();
    EXPECT_EQ(probe.received(), QStringList());
}

TEST_F(PageCommandsTest, EditPageSwitchesDesignModeBothWays)
{
    server.page(QStringLiteral("/e.html"), "<html><head><title>E</title></head><body>edit me</body></html>");
    frmBrowser* browser = open(QStringLiteral("/e.html"));
    ASSERT_NE(browser, nullptr);
    auto* editPage = browser->findChild<QAction*>(QStringLiteral("EditPage"));
    ASSERT_NE(editPage, nullptr);
    const auto designMode = [&](const QString& wanted) {
        auto mode = std::make_shared<QString>();
        return waitFor([&] {
            browser->page()->runJavaScript(QStringLiteral("document.designMode"), QWebEngineScript::ApplicationWorld,
                                           [mode](const QVariant& value) { *mode = value.toString(); });
            return *mode == wanted;
        });
    };
    editPage->trigger();
    EXPECT_TRUE(editPage->isChecked());
    EXPECT_TRUE(designMode(QStringLiteral("on")));
    EXPECT_TRUE(frame->statusText().contains(QStringLiteral("CTRL+S to save CTRL+E To edit/view")));
    editPage->trigger();
    EXPECT_FALSE(editPage->isChecked());
    EXPECT_TRUE(designMode(QStringLiteral("off")));
}

} // namespace

namespace {

TEST_F(PageCommandsTest, AWebNoteIsSavedWhenItsWindowClosesAndOtherPagesAreNot)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    const auto makeNote = [&] { return newNote([&] { browser->mnuFileCreate_Click(); }); };
    // A script's change of a page that is no note (the user types into a note).
    const auto type = [](frmBrowser* window, const QString& text) {
        bool done = false;
        window->page()->runJavaScript(
            QStringLiteral("document.body.appendChild(document.createTextNode(%1)); true").arg(text),
            QWebEngineScript::ApplicationWorld, [&done](const QVariant&) { done = true; });
        return waitFor([&] { return done; });
    };

    frmBrowser* note = makeNote();
    ASSERT_NE(note, nullptr);
    const QString path = QUrl(note->StartingAddress()).isLocalFile() ? QUrl(note->StartingAddress()).toLocalFile()
                                                                      : note->StartingAddress();
    ASSERT_TRUE(testenv::typeAtEndOf(note->brwWebBrowser(), QStringLiteral("body"),
                                     QString::fromUtf8("typed into the note \xC3\xA9")));
    QPointer<frmBrowser> watched(note);
    frame->subWindow(note)->close();
    ASSERT_TRUE(waitFor([&] { return watched.isNull() || watched->isHidden(); }));
    EXPECT_TRUE(read(path).contains(QString::fromUtf8("typed into the note \xC3\xA9")));
    EXPECT_TRUE(read(path).contains(QStringLiteral(" Web Notes and Drop objects</P>"), Qt::CaseInsensitive))
        << "the whole page is kept";

    // A local page that is no note closes at once and its file stays as it was.
    QTemporaryDir folder;
    const QString page = QDir(folder.path()).filePath(QStringLiteral("plain.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body>plain</body></html>");
    file.close();
    browser->openFile(page);
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(page) && !browser->Busy(); }));
    ASSERT_TRUE(type(browser, QStringLiteral("'changed'")));
    QPointer<frmBrowser> plain(browser);
    frame->subWindow(browser)->close();
    EXPECT_TRUE(plain.isNull() || plain->isHidden()) << "no save to wait for";
    EXPECT_EQ(read(page), QStringLiteral("<html><body>plain</body></html>"));

    // Closing the program with a note open saves the note and then closes the program.
    frmBrowser* last = makeNote();
    ASSERT_NE(last, nullptr);
    const QString lastPath = QUrl(last->StartingAddress()).isLocalFile() ? QUrl(last->StartingAddress()).toLocalFile()
                                                                          : last->StartingAddress();
    ASSERT_TRUE(testenv::typeAtEndOf(last->brwWebBrowser(), QStringLiteral("body"), QStringLiteral("kept at the end")));
    frame->close();
    ASSERT_TRUE(waitFor([&] { return !frame->isVisible(); }));
    EXPECT_TRUE(read(lastPath).contains(QStringLiteral("kept at the end")));
}

// A web note is a file the window made under a name of its own in Links (a new note, a
// note kept of the page shown). A link put under that name while the note is open is
// never written through by the note's save, whether by Ctrl+S or by closing the window:
// the file the link leads to keeps its bytes and the link stays.
TEST_F(PageCommandsTest, ANoteWindowNeverWritesItsNoteThroughALinkPlantedThere)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath(QStringLiteral("diary.html"));
    const QByteArray diary = "<html><body>my diary</body></html>";
    const struct {
        const char* what;
        std::function<void()> command;
        bool byClosing;
    } rows[] = {
        {"new web notes, saved with Ctrl+S", [&] { browser->mnuFileCreate_Click(); }, false},
        {"a note kept of the page, saved by closing", [&] { browser->AddSiteToIEList_Click(3); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        frmBrowser* note = newNote(row.command);
        ASSERT_NE(note, nullptr);
        const QString path = QUrl(note->StartingAddress()).isLocalFile() ? QUrl(note->StartingAddress()).toLocalFile()
                                                                          : note->StartingAddress();
        ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(diary);
        file.close();
        ASSERT_TRUE(testenv::typeAtEndOf(note->brwWebBrowser(), QStringLiteral("body"), QStringLiteral("typed")));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(victim, path));
        std::optional<bool> saved;
        QObject::connect(note, &frmBrowser::pageSaved, note, [&saved](const QString&, bool ok) { saved = ok; });
        testenv::MessageRecorder answers(platform::MsgAnswer::Yes);
        if (row.byClosing)
            frame->subWindow(note)->close();
        else
            note->mnuFileSave_Click();
        ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        EXPECT_FALSE(*saved);
        EXPECT_EQ(read(victim).toUtf8(), diary);
        EXPECT_EQ(QFile::symLinkTarget(path), victim);
        // The window goes (its note saved anew where the link was) before the next row.
        ASSERT_TRUE(QFile::remove(path));
        QPointer<frmBrowser> going(note);
        frame->subWindow(note)->close();
        ASSERT_TRUE(waitFor([&] { return going.isNull() || going->isHidden(); }));
    }
}

TEST_F(PageCommandsTest, SavingInPlaceWritesOnlyWebPages)
{
    // A style sheet or a picture the window shows is a file of its own: Save leaves it as it was.
    QTemporaryDir folder;
    const QString sheet = QDir(folder.path()).filePath(QStringLiteral("site.css"));
    QImage(4, 4, QImage::Format_RGB32).save(QDir(folder.path()).filePath(QStringLiteral("dot.png")));
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("body { color: red; }\n");
    file.close();
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    for (const QString& name : {QStringLiteral("site.css"), QStringLiteral("dot.png")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(folder.path()).filePath(name);
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        browser->Navigate(QUrl::fromLocalFile(path).toString());
        ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy(); }));
        std::optional<bool> saved;
        const auto connection =
            QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
        browser->mnuFileSave_Click();
        ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        QObject::disconnect(connection);
        EXPECT_FALSE(*saved);
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
    }

    // A web page is written back in the character set it was read in: a page of
    // plain ASCII declaring a Western one keeps its "é" a Western byte.
    const QString page = QDir(folder.path()).filePath(QStringLiteral("western.html"));
    QFile western(page);
    ASSERT_TRUE(western.open(QIODevice::WriteOnly));
    western.write("<html><head><meta charset=\"iso-8859-1\"><title>W</title></head><body><p>caf&eacute;</p></body></html>");
    western.close();
    browser->openFile(page);
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(page) && !browser->Busy(); }));
    // An "é" typed into the page goes in as a Western byte too (the page's one line is
    // the line the user changed).
    browser->setEditing(true);
    ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("p"), QStringLiteral("\u00e9")));
    std::optional<bool> saved;
    const auto connection =
        QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
    browser->mnuFileSave_Click();
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    QObject::disconnect(connection);
    EXPECT_TRUE(*saved);
    ASSERT_TRUE(western.open(QIODevice::ReadOnly));
    const QByteArray written = western.readAll();
    EXPECT_TRUE(written.contains("caf\xE9\xE9</p>")) << written.toStdString();
}

// The link reports of a local page name its files by their own addresses,
// never by the address the window shows the page at.
TEST_F(PageCommandsTest, ReportsOfALocalPageNameItsFilesByTheirOwnAddresses)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("files.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><head><title>Files</title></head><body><a href=\"a.zip\">a</a>"
                   "<script>document.title = 'Files ran';</script></body></html>");
    }
    browser->openFile(path);
    ASSERT_TRUE(waitFor([&] { return browser->page()->title() == QLatin1String("Files ran") && !browser->Busy(); }));
    const QString own = QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("a.zip"))).toString();
    const QString textFile = platform::Folders::suitePath(QStringLiteral("Temp/Page_Links.txt"));
    struct Report {
        const char* name;
        std::function<void()> command;
        QString file;
    } reports[] = {{"Page Downloads", [&] { browser->mnuViewDownloads_Click(); }, linksFile()},
                   {"Page Links as Page", [&] { browser->mnuViewLinkPage_Click(); }, linksFile()},
                   {"Page Links as Text", [&] { browser->PageLinks_Click(); }, textFile}};
    for (const Report& report : reports) {
        SCOPED_TRACE(report.name);
        QFile::remove(report.file);
        report.command();
        ASSERT_TRUE(waitFor([&] { return QFileInfo(report.file).size() > 0; }));
        const QString text = read(report.file);
        EXPECT_TRUE(text.contains(own)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(platform::LocalFrames::scheme()))) << text.toStdString();
    }
}

// A local page in a browser window: no context its script runs in reads a file
// of its tree or sends anything out.
TEST_F(PageCommandsTest, NoContextOfALocalPageInABrowserWindowReadsOrSends)
{
    testenv::ScriptContextsProbe probe;
    ASSERT_TRUE(probe.valid());
    Module1::OpenBrowserWindow(*frame, probe.pagePath(), 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    probe.expectNothingReadOrSent(*browser->page());
}

// A local page's script that sends the window to a web address is refused,
// and the window stays at the local page: its address box names the page,
// not the address the script made (with what it carried), so Enter sends
// nothing either.
TEST_F(PageCommandsTest, AScriptsRefusedStepToTheWebLeavesTheLocalPageShown)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("away.htm"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<html><head><title>Away</title></head><body><script>addEventListener('load', () =>"
                                  " setTimeout(() => { location.href = '%1/away?k=SECRET-77'; document.title = 'tried'; },"
                                  " 0));</script></body></html>")
                       .arg(server.base())
                       .toUtf8());
    }
    server.requested.clear();
    QSignalSpy started(browser->page(), &QWebEnginePage::loadStarted);
    QSignalSpy loaded(browser->page(), &QWebEnginePage::loadFinished);
    browser->openFile(path);
    ASSERT_TRUE(waitFor([&] { return browser->page()->title() == QLatin1String("tried"); }));
    // A step the engine started ends (refused) before the window is looked at.
    if (started.size() > 1)
        ASSERT_TRUE(waitFor([&] { return loaded.size() >= started.size(); }));
    auto* box = browser->findChild<QComboBox*>(QStringLiteral("cboAddress"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()), QUrl::fromLocalFile(path));
    EXPECT_EQ(box->currentText(), path);
    EXPECT_FALSE(box->currentText().contains(QLatin1String("SECRET-77")));
    // (The web page shown before asks for its icon, maybe only now.)
    server.requested.removeAll(QStringLiteral("/favicon.ico"));
    EXPECT_EQ(server.requested, QStringList());
}

// Save of a local page whose load has not ended (the user pressed Stop, or did
// not wait), with nothing typed, leaves the file as it was read, asking
// nothing: what the page's scripts built is no change of the user's. Its
// scripts add a menu and change the title while pictures they keep adding hold
// the load open (the save wrote all of that into the file, or asked whether to).
TEST_F(PageCommandsTest, SavingALocalPageBeforeItsLoadEndsWritesNothingItsScriptsBuilt)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(QImage(400, 400, QImage::Format_RGB32).save(QDir(folder.path()).filePath(QStringLiteral("big.png"))));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("menu.html"));
    const QByteArray original =
        "<html><head><title>Mine</title></head><body><p>mine</p><script>\n"
        "document.title = 'Scripted';\n"
        "document.body.insertAdjacentHTML('afterbegin', '<div id=\"menu\">MENU</div>');\n"
        "let n = 0;\n"
        "const more = () => { if (window.halt) return; const i = document.createElement('img');\n"
        "  i.onload = more; i.onerror = more; i.src = 'big.png?' + ++n; document.body.appendChild(i); };\n"
        "more();\n"
        "</script></body></html>\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    const auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto save = [&] {
        std::optional<bool> saved;
        const auto connection =
            QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
        browser->mnuFileSave_Click();
        EXPECT_TRUE(waitFor([&] { return saved.has_value(); }));
        QObject::disconnect(connection);
        return saved.value_or(false);
    };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "after Stop" : "while loading");
        browser->openFile(path);
        ASSERT_TRUE(waitFor([&] { return browser->page()->title() == QLatin1String("Scripted"); }));
        if (stop) {
            browser->tbToolBar_ButtonClick(QStringLiteral("Stop"));
            ASSERT_TRUE(waitFor([&] { return !browser->Busy(); }));
        } else {
            ASSERT_TRUE(browser->Busy());
        }
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        EXPECT_TRUE(save());
        EXPECT_EQ(bytes(), original);
        EXPECT_TRUE(yes.shown.isEmpty()) << yes.shown.value(0).text.toStdString();
        // The next opening of the same file must be seen by its own title: the one
        // this document set would pass a wait made before the new one was even loaded.
        browser->page()->runJavaScript(QStringLiteral("window.halt = true; document.title = 'Halted';"),
                                       QWebEngineScript::MainWorld);
        ASSERT_TRUE(waitFor([&] { return browser->page()->title() == QLatin1String("Halted"); }));
    }
}

// Save of a local page that another program changed since the window showed it or
// last saved it (the instant that save was done too) asks first before it writes what
// the user typed: "No" keeps the other program's line, "Yes" writes the typing into the
// file as it is now; a page no one touched is saved without a question.
TEST_F(PageCommandsTest, SavingInPlaceAsksWhenAnotherProgramChangedThePage)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("notes.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>N</title></head><body><p>mine</p></body></html>\n");
    file.close();
    browser->openFile(path);
    ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy(); }));
    const auto save = [&] {
        std::optional<bool> saved;
        const auto connection =
            QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
        browser->mnuFileSave_Click();
        EXPECT_TRUE(waitFor([&] { return saved.has_value(); }));
        QObject::disconnect(connection);
        return saved.value_or(false);
    };
    const auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        testenv::MessageRecorder none;
        EXPECT_TRUE(save());
        EXPECT_TRUE(none.shown.isEmpty());
    }
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("<!-- another program's line -->\n");
    file.close();
    const QByteArray changed = bytes();
    browser->setEditing(true); // Ctrl+E
    ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("p"), QStringLiteral("X")));
    {
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        EXPECT_FALSE(save());
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_TRUE(no.shown[0].text.contains(QStringLiteral("has been changed by another program")))
            << no.shown[0].text.toStdString();
    }
    EXPECT_EQ(bytes(), changed);
    {
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        EXPECT_TRUE(save());
        EXPECT_EQ(yes.shown.size(), 1);
    }
    // The save puts the user's typing into the file as it is now, so what the other
    // program wrote is kept beside it.
    EXPECT_TRUE(bytes().contains("another program's line"));
    EXPECT_TRUE(bytes().contains("<p>mineX</p>")) << bytes().toStdString();

    // Another program that appends the instant a save is done (a watcher acting when the
    // file is closed): the window does not take the line for its own write, and the next
    // save asks; No leaves the file as the other program left it.
    ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("p"), QStringLiteral("Y")));
    {
        testenv::AppendingWatcher watcher(path, testenv::AppendingWatcher::When::AfterTheWrite);
        testenv::MessageRecorder none;
        EXPECT_TRUE(save());
        EXPECT_TRUE(none.shown.isEmpty()) << none.shown.value(0).text.toStdString();
        ASSERT_TRUE(watcher.appended());
    }
    const QByteArray appended = bytes();
    ASSERT_TRUE(appended.contains("<p>mineXY</p>")) << appended.toStdString();
    ASSERT_TRUE(appended.endsWith(testenv::AppendingWatcher::kLine));
    ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("p"), QStringLiteral("Z")));
    {
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        EXPECT_FALSE(save());
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_TRUE(no.shown[0].text.contains(QStringLiteral("has been changed by another program")))
            << no.shown[0].text.toStdString();
    }
    EXPECT_EQ(bytes(), appended);
}

// Typing at the end of a line of a paragraph whose text runs over several lines of the
// file writes the typed letter alone: the paragraph's line ends stay where the file has
// them (the engine spells the blanks beside its edit as spaces), as does every other byte.
TEST_F(PageCommandsTest, TypingIntoAParagraphOfSeveralLinesKeepsItsLineEnds)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    const struct {
        const char* name;
        QByteArray page;
        const char* after; // where the letter is typed: at the end of a line of the paragraph
    } rows[] = {
        {"two lines", "<html><head><title>N</title></head><body>\n<p id=\"p\">The first line of it\n"
                      "and the second line.</p>\n<p>After.</p>\n</body></html>\n", "of it"},
        {"CR LF and an indented line", "<html>\r\n<head><title>N</title></head>\r\n<body>\r\n<p id=\"p\">One line\r\n"
                                       "   <b>two</b> and\r\nthree</p>\r\n</body>\r\n</html>\r\n", " and"},
        {"letters past ASCII", "<html><head><meta charset=\"utf-8\"><title>N</title></head><body>\n<p>Before.</p>\n"
                               "<p id=\"p\">Caf\xC3\xA9 au lait\nand cr\xC3\xA8me.</p>\n</body></html>\n", "au lait"},
        {"the paragraph's end", "<html><head><title>N</title></head><body>\n<p id=\"p\">The first line of it\n"
                                "and the second line.</p>\n</body></html>\n", "line."},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(folder.path()).filePath(QStringLiteral("lines%1.html").arg(++number));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(row.page);
        }
        browser->setEditing(false);
        browser->openFile(path);
        ASSERT_TRUE(waitFor([&] {
            return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy();
        }));
        browser->setEditing(true);
        ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("#p"), QStringLiteral("X"),
                                         QString::fromUtf8(row.after)));
        std::optional<bool> saved;
        const auto connection =
            QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
        {
            testenv::MessageRecorder none;
            browser->mnuFileSave_Click();
            EXPECT_TRUE(waitFor([&] { return saved.has_value(); }));
            EXPECT_TRUE(none.shown.isEmpty());
        }
        QObject::disconnect(connection);
        EXPECT_TRUE(saved.value_or(false));
        // Everything but the typed letter is the file as it was.
        QByteArray expected = row.page;
        const QByteArray after(row.after);
        expected.insert(expected.indexOf(after, expected.indexOf("id=\"p\"")) + after.size(), "X");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), expected);
    }
}

// A page in a charset other than UTF-8 and Windows-1252 is saved in place in that charset:
// its letters stay the charset's bytes (as iconv reads them back), not references under a
// Western reading of the file, and a page saved as it was read keeps its bytes.
TEST_F(PageCommandsTest, SavingInPlaceWritesThePageInTheCharsetItDeclares)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    for (const testenv::CharsetPage& charset : testenv::kCharsetPages) {
        SCOPED_TRACE(charset.charset);
        const QByteArray utf8 = "<html><head><meta charset=\"" + QByteArray(charset.charset)
                                + "\"><title>T</title></head><body><p>" + charset.native + "</p></body></html>";
        const std::optional<QByteArray> bytes = testenv::iconv(utf8, QStringLiteral("UTF-8"),
                                                               QString::fromLatin1(charset.charset));
        ASSERT_TRUE(bytes.has_value());
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(charset.charset) + ".html");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*bytes);
        file.close();
        browser->openFile(path);
        ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy(); }));
        std::optional<bool> saved;
        const auto connection =
            QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
        browser->mnuFileSave_Click();
        ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        QObject::disconnect(connection);
        EXPECT_TRUE(*saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.close();
        EXPECT_EQ(written, *bytes);
        EXPECT_TRUE(testenv::readBackInCharset(written, charset).contains(QByteArray("<p>") + charset.native + "</p>"))
            << written.toStdString();
    }
}

TEST_F(PageCommandsTest, PicturesGoToThePictureEditor)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    const QString bmp = QDir(folder.path()).filePath(QStringLiteral("dot.bmp"));
    const QString gif = QDir(folder.path()).filePath(QStringLiteral("dot.GIF"));
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(bmp, "BMP"));
    ASSERT_TRUE(image.save(gif, "PNG")); // read by content, whatever the name says

    browser->openFile(bmp);
    ASSERT_NE(frame->pictureEditor(), nullptr);
    EXPECT_TRUE(frame->pictureEditor()->isVisible());
    EXPECT_EQ(frame->pictureEditor()->currentPath(), bmp);
    EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()), QUrl(server.url(QStringLiteral("/a.html")))) << "the page stays";

    browser->cboAddress()->setEditText(gif);
    browser->mnuFileComplete_Click();
    EXPECT_EQ(frame->pictureEditor()->currentPath(), gif);

    const QString broken = QDir(folder.path()).filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    browser->openFile(broken);
    EXPECT_EQ(frame->pictureEditor()->currentPath(), gif) << "the editor keeps its picture";
    EXPECT_TRUE(frame->pictureEditor()->isVisible());

    frame->pictureEditor()->showMinimized();
    browser->findChild<QAction*>(QStringLiteral("mnuToolsImagedit"))->trigger();
    EXPECT_FALSE(frame->pictureEditor()->isMinimized());
    EXPECT_EQ(browser->findChild<QAction*>(QStringLiteral("mnuToolsImagedit"))->text(), QStringLiteral("Quarn &Paint "));
}

TEST_F(PageCommandsTest, WordOpensAShortcutToTheAddressBoxText)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir tools;
    ASSERT_TRUE(testenv::installRecorder(tools.path(), QStringLiteral("soffice")));
    const QString record = QDir(tools.path()).filePath(QStringLiteral("starts.txt"));
    qputenv("VELMORA_RECORD_FILE", record.toLocal8Bit());
    browser->setOfficeSuite(platform::OfficeSuite(QDir(tools.path()).filePath(QStringLiteral("soffice"))));
    const QString typed = QStringLiteral("http://typed.example/not visited");
    browser->cboAddress()->setEditText(typed);

    browser->findChild<QAction*>(QStringLiteral("mnuFileWord"))->trigger();
    const QString shortcut = platform::Folders::suitePath(QStringLiteral("Temp/SEND.URL"));
    EXPECT_EQ(testenv::waitForStarts(record, 1), (QList<QStringList>{{shortcut}}));
    QFile file(shortcut);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), platform::InternetShortcut::bytes(typed));
    qunsetenv("VELMORA_RECORD_FILE");

    browser->setOfficeSuite(platform::OfficeSuite(QString()));
    browser->mnuFileWord_Click();
    EXPECT_TRUE(frame->statusText().endsWith(QStringLiteral(" This option Need Microsoft Word 9.0 or later !!!")))
        << frame->statusText().toStdString();
}

} // namespace

namespace {

TEST_F(PageCommandsTest, KeptNoteKeepsItsLinksAndAsksToSaveWhatWasTyped)
{
    server.page(QStringLiteral("/sub/page.html"),
                "<html><head><title>Sub</title></head><body><a href=\"x/a.html\">rel</a> <a href=\"/root.html\">root</a> "
                "<a href=\"#top\">top</a> <img src=\"pic.png\"> <img srcset=\"one.png 1x, /two.png 2x\"></body></html>");
    frmBrowser* browser = open(QStringLiteral("/sub/page.html"));
    ASSERT_NE(browser, nullptr);
    const int count = int(frame->children().size());
    browser->AddSiteToIEList_Click(3);
    ASSERT_TRUE(waitFor([&] { return frame->children().size() > count; }));
    QPointer<frmBrowser> note = dynamic_cast<frmBrowser*>(frame->children().last());
    ASSERT_NE(note, nullptr);
    const QString path = note->StartingAddress();
    const QString kept = read(path);
    for (const QString& address :
         {"href=\"" + server.url("/sub/x/a.html") + "\"", "href=\"" + server.url("/root.html") + "\"",
          QStringLiteral("href=\"#top\""), "src=\"" + server.url("/sub/pic.png") + "\"",
          "srcset=\"" + server.url("/sub/one.png") + " 1x, " + server.url("/two.png") + " 2x\""}) {
        EXPECT_TRUE(kept.contains(address)) << address.toStdString() << "\n" << kept.toStdString();
    }

    // Typing into the note, then closing its window.
    const auto inPage = [&](const QString& script) {
        auto result = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        note->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result, done](const QVariant& v) {
            *result = v;
            *done = true;
        });
        EXPECT_TRUE(waitFor([&] { return *done; }));
        return *result;
    };
    ASSERT_TRUE(waitFor([&] { return note->isEditing() && inPage("window.velmoraNoteSaved !== undefined").toBool(); }));
    ASSERT_TRUE(testenv::typeAtEndOf(note->brwWebBrowser(), QStringLiteral("body"), QStringLiteral("typed words")));
    ASSERT_TRUE(inPage("document.body.textContent").toString().contains("typed words"));
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
        frame->subWindow(note)->close();
        ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }));
        EXPECT_EQ(boxes.shown.first().buttons, platform::MsgButtons::YesNoCancel);
        EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("Save"))) << boxes.shown.first().text.toStdString();
    }
    ASSERT_TRUE(note) << "Cancel keeps the note open";
    EXPECT_FALSE(read(path).contains(QStringLiteral("typed words")));
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        frame->subWindow(note)->close();
        ASSERT_TRUE(waitFor([&] { return !note; }));
        EXPECT_EQ(boxes.shown.size(), 1);
    }
    EXPECT_TRUE(read(path).contains(QStringLiteral("typed words")));
    EXPECT_TRUE(read(path).contains("href=\"" + server.url("/sub/x/a.html") + "\""));
}

} // namespace

namespace {

TEST_F(PageCommandsTest, TheTwoAddToFavoritesItemsDoDifferentThings)
{
    server.page(QStringLiteral("/fav.html"), "<html><head><title>Fav Page</title></head><body>f</body></html>");
    frmBrowser* browser = open(QStringLiteral("/fav.html"));
    ASSERT_NE(browser, nullptr);
    const QString favorites = platform::Folders::suitePath(QStringLiteral("Favorites"));
    ASSERT_TRUE(QDir().mkpath(favorites + QStringLiteral("/Work")));
    QAction* dialogItem = browser->findChild<QAction*>(QStringLiteral("AddSiteToIEList2"));
    QAction* fileItem = browser->findChild<QAction*>(QStringLiteral("AddSiteToIEList1"));
    EXPECT_EQ(dialogItem->text(), QStringLiteral("Add to F&avorites"));
    EXPECT_EQ(fileItem->text(), QStringLiteral("Add to &Favorites"));

    // "Add to F&avorites": the Add Favorite dialog, a name and a folder of the Favorites.
    dialogItem->trigger();
    QDialog* dialog = browser->findChild<QDialog*>(QStringLiteral("AddFavorite"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("FavoriteName"));
    EXPECT_EQ(name->text(), QStringLiteral("Fav Page"));
    name->setText(QStringLiteral("Mine"));
    auto* folders = dialog->findChild<QListWidget*>(QStringLiteral("CreateIn"));
    const QList<QListWidgetItem*> work = folders->findItems(QStringLiteral("Work"), Qt::MatchExactly);
    ASSERT_EQ(work.size(), 1);
    folders->setCurrentItem(work.first());
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QFile shortcut(favorites + QStringLiteral("/Work/Mine.url"));
    ASSERT_TRUE(shortcut.open(QIODevice::ReadOnly));
    EXPECT_EQ(shortcut.readAll(), platform::InternetShortcut::bytes(server.url(QStringLiteral("/fav.html"))));
}

} // namespace

namespace {

// A favourite's name is the user's words: its dots stay ("Flask 2.2 release notes" was
// cut to "Flask 2.url"), and a name that would leave the Favorites folder or begin with a
// dot is kept inside it, visible. A bookmark file's titles are read the same way, with
// their character references decoded.
TEST_F(PageCommandsTest, FavouriteNamesKeepTheirDotsAndNeverHideOrLeaveTheFolder)
{
    server.page(QStringLiteral("/fav.html"), "<html><head><title>Fav Page</title></head><body>f</body></html>");
    frmBrowser* browser = open(QStringLiteral("/fav.html"));
    ASSERT_NE(browser, nullptr);
    const QString favorites = platform::Folders::suitePath(QStringLiteral("Favorites"));
    ASSERT_TRUE(QDir().mkpath(favorites));
    QDir(favorites).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(favorites));
    const QByteArray shortcut = platform::InternetShortcut::bytes(server.url(QStringLiteral("/fav.html")));
    struct Row {
        const char* typed;
        const char* written;
    };
    const Row rows[] = {
        {"Flask 2.2 release notes", "Flask 2.2 release notes.url"},
        {"../../../escaped fav", "escaped fav.url"},
        {".hidden", "hidden.url"},
        {"v1.0.url", "v1.0.url"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        browser->findChild<QAction*>(QStringLiteral("AddSiteToIEList2"))->trigger();
        QDialog* dialog = browser->findChild<QDialog*>(QStringLiteral("AddFavorite"));
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("FavoriteName"))->setText(QString::fromUtf8(row.typed));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        ASSERT_TRUE(waitFor([&] { return !browser->findChild<QDialog*>(QStringLiteral("AddFavorite")); }));
        QFile file(QDir(favorites).filePath(QString::fromUtf8(row.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << QDir(favorites).entryList(QDir::Files | QDir::Hidden).join(u'|').toStdString();
        EXPECT_EQ(file.readAll(), shortcut);
    }
    EXPECT_EQ(QDir(favorites).entryList(QDir::Files | QDir::Hidden).size(), std::size(rows));
    EXPECT_TRUE(QDir(favorites).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());

    QTemporaryDir from;
    const QString bookmarks = QDir(from.path()).filePath(QStringLiteral("bookmarks.htm"));
    QFile file(bookmarks);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
               "<DT><A HREF=\"http://a.example/\">../outside</A>\n"
               "<DT><A HREF=\"http://b.example/\">Caf&eacute; &amp; Cr&egrave;me 1.5</A>\n"
               "<DT><H3>../../up</H3>\n<DL><p>\n<DT><A HREF=\"http://c.example/\">.dot</A>\n</DL><p>\n"
               "</DL><p>\n");
    file.close();
    ASSERT_TRUE(browser->importFavorites(bookmarks));
    for (const auto& [name, address] : {std::pair{QStringLiteral("outside.url"), "http://a.example/"},
                                        std::pair{QString::fromUtf8("Caf\u00e9 & Cr\u00e8me 1.5.url"), "http://b.example/"},
                                        std::pair{QStringLiteral("up/dot.url"), "http://c.example/"}}) {
        SCOPED_TRACE(name.toStdString());
        QFile imported(QDir(favorites).filePath(name));
        ASSERT_TRUE(imported.open(QIODevice::ReadOnly))
            << QDir(favorites).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u'|').toStdString();
        EXPECT_EQ(imported.readAll(), platform::InternetShortcut::bytes(QString::fromLatin1(address)));
    }
    QDirIterator all(platform::Folders::suiteRoot(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        EXPECT_FALSE(path.endsWith(QLatin1String(".url")) && !path.startsWith(favorites + QLatin1Char('/')))
            << path.toStdString();
    }
    EXPECT_TRUE(QDir(favorites).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A note reopened by Favorites › Open Web Notes, Ctrl+E, typing, then its window or the
// program closed: the typing went without a question and the note stayed unchanged
// (only a note just made asked). It now asks as every note window does: Cancel keeps
// the window and leaves the file byte for byte as it was; Yes at the program's close
// writes the typing and closes the program.
TEST_F(PageCommandsTest, ANoteReopenedByOpenWebNotesAsksBeforeItsTypingGoes)
{
    server.page(QStringLiteral("/s.html"), "<html><head><title>S</title></head><body>s</body></html>");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Day01-02-26_10-00 kept.html"));
    const QByteArray kept = "<html><head><title>Kept</title></head><body><p>kept note</p></body></html>";
    {
        QFile note(path);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(kept);
    }
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QPointer<frmBrowser> browser = open(QStringLiteral("/s.html"));
    ASSERT_NE(browser, nullptr);
    browser->openWebNote(path);
    const auto inPage = [&](const QString& script) {
        auto result = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result, done](const QVariant& v) {
            *result = v;
            *done = true;
        });
        EXPECT_TRUE(waitFor([&] { return *done; }));
        return *result;
    };
    ASSERT_TRUE(waitFor([&] {
        return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy() &&
               inPage(QStringLiteral("window.velmoraNoteSaved !== undefined")).toBool();
    }));
    browser->setEditing(true); // Ctrl+E
    ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("body"), QStringLiteral("typed words")));
    ASSERT_TRUE(inPage("document.body.textContent").toString().contains("typed words"));
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
        frame->subWindow(browser)->close();
        ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }));
        EXPECT_EQ(boxes.shown.first().buttons, platform::MsgButtons::YesNoCancel);
        EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("web note"))) << boxes.shown.first().text.toStdString();
    }
    ASSERT_TRUE(browser) << "Cancel keeps the window";
    EXPECT_EQ(bytes(), kept);
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        frame->close();
        ASSERT_TRUE(waitFor([&] { return !frame->isVisible(); }));
        EXPECT_EQ(boxes.shown.size(), 1);
    }
    EXPECT_TRUE(bytes().contains("typed words")) << bytes().toStdString();
}

} // namespace

namespace {

// A local page whose script adds a line at each opening, edited and saved in a browser
// window: the save wrote the page as the engine held it, so the script's line was
// baked into the file (and came twice at the next opening and save), and the engine's
// spelling replaced the file's on every line. The file now keeps its own bytes and
// takes only the line typed in, at each save.
TEST_F(PageCommandsTest, SavingALocalPageWritesItsFileAndTheTypingNotWhatItsScriptBuilt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("manual.html"));
    const QByteArray original = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Manual</title>\r\n"
                                "<script src=built.js></script>\r\n</head>\r\n<body>\r\n"
                                "<h1 class=top>Manual</h1>\r\n<p id=p>Some words</p>\r\n<P>Tail line</P>\r\n"
                                "</body>\r\n</html>\r\n";
    const auto writeFile = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(writeFile(path, original));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("built.js")),
                          "addEventListener('DOMContentLoaded', function () {"
                          " var d = document.createElement('div'); d.textContent = 'BUILT';"
                          " document.body.appendChild(d); });\n"));
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    const auto inPage = [&](const QString& script) {
        auto result = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result, done](const QVariant& v) {
            *result = v;
            *done = true;
        });
        EXPECT_TRUE(waitFor([&] { return *done; }));
        return *result;
    };
    QByteArray expected = original;
    const struct {
        const char* word;
        const char* lineBefore;
        const char* lineAfter; // as the engine writes the line typed in
    } rounds[] = {
        {" TYPED", "<p id=p>Some words</p>", "<p id=\"p\">Some words TYPED</p>"},
        {" MORE", "<p id=\"p\">Some words TYPED</p>", "<p id=\"p\">Some words TYPED MORE</p>"},
    };
    for (const auto& round : rounds) {
        const char* word = round.word;
        SCOPED_TRACE(word);
        // Opened anew from another page, so that its script runs again.
        browser->Navigate(server.url(QStringLiteral("/a.html")));
        ASSERT_TRUE(waitFor([&] {
            return browser->page()->url() == QUrl(server.url(QStringLiteral("/a.html"))) && !browser->Busy();
        }));
        browser->openFile(path);
        ASSERT_TRUE(waitFor([&] {
            return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy() &&
                   inPage(QStringLiteral("document.body.textContent.indexOf('BUILT') >= 0")).toBool();
        }));
        ASSERT_EQ(inPage(QStringLiteral("document.body.textContent.split('BUILT').length - 1")).toInt(), 1);
        browser->setEditing(true); // Ctrl+E
        ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("#p"), QString::fromLatin1(word)));
        std::optional<bool> saved;
        const auto connection =
            QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
        browser->mnuFileSave_Click();
        ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        QObject::disconnect(connection);
        ASSERT_TRUE(*saved);
        // Only the typed line changed, spelled as the engine writes it.
        ASSERT_TRUE(expected.contains(round.lineBefore));
        expected.replace(round.lineBefore, round.lineAfter);
        EXPECT_EQ(bytes(), expected) << bytes().toStdString();
    }
}

} // namespace

namespace {

// A local page whose script fills its contents list and takes out a line asking for
// scripts, right beside the paragraph typed in, saved twice: the file keeps its own
// empty list and the line the script took out, and takes only the typed line each time
// (the list the script filled was written into the file, and the line it took out was
// lost while the old paragraph came twice).
TEST_F(PageCommandsTest, SavingALocalPageKeepsWhatItsScriptChangedBesideTheTypingOutOfTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("guide.html"));
    const QByteArray original = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Guide</title>\r\n"
                                "<script src=toc.js></script>\r\n</head>\r\n<body>\r\n"
                                "<h1 class=top>Guide</h1>\r\n<ul id=toc></ul>\r\n"
                                "<p class=nojs>Turn on scripts for the contents.</p>\r\n"
                                "<p id=p>Some words</p>\r\n<P>Tail line</P>\r\n</body>\r\n</html>\r\n";
    const auto writeFile = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(writeFile(path, original));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("toc.js")),
                          "addEventListener('DOMContentLoaded', function () {"
                          " document.getElementById('toc').innerHTML = '\\n<li>One</li>\\n<li>Two</li>\\n';"
                          " document.querySelector('.nojs').remove(); });\n"));
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    const auto inPage = [&](const QString& script) {
        auto result = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result, done](const QVariant& v) {
            *result = v;
            *done = true;
        });
        EXPECT_TRUE(waitFor([&] { return *done; }));
        return *result;
    };
    browser->openFile(path);
    ASSERT_TRUE(waitFor([&] {
        return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy() &&
               inPage(QStringLiteral("document.querySelectorAll('#toc li').length === 2 && "
                                     "!document.querySelector('.nojs')")).toBool();
    }));
    browser->setEditing(true); // Ctrl+E
    QByteArray expected = original;
    const struct {
        const char* word;
        const char* lineBefore;
        const char* lineAfter; // as the engine writes the line typed in
    } rounds[] = {
        {" TYPED", "<p id=p>Some words</p>", "<p id=\"p\">Some words TYPED</p>"},
        {" MORE", "<p id=\"p\">Some words TYPED</p>", "<p id=\"p\">Some words TYPED MORE</p>"},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.word);
        ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("#p"), QString::fromLatin1(round.word)));
        std::optional<bool> saved;
        const auto connection =
            QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
        browser->mnuFileSave_Click();
        ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        QObject::disconnect(connection);
        ASSERT_TRUE(*saved);
        ASSERT_TRUE(expected.contains(round.lineBefore));
        expected.replace(round.lineBefore, round.lineAfter);
        EXPECT_EQ(bytes(), expected) << bytes().toStdString();
    }
}

} // namespace


namespace {

// A note reopened by Open Web Notes, typed in or not, another page opened in its window
// (the address bar) or not, and then its window closed: typing never goes without a
// question, Cancel keeps the window with the typing shown, and the note's file stays
// byte for byte as it was until the user says Yes; an untouched note asks nothing.
TEST_F(PageCommandsTest, ANoteWindowNeverDropsTypingUnasked)
{
    server.page(QStringLiteral("/s.html"), "<html><head><title>S</title></head><body>s</body></html>");
    const struct {
        const char* name;
        bool typed;
        bool otherPage; // another page opened in the window before its close
        bool asked;
    } rows[] = {
        {"nothing", false, false, false},
        {"another page opened", false, true, false},
        {"note typed", true, false, true},
        {"note typed, another page opened", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("Day01-02-26_10-00 kept.html"));
        const QByteArray kept = "<html><head><title>Kept</title></head><body><p>kept note</p></body></html>";
        {
            QFile note(path);
            ASSERT_TRUE(note.open(QIODevice::WriteOnly));
            note.write(kept);
        }
        const auto bytes = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QPointer<frmBrowser> browser = open(QStringLiteral("/s.html"));
        ASSERT_NE(browser, nullptr);
        browser->openWebNote(path);
        const auto inPage = [&](const QString& script) {
            auto result = std::make_shared<QVariant>();
            auto done = std::make_shared<bool>(false);
            browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                           [result, done](const QVariant& v) {
                                               *result = v;
                                               *done = true;
                                           });
            EXPECT_TRUE(waitFor([&] { return *done; }));
            return *result;
        };
        const QUrl note = QUrl::fromLocalFile(path);
        ASSERT_TRUE(waitFor([&] {
            return platform::LocalFrames::shownUrl(*browser->page()) == note && !browser->Busy() &&
                   inPage(QStringLiteral("window.velmoraNoteSaved !== undefined")).toBool();
        }));
        testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
        if (row.typed) {
            browser->setEditing(true); // Ctrl+E
            ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("body"), QStringLiteral("typed words")));
            ASSERT_TRUE(inPage("document.body.textContent").toString().contains("typed words"));
        }
        if (row.otherPage) {
            const QString other = folder.filePath(QStringLiteral("other.html"));
            {
                QFile file(other);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("<html><head><title>O</title></head><body>other</body></html>");
            }
            browser->Navigate(other);
            // Either the question comes, or the other page is shown.
            ASSERT_TRUE(waitFor([&] {
                return !boxes.shown.isEmpty() || (platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(other) && !browser->Busy());
            }));
            if (!row.typed) {
                // Nothing to lose: the other page shows without a question.
                EXPECT_TRUE(boxes.shown.isEmpty());
                EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()), QUrl::fromLocalFile(other));
            } else {
                ASSERT_EQ(boxes.shown.size(), 1) << "leaving the typed note asks first";
                EXPECT_EQ(boxes.shown.first().buttons, platform::MsgButtons::YesNoCancel);
                EXPECT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == note && !browser->Busy(); }))
                    << "Cancel stays on the note";
                EXPECT_TRUE(inPage("document.body.textContent").toString().contains("typed words"));
            }
            EXPECT_EQ(bytes(), kept);
            boxes.shown.clear();
        }
        frame->subWindow(browser)->close();
        if (row.asked) {
            ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }));
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown.first().buttons, platform::MsgButtons::YesNoCancel);
            ASSERT_TRUE(browser) << "Cancel keeps the window";
            EXPECT_EQ(platform::LocalFrames::shownUrl(*browser->page()), note);
            EXPECT_TRUE(inPage("document.body.textContent").toString().contains("typed words"));
        } else {
            ASSERT_TRUE(waitFor([&] { return !browser; })) << "an untouched note closes at once";
            EXPECT_TRUE(boxes.shown.isEmpty());
        }
        EXPECT_EQ(bytes(), kept) << "cmp";
        if (browser) {
            testenv::MessageRecorder drop(platform::MsgAnswer::No);
            frame->subWindow(browser)->close();
            ASSERT_TRUE(waitFor([&] { return !browser; }));
            EXPECT_EQ(bytes(), kept) << "cmp: No leaves the note as it was";
        }
    }
    // Yes when leaving: the note is written with the typing, then the other page shows.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Day01-02-26_11-00 kept.html"));
    const QString other = folder.filePath(QStringLiteral("other.html"));
    for (const QString& name : {path, other}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><head><title>N</title></head><body><p>kept note</p></body></html>");
    }
    QPointer<frmBrowser> browser = open(QStringLiteral("/s.html"));
    ASSERT_NE(browser, nullptr);
    browser->openWebNote(path);
    const auto inPage = [&](const QString& script) {
        auto result = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result, done](const QVariant& v) {
            *result = v;
            *done = true;
        });
        EXPECT_TRUE(waitFor([&] { return *done; }));
        return *result;
    };
    ASSERT_TRUE(waitFor([&] {
        return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy() &&
               inPage(QStringLiteral("window.velmoraNoteSaved !== undefined")).toBool();
    }));
    browser->setEditing(true);
    ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("body"), QStringLiteral("typed words")));
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        browser->Navigate(other);
        ASSERT_TRUE(waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(other) && !browser->Busy(); }));
        EXPECT_EQ(boxes.shown.size(), 1);
    }
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = saved.readAll();
    EXPECT_TRUE(savedBytes.contains("typed words"));
    // Back on the note, typing in it again is asked about at the window's close.
    browser->tbToolBar_ButtonClick(QStringLiteral("Back"));
    ASSERT_TRUE(waitFor([&] {
        return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy() &&
               inPage(QStringLiteral("window.velmoraNoteSaved !== undefined")).toBool();
    })) << platform::LocalFrames::shownUrl(*browser->page()).toString().toStdString() << " busy " << browser->Busy()
        << " watched " << inPage(QStringLiteral("window.velmoraNoteSaved !== undefined")).toBool();
    browser->setEditing(true);
    ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("body"), QStringLiteral("again")));
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::No);
        frame->subWindow(browser)->close();
        ASSERT_TRUE(waitFor([&] { return !browser; }));
        EXPECT_EQ(boxes.shown.size(), 1) << "the note shown again asks too";
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), savedBytes) << "cmp: No leaves the note as saved";
}

} // namespace

namespace {

// Copies a folder tree (what a link in it names is copied as the file it names).
bool copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyTree(entry.absoluteFilePath(), target)
                          : !QFile::copy(entry.canonicalFilePath(), target))
            return false;
    }
    return true;
}

// Installed documentation copied to a folder of the user's, opened in a browser
// window, its scripts left to build its menus and search boxes, and saved with
// nothing typed: each page stays byte for byte as it was (the save wrote the
// search menu a script built into lmdb's index page).
TEST_F(PageCommandsTest, DocumentationSavedUneditedStaysByteForByte)
{
    server.page(QStringLiteral("/a.html"), "<html><head><title>A</title></head><body>A</body></html>");
    frmBrowser* browser = open(QStringLiteral("/a.html"));
    ASSERT_NE(browser, nullptr);
    const struct {
        const char* folder;
        const char* page;
        const char* built; // run in the page: true once its scripts have built what they build
    } docs[] = {
        {"/usr/share/doc/lmdb-doc/html", "index.html", "document.querySelectorAll('#main-menu li').length > 0"},
        {"/usr/share/doc/python-flask-doc/html", "index.html", "document.readyState === 'complete'"},
        {"/usr/share/doc/python-flask-doc/html", "api.html", "document.readyState === 'complete'"},
    };
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const auto& doc : docs) {
        SCOPED_TRACE(doc.folder + std::string("/") + doc.page);
        ASSERT_TRUE(QFileInfo(QLatin1String(doc.folder)).isDir()) << "scripts/packages.txt installs it";
        const QString copy = home.filePath(QFileInfo(QLatin1String(doc.folder)).dir().dirName());
        if (!QFileInfo::exists(copy))
            ASSERT_TRUE(copyTree(QLatin1String(doc.folder), copy));
        const QString path = QDir(copy).filePath(QLatin1String(doc.page));
        const auto bytes = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray original = bytes();
        ASSERT_FALSE(original.isEmpty());
        browser->openFile(path);
        ASSERT_TRUE(waitFor([&] {
            if (platform::LocalFrames::shownUrl(*browser->page()) != QUrl::fromLocalFile(path) || browser->Busy())
                return false;
            const std::optional<QVariant> built = testenv::runPageScript(
                browser->page(), QLatin1String(doc.built), QWebEngineScript::MainWorld, 5000);
            return built && built->toBool();
        }));
        testenv::MessageRecorder none;
        std::optional<bool> saved;
        const auto connection =
            QObject::connect(browser, &frmBrowser::pageSaved, [&saved](const QString&, bool ok) { saved = ok; });
        browser->mnuFileSave_Click();
        ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        QObject::disconnect(connection);
        EXPECT_TRUE(*saved);
        EXPECT_TRUE(none.shown.isEmpty());
        EXPECT_EQ(bytes(), original);
    }
}

} // namespace

namespace {

// Chooses `name` in the next Save Web Page dialog, with the form `filter` selected.
void answerSaveDialog(const QString& name, const QString& filter, bool* answered)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, name, filter, answered] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            *answered = true;
            timer->deleteLater();
            EXPECT_TRUE(dialog->nameFilters().contains(filter)) << dialog->nameFilters().join(u'|').toStdString();
            dialog->selectNameFilter(filter);
            // Typed into the name box, as the user does (after the form: choosing a form
            // puts its extension on the name shown).
            auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(typed, nullptr);
            if (typed)
                typed->setText(name);
            // As the dialog's Save button does (its accept is not public).
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
    });
    timer->start(20);
}

} // namespace

// Save As offered only the complete page, and a name typed with ".txt" still got the
// whole page and a folder of its parts. Each form of the list writes what it says, and a
// ".txt" name is the page's text whatever the list shows.
TEST_F(PageCommandsTest, SaveAsWritesThePageInTheFormChosen)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    server.page(QStringLiteral("/pic.png"), png, "image/png");
    server.page(QStringLiteral("/forms.html"),
                "<html><head><title>Forms</title></head><body><p>Saved words</p><img src=\"pic.png\"></body></html>");
    frmBrowser* browser = open(QStringLiteral("/forms.html"));
    ASSERT_NE(browser, nullptr);
    const QStringList forms = {QStringLiteral("Web Page, complete (*.htm *.html)"),
                               QStringLiteral("Web Page, HTML only (*.htm *.html)"), QStringLiteral("Text File (*.txt)")};
    QTemporaryDir folder;
    struct Row {
        const char* typed;
        int form;
        const char* written;
        bool markup;
        bool parts;
    };
    const Row rows[] = {
        {"typed.txt", 0, "typed.txt", false, false},
        {"shouting.TXT", 1, "shouting.TXT", false, false},
        {"plain", 2, "plain.txt", false, false},
        {"only.htm", 1, "only.htm", true, false},
        {"whole.htm", 0, "whole.htm", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(row.written));
        bool answered = false;
        answerSaveDialog(QDir(folder.path()).filePath(QString::fromLatin1(row.typed)), forms[row.form], &answered);
        browser->findChild<QAction*>(QStringLiteral("SaveAs"))->trigger();
        ASSERT_TRUE(answered);
        ASSERT_TRUE(waitFor([&] { return QFileInfo(path).size() > 0; })) << "nothing written at " << path.toStdString() << "; the folder holds "
            << QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u'|').toStdString();
        const QString parts = QDir(folder.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral("_files"));
        if (row.parts)
            ASSERT_TRUE(waitFor([&] { return QFileInfo(parts).isDir(); }));
        const QByteArray bytes = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        if (row.markup) {
            EXPECT_TRUE(bytes.contains("<p>Saved words</p>")) << bytes.toStdString();
        } else {
            EXPECT_EQ(bytes, QByteArray("Saved words"));
        }
        EXPECT_EQ(QFileInfo(parts).exists(), row.parts);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), qsizetype(std::size(rows)) + 1);
}

// Another program puts a file under the name the user chose for the page, a moment after
// the choice, as the save begins: in each form the engine writes, that file stays byte
// for byte, and the window says why the page was not saved.
TEST_F(PageCommandsTest, SaveAsKeepsAFileAnotherProgramPutUnderTheChosenName)
{
    server.page(QStringLiteral("/page.html"), "<html><head><title>Page</title></head><body><p>Saved words</p></body></html>");
    frmBrowser* browser = open(QStringLiteral("/page.html"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    const struct {
        const char* form;
        const char* name;
    } rows[] = {{"Web Page, complete (*.htm *.html)", "whole.htm"}, {"Web Page, HTML only (*.htm *.html)", "markup.htm"}};
    for (const auto& [form, name] : rows) {
        SCOPED_TRACE(form);
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
        testenv::AppendingWatcher other(path, testenv::AppendingWatcher::When::AsTheSaveIsBegun);
        testenv::MessageRecorder said;
        bool answered = false;
        answerSaveDialog(path, QString::fromLatin1(form), &answered);
        browser->findChild<QAction*>(QStringLiteral("SaveAs"))->trigger();
        ASSERT_TRUE(answered);
        ASSERT_TRUE(waitFor([&] { return !said.shown.isEmpty(); })) << "nothing was said";
        ASSERT_TRUE(other.appended());
        EXPECT_TRUE(said.shown[0].text.contains(QStringLiteral("another program"))) << said.shown[0].text.toStdString();
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray(testenv::AppendingWatcher::kLine));
    }
}

// Another program changes a file in the folder of a page's parts the instant the save put
// the parts there (a sync tool, a watcher), rewriting it to the same length and setting its
// times back: the folder is no longer as the writer made it, so a later save of a page with
// that folder of parts (here "whole.html" after "whole.htm") asks before replacing
// anything in it; No leaves the other program's file.
TEST_F(PageCommandsTest, AChangeInAPartsFolderJustAfterItsSaveIsAskedAboutAtTheNextSave)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    server.page(QStringLiteral("/pic.png"), png, "image/png");
    server.page(QStringLiteral("/parts.html"),
                "<html><head><title>Parts</title></head><body><p>Saved words</p><img src=\"pic.png\"></body></html>");
    frmBrowser* browser = open(QStringLiteral("/parts.html"));
    ASSERT_NE(browser, nullptr);
    const QString complete = QStringLiteral("Web Page, complete (*.htm *.html)");
    QTemporaryDir folder;
    const QString parts = QDir(folder.path()).filePath(QStringLiteral("whole_files"));
    const QString first = QDir(folder.path()).filePath(QStringLiteral("whole.htm"));
    QByteArray theirs;
    QString sheet; // the part the other program rewrote
    bool changed = false;
    platform::FileWriter::Testing::setAfterSave([&](const QString& saved) {
        if (changed || QFileInfo(saved).absoluteFilePath() != QFileInfo(parts).absoluteFilePath())
            return;
        const QStringList names = QDir(parts).entryList(QDir::Files);
        if (names.isEmpty())
            return;
        changed = true;
        sheet = QDir(parts).filePath(names.first());
        const QByteArray native = QFile::encodeName(sheet);
        struct stat before {};
        ASSERT_EQ(::stat(native.constData(), &before), 0);
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        theirs = file.readAll();
        ASSERT_FALSE(theirs.isEmpty());
        for (char& c : theirs)
            c = char(~c);
        ASSERT_TRUE(file.seek(0) && file.write(theirs) == theirs.size() && file.flush());
        file.close();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    });
    const auto unhook = qScopeGuard([] { platform::FileWriter::Testing::setAfterSave({}); });
    bool answered = false;
    answerSaveDialog(first, complete, &answered);
    browser->findChild<QAction*>(QStringLiteral("SaveAs"))->trigger();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(waitFor([&] { return changed; })) << "no parts were saved into " << parts.toStdString();
    ASSERT_TRUE(QFileInfo(first).size() > 0);

    const QString second = QDir(folder.path()).filePath(QStringLiteral("whole.html"));
    testenv::MessageRecorder no(platform::MsgAnswer::No);
    answered = false;
    answerSaveDialog(second, complete, &answered);
    browser->findChild<QAction*>(QStringLiteral("SaveAs"))->trigger();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(waitFor([&] { return !no.shown.isEmpty() || QFileInfo(second).exists(); }));
    ASSERT_EQ(no.shown.size(), 1) << "the parts' folder was written into unasked";
    EXPECT_TRUE(no.shown[0].text.contains(QDir::toNativeSeparators(parts))) << no.shown[0].text.toStdString();
    QFile kept(sheet);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), theirs);
    EXPECT_FALSE(QFileInfo::exists(second));
}

// Back left the status line naming the page the window had gone to. A load's address goes
// to the status line as a hovered link's does: after Back it names the page shown.
TEST_F(PageCommandsTest, TheStatusLineNamesThePageBackLeadsTo)
{
    server.page(QStringLiteral("/first.html"),
                "<html><head><title>First</title></head><body style=\"margin:0\">"
                "<a href=\"second.html\" style=\"display:block;width:100px;height:60px\">Second</a></body></html>");
    server.page(QStringLiteral("/second.html"), "<html><head><title>Second</title></head><body>Second</body></html>");
    frmBrowser* browser = open(QStringLiteral("/first.html"));
    ASSERT_NE(browser, nullptr);
    QWidget* view = browser->brwWebBrowser()->focusProxy();
    ASSERT_NE(view, nullptr);
    const QString second = server.url(QStringLiteral("/second.html"));
    // The pointer on the link shows its address; the click follows it.
    ASSERT_TRUE(waitFor([&] {
        QTest::mouseMove(view, QPoint(20, 20));
        QTest::mouseMove(view, QPoint(30, 30));
        return frame->statusText() == second;
    })) << frame->statusText().toStdString();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    ASSERT_TRUE(waitFor([&] { return browser->page()->url() == QUrl(second) && !browser->Busy(); }));
    QTest::mouseMove(view, QPoint(300, 300));
    browser->findChild<QAction*>(QStringLiteral("back"))->trigger();
    const QString first = server.url(QStringLiteral("/first.html"));
    ASSERT_TRUE(waitFor([&] { return browser->page()->url() == QUrl(first) && !browser->Busy(); }));
    EXPECT_TRUE(waitFor([&] { return frame->statusText() == first; })) << frame->statusText().toStdString();
}
