// Scrivane's window driven offscreen: start-up and its command line, settings
// stored on close, opening and saving by type, the view modes and links.
#include "notepad/clsundo.h"
#include "notepad/commands/frmfind.h"
#include "notepad/filehandler.h"
#include "notepad/frmmain.h"

#include "htmlcolouring/htmlcolouring.h"
#include "platform/core/charsets.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/gui/rtfformat.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/windowplacement.h"
#include "tests/shell/waitfor.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"
#include "tests/support/coarseclockdisk.h"
#include "tests/support/fakeoffice.h"
#include "tests/support/otherprogram.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testenv.h"
#include "tests/support/unprivileged.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/waitingkernellog.h"
#include "tests/support/watcher.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using notepad::frmMain;

using platform::MsgAnswer;

// The file dialogs answer as the test says; every request is kept.
class FakeDialogs : public shell::DocumentDialogs {
public:
    std::optional<shell::FileChoice> openAnswer;
    std::optional<shell::FileChoice> saveAnswer;
    QList<shell::FileDialogRequest> opened;
    QList<shell::FileDialogRequest> saved;

    std::optional<shell::FileChoice> openFile(QWidget*, const shell::FileDialogRequest& r) override
    {
        opened.append(r);
        return openAnswer;
    }
    std::optional<shell::FileChoice> saveFile(QWidget*, const shell::FileDialogRequest& r) override
    {
        saved.append(r);
        return saveAnswer;
    }
    bool print(QWidget*, QPrinter&, bool) override { return false; }
    bool pageSetup(QWidget*, QPrinter&) override { return false; }
    std::optional<shell::FontChoice> chooseFont(QWidget*, const std::optional<shell::FontChoice>&) override
    {
        return std::nullopt;
    }
    std::optional<std::int32_t> chooseColour(QWidget*, std::int32_t) override { return std::nullopt; }
};

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A page of exactly `size` bytes with a tag and a link at its start, in lines
// of 80 characters.
QByteArray pageOfSize(qsizetype size)
{
    QByteArray page = "<a href=\"x\">http://x.org/a</a>\r\n";
    const QByteArray line = QByteArray(78, 'w') + "\r\n";
    while (page.size() + line.size() <= size)
        page.append(line);
    page.append(QByteArray(size - page.size(), 'w'));
    return page;
}

class NotepadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString configFolder = dir.filePath("config");
    platform::SettingsStore store{configFolder};
    FakeDialogs* dialogs = nullptr;
    QStringList opened; // what the desktop was asked to open
    std::optional<int> printerWidth;
    QString officeProgram;

    // `beforeShow` sees the window built and not yet shown, before the command line is acted on.
    std::unique_ptr<frmMain> start(const QString& commandLine = QString(),
                                   const std::function<void(frmMain&)>& beforeShow = {})
    {
        frmMain::Services services;
        services.settings = store;
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        services.dialogs = std::move(fake);
        services.office = platform::OfficeSuite(officeProgram);
        services.printerPageWidth = [this] { return printerWidth; };
        services.openWithDesktop = [this](const QString& target) {
            opened.append(target);
            return platform::LaunchResult{true, {}};
        };
        auto window = std::make_unique<frmMain>(commandLine, std::move(services));
        if (beforeShow)
            beforeShow(*window);
        window->show();
        EXPECT_TRUE(waitFor([&] { return !window->FirstPaint; }));
        return window;
    }

    QString setting(const char* key) const
    {
        return store.value(frmMain::kApp, frmMain::kSection, QString::fromLatin1(key), QStringLiteral("<none>"));
    }

    // The character format at a position of the editor's text.
    static QTextCharFormat formatAt(platform::RichTextBox* box, int position)
    {
        QTextCursor c(box->document());
        c.setPosition(box->toDocumentPosition(position) + 1);
        return c.charFormat();
    }

    // Closes the window, answering the save prompt (when there is one) with `answer`.
    static bool closeAnswering(frmMain& window, MsgAnswer answer)
    {
        testenv::MessageRecorder messages(answer);
        return window.close();
    }
};

TEST_F(NotepadTest, FirstStartWithoutSettings)
{
    auto w = start();
    EXPECT_EQ(w->windowTitle(), frmMain::kDesignCaption);
    EXPECT_TRUE(w->mode1->isChecked());
    EXPECT_FALSE(w->mode2->isChecked());
    EXPECT_FALSE(w->mode3->isChecked());
    EXPECT_FALSE(w->mode4->isChecked());
    EXPECT_TRUE(w->mode5->isChecked());
    EXPECT_TRUE(w->mnuViewTop->isChecked());
    EXPECT_TRUE(platform::isTopmost(w.get()));
    EXPECT_TRUE(w->TB->isVisible());
    EXPECT_TRUE(w->statusBar()->isVisible());
    EXPECT_EQ(w->panelText(1), "File not saved");
    EXPECT_EQ(w->panelText(4), "2 bytes");
    EXPECT_EQ(w->RTF()->wrapMode(), platform::RichTextBox::WrapMode::WindowWidth);
    EXPECT_FALSE(w->DocumentChanged);
    for (int i : {0, 1, 3, 4, 6})
        EXPECT_FALSE(w->mnuEdit(i)->isEnabled()) << i;

    ASSERT_TRUE(closeAnswering(*w, MsgAnswer::Cancel));
    // The keys are stored in the program's own file, the geometry as read.
    EXPECT_TRUE(QFile::exists(QDir(configFolder).filePath("Quarn Pad /Quarn Pad.ini")));
    EXPECT_EQ(setting("MainLeft"), "1000");
    EXPECT_EQ(setting("MainTop"), "1000");
    EXPECT_EQ(setting("MainWidth"), "8500");
    EXPECT_EQ(setting("MainHeight"), "6500");
    for (const char* key : {"mnuViewTop", "mode1", "Statusbar", "Toolbar", "Wordwrap"})
        EXPECT_EQ(setting(key), "True") << key;
    for (const char* key : {"mode2", "mode3"})
        EXPECT_EQ(setting(key), "False") << key;
}

TEST_F(NotepadTest, WrapModesFromTheSettingsTheFirstOfTheOrderWins)
{
    const struct {
        bool mode1, mode2, mode3;
        platform::RichTextBox::WrapMode wrap;
        bool ends1, ends2, ends3;
    } rows[] = {
        {true, false, true, platform::RichTextBox::WrapMode::WindowWidth, true, false, false},
        {true, true, true, platform::RichTextBox::WrapMode::NoWrap, false, true, false},
        {false, false, true, platform::RichTextBox::WrapMode::FixedWidth, false, false, true},
    };
    printerWidth = 12240;
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.mode1 << r.mode2 << r.mode3);
        store.setBool(frmMain::kApp, frmMain::kSection, "mode1", r.mode1);
        store.setBool(frmMain::kApp, frmMain::kSection, "mode2", r.mode2);
        store.setBool(frmMain::kApp, frmMain::kSection, "mode3", r.mode3);
        auto w = start();
        EXPECT_EQ(w->RTF()->wrapMode(), r.wrap);
        EXPECT_EQ(w->mode1->isChecked(), r.ends1);
        EXPECT_EQ(w->mode2->isChecked(), r.ends2);
        EXPECT_EQ(w->mode3->isChecked(), r.ends3);
        if (r.wrap == platform::RichTextBox::WrapMode::FixedWidth)
            EXPECT_EQ(w->RTF()->RightMargin(), 12240 - 700);
        closeAnswering(*w, MsgAnswer::No);
    }
}

TEST_F(NotepadTest, WysiwygWithoutAPrinterChangesOnlyTheChecks)
{
    printerWidth = std::nullopt;
    auto w = start();
    const QSize before = w->size();
    w->mode3_Click();
    EXPECT_TRUE(w->mode3->isChecked());
    EXPECT_FALSE(w->mode1->isChecked());
    EXPECT_EQ(w->RTF()->wrapMode(), platform::RichTextBox::WrapMode::WindowWidth);
    EXPECT_EQ(w->size(), before);
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, AStoredPositionOffTheScreenComesBackAThirdIn)
{
    store.setInt(frmMain::kApp, frmMain::kSection, "MainLeft", -200);
    store.setInt(frmMain::kApp, frmMain::kSection, "MainTop", 9999999);
    auto w = start();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(w->frameGeometry().x(), screen.width() / 3, 1);
    EXPECT_NEAR(w->frameGeometry().y(), screen.height() / 3, 1);
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, CloseWithChangesCancelKeepsTheWindowAndStoresTheKeys)
{
    auto w = start();
    QTest::keyClick(w->RTF(), 'a');
    ASSERT_TRUE(w->DocumentChanged);
    w->mode2_Click();
    {
        testenv::MessageRecorder messages(MsgAnswer::Cancel);
        EXPECT_FALSE(w->close());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, "The current file has changed. Do you wish to save changes ?");
        EXPECT_EQ(messages.shown[0].title, "Quarn Pad");
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(setting("mode2"), "True");
    EXPECT_EQ(setting("mode1"), "False");

    // Yes, then a cancelled Save As: the window stays too.
    dialogs->saveAnswer = std::nullopt;
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_FALSE(w->close());
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->RTF()->Text(), "a");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, CloseWhileMinimizedLeavesTheStoredGeometry)
{
    store.setInt(frmMain::kApp, frmMain::kSection, "MainWidth", 7000);
    auto w = start();
    w->resize(w->width() + 50, w->height());
    w->showMinimized();
    ASSERT_TRUE(waitFor([&] { return w->isMinimized(); }));
    closeAnswering(*w, MsgAnswer::No);
    EXPECT_EQ(setting("MainWidth"), "7000");
    EXPECT_EQ(setting("MainLeft"), "<none>");
}

TEST_F(NotepadTest, ClipboardTokens)
{
    QApplication::clipboard()->setText("<b>see http://x.org</b>");
    auto w = start("CLIPPASTE_TXT_OBJECT");
    EXPECT_EQ(w->RTF()->Text(), "<b>see http://x.org</b>");
    EXPECT_EQ(w->windowTitle(), frmMain::kDesignCaption);
    EXPECT_EQ(w->RTF()->Tag(), "");
    EXPECT_TRUE(w->DocumentChanged);
    EXPECT_TRUE(w->mnuEdit(0)->isEnabled());
    // Covering and uncovering the window does not paste again.
    w->hide();
    w->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->RTF()->Text(), "<b>see http://x.org</b>");
    closeAnswering(*w, MsgAnswer::No);

    auto h = start("CLIPPASTE_HTM_OBJECT");
    EXPECT_TRUE(h->mode4->isChecked());
    EXPECT_TRUE(h->mode5->isChecked());
    EXPECT_EQ(formatAt(h->RTF(), 0).foreground().color(), platform::rtf::colorFromNumber(HtmlColouring::kTag));
    EXPECT_TRUE(formatAt(h->RTF(), 8).fontUnderline());
    EXPECT_TRUE(h->DocumentChanged);
    closeAnswering(*h, MsgAnswer::No);
}

TEST_F(NotepadTest, AQuotedPathWithBlanksOpensAsAFile)
{
    QDir(dir.path()).mkpath("My Pages");
    const QString path = dir.filePath("My Pages/read me.txt");
    writeBytes(path, "hello http://x.org\r\n");
    auto w = start("  \"" + path + "\" ");
    EXPECT_EQ(w->RTF()->Text(), "hello http://x.org\r\n");
    EXPECT_EQ(w->windowTitle(), "read me.txt");
    EXPECT_EQ(w->panelText(1), path);
    EXPECT_EQ(w->RTF()->Tag(), path);
    EXPECT_FALSE(w->DocumentChanged);
    EXPECT_FALSE(w->mnuEdit(0)->isEnabled());
    EXPECT_TRUE(w->mode5->isChecked());
    EXPECT_TRUE(formatAt(w->RTF(), 8).fontUnderline());
    closeAnswering(*w, MsgAnswer::No);
}

// A name that names no file, a missing one or one through a file (the switch "/RTF" in
// lower case is no switch, but part of the name), opens nothing and says nothing.
TEST_F(NotepadTest, APathThatDoesNotExistLeavesTheDocumentUntitled)
{
    writeBytes(dir.filePath("file.rtf"), "{\\rtf1\\ansi text\\par}");
    for (const QString& line : {dir.filePath("missing.txt"), dir.filePath("file.rtf/rtf"),
                                dir.filePath("file.rtf") + " /rtf", "/rtf " + dir.filePath("file.rtf")}) {
        SCOPED_TRACE(line.toStdString());
        testenv::MessageRecorder messages;
        auto w = start(line);
        EXPECT_EQ(w->RTF()->Text(), "");
        EXPECT_EQ(w->RTF()->Tag(), "");
        EXPECT_EQ(w->windowTitle(), "");
        EXPECT_EQ(w->panelText(1), "");
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().text.toStdString();
        closeAnswering(*w, MsgAnswer::No);
    }
}

TEST_F(NotepadTest, RichTextFileWithTheTrailingToken)
{
    QDir(dir.path()).mkpath("RTF docs");
    const QString path = dir.filePath("RTF docs/n.rtf");
    writeBytes(path, "{\\rtf1\\ansi {\\b bold} text\\par}");
    auto w = start(path + " /RTF");
    EXPECT_TRUE(w->RTF()->Text().startsWith("bold text"));
    w->RTF()->select(0, 4);
    EXPECT_EQ(w->RTF()->SelBold(), std::optional<bool>(true));
    EXPECT_EQ(w->windowTitle(), frmMain::kDesignCaption);
    EXPECT_EQ(w->RTF()->Tag(), "");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, SizeBoundsOfColouringAndLinkMarking)
{
    const struct {
        const char* name;
        qsizetype size;
        bool coloured;
        bool linkMode;
        bool linkMarked;
    } rows[] = {
        {"a.htm", 199'999, true, true, true},
        {"b.htm", 200'000, false, true, false},
        {"c.txt", 299'999, false, true, true},
        {"d.txt", 300'000, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(r.name);
        writeBytes(path, pageOfSize(r.size));
        auto w = start(path);
        EXPECT_EQ(w->mode4->isChecked(), r.coloured);
        EXPECT_EQ(w->mode5->isChecked(), r.linkMode);
        const bool tagColoured =
            formatAt(w->RTF(), 0).foreground().color() == platform::rtf::colorFromNumber(HtmlColouring::kTag);
        EXPECT_EQ(tagColoured, r.coloured);
        EXPECT_EQ(formatAt(w->RTF(), 14).fontUnderline(), r.linkMarked);
        EXPECT_EQ(w->RTF()->textLength(), r.size);
        closeAnswering(*w, MsgAnswer::No);
    }
}

// A name on the command line that is no file to read (a link loop, a pipe) is
// said with the name and the reason, not shown as an empty window.
TEST_F(NotepadTest, ACommandLineNamingNoReadableFileIsSaid)
{
    ASSERT_EQ(::symlink("loop-b.txt", QFile::encodeName(dir.filePath("loop-a.txt")).constData()), 0);
    ASSERT_EQ(::symlink("loop-a.txt", QFile::encodeName(dir.filePath("loop-b.txt")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.txt")).constData(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } rows[] = {{"loop-a.txt", "symbolic links"}, {"pipe.txt", "not a regular file"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testenv::MessageRecorder messages;
        auto w = start(dir.filePath(QString::fromLatin1(row.name)));
        ASSERT_TRUE(waitFor([&] { return !messages.shown.isEmpty(); }));
        EXPECT_TRUE(messages.shown[0].text.contains(QString::fromLatin1(row.name))) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(QString::fromLatin1(row.reason))) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(w->RTF()->Text().isEmpty());
        EXPECT_TRUE(w->RTF()->Tag().isEmpty());
        EXPECT_EQ(w->windowTitle(), "Untitled.txt");
        closeAnswering(*w, MsgAnswer::No);
    }
}

// A file of /proc that waits for something to happen before it gives a byte (the
// kernel's log once its lines are taken), named on the command line or chosen in
// File › Open: the window says why nothing was read, goes on answering and closes.
TEST_F(NotepadTest, AFileOfTheSystemThatWaitsLeavesTheWindowAnswering)
{
    const QString log = testenv::WaitingKernelLog::path();
    for (const char* way : {"command line", "File Open"}) {
        SCOPED_TRACE(way);
        if (const QString why = testenv::WaitingKernelLog::waits(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        testenv::MessageRecorder messages(MsgAnswer::Ok);
        std::unique_ptr<frmMain> w;
        testenv::WaitingKernelLog::endsWithin("open the kernel's log", [&] {
            if (QLatin1String(way) == QLatin1String("command line")) {
                w = start(log);
            } else {
                w = start();
                dialogs->openAnswer = shell::FileChoice{log, 5}; // "All files"
                w->mnuFileOpen_Click();
            }
            waitFor([&] { return !messages.shown.isEmpty(); });
        });
        ASSERT_EQ(messages.shown.size(), 1);
        const QString& text = messages.shown[0].text;
        EXPECT_TRUE(text.contains(log)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("makes up as it is read"))) << text.toStdString();
        EXPECT_TRUE(w->RTF()->Text().isEmpty());
        EXPECT_NE(w->RTF()->Tag(), log);
        bool closed = false;
        testenv::WaitingKernelLog::endsWithin("close the window", [&] {
            EXPECT_TRUE(testenv::eventLoopTurns());
            closed = closeAnswering(*w, MsgAnswer::No);
        });
        EXPECT_TRUE(closed);
        EXPECT_FALSE(w->isVisible());
    }
    // A file of /proc that has its bytes at hand is read as before.
    testenv::MessageRecorder messages(MsgAnswer::Ok);
    auto w = start(QStringLiteral("/proc/self/status"));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(w->RTF()->Text().contains(QStringLiteral("Name:"))) << w->RTF()->Text().toStdString();
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, AnNfoFileOnTheCommandLineIsPlainTextInTheStoredFont)
{
    const QString path = dir.filePath("readme.nfo");
    writeBytes(path, "art");
    auto w = start(path);
    EXPECT_EQ(w->RTF()->Text(), "art");
    w->RTF()->select(0, 3);
    EXPECT_EQ(w->RTF()->SelFontName(), std::optional<QString>("Lucida Console"));
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, AUtf16FileIsShownAndSavedBackAsUtf16)
{
    const QString path = dir.filePath("wide.txt");
    const QString text = QString::fromUtf8("h\xC3\xA9llo\r\n");
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    writeBytes(path, bytes);
    auto w = start(path);
    EXPECT_EQ(w->RTF()->Text(), text);
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'X');
    ASSERT_TRUE(w->SaveAFile());
    const QString saved = "X" + text;
    QByteArray expected("\xFF\xFE");
    expected.append(reinterpret_cast<const char*>(saved.utf16()), saved.size() * 2);
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_FALSE(w->DocumentChanged);
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, OpenByType)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool coloured;
        bool linkMarked;
        const char* font;
    } rows[] = {
        {"page.shtml", "<p>http://x.org</p>", true, true, "Lucida Console"},
        {"index.php", "<p>http://x.org</p>", false, true, "Lucida Console"},
        {"readme.NFO", "<p>http://x.org</p>", false, true, "Terminal"},
    };
    auto w = start();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(r.name);
        writeBytes(path, r.bytes);
        dialogs->openAnswer = shell::FileChoice{path, 1};
        w->mnuFileOpen_Click();
        EXPECT_EQ(w->RTF()->Text(), QString::fromLatin1(r.bytes));
        EXPECT_EQ(w->windowTitle(), "Quarn Notepad: " + QString::fromLatin1(r.name));
        EXPECT_EQ(w->RTF()->Tag(), path);
        EXPECT_EQ(w->mode4->isChecked(), r.coloured);
        EXPECT_TRUE(w->mode5->isChecked());
        EXPECT_EQ(formatAt(w->RTF(), 5).fontUnderline(), r.linkMarked);
        w->RTF()->select(0, 3);
        EXPECT_EQ(w->RTF()->SelFontName(), std::optional<QString>(QString::fromLatin1(r.font)));
        EXPECT_FALSE(w->DocumentChanged);
    }
    EXPECT_EQ(dialogs->opened.back().filterIndex, 1);
    EXPECT_TRUE(dialogs->opened.back().filter.startsWith("All Documents as text (*.txt)|"));

    // Cancelled: the document stays, both HTML modes are off.
    dialogs->openAnswer = std::nullopt;
    const QString before = w->RTF()->Text();
    w->mnuFileOpen_Click();
    EXPECT_EQ(w->RTF()->Text(), before);
    EXPECT_FALSE(w->mode4->isChecked());
    EXPECT_FALSE(w->mode5->isChecked());
    closeAnswering(*w, MsgAnswer::No);
}

// LibreOffice's RTF file with bookmarks, a footnote, a header, a footer and fields
// is opened as plain text. Saved in place as rich text, its formatting warning
// comes first; then the save names the bookmarks, footnote and fields the text no
// longer holds, and No writes nothing. Said yes to, the file keeps its header and
// footer, and the next save asks only the formatting question.
TEST_F(NotepadTest, SavingAnOpenedRichTextFileNamesThePartsThePlainTextLost)
{
    const QString path = dir.filePath("report.rtf");
    QFile fixture(QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/fixtures/rtf/lo_parts.rtf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray original = fixture.readAll();
    writeBytes(path, original);
    auto w = start();
    dialogs->openAnswer = shell::FileChoice{path, 1};
    w->mnuFileOpen_Click();
    ASSERT_EQ(w->RTF()->Tag(), path);
    ASSERT_TRUE(w->RTF()->Text().startsWith("Introduction")) << w->RTF()->Text().toStdString();
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'X');
    {
        // No: do not save under another name; No: do not leave the parts out.
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w->SaveAFile());
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_TRUE(messages.shown[0].text.contains("formatting")) << messages.shown[0].text.toStdString();
        for (const char* part : {"2 bookmarks", "1 footnote", "1 field"})
            EXPECT_TRUE(messages.shown[1].text.contains(part)) << messages.shown[1].text.toStdString();
    }
    EXPECT_EQ(readBytes(path), original);
    {
        testenv::MessageRecorder messages(QList<MsgAnswer>{MsgAnswer::No, MsgAnswer::Yes});
        EXPECT_TRUE(w->SaveAFile());
        EXPECT_EQ(messages.shown.size(), 2);
    }
    const QByteArray saved = readBytes(path);
    for (const char* part : {"{\\header", "Running head of the report", "{\\footer", "XIntroduction"})
        EXPECT_TRUE(saved.contains(part)) << part << " in\n" << saved.toStdString();
    EXPECT_FALSE(saved.contains("bkmkstart")) << saved.toStdString();
    QTest::keyClick(w->RTF(), 'Y');
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_TRUE(w->SaveAFile());
        EXPECT_EQ(messages.shown.size(), 1);
    }
    closeAnswering(*w, MsgAnswer::No);
}

// A Windows-1252 file, a letter it has no byte for typed; another program appends a line
// while the save asks whether to write UTF-8: the write, after the questions, asks before
// going over that line; No keeps it.
TEST_F(NotepadTest, AChangeMadeWhileTheSaveAsksIsNotWrittenOverUnasked)
{
    const QString path = dir.filePath("western.txt");
    const QByteArray mine = "caf\xe9\n";
    writeBytes(path, mine);
    auto w = start();
    dialogs->openAnswer = shell::FileChoice{path, 1};
    w->mnuFileOpen_Click();
    ASSERT_EQ(w->RTF()->Tag(), path);
    w->RTF()->setSelStart(int(w->RTF()->Text().size()));
    // Typed: a letter Windows-1252 has no byte for.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u0416"));
    QApplication::sendEvent(w->RTF(), &press);
    ASSERT_TRUE(w->RTF()->Text().contains(QStringLiteral("\u0416")));
    testenv::CharsetAnswers charset({QByteArray("windows-1252")});
    testenv::MessageRecorder restore; // the test program's own answer afterwards
    QStringList asked;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        asked << r.text;
        if (r.text.contains(QStringLiteral("UTF-8"))) {
            QFile other(path);
            EXPECT_TRUE(other.open(QIODevice::Append));
            other.write("added elsewhere\n");
            return MsgAnswer::Yes;
        }
        return MsgAnswer::No;
    });
    EXPECT_FALSE(w->SaveAFile());
    ASSERT_EQ(asked.size(), 2) << asked.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(asked[1].contains(QStringLiteral("changed by another program"))) << asked[1].toStdString();
    EXPECT_EQ(readBytes(path), mine + "added elsewhere\n") << "cmp";
    closeAnswering(*w, MsgAnswer::No);
}

// The file was deleted (moved away) by another program; the save asks whether to write
// it there again, and the user says Yes. Another program puts a new file under the name
// while that question, or a later one of the save, is open: that file is someone's
// work, and the write asks before going over it; No keeps it.
TEST_F(NotepadTest, AFilePutWhereADeletedOneWasWhileTheSaveAsksIsNotWrittenOverUnasked)
{
    for (const char* during : {"deleted by another program", "UTF-8"}) {
        SCOPED_TRACE(during);
        const QString path = dir.filePath("western.txt");
        writeBytes(path, "caf\xe9\n");
        auto w = start();
        dialogs->openAnswer = shell::FileChoice{path, 1};
        w->mnuFileOpen_Click();
        ASSERT_EQ(w->RTF()->Tag(), path);
        w->RTF()->setSelStart(int(w->RTF()->Text().size()));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u0416"));
        QApplication::sendEvent(w->RTF(), &press);
        ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));
        const QByteArray newcomer = "another program's new file\n";
        testenv::CharsetAnswers charset({QByteArray("windows-1252")});
        testenv::MessageRecorder restore;
        QStringList asked;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            asked << r.text;
            if (r.text.contains(QLatin1String(during)))
                writeBytes(path, newcomer);
            return r.text.contains(QStringLiteral("changed by another program")) ? MsgAnswer::No : MsgAnswer::Yes;
        });
        EXPECT_FALSE(w->SaveAFile());
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(asked.last().contains(QStringLiteral("changed by another program")))
            << asked.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(readBytes(path), newcomer) << "cmp";
        closeAnswering(*w, MsgAnswer::No);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".moved"));
    }
}

TEST_F(NotepadTest, AFileThatCannotBeReadNeverBecomesThePath)
{
    auto w = start();
    const QString path = dir.filePath("broken.rtf");
    writeBytes(path, "not rich text at all");
    dialogs->openAnswer = shell::FileChoice{path, 1};
    {
        testenv::MessageRecorder messages(MsgAnswer::Ok);
        w->mnuFileOpen_Click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, "Opening File v1.04.6 Vantix");
    }
    EXPECT_EQ(w->RTF()->Tag(), "");
    // Save asks for a place instead of writing over the file.
    dialogs->saveAnswer = std::nullopt;
    EXPECT_FALSE(w->SaveAFile());
    EXPECT_EQ(dialogs->saved.size(), 1);
    EXPECT_EQ(readBytes(path), "not rich text at all");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, WordDocumentsWithoutTheOfficeSuite)
{
    officeProgram.clear();
    auto w = start();
    const QString path = dir.filePath("a.doc");
    writeBytes(path, "binary");
    dialogs->openAnswer = shell::FileChoice{path, 1};
    testenv::MessageRecorder messages(MsgAnswer::Ok);
    w->mnuFileOpen_Click();
    ASSERT_GE(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "Error converting Word Document");
    EXPECT_EQ(messages.shown[0].title, "Quarn Pad");
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(w->RTF()->Text(), "");
    EXPECT_EQ(w->RTF()->Tag(), "");
    w->close();
}

TEST_F(NotepadTest, WordDocumentsThroughTheOfficeSuite)
{
    QDir(dir.path()).mkpath("office");
    officeProgram = fakes::installFakeOffice(dir.filePath("office"));
    auto w = start();
    const QString path = dir.filePath("letter.doc");
    writeBytes(path, "binary");
    dialogs->openAnswer = shell::FileChoice{path, 1};
    w->mnuFileOpen_Click();
    EXPECT_TRUE(w->RTF()->Text().contains("Converted letter")) << w->RTF()->Text().toStdString();
    EXPECT_EQ(w->RTF()->Tag(), path);

    const QString out = dir.filePath("out");
    dialogs->saveAnswer = shell::FileChoice{out, 3};
    w->mnuFileSaveAs_Click();
    EXPECT_TRUE(QFile::exists(out + ".doc"));
    EXPECT_EQ(w->RTF()->Tag(), out + ".doc");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, SaveAsByFilter)
{
    QDir(dir.path()).mkpath("my.dir");
    const struct {
        const char* chosen;
        int filter;
        const char* written;
    } rows[] = {
        {"notes.rtf", 1, "notes.txt"},
        {"notes", 4, "notes.txt"},
        {"notes.log", 4, "notes.log"},
        {"my.dir/notes", 2, "my.dir/notes.rtf"},
        {"my.dir/plain", 1, "my.dir/plain.txt"},
    };
    auto w = start();
    QTest::keyClicks(w->RTF(), "hi");
    // "notes" becomes the notes.txt the first row wrote: replacing it is asked.
    testenv::MessageRecorder replace(MsgAnswer::Yes);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.chosen);
        dialogs->saveAnswer = shell::FileChoice{dir.filePath(r.chosen), r.filter};
        w->mnuFileSaveAs_Click();
        const QString written = dir.filePath(r.written);
        ASSERT_TRUE(QFile::exists(written));
        EXPECT_EQ(w->RTF()->Tag(), written);
        EXPECT_EQ(w->panelText(1), written);
        EXPECT_EQ(w->windowTitle(), QFileInfo(written).fileName());
        EXPECT_FALSE(w->DocumentChanged);
        if (r.filter == 2)
            EXPECT_TRUE(readBytes(written).startsWith("{\\rtf"));
        else
            EXPECT_EQ(readBytes(written), "hi");
    }
    EXPECT_EQ(dialogs->saved.back().filter,
              "Plain text (*.txt)|*.txt|Rich text (*.rtf)|*.rtf|Word Document (*.doc)|*.doc|All files (*.*)|*.*");
    closeAnswering(*w, MsgAnswer::No);
}

// The dialog asked about the name the user gave; a different file that the
// name becomes (its extension added or replaced) is not replaced unasked.
TEST_F(NotepadTest, SaveAsAsksBeforeReplacingTheFileTheNameBecomes)
{
    const QString existing = dir.filePath("notes.txt");
    writeBytes(existing, "keep");
    auto w = start();
    QTest::keyClicks(w->RTF(), "hi");
    for (const char* chosen : {"notes", "notes.rtf"}) {
        SCOPED_TRACE(chosen);
        dialogs->saveAnswer = shell::FileChoice{dir.filePath(chosen), 1};
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w->SaveAFile());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(QDir::toNativeSeparators(existing)));
        EXPECT_EQ(readBytes(existing), "keep");
        EXPECT_TRUE(w->DocumentChanged);
        EXPECT_EQ(w->RTF()->Tag(), "");
    }
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_TRUE(w->SaveAFile());
        EXPECT_EQ(messages.shown.size(), 1);
    }
    EXPECT_EQ(readBytes(existing), "hi");
    EXPECT_EQ(w->RTF()->Tag(), existing);

    // The name the dialog itself asked about is not asked about again.
    w->RTF()->setSelStart(0);
    QTest::keyClicks(w->RTF(), "!");
    dialogs->saveAnswer = shell::FileChoice{existing, 1};
    w->mnuFileSaveAs_Click();
    EXPECT_EQ(readBytes(existing), "!hi");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, SaveAsProposesTheCaptionWithATextExtension)
{
    auto w = start();
    dialogs->saveAnswer = std::nullopt;
    w->mnuFileSaveAs_Click();
    EXPECT_EQ(dialogs->saved.back().fileName, "Quarn Notead 1.04.txt");
    w->mnuFileNew_Click();
    w->mnuFileSaveAs_Click();
    EXPECT_EQ(dialogs->saved.back().fileName, "Untitled.txt");
    const QString page = dir.filePath("a.htm");
    writeBytes(page, "<p>");
    dialogs->openAnswer = shell::FileChoice{page, 1};
    w->mnuFileOpen_Click();
    w->mnuFileSaveAs_Click();
    EXPECT_EQ(dialogs->saved.back().fileName, "a.txt");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, AFailedWriteShowsItsReasonAndLeavesTheDocumentChanged)
{
    writeBytes(dir.filePath("afile"), "x");
    auto w = start();
    QTest::keyClicks(w->RTF(), "hi");
    dialogs->saveAnswer = shell::FileChoice{dir.filePath("afile/inside.txt"), 1};
    testenv::MessageRecorder messages(MsgAnswer::Ok);
    w->mnuFileSaveAs_Click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Saving File v1.04.6 Vantix");
    EXPECT_FALSE(messages.shown[0].text.isEmpty());
    EXPECT_TRUE(w->DocumentChanged);
    EXPECT_EQ(w->RTF()->Tag(), "");
    w->DocumentChanged = false;
    w->close();
}

// UTF-8 but for one stray byte: shown as UTF-8 with a replacement mark, and a
// save after an edit leaves every byte the edit did not touch as it was.
TEST_F(NotepadTest, AMostlyUtf8FileKeepsTheBytesOfItsUneditedLines)
{
    const QString path = dir.filePath("f.txt");
    writeBytes(path, "caf\xC3\xA9\r\nbad \xFF\r\n\xE2\x82\xAC\r\n");
    auto w = start();
    dialogs->openAnswer = shell::FileChoice{path, 5};
    w->mnuFileOpen_Click();
    ASSERT_EQ(w->RTF()->Tag(), path);
    const QString shown = w->RTF()->Text();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf16(u"caf\u00E9"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf16(u"bad \uFFFD"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf16(u"\u20AC"))) << shown.toStdString();
    w->RTF()->setSelStart(int(shown.indexOf(QString::fromUtf16(u"\uFFFD"))) + 1);
    // Typed as a keyboard types it: a key that brings its text.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x2713)));
        QApplication::sendEvent(w->RTF(), &key);
    }
    {
        // The file is UTF-8 already: nothing to ask.
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_TRUE(messages.shown.isEmpty());
    }
    const QByteArray saved = readBytes(path);
    EXPECT_TRUE(saved.startsWith("caf\xC3\xA9\r\n")) << saved.toHex().toStdString();
    EXPECT_TRUE(saved.endsWith("\r\n\xE2\x82\xAC\r\n")) << saved.toHex().toStdString();
    // Typed after the stray byte: the byte stays, the typing is UTF-8.
    EXPECT_EQ(saved, "caf\xC3\xA9\r\nbad \xFF\xE2\x9C\x93\r\n\xE2\x82\xAC\r\n");
    closeAnswering(*w, MsgAnswer::No);
}

// An installed message catalogue: binary offsets before its UTF-8 texts, read as
// UTF-8 with stray bytes. Typed at the start of its first line and saved, typed after
// its first stray byte and saved, the first typing deleted and saved: each time every
// byte the typing did not touch is the installed file's.
TEST_F(NotepadTest, TypingInALineOfStrayBytesKeepsEveryByteItDidNotTouch)
{
    QFile installed(QStringLiteral("/usr/share/locale/ru/LC_MESSAGES/coreutils.mo"));
    if (!installed.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the catalogue is not installed";
    const QByteArray original = installed.readAll();
    const QString path = dir.filePath("coreutils.mo");
    writeBytes(path, original);
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    ASSERT_EQ(w->textRecord().encoding(), platform::TextEncoding::Utf8);
    // The catalogue's magic number starts with a byte that starts no sequence.
    ASSERT_EQ(w->RTF()->Text().at(0), QChar(QChar::ReplacementCharacter));
    const qsizetype firstLine = original.indexOf('\n');
    ASSERT_GT(firstLine, 100);

    w->RTF()->setSelStart(0);
    QTest::keyClicks(w->RTF(), "abcd");
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    EXPECT_EQ(readBytes(path).left(firstLine + 8).toHex(' '), ("abcd" + original).left(firstLine + 8).toHex(' '));
    EXPECT_TRUE(readBytes(path) == "abcd" + original);

    w->RTF()->setSelStart(5);
    QTest::keyClick(w->RTF(), 'Z');
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    const QByteArray withZ = original.left(1) + "Z" + original.mid(1);
    EXPECT_TRUE(readBytes(path) == "abcd" + withZ);

    w->RTF()->select(0, 4);
    QTest::keyClick(w->RTF(), Qt::Key_Delete);
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBytes(path).left(firstLine + 8).toHex(' '), withZ.left(firstLine + 8).toHex(' '));
    EXPECT_TRUE(readBytes(path) == withZ);
    closeAnswering(*w, MsgAnswer::No);
}

// A line of stray bytes taken away by an edit, saved, and brought back by the next
// edit (undone, pasted back, redone) is written with its own bytes again: the file
// comes back byte for byte, not with each stray byte turned into EF BF BD. Each row
// edits the file, saves, undoes or restores and saves again.
TEST_F(NotepadTest, AStrayByteLineBroughtBackAfterASaveGetsItsBytesBack)
{
    const QByteArray file = "head \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n"
                            "A\xFF B \xFE C \x80\x81 D\n"
                            "tail \xC3\xA9\n";
    const QString strayLine = QString::fromUtf16(u"A\uFFFD B \uFFFD C \uFFFD\uFFFD D\r\n");
    const QString path = dir.filePath("catalogue.mo");
    const auto ctrl = [](frmMain& w, Qt::Key key) { QTest::keyClick(w.RTF(), key, Qt::ControlModifier); };
    const auto selectStrayLine = [&](frmMain& w) {
        w.RTF()->select(int(w.RTF()->Text().indexOf(strayLine)), int(strayLine.size()) - 1);
    };
    const struct Row {
        const char* name;
        std::function<void(frmMain&)> edit;
        std::function<void(frmMain&)> restore;
    } rows[] = {
        {"the line deleted, then undone",
         [&](frmMain& w) { selectStrayLine(w); QTest::keyClick(w.RTF(), Qt::Key_Delete); QTest::keyClick(w.RTF(), Qt::Key_Delete); },
         [&](frmMain& w) { ctrl(w, Qt::Key_Z); ctrl(w, Qt::Key_Z); }},
        {"a stray byte deleted, then undone",
         [&](frmMain& w) { w.RTF()->setSelStart(int(w.RTF()->Text().indexOf(strayLine)) + 1); QTest::keyClick(w.RTF(), Qt::Key_Delete); },
         [&](frmMain& w) { ctrl(w, Qt::Key_Z); }},
        {"the line cut, then pasted back",
         [&](frmMain& w) {
             const int at = int(w.RTF()->Text().indexOf(strayLine));
             w.RTF()->select(at, int(strayLine.size()));
             ctrl(w, Qt::Key_X);
         },
         [&](frmMain& w) { ctrl(w, Qt::Key_V); }},
        {"typed over the line, then undone and redone and undone",
         [&](frmMain& w) { selectStrayLine(w); QTest::keyClicks(w.RTF(), "xyz"); },
         [&](frmMain& w) {
             for (int i = 0; i < 4; ++i)
                 ctrl(w, Qt::Key_Z);
             ctrl(w, Qt::Key_R);
             ctrl(w, Qt::Key_Z);
         }},
        {"everything deleted and typed over, then undone",
         [&](frmMain& w) { ctrl(w, Qt::Key_A); QTest::keyClick(w.RTF(), Qt::Key_Delete); QTest::keyClicks(w.RTF(), "new"); },
         [&](frmMain& w) {
             for (int i = 0; i < 4; ++i)
                 ctrl(w, Qt::Key_Z);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeBytes(path, file);
        auto w = start(path);
        ASSERT_EQ(w->RTF()->Tag(), path);
        ASSERT_TRUE(w->RTF()->Text().contains(strayLine));
        row.edit(*w);
        ctrl(*w, Qt::Key_S);
        ASSERT_FALSE(w->DocumentChanged);
        ASSERT_FALSE(readBytes(path).contains("\xFF")) << "the edit took the line's bytes away";
        row.restore(*w);
        ASSERT_EQ(w->RTF()->Text(), QString::fromUtf16(u"head \u00E9\u00E9\u00E9\u00E9\r\n") + strayLine + QString::fromUtf16(u"tail \u00E9\r\n"));
        ctrl(*w, Qt::Key_S);
        EXPECT_EQ(readBytes(path).toHex(' '), file.toHex(' '));
        closeAnswering(*w, MsgAnswer::No);
    }
}

// A line of stray bytes cut, pasted at another place and typed in, all before one
// save: its stray bytes go with it, below or above where it was.
TEST_F(NotepadTest, AStrayByteLineMovedAndEditedKeepsItsStrayBytes)
{
    const QByteArray file = "head \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\nA\xFF B \xFE C\nmiddle\nmore\ntail \xC3\xA9\n";
    const QString strayLine = QString::fromUtf16(u"A\uFFFD B \uFFFD C\r\n");
    const struct Row {
        const char* name;
        const char* before; // the line it is pasted before
        int typedAt;        // where in it "X" is typed
        QByteArray expected;
    } rows[] = {
        {"pasted below, typed at its end", "tail", 9,
         "head \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\nmiddle\nmore\nA\xFF B \xFE CX\ntail \xC3\xA9\n"},
        {"pasted above, typed at its start", "head", 0,
         "XA\xFF B \xFE C\nhead \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\nmiddle\nmore\ntail \xC3\xA9\n"},
        {"pasted below, typed between its stray bytes", "more", 4,
         "head \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\nmiddle\nA\xFF BX \xFE C\nmore\ntail \xC3\xA9\n"},
    };
    const QString path = dir.filePath("moved.mo");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeBytes(path, file);
        auto w = start(path);
        ASSERT_EQ(w->RTF()->Tag(), path);
        w->RTF()->select(int(w->RTF()->Text().indexOf(strayLine)), int(strayLine.size()));
        QTest::keyClick(w->RTF(), Qt::Key_X, Qt::ControlModifier);
        const int at = int(w->RTF()->Text().indexOf(QLatin1String(row.before)));
        w->RTF()->setSelStart(at);
        QTest::keyClick(w->RTF(), Qt::Key_V, Qt::ControlModifier);
        w->RTF()->setSelStart(at + row.typedAt);
        QTest::keyClick(w->RTF(), 'X');
        QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(readBytes(path).toHex(' '), row.expected.toHex(' '));
        closeAnswering(*w, MsgAnswer::No);
    }
}

// Replace All over a file of stray bytes, thousands of places, after one stray byte
// was deleted: every other stray byte is still written back, not one EF BF BD.
TEST_F(NotepadTest, ReplaceAllOverStrayByteLinesKeepsTheirStrayBytes)
{
    QByteArray file = "head \xC3\xA9\n";
    QByteArray expected = file;
    const int entries = 4000;
    for (int i = 0; i < entries; ++i) {
        const QByteArray number = QByteArray::number(i);
        file += "entry " + number + " has some text \xFF\xC3\xA9\xC3\xA9\n";
        expected += "entry " + number + " has any text " + (i == 2000 ? "" : "\xFF") + "\xC3\xA9\xC3\xA9\n";
    }
    const QString path = dir.filePath("entries.mo");
    writeBytes(path, file);
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    ASSERT_EQ(w->textRecord().encoding(), platform::TextEncoding::Utf8);
    w->RTF()->setSelStart(int(w->RTF()->Text().indexOf("entry 2000 has some text ")) + 25);
    QTest::keyClick(w->RTF(), Qt::Key_Delete);
    w->RTF()->setSelStart(0);
    w->mnuEdit(15)->trigger();
    auto* find = w->findChild<scrivane::frmFind*>("frmFind");
    ASSERT_NE(find, nullptr);
    find->cboFind->setEditText("some");
    find->cboReplace->setEditText("any");
    {
        testenv::MessageRecorder boxes;
        find->cmdReplaceAll->click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.first().text, QStringLiteral("%1 items replaced").arg(entries));
    }
    find->close();
    w->mnuFileSave_Click();
    ASSERT_FALSE(w->DocumentChanged);
    const QByteArray saved = readBytes(path);
    EXPECT_EQ(saved.count("\xEF\xBF\xBD"), 0) << "stray bytes written as U+FFFD";
    EXPECT_TRUE(saved == expected);
    closeAnswering(*w, MsgAnswer::No);
}

// Replace All over a page of real translations in the charset it declares, whose lines
// (CR LF) start or end with a character of two codes or bytes that are no character: every
// such code stays as the file held it, only what was replaced changes (in GB18030 a
// character of two halves, for one sharing its first half); and so again after the page
// is opened anew and typed into.
TEST_F(NotepadTest, ReplaceAllOverAPageOfADeclaredCharsetKeepsTheCodesItsLinesHeld)
{
    QFile source(QStringLiteral(VELMORA_SOURCE_DIR "/tests/support/translations/apt-ja.txt"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const struct Row {
        const char* charset; // as the page declares it and iconv writes it
        std::vector<QByteArray> starts; // put before each line's text in turn
        std::vector<QByteArray> ends;   // and after it
        QString find;                   // what each line starts with, replaced
        QString replace;
    } rows[] = {
        {"shift_jis", {"\xED\x40", "", "\x82\xFF", "\xFA\x5C", ""}, {"", "\xFA\x5C", "", "\xED\x40", "\x81"},
         QStringLiteral("qz@"), QStringLiteral("QZ \u2192")},
        // A character of two halves replaced by one sharing its first half.
        {"gb18030", {"\x81 ", "", "\xFF", ""}, {"", "\x81", "", "\xFF"}, QString::fromUcs4(U"\U00020000"),
         QString::fromUcs4(U"\U00020001")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.charset);
        // 3,000 lines, as many as a program's whole catalog.
        QString before;
        for (int i = 0; i < 3000; ++i)
            before += QStringLiteral("<p>") + row.find + QStringLiteral(" ") + lines[i % lines.size()] + QStringLiteral("</p>\n");
        QString after = before;
        after.replace(row.find, row.replace);
        const auto page = [&](const QString& text) {
            const std::optional<QByteArray> body = testenv::iconv(text.toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(row.charset));
            EXPECT_TRUE(body.has_value());
            QByteArray out = QByteArray("<html><head><meta charset=") + row.charset + "></head><body>\r\n";
            const QList<QByteArray> bodyLines = body.value_or(QByteArray()).split('\n');
            for (qsizetype i = 0; i + 1 < bodyLines.size(); ++i)
                out += row.starts[size_t(i) % row.starts.size()] + bodyLines[i] + row.ends[size_t(i) % row.ends.size()] + "\r\n";
            return out + "</body></html>\r\n";
        };
        const QByteArray file = page(before);
        const QString path = dir.filePath(QStringLiteral("apt-%1.html").arg(QLatin1String(row.charset)));
        writeBytes(path, file);
        auto w = start(path);
        ASSERT_EQ(w->RTF()->Tag(), path);
        ASSERT_EQ(w->textRecord().charset(), QByteArray(row.charset));
        w->RTF()->setSelStart(0);
        w->mnuEdit(15)->trigger();
        auto* find = w->findChild<scrivane::frmFind*>("frmFind");
        ASSERT_NE(find, nullptr);
        find->cboFind->setEditText(row.find);
        find->cboReplace->setEditText(row.replace);
        {
            testenv::MessageRecorder boxes;
            find->cmdReplaceAll->click();
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown.first().text, QStringLiteral("%1 items replaced").arg(before.count(row.find)));
        }
        find->close();
        {
            testenv::MessageRecorder boxes;
            w->mnuFileSave_Click();
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.first().text.toStdString();
        }
        EXPECT_FALSE(w->DocumentChanged);
        const QByteArray replaced = page(after);
        EXPECT_TRUE(readBytes(path) == replaced) << "saved " << readBytes(path).size() << " bytes of " << replaced.size();
        closeAnswering(*w, MsgAnswer::No);

        // Opened anew, a word typed at the start of the first line of translations.
        w = start(path);
        ASSERT_EQ(w->RTF()->Tag(), path);
        w->RTF()->setSelStart(int(w->RTF()->Text().indexOf(row.replace)));
        QTest::keyClicks(w->RTF(), QStringLiteral("new "));
        w->mnuFileSave_Click();
        EXPECT_FALSE(w->DocumentChanged);
        QByteArray typed = replaced;
        typed.insert(replaced.indexOf("<p>") + 3, "new ");
        EXPECT_TRUE(readBytes(path) == typed);
        closeAnswering(*w, MsgAnswer::No);
    }
}

// Replace All over real files with each kind of line end, through the window: the file
// saved is byte for byte what sed writes, and undoing every replacement (Ctrl+Z, one
// each) and saving gives the file back as it was.
TEST_F(NotepadTest, ReplaceAllWritesWhatSedWritesAndUndoGivesTheFileBack)
{
    const auto source = [](const char* path) {
        QFile f(QStringLiteral(VELMORA_SOURCE_DIR "/") + QLatin1String(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
        return f.readAll();
    };
    const auto lineEnds = [](QByteArray bytes, const char* end) { return bytes.replace("\n", end); };
    const struct Row {
        const char* name;
        QByteArray file;
        QString find, replacement;
        bool matchCase;
        QString sedScript;
    } rows[] = {
        {"source, LF", source("notepad/frmmain.cpp"), "QString", "QStr", true, "s/QString/QStr/g"},
        {"README, CR LF, any case", lineEnds(source("README.md"), "\r\n"), "the", "THE", false, "s/the/THE/gI"},
        {"README, lone CR, emptied", lineEnds(source("README.md"), "\r"), "e", "", true, "s/e//g"},
        {"Cyrillic, longer", source("tests/support/translations/apt-ru.txt"), "apt",
         QString::fromUtf8("пакет apt"), true, QString::fromUtf8("s/apt/пакет apt/g")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("file.txt"));
        const QString original = dir.filePath(QStringLiteral("original.txt"));
        const QString bySed = dir.filePath(QStringLiteral("sed.txt"));
        writeBytes(path, row.file);
        writeBytes(original, row.file);
        QProcess sed;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        sed.setProcessEnvironment(env);
        sed.setStandardOutputFile(bySed);
        sed.start(QStringLiteral("sed"), {row.sedScript, original});
        ASSERT_TRUE(sed.waitForFinished(60000) && sed.exitCode() == 0) << "sed did not run";
        const auto cmp = [](const QString& a, const QString& b) {
            return QProcess::execute(QStringLiteral("cmp"), {a, b}) == 0;
        };
        ASSERT_FALSE(cmp(bySed, original)) << "nothing to replace";

        auto w = start(path);
        ASSERT_EQ(w->RTF()->Tag(), path);
        w->RTF()->setSelStart(0);
        w->mnuEdit(15)->trigger();
        auto* find = w->findChild<scrivane::frmFind*>("frmFind");
        ASSERT_NE(find, nullptr);
        find->cboFind->setEditText(row.find);
        find->cboReplace->setEditText(row.replacement);
        find->ChCase->setChecked(row.matchCase);
        int count = 0;
        {
            testenv::MessageRecorder boxes;
            find->cmdReplaceAll->click();
            ASSERT_EQ(boxes.shown.size(), 1);
            count = boxes.shown.first().text.section(u' ', 0, 0).toInt();
        }
        ASSERT_GT(count, 0);
        find->close();
        w->mnuFileSave_Click();
        EXPECT_TRUE(cmp(path, bySed)) << "Replace All wrote otherwise than sed";

        for (int i = 0; i < count; ++i)
            QTest::keyClick(w->RTF(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(w->Undo()->canUndo()) << "more than one undo element a replacement";
        w->mnuFileSave_Click();
        EXPECT_TRUE(cmp(path, original)) << "undoing every replacement did not give the file back";
        closeAnswering(*w, MsgAnswer::No);
    }
}

// Replace All of tens of thousands of matches holds the window no longer than it must:
// the window system's input is looked at every few milliseconds of the command, not
// before each of its searches (which made the command many times slower than sed).
TEST_F(NotepadTest, ReplaceAllOfManyMatchesTurnsTheEventLoopOnlyEveryFewMilliseconds)
{
    const QString path = dir.filePath(QStringLiteral("many.txt"));
    writeBytes(path, QByteArray("alpha beta gamma delta gamma epsilon\r\n").repeated(10000));
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    w->RTF()->setSelStart(0);
    w->mnuEdit(15)->trigger();
    auto* find = w->findChild<scrivane::frmFind*>("frmFind");
    ASSERT_NE(find, nullptr);
    find->cboFind->setEditText(QStringLiteral("gamma"));
    find->cboReplace->setEditText(QStringLiteral("GAMMA!"));
    int turns = 0;
    const QMetaObject::Connection counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++turns; });
    QElapsedTimer took;
    {
        testenv::MessageRecorder boxes;
        took.start();
        find->cmdReplaceAll->click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.first().text, QStringLiteral("20000 items replaced"));
    }
    const qint64 ms = took.elapsed();
    QObject::disconnect(counting);
    // One turn at the start, then one each 10 ms; a few more for the message's own loop.
    EXPECT_LE(turns, ms / 10 + 10) << turns << " turns of the event loop in " << ms << " ms";
    EXPECT_EQ(w->RTF()->Text().count(QStringLiteral("GAMMA!")), 20000);
    find->close();
    w->DocumentChanged = false;
}

// The window thread's processor time in ms: what the window's own work costs, however
// busy the machine is.
double windowThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Counts the paints a widget gets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A file of one long line: a key costs the window one layout of the line, a blink of the
// caret and a focus change next to none, counted against the processor time of one
// layout of that line measured alongside (a blink and a focus change each shaped the
// whole line again, a key three times: 17 MB held the window seconds). What the window
// shows is what Save writes: the one line with the keys typed.
TEST_F(NotepadTest, ALongLineIsLaidOutOncePerKeyAndNotForABlinkOrAFocusChange)
{
    const QString path = dir.filePath(QStringLiteral("oneline.txt"));
    QByteArray line;
    for (int i = 0; line.size() < 1000 * 1000; ++i)
        line += "word" + QByteArray::number(i % 977) + (i % 7 ? " " : ", ");
    writeBytes(path, line);
    auto w = start(path);
    ASSERT_TRUE(waitFor([&] { return !w->isLoading(); }));
    ASSERT_EQ(w->RTF()->Tag(), path);
    platform::RichTextBox* edit = w->RTF();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    edit->setFocus();
    edit->setSelStart(0);
    ASSERT_EQ(edit->document()->blockCount(), 1);
    const auto settle = [&] {
        QCoreApplication::processEvents();
        edit->viewport()->repaint();
    };
    settle();

    // One layout of the whole line, the best of two.
    double layout = -1;
    for (int i = 0; i < 2; ++i) {
        const QTextBlock block = edit->document()->firstBlock();
        const double t = windowThreadCpuMs();
        edit->document()->markContentsDirty(block.position(), block.length());
        edit->document()->documentLayout()->blockBoundingRect(block);
        settle();
        const double ms = windowThreadCpuMs() - t;
        layout = layout < 0 ? ms : std::min(layout, ms);
    }
    ASSERT_GT(layout, 0);

    double t = windowThreadCpuMs();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(edit, Qt::Key_X);
        settle();
    }
    const double perKey = (windowThreadCpuMs() - t) / 3 / layout;

    // Blinks: the caret's own timer, each blink a paint of the view.
    PaintCount paints(edit->viewport());
    t = windowThreadCpuMs();
    ASSERT_TRUE(waitFor([&] { return paints.count >= 4; }));
    const double perBlink = (windowThreadCpuMs() - t) / paints.count / layout;

    t = windowThreadCpuMs();
    for (int i = 0; i < 3; ++i) {
        edit->clearFocus();
        settle();
        edit->setFocus();
        settle();
    }
    const double perFocus = (windowThreadCpuMs() - t) / 3 / layout;

    EXPECT_LE(perKey, 1.5) << "layouts of the line per key (one layout: " << layout << " ms)";
    // Shaping the whole line again for the caret costs about half a layout.
    EXPECT_LE(perBlink, 0.2) << "layouts of the line per blink (one layout: " << layout << " ms)";
    EXPECT_LE(perFocus, 0.2) << "layouts of the line per focus change (one layout: " << layout << " ms)";
    std::printf("one layout %.1f ms; per key %.2f, per blink %.3f, per focus change %.3f layouts\n", layout, perKey,
                perBlink, perFocus);

    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    EXPECT_TRUE(readBytes(path) == "xxx" + line);
}

// A save that fails while the file is written (the disk full midway) says why, and leaves the
// file and the document as they were; once there is room, the next save writes the
// edit with every stray byte of the file kept.
TEST_F(NotepadTest, ASaveOntoAFullDiskSaysWhyAndTheNextSaveKeepsEveryByte)
{
    testenv::SmallDisk disk(dir.path(), 512);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    QByteArray original;
    for (int i = 0; original.size() < 100 * 1000; ++i)
        original += "entry " + QByteArray::number(i) + " caf\xC3\xA9 \xFF stray \xC3\xA9t\xC3\xA9\n";
    const QString path = disk.filePath(QStringLiteral("entries.log"));
    writeBytes(path, original);
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    ASSERT_EQ(w->textRecord().encoding(), platform::TextEncoding::Utf8);
    w->RTF()->setSelStart(0);
    QTest::keyClicks(w->RTF(), "abc");
    // Room for part of the new file: the disk fills up while it is written.
    writeBytes(disk.filePath(QStringLiteral("filler")), QByteArray(352 * 1024, 'f'));
    {
        testenv::MessageRecorder messages(MsgAnswer::Ok);
        QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << messages.shown[0].text.toStdString();
    }
    EXPECT_TRUE(readBytes(path) == original);
    EXPECT_TRUE(w->DocumentChanged);
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    EXPECT_TRUE(readBytes(path) == "abc" + original);
    closeAnswering(*w, MsgAnswer::No);
}

// Another program that appends to the file during a save (a watcher acting the instant
// the file is written, while the save writes, or after the window's decision as the
// writer begins): the window never takes that line for its own. Written before the
// save's new file took the name, the save is refused and says why; written after, the
// save was made. Either way the next Save asks before writing over the line,
// and No leaves it in the file. A small note is judged by its bytes, a large log by its
// status.
TEST_F(NotepadTest, AnotherProgramsAppendDuringOrJustAfterASaveIsAskedAboutAtTheNextSave)
{
    using When = testenv::AppendingWatcher::When;
    struct Row {
        const char* name;
        When when;
        qsizetype size;
    };
    const Row rows[] = {
        {"a note, appended just after the write", When::AfterTheWrite, 13},
        {"a note, appended while the save writes", When::WhileWriting, 13},
        {"a 5 MB log, appended just after the write", When::AfterTheWrite, 5 << 20},
        {"a 5 MB log, appended while the save writes", When::WhileWriting, 5 << 20},
        {"a note, appended after the decision", When::AsTheWriterBegins, 13},
        {"a 5 MB log, appended after the decision", When::AsTheWriterBegins, 5 << 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("watched.txt"));
        QByteArray original;
        while (original.size() < row.size)
            original += "line " + QByteArray::number(original.size()) + "\n";
        original.truncate(row.size - 1);
        original += '\n';
        writeBytes(path, original);
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        auto w = start(path);
        ASSERT_TRUE(waitFor([&] { return w->RTF()->Tag() == path && !w->isLoading(); }));
        w->RTF()->setSelStart(0);
        QTest::keyClick(w->RTF(), 'Q');
        QByteArray theirs;
        {
            testenv::AppendingWatcher watcher(path, row.when);
            testenv::MessageRecorder messages(MsgAnswer::Ok);
            const bool saved = w->SaveAFile();
            ASSERT_TRUE(watcher.appended());
            theirs = readBytes(path);
            ASSERT_TRUE(theirs.endsWith(testenv::AppendingWatcher::kLine));
            if (row.when == When::AfterTheWrite) {
                EXPECT_TRUE(saved);
                EXPECT_TRUE(messages.shown.isEmpty());
                EXPECT_TRUE(theirs == "Q" + original + testenv::AppendingWatcher::kLine);
            } else {
                EXPECT_FALSE(saved);
                ASSERT_EQ(messages.shown.size(), 1);
                EXPECT_TRUE(messages.shown[0].text.contains(row.when == When::WhileWriting
                                                                ? "changed the file while it was being saved"
                                                                : "changed the file after the save over it was agreed"))
                    << messages.shown[0].text.toStdString();
                EXPECT_TRUE(theirs == original + testenv::AppendingWatcher::kLine);
                EXPECT_TRUE(w->DocumentChanged);
            }
        }
        QTest::keyClick(w->RTF(), 'R');
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            EXPECT_FALSE(w->SaveAFile());
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"))
                << messages.shown[0].text.toStdString();
        }
        EXPECT_TRUE(readBytes(path) == theirs);
        closeAnswering(*w, MsgAnswer::No);
        ASSERT_TRUE(QFile::remove(path));
    }
}

// A large file another program rewrites in place, keeping its length and putting its
// modification time back (as a synchronising tool or another editor that keeps times
// does), in the second it was last written in: on a disk whose clock moves in seconds
// every time of the file stays as it was, and only its bytes tell. The window knows the
// file by the bytes it read, so the save asks rather than writing over the other
// program's work; Yes then writes the window's text.
TEST_F(NotepadTest, ALargeFileRewrittenWithItsTimesKeptIsAskedAboutAtTheSave)
{
    testenv::CoarseClockDisk disk(dir.path(), 40);
    if (!disk.mounted())
        GTEST_SKIP() << "needs root, to mount a disk whose clock moves in seconds";
    const QString path = disk.filePath(QStringLiteral("service.log"));
    QByteArray original;
    for (int i = 0; original.size() < 6 * 1000 * 1000; ++i)
        original += "2026-12-15 01:00:00 INFO service[" + QByteArray::number(i) + "]: request served\n";
    QByteArray theirs = original;
    theirs.replace(100, 6, "THEIRS");
    std::unique_ptr<frmMain> w;
    bool arranged = false;
    // The file written, read by the window and rewritten all in one second; begun anew
    // when the machine was too slow for that.
    for (int attempt = 0; attempt < 10 && !arranged; ++attempt) {
        if (w)
            closeAnswering(*w, MsgAnswer::No);
        w.reset();
        testenv::CoarseClockDisk::waitForTheStartOfASecond();
        writeBytes(path, original);
        struct stat written {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
        w = start(path);
        ASSERT_TRUE(waitFor([&] { return w->RTF()->Tag() == path; }));
        ASSERT_TRUE(testenv::changeByAnotherProgram(
            path, QStringLiteral("printf THEIRS | dd of=\"$1\" bs=1 seek=100 conv=notrunc 2>/dev/null"
                                 " && touch -m -d @%1 \"$1\"")
                      .arg(written.st_mtim.tv_sec)));
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
        arranged = now.st_ino == written.st_ino && now.st_size == written.st_size
                   && now.st_mtim.tv_sec == written.st_mtim.tv_sec && now.st_mtim.tv_nsec == written.st_mtim.tv_nsec
                   && now.st_ctim.tv_sec == written.st_ctim.tv_sec && now.st_ctim.tv_nsec == written.st_ctim.tv_nsec;
    }
    if (!arranged)
        GTEST_SKIP() << "the machine never wrote, read and rewrote the file within one second";
    ASSERT_TRUE(readBytes(path) == theirs);
    ASSERT_TRUE(waitFor([&] { return !w->isLoading(); }));
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'Q');
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w->SaveAFile());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"))
            << messages.shown[0].text.toStdString();
    }
    EXPECT_TRUE(readBytes(path) == theirs) << "the other program's bytes were written over";
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_TRUE(w->SaveAFile());
        ASSERT_EQ(messages.shown.size(), 1);
    }
    EXPECT_TRUE(readBytes(path) == "Q" + original);
    closeAnswering(*w, MsgAnswer::No);
}

// A save of a large file: the window's event loop turns while the text is taken and
// the file written (a timer ticks; a synchronous save lets it tick not once), and a
// key that comes meanwhile is kept: in the document, which stays changed, and in the
// file at the next save.
TEST_F(NotepadTest, ASaveTurnsTheEventLoopAndKeepsAKeyTypedMeanwhile)
{
    QByteArray original;
    for (int i = 0; original.size() < 6 * 1000 * 1000; ++i)
        original += "2026-12-15 01:00:00 INFO service[" + QByteArray::number(i) + "]: request served\n";
    const QString path = dir.filePath("service.log");
    writeBytes(path, original);
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'x');
    ASSERT_TRUE(w->DocumentChanged);

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(w->RTF(), new QKeyEvent(type, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y")));
        }
    });
    ticker.start();
    ASSERT_TRUE(w->SaveAFile());
    ticker.stop();
    EXPECT_GT(ticks, 0) << "the event loop did not turn during the save";
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->RTF()->Text().startsWith("xy2026")) << w->RTF()->Text().left(20).toStdString();
    // The key came while the text was taken or while the file was written: the
    // document is changed when the key is not in the file, and only then.
    const QByteArray saved = readBytes(path);
    EXPECT_TRUE(saved == "x" + original || saved == "xy" + original) << saved.left(20).toStdString();
    EXPECT_EQ(w->DocumentChanged, saved == "x" + original);

    ASSERT_TRUE(w->SaveAFile());
    EXPECT_TRUE(readBytes(path) == "xy" + original);
    EXPECT_FALSE(w->DocumentChanged);
    closeAnswering(*w, MsgAnswer::No);
}

// A log of numbered lines many times the editor's load slice, ending in a line of its
// own that the test can look for; CR LF and LF ends mixed.
QByteArray largeLog(int lines = 60000)
{
    QByteArray log;
    for (int i = 1; i <= lines; ++i)
        log += "2026-12-15 02:00:00 WARN worker[" + QByteArray::number(i) + "]: queue is slow"
               + (i % 3 == 0 ? "\r\n" : "\n");
    return log + "the very last line\n";
}

// A large file goes into the editor a slice at a time with the event loop turning: the
// first screen shows the file's first lines (painted) while the rest is still to come,
// the editor takes no edit meanwhile, and once all is in the text is the file's, the
// document unchanged and nothing to undo, the status giving the whole text's size and
// the view at its start.
TEST_F(NotepadTest, ALargeFileGoesInASliceAtATimeWithTheWindowTurning)
{
    const QByteArray bytes = largeLog();
    const QString path = dir.filePath("worker.log");
    writeBytes(path, bytes);
    QString expected = QString::fromLatin1(bytes);
    expected.replace("\r\n", "\n");
    const int lines = int(expected.count(u'\n')) + 1;

    int ticks = 0;
    bool partialSeen = false;
    QImage firstScreen;
    bool readOnlyWhilePartial = false;
    frmMain* window = nullptr;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (!window || partialSeen)
            return;
        const int blocks = window->RTF()->document()->blockCount();
        if (blocks < 2 || blocks >= lines)
            return;
        partialSeen = true;
        readOnlyWhilePartial = window->RTF()->isReadOnly();
        firstScreen = window->RTF()->viewport()->grab().toImage();
    });
    ticker.start();
    auto w = start(path, [&](frmMain& built) { window = &built; });
    ASSERT_TRUE(waitFor([&] { return w->RTF()->document()->toPlainText() == expected; }));
    ticker.stop();
    EXPECT_TRUE(partialSeen) << "the event loop never turned while part of the text was in (" << ticks << " ticks)";
    EXPECT_TRUE(readOnlyWhilePartial);
    // What the first screen showed is what the view shows of the whole text at its start,
    // and that is the file's first lines (ink on it). The caret, hidden while the editor
    // was read-only, is left out.
    const QImage finalScreen = w->RTF()->viewport()->grab().toImage();
    const auto pastCaret = [](const QImage& shot) { return shot.copy(8, 0, shot.width() - 8, shot.height()); };
    int ink = 0;
    for (int y = 0; y < finalScreen.height(); ++y)
        for (int x = 0; x < finalScreen.width(); ++x)
            ink += qGray(finalScreen.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 100);
    EXPECT_TRUE(!firstScreen.isNull() && pastCaret(firstScreen) == pastCaret(finalScreen))
        << "the first screen did not show the file's first lines";

    EXPECT_FALSE(w->RTF()->isReadOnly());
    EXPECT_FALSE(w->DocumentChanged);
    EXPECT_FALSE(w->Undo()->canUndo());
    EXPECT_EQ(w->RTF()->Tag(), path);
    EXPECT_EQ(w->windowTitle(), "worker.log");
    EXPECT_EQ(w->panelText(4), FileHandler::FormatFileSize(w->RTF()->textLength()));
    EXPECT_EQ(w->RTF()->SelStart(), 0);
    EXPECT_EQ(w->RTF()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(w->RTF()->firstVisibleLine(), 0);
    closeAnswering(*w, MsgAnswer::No);
}

// Every way of opening a large text file takes it in slices with the window turning
// (Open of a log and of a page too large to colour, a file dropped on the editor), and
// an unedited Save after it writes back every byte.
TEST_F(NotepadTest, EveryWayOfOpeningALargeFileTakesItInSlices)
{
    const QByteArray log = largeLog();
    const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body><pre>\r\n" + log + "</pre></body></html>\r\n";
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        bool dropped;
    };
    const Case cases[] = {
        {"Open of a log", "opened.log", log, false},
        {"Open of a large page", "large.html", page, false},
        {"a dropped file", "dropped.txt", log, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.file);
        writeBytes(path, c.bytes);
        QString expected = QString::fromUtf8(c.bytes);
        expected.replace("\r\n", "\n");
        const int lines = int(expected.count(u'\n')) + 1;

        auto w = start();
        bool partialSeen = false;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const int blocks = w->RTF()->document()->blockCount();
            partialSeen = partialSeen || (blocks > 1 && blocks < lines);
        });
        ticker.start();
        if (c.dropped) {
            QMimeData files;
            files.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w->RTF()->viewport(), &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w->RTF()->viewport(), &dropped);
        } else {
            dialogs->openAnswer = shell::FileChoice{path, 5};
            w->mnuFileOpen->trigger();
        }
        ASSERT_TRUE(waitFor([&] { return !w->isLoading(); }));
        ticker.stop();
        EXPECT_TRUE(partialSeen);
        EXPECT_EQ(w->RTF()->Tag(), path);
        EXPECT_TRUE(w->RTF()->document()->toPlainText() == expected)
            << w->RTF()->document()->toPlainText().size() << " of " << expected.size();
        EXPECT_FALSE(w->DocumentChanged);
        w->mnuFileSave->trigger();
        EXPECT_TRUE(readBytes(path) == c.bytes);
        closeAnswering(*w, MsgAnswer::No);
    }
}

// The user's sequence on a large file with stray bytes near its end: keys typed at once
// (more posted while the first waits for the text) go in, in order, at the start; Save
// writes them with every other byte of the file; a second edit at the end and a second
// Save likewise. An unedited Save right after the open writes the file as it was.
TEST_F(NotepadTest, KeysTypedWhileALargeFileLoadsAreKeptAndSavedWithEveryOtherByte)
{
    const QByteArray original = largeLog() + "caf\xE9 au lait \xFF\xFE end\r\n" + "tail\n";
    const QString path = dir.filePath("stray.log");
    writeBytes(path, original);
    {
        // As the close prompt saves.
        auto w = start(path);
        ASSERT_TRUE(w->isLoading());
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_FALSE(w->isLoading());
        EXPECT_TRUE(readBytes(path) == original) << "an unedited save after a sliced open changed bytes";
        closeAnswering(*w, MsgAnswer::No);
    }

    auto w = start(path);
    ASSERT_TRUE(w->isLoading());
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 1)
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(w->RTF(), new QKeyEvent(type, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
    });
    ticker.start();
    QTest::keyClick(w->RTF(), 'a');
    ticker.stop();
    EXPECT_GT(ticks, 0) << "the window did not turn while the key waited for the text";
    ASSERT_TRUE(waitFor([&] { return w->RTF()->Text().startsWith("ab2026"); }))
        << w->RTF()->Text().left(20).toStdString();
    EXPECT_TRUE(w->DocumentChanged);
    // It declares no charset and is not UTF-8: Windows-1252 is a guess, confirmed once.
    testenv::CharsetAnswers confirm({QByteArray("windows-1252")});
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    EXPECT_TRUE(readBytes(path) == "ab" + original);
    EXPECT_EQ(confirm.asked.size(), 1);

    w->RTF()->setSelStart(w->RTF()->textLength());
    QTest::keyClick(w->RTF(), 'z');
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    const QByteArray second = readBytes(path);
    EXPECT_TRUE(second == "ab" + original + "z") << second.right(40).toStdString();
    closeAnswering(*w, MsgAnswer::No);
}

// The first lines shown while a large file is read are only a guess: a file whose
// first lines are UTF-8 but whose later bytes make it Windows-1252 ends with the text
// of the whole reading, and an unedited Save writes back every byte.
TEST_F(NotepadTest, ALargeFileWhoseWholeReadsOtherwiseThanItsFirstLinesShowsTheWholeReading)
{
    const QByteArray original = "caf\xC3\xA9 first\n" + largeLog() + "na\xEFve r\xE9sum\xE9\n";
    const QString path = dir.filePath("mixed.log");
    writeBytes(path, original);
    QString expected = QString::fromLatin1(original);
    expected.replace("\r\n", "\n");

    bool utf8Shown = false;
    frmMain* window = nullptr;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (window && window->RTF()->document()->firstBlock().text() == QString::fromUtf8("caf\xC3\xA9 first"))
            utf8Shown = true;
    });
    ticker.start();
    auto w = start(path, [&](frmMain& built) { window = &built; });
    ASSERT_TRUE(waitFor([&] { return !w->isLoading(); }));
    ticker.stop();
    EXPECT_EQ(w->textRecord().encoding(), platform::TextEncoding::Windows1252);
    EXPECT_TRUE(utf8Shown) << "the first lines were not shown while the file was read";
    EXPECT_TRUE(w->RTF()->document()->toPlainText() == expected)
        << w->RTF()->document()->firstBlock().text().toStdString();
    w->mnuFileSave->trigger();
    EXPECT_TRUE(readBytes(path) == original);
    closeAnswering(*w, MsgAnswer::No);
}

// Commands that need the whole text, given while a large file loads, act on all of it:
// Save writes every byte, Select All selects up to the last line, No Wrap and Copy see
// it whole, and Find Next in a Find window left open finds a line of the last slice.
TEST_F(NotepadTest, CommandsGivenWhileALargeFileLoadsActOnTheWholeText)
{
    const QByteArray bytes = largeLog();
    const QString path = dir.filePath("worker.log");
    writeBytes(path, bytes);
    QString expected = QString::fromLatin1(bytes);
    expected.replace("\r\n", "\n");

    struct Case {
        const char* name;
        std::function<void(frmMain&)> command;
        std::function<void(frmMain&)> check;
    };
    const Case cases[] = {
        {"Save", [](frmMain& w) { w.mnuFileSave->trigger(); },
         [&](frmMain&) { EXPECT_TRUE(readBytes(path) == bytes); }},
        {"Select All", [](frmMain& w) { w.mnuEdit(8)->trigger(); },
         [](frmMain& w) { EXPECT_EQ(w.RTF()->SelLength(), w.RTF()->textLength()); }},
        {"Select All and Copy by keys",
         [](frmMain& w) {
             QTest::keyClick(w.RTF(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(w.RTF(), Qt::Key_C, Qt::ControlModifier);
         },
         [](frmMain&) {
             const QString copied = QGuiApplication::clipboard()->text();
             EXPECT_TRUE(copied.startsWith("2026-12-15 02:00:00 WARN worker[1]:") && copied.contains("the very last line"))
                 << copied.size();
         }},
        {"No Wrap", [](frmMain& w) { w.mode2->trigger(); },
         [](frmMain& w) { EXPECT_EQ(w.RTF()->lineWrapMode(), QTextEdit::NoWrap); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = start(path);
        ASSERT_TRUE(w->isLoading());
        c.command(*w);
        EXPECT_FALSE(w->isLoading());
        EXPECT_TRUE(w->RTF()->document()->toPlainText() == expected) << w->RTF()->document()->toPlainText().size() << " of " << expected.size();
        c.check(*w);
        closeAnswering(*w, MsgAnswer::No);
    }

    // Find Next from a Find window opened before the file.
    auto w = start();
    w->mnuEdit(15)->trigger();
    auto* find = w->findChild<scrivane::frmFind*>("frmFind");
    ASSERT_NE(find, nullptr);
    find->cboFind->setEditText("the very last line");
    dialogs->openAnswer = shell::FileChoice{path, 1};
    w->mnuFileOpen->trigger();
    ASSERT_TRUE(w->isLoading());
    find->cmdFindNext->click();
    EXPECT_FALSE(w->isLoading());
    EXPECT_EQ(w->RTF()->SelText(), "the very last line");
    find->close();
    closeAnswering(*w, MsgAnswer::No);
}

// New, Open and a close while a large file loads stop the load: no slice of it comes
// into the document that takes its place, and the editor takes edits again.
TEST_F(NotepadTest, NewOpenOrCloseWhileALargeFileLoadsStopsIt)
{
    const QString path = dir.filePath("worker.log");
    writeBytes(path, largeLog());
    const QString small = dir.filePath("small.txt");
    writeBytes(small, "just this\n");

    struct Case {
        const char* name;
        std::function<void(frmMain&)> interrupt;
        QString text;
        bool visible;
    };
    const Case cases[] = {
        {"New", [](frmMain& w) { w.mnuFileNew->trigger(); }, QString(), true},
        {"Open",
         [&](frmMain& w) {
             dialogs->openAnswer = shell::FileChoice{small, 1};
             w.mnuFileOpen->trigger();
         },
         QStringLiteral("just this\n"), true},
        {"close", [](frmMain& w) { EXPECT_TRUE(closeAnswering(w, MsgAnswer::Cancel)); }, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = start(path);
        ASSERT_TRUE(w->isLoading());
        const int before = w->RTF()->document()->blockCount();
        c.interrupt(*w);
        EXPECT_FALSE(w->isLoading());
        // Turns of the loop in which a slice would have come.
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start();
        ASSERT_TRUE(waitFor([&] { return turns >= 20; }));
        EXPECT_EQ(w->isVisible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(w->RTF()->document()->toPlainText(), c.text);
            EXPECT_FALSE(w->RTF()->isReadOnly());
            EXPECT_FALSE(w->DocumentChanged);
        } else {
            EXPECT_EQ(w->RTF()->document()->blockCount(), before);
        }
        if (w->isVisible())
            closeAnswering(*w, MsgAnswer::No);
    }
}

// The text taken a slice at a time is the text taken whole, wherever a slice ends
// (inside a surrogate pair, on a paragraph end, on a line separator); a document
// changed between slices is read again.
TEST(ParagraphsTextAside, IsTheTextTakenWholeAndFollowsAChangeMeanwhile)
{
    platform::RichTextBox box;
    box.setText(QString::fromUtf16(u"a\U0001F600b\r\n\r\nc\u2028d\u00A0\uFFFCe\r\nfin"));
    const std::optional<QString> whole = box.paragraphsText();
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, QString::fromUtf16(u"a\U0001F600b\n\nc\u2028d\u00A0\uFFFCe\nfin"));
    for (int slice = 1; slice < 8; ++slice) {
        SCOPED_TRACE(slice);
        EXPECT_EQ(FileHandler::ParagraphsTextAside(box, slice), whole);
    }
    // A change posted before the reading: made between two slices.
    QTimer::singleShot(0, &box, [&box] {
        QTextCursor end(box.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("!"));
    });
    EXPECT_EQ(FileHandler::ParagraphsTextAside(box, 2), *whole + "!");
}

// After its mark, a file's own U+FEFF is its text: an unedited save gives it back.
TEST_F(NotepadTest, AByteOrderMarkCharacterAfterTheMarkIsKept)
{
    const QString path = dir.filePath("marks.txt");
    const QByteArray bytes = "\xEF\xBB\xBF\xEF\xBB\xBF" "mixed\r\nend\nshere\r";
    writeBytes(path, bytes);
    auto w = start();
    dialogs->openAnswer = shell::FileChoice{path, 5};
    w->mnuFileOpen_Click();
    ASSERT_EQ(w->RTF()->Tag(), path);
    ASSERT_TRUE(w->SaveAFile());
    EXPECT_EQ(readBytes(path), bytes);
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, SaveAsOntoAPipeOrADeviceIsRefusedAndWritesNothing)
{
    const QString fifo = dir.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList names = {fifo};
    // A device node of the test's own, never a system device: only an
    // administrator may make one.
    if (::geteuid() == 0) {
        const QString device = dir.filePath("device.txt");
        ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 7)), 0);
        names.append(device);
    }
    auto w = start();
    QTest::keyClicks(w->RTF(), "hi");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &before), 0);
        testenv::MessageRecorder messages(MsgAnswer::Ok);
        dialogs->saveAnswer = shell::FileChoice{name, 4}; // "All files"
        w->mnuFileSaveAs_Click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, "Saving File v1.04.6 Vantix");
        EXPECT_TRUE(messages.shown[0].text.contains(name)) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains("not a regular file")) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(w->DocumentChanged);
        EXPECT_EQ(w->RTF()->Tag(), "");
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    w->DocumentChanged = false;
    w->close();
}

// A file anyone may write, in a folder that takes no new file from the user:
// saved in place, as plain editors do.
TEST_F(NotepadTest, AWritableFileInAFolderThatTakesNoNewFileIsSaved)
{
    QTemporaryDir shared;
    const QString path = shared.filePath("notes.txt");
    writeBytes(path, "old\r\nline\r\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'X');
    ASSERT_TRUE(w->DocumentChanged);
    {
        testenv::ReadOnlyFolder readOnly(shared.path());
        // In this process: the save writes on a thread of its own.
        EXPECT_TRUE(testenv::runUnprivilegedHere([&] {
            testenv::MessageRecorder messages(MsgAnswer::Ok);
            return w->SaveAFile() && messages.shown.isEmpty();
        }));
    }
    EXPECT_EQ(readBytes(path), "Xold\r\nline\r\n");
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    w->DocumentChanged = false;
    w->close();
}

TEST_F(NotepadTest, SavingARichTextPathAsks)
{
    const QString path = dir.filePath("notes.rtf");
    writeBytes(path, "{\\rtf1\\ansi old\\par}");
    auto w = start(path);
    QTest::keyClick(w->RTF(), 'N');
    {
        testenv::MessageRecorder messages(MsgAnswer::Cancel);
        EXPECT_FALSE(w->SaveAFile());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, path);
        EXPECT_TRUE(messages.shown[0].text.startsWith("Any rich text formatting in this file will be lost.\r\n"));
    }
    EXPECT_TRUE(w->DocumentChanged);
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_TRUE(w->SaveAFile());
    }
    EXPECT_TRUE(readBytes(path).startsWith("{\\rtf"));
    EXPECT_TRUE(readBytes(path).contains("Nold"));
    closeAnswering(*w, MsgAnswer::No);
}

// Another program changes or deletes the file between the open and the Save: the
// Save asks first. No leaves the other program's bytes whole and the document
// changed; Yes writes; and the next Save, with nothing changed since our own, asks
// nothing.
TEST_F(NotepadTest, SaveAsksBeforeOverwritingAFileAnotherProgramChanged)
{
    for (const testenv::OtherProgramChange& change : testenv::kOtherProgramChanges) {
        SCOPED_TRACE(change.name);
        const QString path = dir.filePath("shared.txt");
        writeBytes(path, "one\ntwo\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        auto w = start(path);
        w->RTF()->setSelStart(0);
        QTest::keyClick(w->RTF(), 'Q');
        ASSERT_TRUE(testenv::changeByAnotherProgram(path, change.script));
        const QByteArray theirs = change.deletes ? QByteArray("<unreadable>") : readBytes(path);
        ASSERT_NE(theirs, "one\ntwo\n");
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            EXPECT_FALSE(w->SaveAFile());
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains(QDir::toNativeSeparators(path)));
            EXPECT_TRUE(messages.shown[0].text.contains(change.deletes ? "deleted by another program"
                                                                       : "changed by another program"));
            EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
        }
        EXPECT_EQ(readBytes(path), theirs);
        EXPECT_TRUE(w->DocumentChanged);
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            EXPECT_TRUE(w->SaveAFile());
            EXPECT_EQ(messages.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(path), "Qone\ntwo\n");
        EXPECT_FALSE(w->DocumentChanged);
        // Nothing changed it since our own save: no question (an unexpected box fails).
        w->RTF()->setSelStart(0);
        QTest::keyClick(w->RTF(), 'R');
        EXPECT_TRUE(w->SaveAFile());
        EXPECT_EQ(readBytes(path), "RQone\ntwo\n");
        // Changed again, in the same tick of the clock as our save: asked again.
        QTest::keyClick(w->RTF(), 'S');
        ASSERT_TRUE(testenv::changeByAnotherProgram(path, change.script));
        const QByteArray theirsAgain = change.deletes ? QByteArray("<unreadable>") : readBytes(path);
        ASSERT_NE(theirsAgain, "RQone\ntwo\n");
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            EXPECT_FALSE(w->SaveAFile());
            EXPECT_EQ(messages.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(path), theirsAgain);
        closeAnswering(*w, MsgAnswer::No);
    }
}

// The document read through a link to its folder, and Save As given the file's
// other name (the folder's own): the same file another program changed, and Save
// As asks as Save does.
TEST_F(NotepadTest, SaveAsUnderTheFilesOtherNameAsksBeforeOverwritingAChangedFile)
{
    const QString path = dir.filePath("shared.txt");
    const QString alias = dir.filePath("alias");
    writeBytes(path, "one\n");
    ASSERT_TRUE(testenv::writtenAnHourAgo(path));
    ASSERT_TRUE(QFile::link(dir.path(), alias));
    auto w = start(alias + "/shared.txt");
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'Q');
    ASSERT_TRUE(testenv::changeByAnotherProgram(path, testenv::kOtherProgramChanges[0].script));
    const QByteArray theirs = readBytes(path);
    dialogs->saveAnswer = shell::FileChoice{path, 1};
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        w->mnuFileSaveAs_Click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"));
    }
    EXPECT_EQ(readBytes(path), theirs);
    EXPECT_TRUE(w->DocumentChanged);
    closeAnswering(*w, MsgAnswer::No);
}

// Saved as another name, the document's file is that one: another program changing
// the file it was read from no longer matters to Save, changing the new one does.
TEST_F(NotepadTest, AfterSaveAsTheNewFileIsTheOneSaveGuards)
{
    const QString path = dir.filePath("first.txt");
    const QString second = dir.filePath("second.txt");
    writeBytes(path, "one\n");
    auto w = start(path);
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'Q');
    dialogs->saveAnswer = shell::FileChoice{second, 1};
    w->mnuFileSaveAs_Click();
    ASSERT_EQ(w->RTF()->Tag(), second);
    ASSERT_TRUE(testenv::writtenAnHourAgo(second));
    ASSERT_TRUE(testenv::changeByAnotherProgram(path, testenv::kOtherProgramChanges[0].script));
    QTest::keyClick(w->RTF(), 'R');
    EXPECT_TRUE(w->SaveAFile()); // no question (an unexpected box fails)
    EXPECT_EQ(readBytes(second), "QRone\n");
    QTest::keyClick(w->RTF(), 'S');
    ASSERT_TRUE(testenv::changeByAnotherProgram(second, testenv::kOtherProgramChanges[1].script));
    const QByteArray theirs = readBytes(second);
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w->SaveAFile());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(QDir::toNativeSeparators(second)));
    }
    EXPECT_EQ(readBytes(second), theirs);
    closeAnswering(*w, MsgAnswer::No);
}

// New, Open and a dropped file each ask whether to save the changes first; Yes
// starts the Save, which asks before writing over the other program's change. No
// to that writes nothing and keeps the document: nothing is opened or emptied.
TEST_F(NotepadTest, TheSaveOfNewOpenAndDropAsksBeforeOverwritingAChangedFile)
{
    const QString other = dir.filePath("other.txt");
    writeBytes(other, "other\n");
    const std::pair<const char*, std::function<void(frmMain&)>> commands[] = {
        {"New", [](frmMain& w) { w.mnuFileNew_Click(); }},
        {"Open", [&](frmMain& w) {
             dialogs->openAnswer = shell::FileChoice{other, 1};
             w.mnuFileOpen_Click();
         }},
        {"dropped file", [&](frmMain& w) {
             QMimeData files;
             files.setUrls({QUrl::fromLocalFile(other)});
             QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.RTF()->viewport(), &enter);
             QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.RTF()->viewport(), &dropped);
         }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath("shared.txt");
        writeBytes(path, "one\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        auto w = start(path);
        w->RTF()->setSelStart(0);
        QTest::keyClick(w->RTF(), 'Q');
        ASSERT_TRUE(testenv::changeByAnotherProgram(path, testenv::kOtherProgramChanges[0].script));
        const QByteArray theirs = readBytes(path);
        {
            // "Save the changes?" Yes, then "Overwrite?" No.
            testenv::MessageRecorder messages({MsgAnswer::Yes, MsgAnswer::No});
            command(*w);
            ASSERT_EQ(messages.shown.size(), 2);
            EXPECT_TRUE(messages.shown[1].text.contains("changed by another program"));
        }
        EXPECT_EQ(readBytes(path), theirs);
        EXPECT_EQ(platform::TextFile::convertLineEnds(w->RTF()->Text(), platform::LineEnds::Lf),
                  QStringLiteral("Qone\n"));
        EXPECT_EQ(w->RTF()->Tag(), path);
        EXPECT_TRUE(w->DocumentChanged);
        closeAnswering(*w, MsgAnswer::No);
    }
}

// The document opened through a symbolic link whose file another program replaced
// (renamed a new one over it): the Save asks; Yes writes the file the link names,
// and the link stays a link.
TEST_F(NotepadTest, SaveThroughALinkAsksWhenTheLinkedFileWasReplaced)
{
    const QString real = dir.filePath("real.txt");
    const QString link = dir.filePath("link.txt");
    writeBytes(real, "one\n");
    ASSERT_TRUE(QFile::link(real, link));
    auto w = start(link);
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'Q');
    ASSERT_TRUE(testenv::changeByAnotherProgram(real, testenv::kOtherProgramChanges[3].script));
    const QByteArray theirs = readBytes(real);
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w->SaveAFile());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"));
    }
    EXPECT_EQ(readBytes(real), theirs);
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_TRUE(w->SaveAFile());
        EXPECT_EQ(messages.shown.size(), 1);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(real), "Qone\n");
    closeAnswering(*w, MsgAnswer::No);
}

// Another program touched the file, changed its permissions or wrote it again with
// the same bytes: its times changed, its bytes did not, and there is nothing of its
// work for the Save to write over. The Save asks nothing and writes.
TEST_F(NotepadTest, SaveAsksNothingWhenAnotherProgramLeftEveryByteAsItWas)
{
    for (const testenv::OtherProgramChange& change : testenv::kBytesKeptChanges) {
        SCOPED_TRACE(change.name);
        const QString path = dir.filePath("shared.txt");
        writeBytes(path, "one\ntwo\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        auto w = start(path);
        w->RTF()->setSelStart(0);
        QTest::keyClick(w->RTF(), 'Q');
        ASSERT_TRUE(testenv::changeByAnotherProgram(path, change.script));
        ASSERT_EQ(readBytes(path), "one\ntwo\n");
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            EXPECT_TRUE(w->SaveAFile());
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        }
        EXPECT_EQ(readBytes(path), "Qone\ntwo\n");
        EXPECT_FALSE(w->DocumentChanged);
        closeAnswering(*w, MsgAnswer::No);
    }
}

// The other ways a Save writes the document's own file ask the same: Save As onto
// the file itself, and the Save the close prompt starts (No keeps the window).
TEST_F(NotepadTest, SaveAsOntoItselfAndTheCloseSaveAskBeforeOverwritingAChangedFile)
{
    const QString path = dir.filePath("shared.txt");
    writeBytes(path, "one\n");
    ASSERT_TRUE(testenv::writtenAnHourAgo(path));
    auto w = start(path);
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'Q');
    ASSERT_TRUE(testenv::changeByAnotherProgram(path, testenv::kOtherProgramChanges[0].script));
    const QByteArray theirs = readBytes(path);
    dialogs->saveAnswer = shell::FileChoice{path, 1};
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        w->mnuFileSaveAs_Click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"));
    }
    EXPECT_EQ(readBytes(path), theirs);
    EXPECT_TRUE(w->DocumentChanged);
    {
        // "Save the changes?" Yes, then "Overwrite?" No: nothing written, the window stays.
        testenv::MessageRecorder messages({MsgAnswer::Yes, MsgAnswer::No});
        EXPECT_FALSE(w->close());
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_TRUE(messages.shown[1].text.contains("changed by another program"));
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(readBytes(path), theirs);
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(messages.shown.size(), 2);
    }
    EXPECT_EQ(readBytes(path), "Qone\n");
}

TEST_F(NotepadTest, NewAfterChangesAnsweredNo)
{
    auto w = start();
    QTest::keyClicks(w->RTF(), "abc");
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        w->mnuFileNew_Click();
        EXPECT_EQ(messages.shown.size(), 1);
    }
    EXPECT_EQ(w->RTF()->Text(), "");
    EXPECT_EQ(w->windowTitle(), "Untitled.txt");
    EXPECT_EQ(w->panelText(1), "File not saved");
    EXPECT_EQ(w->panelText(4), " 2 bytes ");
    EXPECT_FALSE(w->DocumentChanged);
    EXPECT_FALSE(w->mnuEdit(0)->isEnabled());
    w->close();
}

TEST_F(NotepadTest, UndoingEveryChangeStillCountsAsChanged)
{
    auto w = start();
    QTest::keyClicks(w->RTF(), "ab");
    w->mnuEdit_Click(0);
    w->mnuEdit_Click(0);
    EXPECT_EQ(w->RTF()->Text(), "");
    EXPECT_FALSE(w->mnuEdit(0)->isEnabled());
    EXPECT_TRUE(w->mnuEdit(1)->isEnabled());
    EXPECT_TRUE(w->tbButton(14)->isEnabled());
    EXPECT_TRUE(w->DocumentChanged);
    // A shortcut acts once, whether the recorder or the menu takes it.
    w->mnuEdit_Click(1);
    QTest::keyClick(w->RTF(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(w->RTF()->Text(), "ab");
    EXPECT_EQ(w->Undo()->UndoCount(), 2);
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, SelectionCommandsFollowTheSelection)
{
    auto w = start();
    QTest::keyClicks(w->RTF(), "abc");
    w->RTF()->setSelStart(1);
    for (int i : {3, 4, 6})
        EXPECT_FALSE(w->mnuEdit(i)->isEnabled()) << i;
    w->RTF()->select(1, 1);
    for (int i : {3, 4, 6})
        EXPECT_TRUE(w->mnuEdit(i)->isEnabled()) << i;
    for (int i : {6, 7, 9})
        EXPECT_TRUE(w->tbButton(i)->isEnabled()) << i;
    EXPECT_EQ(w->panelText(2), "1");
    EXPECT_EQ(w->panelText(3), "1");
    QApplication::clipboard()->clear();
    w->PasteTimer_Timer();
    EXPECT_FALSE(w->mnuEdit(5)->isEnabled());
    QApplication::clipboard()->setText("t");
    EXPECT_TRUE(waitFor([&] { return w->mnuEdit(5)->isEnabled(); }, 30000));
    EXPECT_TRUE(w->tbButton(8)->isEnabled());
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, HtmlModes)
{
    auto w = start();
    // Colour on with a single character: the check only.
    w->RTF()->setText("<");
    w->mode4_Click();
    EXPECT_TRUE(w->mode4->isChecked());
    EXPECT_EQ(formatAt(w->RTF(), 0).foreground().color(), QColor(Qt::black));
    w->mode4_Click();

    w->RTF()->setText("<p class=\"a\">see http://x.org/(a), now</p>");
    w->mode4_Click();
    EXPECT_EQ(formatAt(w->RTF(), 0).foreground().color(), platform::rtf::colorFromNumber(HtmlColouring::kTag));
    EXPECT_EQ(w->RTF()->Text(), "<p class=\"a\">see http://x.org/(a), now</p>");

    // Link mode over the colours: the link marked, the tag still coloured.
    w->mode5_Click(); // off (it was on from the start): the colouring goes
    EXPECT_FALSE(w->mode4->isChecked());
    EXPECT_NE(formatAt(w->RTF(), 0).foreground().color(), platform::rtf::colorFromNumber(HtmlColouring::kTag));
    w->mode4_Click();
    w->mode5_Click();
    EXPECT_TRUE(formatAt(w->RTF(), 20).fontUnderline());
    EXPECT_EQ(formatAt(w->RTF(), 0).foreground().color(), platform::rtf::colorFromNumber(HtmlColouring::kTag));
    // The link runs up to the blank, parenthesis and comma included.
    const int comma = int(w->RTF()->Text().indexOf(','));
    EXPECT_TRUE(formatAt(w->RTF(), comma).fontUnderline());
    EXPECT_FALSE(formatAt(w->RTF(), comma + 1).fontUnderline());

    // Colour off: every colour and underline goes, HTML Link stays ticked.
    w->mode4_Click();
    EXPECT_TRUE(w->mode5->isChecked());
    EXPECT_FALSE(formatAt(w->RTF(), 20).fontUnderline());
    EXPECT_EQ(formatAt(w->RTF(), 0).foreground().color(), QColor(Qt::black));
    EXPECT_FALSE(w->DocumentChanged);
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, LiveColouringTypesThroughTheRecorder)
{
    auto w = start();
    w->RTF()->setText("xx");
    w->mode4_Click();
    w->RTF()->setSelStart(2);
    QTest::keyClicks(w->RTF(), "<a href=\"u\">");
    EXPECT_EQ(w->RTF()->Text(), "xx<a href=\"u\">");
    EXPECT_EQ(formatAt(w->RTF(), 2).foreground().color(), platform::rtf::colorFromNumber(HtmlColouring::kTag));
    // Every character is one step, "=" and ">" included.
    EXPECT_EQ(w->Undo()->UndoCount(), 12);
    for (int i = 0; i < 12; ++i)
        w->mnuEdit_Click(0);
    EXPECT_EQ(w->RTF()->Text(), "xx");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, HoverAndDoubleClick)
{
    auto w = start();
    w->RTF()->setText("go www.x.org or me@x.org or plain\r\nHTTP://X.ORG");
    w->mode5_Click();
    w->mode5_Click();
    ASSERT_TRUE(w->mode5->isChecked());
    QCoreApplication::processEvents();
    const auto pointAt = [&](int position) {
        QTextCursor c(w->RTF()->document());
        c.setPosition(w->RTF()->toDocumentPosition(position));
        return w->RTF()->cursorRect(c).center() + QPoint(1, 0);
    };
    const auto hover = [&](int position) {
        QMouseEvent move(QEvent::MouseMove, pointAt(position), w->RTF()->viewport()->mapToGlobal(pointAt(position)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->RTF()->viewport(), &move);
    };
    const auto doubleClick = [&](int position) {
        QMouseEvent click(QEvent::MouseButtonDblClick, pointAt(position),
                          w->RTF()->viewport()->mapToGlobal(pointAt(position)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w->RTF()->viewport(), &click);
    };

    hover(6);
    EXPECT_EQ(w->CurrentLink, "www.x.org");
    EXPECT_EQ(w->panelText(1), "http://www.x.org");
    EXPECT_EQ(w->panel1Picture(), "link");
    doubleClick(6);
    EXPECT_EQ(opened, QStringList{"http://www.x.org"});

    hover(20);
    EXPECT_EQ(w->CurrentLink, "me@x.org");
    EXPECT_EQ(w->panel1Picture(), "mail");
    doubleClick(20);
    EXPECT_EQ(opened.back(), "mailto:me@x.org");

    hover(30);
    EXPECT_EQ(w->CurrentLink, "plain");
    EXPECT_EQ(w->panelText(1), " ");
    EXPECT_EQ(w->panel1Picture(), "");
    const qsizetype before = opened.size();
    doubleClick(30);
    EXPECT_EQ(opened.size(), before);

    // In capitals: shown as a link, not opened.
    hover(38);
    EXPECT_EQ(w->panel1Picture(), "link");
    doubleClick(38);
    EXPECT_EQ(opened.size(), before);

    // After HTML Link goes off a hover changes nothing, a double click still opens.
    hover(6);
    w->mode5_Click();
    hover(30);
    EXPECT_EQ(w->CurrentLink, "www.x.org");
    doubleClick(30);
    EXPECT_EQ(opened.back(), "http://www.x.org");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, DroppedTextIsRefusedAndAFileOpensPlain)
{
    auto w = start();
    QMimeData text;
    text.setText("dropped");
    const auto drop = [&](QMimeData* data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RTF()->viewport(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RTF()->viewport(), &dropped);
        return dropped.isAccepted();
    };
    EXPECT_FALSE(drop(&text));
    EXPECT_EQ(w->RTF()->Text(), "");

    const QString first = dir.filePath("page.htm");
    const QString second = dir.filePath("other.txt");
    writeBytes(first, "<p>http://x.org</p>");
    writeBytes(second, "second");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    drop(&files);
    EXPECT_EQ(w->RTF()->Text(), "<p>http://x.org</p>");
    EXPECT_EQ(w->windowTitle(), "page.htm");
    EXPECT_EQ(w->RTF()->Tag(), first);
    EXPECT_NE(formatAt(w->RTF(), 0).foreground().color(), platform::rtf::colorFromNumber(HtmlColouring::kTag));
    EXPECT_FALSE(w->DocumentChanged);
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, AFileOfOneLongLineIsLaidOutOnceForTheWidthTheViewKeeps)
{
    // A line without a break point costs the layout about the square of its
    // length, so each pass over it counts: opening lays it out once, for the
    // width the view has with its scroll bar, links marked, and never again.
    QByteArray words;
    for (int i = 0; words.size() < 20'000; ++i)
        words += QByteArray("alpha beta gamma delta epsilon ").mid((i * 6) % 31, 6);
    const QByteArray packed = words.toBase64().left(words.size());
    const QByteArray link = "http://x.org/a";
    const struct {
        const char* name;
        QByteArray line;
        int linkAt; // where a link is marked, or -1
    } rows[] = {
        {"words.txt", words, -1},
        {"packed.txt", packed, -1},
        {"linked.txt", packed.left(10'000) + " " + link + " " + packed.mid(10'000), 10'001},
    };
    // The document's layout reports every pass over the text with update().
    int passes = 0;
    const auto countPasses = [&passes](frmMain& w) {
        QTextDocument* doc = w.RTF()->document();
        QObject::connect(doc->documentLayout(), &QAbstractTextDocumentLayout::update, w.RTF(), [&passes, doc] {
            if (doc->characterCount() > 1000)
                ++passes;
        });
    };
    const auto expectLaidOutOnce = [&passes](frmMain& w, const QByteArray& line, int linkAt) {
        w.grab(); // painted, and whatever the view had waiting has run
        QCoreApplication::processEvents();
        ASSERT_EQ(w.RTF()->Text(), QString::fromLatin1(line));
        ASSERT_TRUE(w.RTF()->verticalScrollBar()->isVisible()) << "the line does not fill the view";
        EXPECT_EQ(passes, 1);
        QTextDocument* doc = w.RTF()->document();
        EXPECT_EQ(doc->pageSize().width(), w.RTF()->viewport()->width());
        std::unique_ptr<QTextDocument> fresh(doc->clone());
        fresh->documentLayout();
        fresh->setPageSize(doc->pageSize());
        EXPECT_EQ(doc->begin().layout()->lineCount(), fresh->begin().layout()->lineCount());
        if (linkAt >= 0)
            EXPECT_TRUE(formatAt(w.RTF(), linkAt).fontUnderline());
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(r.name);
        writeBytes(path, r.line);
        {
            SCOPED_TRACE("command line");
            passes = 0;
            auto w = start(path, countPasses);
            expectLaidOutOnce(*w, r.line, r.linkAt);
            closeAnswering(*w, MsgAnswer::No);
        }
        {
            SCOPED_TRACE("File Open");
            auto w = start();
            countPasses(*w);
            passes = 0;
            dialogs->openAnswer = shell::FileChoice{path, 1};
            w->mnuFileOpen_Click();
            expectLaidOutOnce(*w, r.line, r.linkAt);
            closeAnswering(*w, MsgAnswer::No);
        }
        {
            SCOPED_TRACE("dropped");
            auto w = start();
            countPasses(*w);
            passes = 0;
            QMimeData files;
            files.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w->RTF()->viewport(), &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w->RTF()->viewport(), &dropped);
            expectLaidOutOnce(*w, r.line, -1); // a dropped file has no links marked
            closeAnswering(*w, MsgAnswer::No);
        }
    }
}

} // namespace

namespace {

TEST_F(NotepadTest, ACharacterTheFileCannotHold)
{
    const QString check = QString(QChar(0x2713));
    // Neither file declares a charset: Windows-1252 is a guess, confirmed.
    testenv::CharsetAnswers confirm({QByteArray("windows-1252")});
    // A page keeps its encoding: the character becomes a reference.
    const QString page = dir.filePath("page.htm");
    writeBytes(page, "caf\xE9");
    auto w = start(page);
    w->RTF()->setSelStart(w->RTF()->textLength());
    QApplication::clipboard()->setText(check);
    w->mnuEdit_Click(5);
    ASSERT_TRUE(w->SaveAFile());
    EXPECT_EQ(readBytes(page), "caf\xE9&#10003;");
    closeAnswering(*w, MsgAnswer::No);

    // A text file asks before it becomes UTF-8.
    const QString text = dir.filePath("note.txt");
    writeBytes(text, "caf\xE9");
    auto t = start(text);
    t->RTF()->setSelStart(t->RTF()->textLength());
    t->mnuEdit_Click(5);
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(t->SaveAFile());
        ASSERT_EQ(messages.shown.size(), 1);
    }
    EXPECT_EQ(readBytes(text), "caf\xE9");
    EXPECT_TRUE(t->DocumentChanged);
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_TRUE(t->SaveAFile());
    }
    EXPECT_EQ(readBytes(text), "caf\xC3\xA9\xE2\x9C\x93");
    closeAnswering(*t, MsgAnswer::No);
}

} // namespace

namespace {

// Types `text` where the window's text first holds `before`.
void typeAfter(frmMain& w, const QString& before, const QString& text)
{
    const int at = int(w.RTF()->Text().indexOf(before));
    ASSERT_GE(at, 0) << before.toStdString();
    w.RTF()->setSelStart(at + int(before.size()));
    testenv::typeThroughInputMethod(w.RTF(), text);
}

// A page that declares its charset far down a long head, or only in its XML
// declaration, is read in it as a browser reads it: shown in its letters, saved unedited
// byte for byte, letters typed saved in its charset, a letter it lacks in the text as a
// reference; a save as UTF-8 makes its one declaration, wherever it stands, name UTF-8.
TEST_F(NotepadTest, APageDeclaringItsCharsetLateOrInItsXmlDeclarationIsSavedInIt)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    for (const testenv::Declared declared : {testenv::Declared::Late, testenv::Declared::XmlOnly}) {
        for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
            SCOPED_TRACE(std::string(page.charset) + (declared == testenv::Declared::Late ? " late" : " xml"));
            const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, declared);
            ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
            const QString path = dir.filePath("late.htm");
            writeBytes(path, *bytes);
            auto w = start(path);
            EXPECT_EQ(convertLineEnds(w->RTF()->Text(), LineEnds::Lf),
                      convertLineEnds(QString::fromUtf8(testenv::charsetPageUtf8(page, declared)), LineEnds::Lf));
            writeBytes(path, "overwritten");
            {
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                ASSERT_TRUE(w->SaveAFile());
            }
            EXPECT_TRUE(readBytes(path) == *bytes) << "an unedited page comes back as it was";

            const QString typed = QString::fromUtf8(page.typed) + QString::fromUtf8(page.lacking);
            typeAfter(*w, QStringLiteral("<p>"), typed);
            ASSERT_TRUE(w->SaveAFile());
            const QByteArray reference = "&#" + QByteArray::number(QString::fromUtf8(page.lacking).toUcs4().value(0)) + ';';
            EXPECT_EQ(testenv::readBackInCharset(readBytes(path), page),
                      testenv::charsetPageUtf8(page, declared, page.typed + reference));

            const QString script = QStringLiteral("<script>var s = '") + QString::fromUtf8(page.lacking)
                                   + QStringLiteral("';</script>");
            typeAfter(*w, QStringLiteral("</head>"), script);
            {
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                ASSERT_TRUE(w->SaveAFile());
            }
            QByteArray expected = testenv::charsetPageUtf8(page, declared, typed.toUtf8())
                                      .replace("\"" + QByteArray(page.charset) + "\"", "\"utf-8\"");
            expected.insert(expected.indexOf("</head>") + 7, script.toUtf8());
            const QByteArray utf8 = readBytes(path);
            EXPECT_TRUE(utf8 == expected) << utf8.right(300).toStdString();
            EXPECT_EQ(platform::Charsets::prescan(utf8).encoding, QByteArray("utf-8"));
            closeAnswering(*w, MsgAnswer::No);
        }
    }
}

// A page that declares no charset and is not UTF-8 is read as Windows-1252, a guess:
// saved unedited it keeps its bytes and nothing is asked; before an edit is written the
// window asks which charset it is in. Cancel writes nothing; the charset chosen rereads
// the page in it, the letters typed where they were typed, and writes it in it (read back
// by iconv); a letter it lacks then goes in as a reference, and Undo and Save take it
// out again, every other byte as it was.
TEST_F(NotepadTest, APageReadByAGuessIsReadAgainInTheCharsetChosenBeforeAnEditIsWritten)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
        SCOPED_TRACE(page.charset);
        const QByteArray name = platform::Charsets::encodingForLabel(page.charset).value_or("?");
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, testenv::Declared::None);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
        const QString path = dir.filePath("guessed.htm");
        writeBytes(path, *bytes);
        auto w = start(path);
        EXPECT_EQ(convertLineEnds(w->RTF()->Text(), LineEnds::Lf),
                  convertLineEnds(platform::TextFile::fromWindows1252(*bytes), LineEnds::Lf));
        writeBytes(path, "overwritten");
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            ASSERT_TRUE(w->SaveAFile());
        }
        EXPECT_TRUE(readBytes(path) == *bytes) << "an unedited page comes back as it was, nothing asked";

        typeAfter(*w, QStringLiteral("<p>"), QString::fromUtf8(page.typed));
        {
            testenv::CharsetAnswers answers({std::nullopt});
            EXPECT_FALSE(w->SaveAFile());
            ASSERT_EQ(answers.asked.size(), 1);
            EXPECT_TRUE(answers.asked[0].contains(QStringLiteral("guessed.htm")));
        }
        EXPECT_TRUE(readBytes(path) == *bytes) << "Cancel writes nothing";
        {
            testenv::CharsetAnswers answers({name});
            ASSERT_TRUE(w->SaveAFile());
            EXPECT_EQ(answers.asked.size(), 1);
        }
        const QByteArray typed = testenv::charsetPageUtf8(page, testenv::Declared::None, page.typed);
        EXPECT_EQ(testenv::readBackInCharset(readBytes(path), page), typed);
        EXPECT_EQ(convertLineEnds(w->RTF()->Text(), LineEnds::Lf), convertLineEnds(QString::fromUtf8(typed), LineEnds::Lf))
            << "the window shows the page read again";

        typeAfter(*w, QStringLiteral("<p>"), QString::fromUtf8(page.lacking));
        ASSERT_TRUE(w->SaveAFile()) << "the reading is known: nothing more is asked";
        const QByteArray reference = "&#" + QByteArray::number(QString::fromUtf8(page.lacking).toUcs4().value(0)) + ';';
        EXPECT_EQ(testenv::readBackInCharset(readBytes(path), page),
                  testenv::charsetPageUtf8(page, testenv::Declared::None, reference + page.typed));

        QTest::keyClick(w->RTF(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_EQ(testenv::readBackInCharset(readBytes(path), page), typed) << "undone, the letter is gone";
        closeAnswering(*w, MsgAnswer::No);
    }
}

// An ISO-2022-JP page on one line, declaring nothing (read by a guess): its declaration
// typed into the head, then letters typed at the end of its paragraph. The declaration
// answers the question; the page's letters between the two typings (all ASCII bytes in the
// guess, escapes among them) are read again as its letters, and the file written in it.
TEST_F(NotepadTest, AnIso2022JpPageGivenItsDeclarationKeepsItsLettersBetweenTwoTypings)
{
    const QString page = QStringLiteral("<html><head><title>apt</title></head><body><p id=\"p\">"
                                        "\u30BD\u30B1\u30C3\u30C8\u3092\u30EA\u30B9\u30F3</p></body></html>");
    const std::optional<QByteArray> bytes = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("ISO-2022-JP"));
    ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
    const QString path = dir.filePath("guessed.html");
    writeBytes(path, *bytes);
    auto w = start(path);
    const QString meta = QStringLiteral("<meta charset=\"ISO-2022-JP\">");
    const QString typed = QStringLiteral("\u6CE8\u610F:");
    typeAfter(*w, QStringLiteral("</title>"), meta);
    const int end = int(w->RTF()->Text().indexOf(QStringLiteral("</p>")));
    ASSERT_GE(end, 0);
    w->RTF()->setSelStart(end);
    testenv::typeThroughInputMethod(w->RTF(), typed);
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    }
    QString expected = page;
    expected.insert(expected.indexOf(QStringLiteral("</p>")), typed);
    expected.insert(expected.indexOf(QStringLiteral("</head>")), meta);
    EXPECT_EQ(readBytes(path), testenv::iconv(expected.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("ISO-2022-JP")));
    EXPECT_EQ(w->RTF()->Text(), expected) << "the window shows the page read again";
    closeAnswering(*w, MsgAnswer::No);
}

// A Shift_JIS file read by a guess: a line of it copied or cut, the file saved as it is
// (nothing asked, its text unedited), then the line pasted at the top, or the move undone
// before the save and redone after it. At the next save the charset is named: the moved
// letters are the file's letters as much as before a save that wrote them unchanged, and
// are read again as its characters, every other byte as it was.
TEST_F(NotepadTest, FileLettersMovedOverAnUneditedSaveAreReadAgainAsTheFilesLetters)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    const auto ctrl = [](frmMain& w, Qt::Key key) { QTest::keyClick(w.RTF(), key, Qt::ControlModifier); };
    // "abc", "日本語", "テスト" in Shift_JIS, CR LF ends.
    const QByteArray line = "\x93\xFA\x96\x7B\x8C\xEA";
    const QByteArray bytes = "abc\r\n" + line + "\r\n\x83\x65\x83\x58\x83\x67\r\n";
    const QByteArray name = platform::Charsets::encodingForLabel("shift_jis").value_or("?");
    const QString misread = platform::TextFile::fromWindows1252(line);
    const auto selectLine = [&](frmMain& w) {
        w.RTF()->select(int(w.RTF()->Text().indexOf(misread)), int(misread.size()));
    };
    const struct {
        const char* name;
        std::function<void(frmMain&)> beforeSave;
        std::function<void(frmMain&)> afterSave;
        QByteArray expected;
    } rows[] = {
        {"copied, pasted after the save",
         [&](frmMain& w) {
             selectLine(w);
             ctrl(w, Qt::Key_C);
         },
         [&](frmMain& w) {
             w.RTF()->setSelStart(0);
             ctrl(w, Qt::Key_V);
         },
         line + bytes},
        {"cut and brought back by Undo, pasted after the save",
         [&](frmMain& w) {
             selectLine(w);
             ctrl(w, Qt::Key_X);
             ctrl(w, Qt::Key_Z);
         },
         [&](frmMain& w) {
             w.RTF()->setSelStart(0);
             ctrl(w, Qt::Key_V);
         },
         line + bytes},
        {"cut and pasted at the top, both undone, redone after the save",
         [&](frmMain& w) {
             selectLine(w);
             ctrl(w, Qt::Key_X);
             w.RTF()->setSelStart(0);
             ctrl(w, Qt::Key_V);
             ctrl(w, Qt::Key_Z);
             ctrl(w, Qt::Key_Z);
         },
         [&](frmMain& w) {
             ctrl(w, Qt::Key_R);
             ctrl(w, Qt::Key_R);
         },
         line + "abc\r\n\r\n\x83\x65\x83\x58\x83\x67\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath("sjis.txt");
        writeBytes(path, bytes);
        auto w = start(path);
        row.beforeSave(*w);
        {
            testenv::CharsetAnswers answers({name});
            ASSERT_TRUE(w->SaveAFile());
            EXPECT_TRUE(answers.asked.empty()) << "the text is the file's: nothing to ask";
        }
        ASSERT_TRUE(readBytes(path) == bytes);
        row.afterSave(*w);
        {
            testenv::CharsetAnswers answers({name});
            ASSERT_TRUE(w->SaveAFile());
            EXPECT_EQ(answers.asked.size(), 1);
        }
        const QByteArray written = readBytes(path);
        EXPECT_TRUE(written == row.expected) << written.toHex(' ').toStdString();
        const std::optional<QString> shown = platform::Charsets::decode(row.expected, name);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(convertLineEnds(w->RTF()->Text(), LineEnds::Lf), convertLineEnds(*shown, LineEnds::Lf))
            << "the window shows what was written";
        closeAnswering(*w, MsgAnswer::No);
    }
}

// The declaration changed to UTF-8 by a "Yes" is an edit of the undo history: the first
// Ctrl+Z gives the page its declaration back, the next ones take away what was typed,
// in order, each where it was typed; the save that follows writes the page in the
// charset it declares again, the letters typed before the "Yes" kept.
TEST_F(NotepadTest, UndoAfterASaveAsUtf8TakesBackTheDeclarationThenEachEdit)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    const auto ctrl = [](frmMain& w, Qt::Key key) { QTest::keyClick(w.RTF(), key, Qt::ControlModifier); };
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        if (!*page.lacking)
            continue;
        SCOPED_TRACE(page.charset);
        const QString path = dir.filePath("undo.htm");
        writeBytes(path, *testenv::charsetPageBytes(page));
        auto w = start(path);
        typeAfter(*w, QStringLiteral("<p>"), QString::fromUtf8(page.typed));
        const QString script = QStringLiteral("<script>var s = '") + QString::fromUtf8(page.lacking)
                               + QStringLiteral("';</script>");
        typeAfter(*w, QStringLiteral("</head>"), script);
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            ASSERT_TRUE(w->SaveAFile());
        }
        ASSERT_EQ(platform::Charsets::prescan(readBytes(path)).encoding, QByteArray("utf-8"));

        QByteArray expected = testenv::charsetPageUtf8(page, page.typed);
        expected.insert(expected.indexOf("</head>") + 7, script.toUtf8());
        ctrl(*w, Qt::Key_Z);
        EXPECT_EQ(convertLineEnds(w->RTF()->Text(), LineEnds::Lf),
                  convertLineEnds(QString::fromUtf8(expected), LineEnds::Lf))
            << "the first undo gives the declaration back";
        ctrl(*w, Qt::Key_Z);
        EXPECT_EQ(convertLineEnds(w->RTF()->Text(), LineEnds::Lf),
                  convertLineEnds(QString::fromUtf8(testenv::charsetPageUtf8(page, page.typed)), LineEnds::Lf))
            << "the next takes the script away, where it was typed";
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_EQ(testenv::readBackInCharset(readBytes(path), page), testenv::charsetPageUtf8(page, page.typed));
        closeAnswering(*w, MsgAnswer::No);
    }
}

// A page declaring a charset, 8-bit or multi-byte: shown in its letters, saved unedited
// byte for byte, letters of the charset typed saved in it. A letter it lacks in the
// page's text is a reference; in a script, where a reference would be other text, the
// save asks: No writes nothing, Yes writes UTF-8 and the page declares UTF-8, in the
// file and in the window. Each file saved reads back with iconv in the charset it
// declares.
TEST_F(NotepadTest, APageInItsDeclaredCharsetIsShownAndSavedInIt)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        SCOPED_TRACE(page.charset);
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
        const QString path = dir.filePath("charset.htm");
        writeBytes(path, *bytes);
        auto w = start(path);
        EXPECT_EQ(convertLineEnds(w->RTF()->Text(), LineEnds::Lf),
                  convertLineEnds(QString::fromUtf8(testenv::charsetPageUtf8(page)), LineEnds::Lf));
        writeBytes(path, "overwritten");
        {
            // Written over since it was read: the Save asks, and is told to go on.
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            ASSERT_TRUE(w->SaveAFile());
            EXPECT_EQ(messages.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(path).toHex(' '), bytes->toHex(' ')) << "an unedited page comes back as it was";

        typeAfter(*w, QStringLiteral("<p>"), QString::fromUtf8(page.typed));
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_EQ(testenv::readBackInCharset(readBytes(path), page), testenv::charsetPageUtf8(page, page.typed));

        if (*page.lacking) {
            const QString lacking = QString::fromUtf8(page.lacking);
            typeAfter(*w, QStringLiteral("<p>"), lacking);
            ASSERT_TRUE(w->SaveAFile());
            const QByteArray reference = "&#" + QByteArray::number(lacking.toUcs4().value(0)) + ';';
            EXPECT_EQ(testenv::readBackInCharset(readBytes(path), page),
                      testenv::charsetPageUtf8(page, reference + page.typed));
            const QByteArray referenced = readBytes(path);

            const QString script = QStringLiteral("<script>var s = '") + lacking + QStringLiteral("';</script>");
            typeAfter(*w, QStringLiteral("</head>"), script);
            {
                testenv::MessageRecorder messages(MsgAnswer::No);
                EXPECT_FALSE(w->SaveAFile());
                ASSERT_EQ(messages.shown.size(), 1);
                EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
            }
            EXPECT_EQ(readBytes(path), referenced) << "No writes nothing";
            {
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                EXPECT_TRUE(w->SaveAFile());
            }
            QByteArray expected = testenv::charsetPageAsUtf8(page, lacking.toUtf8() + page.typed);
            expected.insert(expected.indexOf("</head>") + 7, script.toUtf8());
            const QByteArray utf8 = readBytes(path);
            EXPECT_EQ(testenv::iconv(utf8, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")),
                      std::optional<QByteArray>(expected));
            EXPECT_EQ(platform::Charsets::prescan(utf8).encoding, QByteArray("utf-8"));
            EXPECT_EQ(convertLineEnds(w->RTF()->Text(), LineEnds::Lf),
                      convertLineEnds(QString::fromUtf8(expected), LineEnds::Lf))
                << "the window shows the declaration the file has";
        }
        closeAnswering(*w, MsgAnswer::No);
    }

    // The declaration put back by hand after a save as UTF-8 (as an undo would): the next
    // save follows it, asking again for the letter it lacks, and never writes UTF-8 under it.
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        if (!*page.lacking)
            continue;
        SCOPED_TRACE(page.charset);
        const QString path = dir.filePath("back.htm");
        writeBytes(path, *testenv::charsetPageBytes(page));
        auto w = start(path);
        const QString script = QStringLiteral("<script>var s = '") + QString::fromUtf8(page.lacking)
                               + QStringLiteral("';</script>");
        typeAfter(*w, QStringLiteral("</head>"), script);
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            ASSERT_TRUE(w->SaveAFile());
        }
        ASSERT_EQ(platform::Charsets::prescan(readBytes(path)).encoding, QByteArray("utf-8"));
        const int label = int(w->RTF()->Text().indexOf(QStringLiteral("charset=utf-8"))) + 8;
        w->RTF()->select(label, 5);
        w->RTF()->setSelText(QString::fromLatin1(page.charset));
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            EXPECT_FALSE(w->SaveAFile());
            EXPECT_EQ(messages.shown.size(), 1) << "the charset declared lacks the letter";
        }
        EXPECT_EQ(platform::Charsets::prescan(readBytes(path)).encoding, QByteArray("utf-8")) << "No writes nothing";
        const int at = int(w->RTF()->Text().indexOf(script));
        w->RTF()->select(at, int(script.size()));
        w->RTF()->setSelText(QString());
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_EQ(testenv::readBackInCharset(readBytes(path), page), testenv::charsetPageUtf8(page));
        closeAnswering(*w, MsgAnswer::No);
    }

    // A charset no converter knows: not opened, and said why; nothing is written over it.
    const QString unknown = dir.filePath("unknown.htm");
    const QByteArray bytes = "<html><head><meta charset=\"x-unknown-charset\"></head><body>\x82\xA0\xE9</body></html>";
    writeBytes(unknown, bytes);
    {
        testenv::MessageRecorder messages(MsgAnswer::Ok);
        auto w = start(unknown);
        ASSERT_FALSE(messages.shown.isEmpty());
        EXPECT_TRUE(messages.shown.last().text.contains(QStringLiteral("x-unknown-charset")))
            << messages.shown.last().text.toStdString();
        EXPECT_NE(w->RTF()->Tag(), unknown);
        closeAnswering(*w, MsgAnswer::No);
    }
    EXPECT_EQ(readBytes(unknown), bytes);
}

} // namespace

namespace {

TEST_F(NotepadTest, LiveColouringSeesATagOpenedOnAnEarlierLine)
{
    auto w = start();
    w->RTF()->setText("<a\r\nb");
    w->mode4_Click();
    w->RTF()->setSelStart(w->RTF()->textLength());
    // Still inside the tag: a blank starts an attribute name.
    QTest::keyClick(w->RTF(), ' ');
    QTest::keyClick(w->RTF(), 'c');
    EXPECT_EQ(w->RTF()->Text(), "<a\r\nb c");
    EXPECT_EQ(formatAt(w->RTF(), w->RTF()->textLength() - 1).foreground().color(),
              platform::rtf::colorFromNumber(HtmlColouring::kAttributeName));
    closeAnswering(*w, MsgAnswer::No);
}

} // namespace

namespace {

TEST_F(NotepadTest, ARelativePathIsTakenFromTheWorkingFolder)
{
    writeBytes(dir.filePath("rel.txt"), "relative");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto w = start("rel.txt");
    QDir::setCurrent(before);
    EXPECT_EQ(w->RTF()->Text(), "relative");
    EXPECT_EQ(w->RTF()->Tag(), dir.filePath("rel.txt"));
    closeAnswering(*w, MsgAnswer::No);
}

} // namespace

namespace {

QByteArray utf16Bytes(const QString& text, bool littleEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

TEST_F(NotepadTest, AFileSavedUntouchedKeepsEveryByte)
{
    QByteArray binary;
    for (int i = 0; i < 100000; ++i)
        binary.append(char((i * 131 + i / 7) & 0xFF));
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"mixed.txt", "a\r\nb\nc\rd\r\n"},
        {"crcrlf.txt", "one\r\r\ntwo\r\r\n"},
        {"cr.txt", "one\rtwo\rthree"},
        {"separators.txt", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\r\n"},
        // Every character the document takes as a paragraph or frame break (U+2029,
        // U+FDD0, U+FDD1), beside CR and LF and at the file's ends, and characters it
        // keeps but a plain-text export changes (no-break space, object replacement).
        {"reserved.txt", "\xEF\xB7\x90" "A\xEF\xB7\x90" "B\xEF\xB7\x91" "C\r\xEF\xB7\x90\n\xEF\xB7\x91\r\n"
                         "\xE2\x80\xA9\n\xC2\xA0\xEF\xBF\xBC\xEF\xB7\xAF\xE2\x80\xA8\xEF\xB7\x91"},
        {"reserved-stray.txt", "caf\xC3\xA9 \xFF\xEF\xB7\x90" "d\xEF\xB7\x91\r\n"},
        {"binary.bin", binary},
        {"nul.txt", QByteArray("a\0b\r\n\0\n", 8)},
        {"odd-le.txt", QByteArray("\xFF\xFE") + utf16Bytes("h\xE9\r\nx\ry", true) + "\x7F"},
        {"odd-be.txt", QByteArray("\xFE\xFF") + utf16Bytes("h\nx\r\n", false) + "\x01"},
        {"mark.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\nend"},
        {"cp1252.txt", "caf\xE9 \x80\x93q\x94\xA0\r\n\x81\x9D\n"},
        {"page.htm", "<p>\r\n<a href=\"http://x.org\">x</a>\n</p>\r"},
    };
    auto w = start();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(r.name);
        writeBytes(path, r.bytes);
        dialogs->openAnswer = shell::FileChoice{path, 5};
        w->mnuFileOpen_Click();
        ASSERT_EQ(w->RTF()->Tag(), path);
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_EQ(readBytes(path), r.bytes);
    }
    closeAnswering(*w, MsgAnswer::No);
}

// The characters the document breaks paragraphs at, through two edits and saves: a
// line typed on keeps the character that ended it, the others stay where they were.
TEST_F(NotepadTest, EditedLinesKeepTheBreakCharactersThatEndedThem)
{
    const QString path = dir.filePath("frames.txt");
    writeBytes(path, "one\xEF\xB7\x90two\xEF\xB7\x91three\xE2\x80\xA9" "four\r\nfive");
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    ASSERT_EQ(w->RTF()->Text(), "one\r\ntwo\r\nthree\r\nfour\r\nfive");
    w->RTF()->setSelStart(int(w->RTF()->Text().indexOf("two")) + 3);
    QTest::keyClick(w->RTF(), 'X');
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBytes(path), "one\xEF\xB7\x90twoX\xEF\xB7\x91three\xE2\x80\xA9" "four\r\nfive");
    w->RTF()->setSelStart(0);
    QTest::keyClick(w->RTF(), 'Y');
    w->RTF()->setSelStart(int(w->RTF()->Text().indexOf("three")) + 5);
    QTest::keyClick(w->RTF(), 'Z');
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBytes(path), "Yone\xEF\xB7\x90twoX\xEF\xB7\x91threeZ\xE2\x80\xA9" "four\r\nfive");
    closeAnswering(*w, MsgAnswer::No);
}

TEST_F(NotepadTest, AnEditedFileChangesOnlyTheEditedLines)
{
    const QString path = dir.filePath("edited.txt");
    writeBytes(path, "a\r\nb\nc\rd\r\n\x81\xE9\r\n");
    auto w = start(path);
    // "b" becomes "Xb"; a new line goes in after "c".
    w->RTF()->setSelStart(3);
    QTest::keyClick(w->RTF(), 'X');
    w->RTF()->setSelStart(int(w->RTF()->Text().indexOf(u'c')) + 1);
    QTest::keyClick(w->RTF(), Qt::Key_Return);
    QTest::keyClick(w->RTF(), 'n');
    {
        // It declares no charset and is not UTF-8: Windows-1252 is a guess, confirmed.
        testenv::CharsetAnswers confirm({QByteArray("windows-1252")});
        ASSERT_TRUE(w->SaveAFile());
        EXPECT_EQ(confirm.asked.size(), 1);
    }
    EXPECT_EQ(readBytes(path), QByteArray("a\r\nXb\nc\rn\r\nd\r\n\x81\xE9\r\n"));
    closeAnswering(*w, MsgAnswer::No);
}

// Two lines joined (Backspace at the second's start), saved, the join undone and saved
// again: the break comes back with the end it was read with, whichever end the file
// mostly has, and so do the lines around it.
TEST_F(NotepadTest, AJoinUndoneAfterASaveWritesTheBreakAsRead)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* second; // the line joined to the one before it
    } rows[] = {
        {"lone CR in CR LF", "first\rsecond\r\nthird\r\n", "second"},
        {"lone CR in LF", "alpha\rbeta\ngamma\ndelta\n", "beta"},
        {"CR LF before a lone CR", "one\r\ntwo\rthree\r\nfour\r\n", "two"},
        {"LF among CR", "x\ry\nz\rw", "y"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath("joined.txt");
        writeBytes(path, r.bytes);
        auto w = start(path);
        ASSERT_EQ(w->RTF()->Tag(), path);
        w->RTF()->setSelStart(int(w->RTF()->Text().indexOf(QString::fromLatin1(r.second))));
        QTest::keyClick(w->RTF(), Qt::Key_Backspace);
        QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(w->DocumentChanged);
        ASSERT_EQ(readBytes(path).size(), r.bytes.size() - (r.bytes.contains(QByteArray("\r\n") + r.second) ? 2 : 1));
        QTest::keyClick(w->RTF(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(readBytes(path), r.bytes);
        closeAnswering(*w, MsgAnswer::No);
    }
}

// Keys as a user presses them: a line cut and pasted below its neighbour, which holds a
// byte pasted from a Windows-1252 text; saved; then Enter at the end of a line ended by
// a lone CR; saved again. The neighbour keeps its byte, and the new empty line is there
// when the file is read back.
TEST_F(NotepadTest, MovingALineAndEnterAfterALoneCrSaveExactlyTheEdits)
{
    QByteArray head;
    for (int i = 0; i < 44; ++i)
        head += "<p>caf\xC3\xA9 " + QByteArray::number(i) + "</p>\n";
    const QByteArray cut = "<p>cut me</p>\n";
    const QByteArray stray = "<p>Prud\x92hommeaux</p>\n";
    const QByteArray script = "test \"${xx}\" = \"\r";
    const QByteArray tail = "\" && break\n<p>end</p>\n";
    const QString path = dir.filePath("page.htm");
    writeBytes(path, head + cut + stray + script + tail);
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    const auto lineStart = [&](const QString& text) { return int(w->RTF()->Text().indexOf(text)); };

    // Line 44 cut, Down, paste: line 45 now comes first.
    w->RTF()->setSelStart(lineStart(QStringLiteral("<p>cut me")));
    QTest::keyClick(w->RTF(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->RTF(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(w->RTF(), Qt::Key_Down);
    QTest::keyClick(w->RTF(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(w->RTF()->Text().indexOf(QStringLiteral("Prud")) < w->RTF()->Text().indexOf(QStringLiteral("cut me")))
        << w->RTF()->Text().toStdString();
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    EXPECT_EQ(readBytes(path), head + stray + cut + script + tail);

    // End, Enter on the line ended by a lone CR.
    w->RTF()->setSelStart(lineStart(QStringLiteral("test ")));
    QTest::keyClick(w->RTF(), Qt::Key_End);
    QTest::keyClick(w->RTF(), Qt::Key_Return);
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    const QByteArray saved = readBytes(path);
    // The most used end is LF; LF after the lone CR would read back as one CR LF.
    EXPECT_EQ(saved, head + stray + cut + script + "\r\n" + tail);
    // Read back, the file holds the lines the window shows.
    QString shown = w->RTF()->Text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(platform::TextFileRecord::fromBytes(saved).text(), shown);
    closeAnswering(*w, MsgAnswer::No);
}

// A packaged file of mixed ends (mostly LF, some CR LF, some lone CR), through the
// window's keys: a line cut and pasted below its neighbour, saved; Enter at the end of
// the first line ended by a lone CR, saved again; opened again. The file is the one
// installed but for those two edits, byte for byte.
TEST_F(NotepadTest, APackagedFileOfMixedEndsKeepsEveryUneditedByteOverTwoSaves)
{
    QFile installed(QStringLiteral("/usr/share/vim/vim90/macros/life/life.vim"));
    if (!installed.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the packaged file is not installed";
    const QByteArray original = installed.readAll();
    // The file's lines, each with its end.
    QByteArrayList lines;
    for (qsizetype start = 0, i = 0; i <= original.size(); ++i) {
        const bool last = i == original.size();
        if (!last && original[i] != '\r' && original[i] != '\n')
            continue;
        qsizetype end = last ? i : i + 1;
        if (!last && original[i] == '\r' && i + 1 < original.size() && original[i + 1] == '\n')
            end = i + 2;
        lines << original.mid(start, end - start);
        start = end;
        i = end - 1;
        if (last)
            break;
    }
    qsizetype loneCr = -1;
    for (qsizetype k = 6; k < lines.size() && loneCr < 0; ++k)
        if (lines[k].endsWith('\r'))
            loneCr = k;
    ASSERT_GT(loneCr, 6) << "the file has a line ended by a lone CR";
    const QString path = dir.filePath("life.vim");
    writeBytes(path, original);
    auto w = start(path);
    ASSERT_EQ(w->RTF()->Tag(), path);
    const auto lineText = [&](qsizetype k) {
        QByteArray content = lines[k];
        while (content.endsWith('\n') || content.endsWith('\r'))
            content.chop(1);
        return QString::fromUtf8(content);
    };

    // Line 3 cut, Down, paste: lines 3 and 4 change places.
    w->RTF()->setSelStart(int(w->RTF()->Text().indexOf(lineText(3))));
    QTest::keyClick(w->RTF(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->RTF(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(w->RTF(), Qt::Key_Down);
    QTest::keyClick(w->RTF(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    QByteArrayList expected = lines;
    std::swap(expected[3], expected[4]);
    EXPECT_EQ(readBytes(path), expected.join());

    // End, Enter on the first line ended by a lone CR: the new empty line takes CR LF,
    // as LF after the CR would read back as one CR LF.
    w->RTF()->setSelStart(int(w->RTF()->Text().indexOf(lineText(loneCr))));
    QTest::keyClick(w->RTF(), Qt::Key_End);
    QTest::keyClick(w->RTF(), Qt::Key_Return);
    QTest::keyClick(w->RTF(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->DocumentChanged);
    expected.insert(loneCr + 1, "\r\n");
    EXPECT_EQ(readBytes(path), expected.join());
    QString shown = w->RTF()->Text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    closeAnswering(*w, MsgAnswer::No);

    // Opened again, the window shows the same lines.
    auto again = start(path);
    QString reopened = again->RTF()->Text();
    reopened.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(reopened, shown);
    closeAnswering(*again, MsgAnswer::No);
}

} // namespace

namespace {

// Looks out for a thread of this process stuck opening a FIFO (the kernel says
// where each thread waits), and lets it go by opening the FIFO for writing: a
// window that waits on the FIFO is caught however long it takes to get there,
// and fails the test instead of hanging it.
class FifoWatchdog {
public:
    explicit FifoWatchdog(QString fifo) : fifo_(std::move(fifo))
    {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!done_.wait_for(lock, std::chrono::milliseconds(20), [this] { return finished_; })) {
                if (!aThreadWaitsOnAFifo())
                    continue;
                fired = true;
                const int fd = ::open(QFile::encodeName(fifo_).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    std::atomic<bool> fired = false;

private:
    static bool aThreadWaitsOnAFifo()
    {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
            if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().trimmed() == "wait_for_partner")
                return true;
        }
        return false;
    }

    QString fifo_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

TEST_F(NotepadTest, FifosDevicesAndSocketsAreRefusedWithAMessage)
{
    const QString fifo = dir.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socket = dir.filePath("socket.txt");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socket);
    ASSERT_LT(std::size_t(native.size()), sizeof(address.sun_path));
    std::copy(native.begin(), native.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    FifoWatchdog watchdog(fifo);

    const auto expectRefused = [&](frmMain& w, const testenv::MessageRecorder& messages) {
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("not a regular file")) << messages.shown[0].text.toStdString();
        EXPECT_EQ(w.RTF()->Tag(), "");
        EXPECT_EQ(w.RTF()->Text(), "");
        // The caption and the status line name what the window holds: no file.
        EXPECT_EQ(w.windowTitle(), "Untitled.txt");
        EXPECT_EQ(w.panelText(1), "File not saved");
    };
    {
        SCOPED_TRACE("command line");
        testenv::MessageRecorder messages;
        auto w = start(fifo);
        expectRefused(*w, messages);
        w->close();
    }
    auto w = start();
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), socket, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        testenv::MessageRecorder messages;
        dialogs->openAnswer = shell::FileChoice{path, 5};
        w->mnuFileOpen_Click();
        expectRefused(*w, messages);
    }
    {
        SCOPED_TRACE("dropped");
        testenv::MessageRecorder messages;
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(fifo)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RTF()->viewport(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RTF()->viewport(), &dropped);
        expectRefused(*w, messages);
    }
    EXPECT_FALSE(watchdog.fired) << "the window waited on the FIFO";
    ::close(listener);
    closeAnswering(*w, MsgAnswer::No);
}


} // namespace

// A file dropped while the window waits on a thread (a large file being read, or the
// document being written) arrives through the window's event loop, which turns
// meanwhile. The window must end up holding one file whole, named as that file:
// never the two texts run together, nor one text under the other's name.
TEST_F(NotepadTest, AFileDroppedWhileTheWindowWaitsOnAThreadNeverMixesTwoFiles)
{
    QByteArray big;
    for (int i = 0; i < 400000; ++i)
        big += "line " + QByteArray::number(i) + " of a rather large file to read\n";
    const QString path = dir.filePath("big.log");
    writeBytes(path, big);
    const QString small = dir.filePath("small.txt");
    writeBytes(small, "just this\n");

    const auto drop = [&](frmMain& w) {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(small)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.RTF()->viewport(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.RTF()->viewport(), &dropped);
    };
    // The window holds exactly one of the two files, under its own name.
    const auto holdsOneFile = [&](frmMain& w) {
        const QString text = w.RTF()->document()->toPlainText();
        if (w.RTF()->Tag() == small) {
            EXPECT_EQ(text, "just this\n");
            EXPECT_EQ(w.windowTitle(), "small.txt");
        } else {
            EXPECT_EQ(w.RTF()->Tag(), path);
            EXPECT_TRUE(text == QString::fromLatin1(big)) << text.size() << " of " << big.size() << ", ending "
                                                          << text.right(20).toStdString();
            EXPECT_EQ(w.windowTitle(), "big.log");
        }
    };

    {
        SCOPED_TRACE("dropped while the large file is read");
        frmMain* window = nullptr;
        bool dropped = false;
        QTimer ticker;
        ticker.setInterval(0);
        // The first lines show as soon as the read begins: the drop comes while it goes on.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!window || dropped || window->RTF()->document()->blockCount() < 2)
                return;
            dropped = true;
            drop(*window);
        });
        ticker.start();
        auto w = start(path, [&](frmMain& built) { window = &built; });
        ASSERT_TRUE(waitFor([&] { return dropped && !w->isLoading(); }));
        ticker.stop();
        holdsOneFile(*w);
        closeAnswering(*w, MsgAnswer::No);
    }
    {
        SCOPED_TRACE("dropped while the edited large file is saved");
        auto w = start(path);
        QTest::keyClick(w->RTF(), 'x');
        bool dropped = false;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!std::exchange(dropped, true))
                drop(*w);
        });
        ticker.start();
        testenv::MessageRecorder messages(MsgAnswer::No);
        w->mnuFileSave->trigger(); // the first turn of the loop comes while the file is written
        ticker.stop();
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(readBytes(path) == "x" + big) << "the saved file holds " << readBytes(path).size() << " bytes";
        big = "x" + big;
        holdsOneFile(*w);
        closeAnswering(*w, MsgAnswer::No);
    }
}
// The toolkit lays a paragraph out whole each time text is added to it, so a line many
// slices long put in a slice at a time is laid out again at every turn of the loop (a
// line of 5 MB took minutes, the window held for most of a second at each turn). Such a
// line goes in in at most two pieces (the first screen, then the rest), whole and
// unchanged, surrogate pairs included, wherever it stands in the file.
TEST_F(NotepadTest, ALineLongerThanASliceGoesInWholeNotOnePieceAtEachTurn)
{
    QByteArray longLine;
    while (longLine.size() < 3 * 1024 * 1024)
        longLine += "word \xF0\x9F\x98\x80 caf\xC3\xA9 ";
    QByteArray lines;
    for (int i = 0; i < 30000; ++i)
        lines += "an ordinary line number " + QByteArray::number(i) + "\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        int longBlock; // the long line's block
    };
    const Case cases[] = {
        {"the file one line", longLine, 0},
        {"a long line between short ones", lines + longLine + "\n" + lines, 30000},
        {"a long last line", lines + longLine, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("long.txt");
        writeBytes(path, c.bytes);
        int pieces = 0;
        bool counting = true;
        frmMain* window = nullptr;
        auto w = start(path, [&](frmMain& built) {
            window = &built;
            QObject::connect(built.RTF()->document(), &QTextDocument::contentsChange, [&](int at, int, int added) {
                if (counting && added > 0 && window->RTF()->document()->findBlock(at).blockNumber() == c.longBlock
                    && window->RTF()->document()->findBlock(at + added - 1).blockNumber() == c.longBlock)
                    ++pieces;
            });
        });
        ASSERT_TRUE(waitFor([&] { return !w->isLoading(); }));
        counting = false;
        EXPECT_TRUE(w->RTF()->document()->toPlainText() == QString::fromUtf8(c.bytes))
            << w->RTF()->document()->characterCount() << " characters";
        EXPECT_GE(pieces, 1);
        EXPECT_LE(pieces, 2) << "the long line was put in a slice at a time";
        w->mnuFileSave->trigger();
        EXPECT_TRUE(readBytes(path) == c.bytes);
        closeAnswering(*w, MsgAnswer::No);
    }
}

// Another program of the suite hands a page over in the suite's Temp folder (Orbisk's
// Send to Pad writes Temp/Temp.htm and starts Scrivane on it). A link, or a second name
// of another file, put under that name while the window is open is never written
// through by the window's Save, even when the user agrees to write over the change;
// the failure is said and every file stays as it was.
TEST_F(NotepadTest, AHandOverFileReplacedByALinkMeanwhileIsNeverWrittenThrough)
{
    const QString temp = QDir(qEnvironmentVariable("VELMORA_HOME")).filePath("Temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString handOver = QDir(temp).filePath("Temp.htm");
    const QString victim = dir.filePath("notes.txt");
    const struct Planting {
        const char* name;
        std::function<bool()> plant;
    } plantings[] = {
        {"a link to another file", [&] { return QFile::remove(handOver) && QFile::link(victim, handOver); }},
        {"a second name of another file",
         [&] {
             return QFile::remove(handOver)
                    && ::link(QFile::encodeName(victim).constData(), QFile::encodeName(handOver).constData()) == 0;
         }},
    };
    for (const Planting& planting : plantings) {
        SCOPED_TRACE(planting.name);
        QFile::remove(handOver);
        writeBytes(victim, "the user's own notes\r\n");
        ASSERT_TRUE(platform::FileWriter::save(platform::FileWriter::OwnName(handOver), "<p>page</p>\r\n"));
        auto w = start(handOver);
        ASSERT_EQ(w->RTF()->Text(), "<p>page</p>\r\n");
        w->RTF()->setSelStart(0);
        QTest::keyClick(w->RTF(), 'X');
        ASSERT_TRUE(planting.plant());
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            EXPECT_FALSE(w->SaveAFile());
            ASSERT_FALSE(messages.shown.isEmpty());
            EXPECT_TRUE(messages.shown.last().text.contains("Temp.htm")) << messages.shown.last().text.toStdString();
        }
        EXPECT_EQ(readBytes(victim), "the user's own notes\r\n");
        EXPECT_TRUE(w->DocumentChanged);
        closeAnswering(*w, MsgAnswer::No);
    }
    QFile::remove(handOver);
}

// The same hand-over file reached by another spelling of the suite root: the root named
// through a link (a home folder or XDG folder that is a link) while the program is
// started on the file's real path (a shell's working folder, a file manager), or the
// root named by its real path while the file is named through a link to it. A link put
// under the hand-over name is still never written through by the window's Save.
TEST_F(NotepadTest, AHandOverFileNamedThroughAnotherSpellingOfTheRootIsNeverWrittenThrough)
{
    const QString root = QDir(qEnvironmentVariable("VELMORA_HOME")).absolutePath();
    ASSERT_TRUE(QDir().mkpath(root + "/Temp"));
    const QString real = QFileInfo(root).canonicalFilePath();
    const QString alias = dir.filePath("root-alias");
    ASSERT_TRUE(QFile::link(real, alias));
    const QByteArray saved = qgetenv("VELMORA_HOME");
    const auto restore = qScopeGuard([&saved] { qputenv("VELMORA_HOME", saved); });
    const QString victim = dir.filePath("notes.txt");
    const struct {
        const char* what;
        QString rootNamed; // the root as the environment names it
        QString fileNamed; // the hand-over file as the window was started on it
    } spellings[] = {
        {"root through a link, file by its real path", alias, real + "/Temp/Temp.htm"},
        {"root by its real path, file through a link", real, alias + "/Temp/Temp.htm"},
    };
    for (const auto& s : spellings) {
        SCOPED_TRACE(s.what);
        qputenv("VELMORA_HOME", s.rootNamed.toUtf8());
        const QString handOver = real + "/Temp/Temp.htm";
        QFile::remove(handOver);
        writeBytes(victim, "the user's own notes\r\n");
        ASSERT_TRUE(platform::FileWriter::save(platform::FileWriter::OwnName(handOver), "<p>page</p>\r\n"));
        auto w = start(s.fileNamed);
        ASSERT_EQ(w->RTF()->Text(), "<p>page</p>\r\n");
        w->RTF()->setSelStart(0);
        QTest::keyClick(w->RTF(), 'X');
        ASSERT_TRUE(QFile::remove(handOver) && QFile::link(victim, handOver));
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            EXPECT_FALSE(w->SaveAFile());
        }
        EXPECT_EQ(readBytes(victim), "the user's own notes\r\n");
        closeAnswering(*w, MsgAnswer::No);
    }
    QFile::remove(real + "/Temp/Temp.htm");
}

// The suite also hands files over directly in its root (Orbisk's and Lumbrae's text for
// the desktop's notepad, Temp.txt; Orbisk's rich text for the word pad, temp.rtf; the
// copies of a document a mail is made of, default.txt and default.rtf), and the desktop
// may start this very program on them. A link put under such a name while
// the window is open is never written through by its Save; the victim stays as it was.
TEST_F(NotepadTest, AFileHandedOverInTheRootAndReplacedByALinkIsNeverWrittenThrough)
{
    const QString root = qEnvironmentVariable("VELMORA_HOME");
    ASSERT_TRUE(QDir().mkpath(root));
    const QString victim = dir.filePath("notes.txt");
    const struct {
        const char* name;
        QByteArray bytes;
        QList<MsgAnswer> answers; // the rich text is kept rich: no other name is asked for
    } handOvers[] = {{"Temp.txt", "handed over\r\n", {MsgAnswer::Yes}},
                     {"temp.rtf", "{\\rtf1\\ansi handed over\\par}", {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Yes}},
                     {"default.txt", "handed over\r\n", {MsgAnswer::Yes}},
                     {"default.rtf", "{\\rtf1\\ansi handed over\\par}", {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Yes}}};
    for (const auto& h : handOvers) {
        SCOPED_TRACE(h.name);
        const QString handOver = QDir(root).filePath(QString::fromLatin1(h.name));
        QFile::remove(handOver);
        writeBytes(victim, "the user's own notes\r\n");
        ASSERT_TRUE(platform::FileWriter::save(platform::FileWriter::OwnName(handOver), h.bytes));
        auto w = start(handOver);
        ASSERT_TRUE(w->RTF()->Text().startsWith("handed over"));
        w->RTF()->setSelStart(0);
        QTest::keyClick(w->RTF(), 'X');
        ASSERT_TRUE(QFile::remove(handOver) && QFile::link(victim, handOver));
        {
            testenv::MessageRecorder messages(h.answers);
            EXPECT_FALSE(w->SaveAFile());
        }
        EXPECT_EQ(readBytes(victim), "the user's own notes\r\n");
        closeAnswering(*w, MsgAnswer::No);
        QFile::remove(handOver);
    }
}

// A line end taken away (Delete at the end of a line), saved, then brought back by Undo
// and saved again: the end is the one the file had there, not the end of the line before
// it nor the one new lines take: the file's last end, and an end between lines that are
// alike (the other breaks between the same two lines kept other ends).
TEST_F(NotepadTest, ALineEndTakenAwayAndBroughtBackIsWrittenAsRead)
{
    const struct {
        QByteArray original;
        int lineEnd; // which line's end is taken away; -1: the last one
    } cases[] = {
        {"one\rtwo\r\n", -1}, {"one\r\ntwo\n", -1}, {"one\ntwo\r", -1}, {"a\ra\na\ra\n", -1},
        {"a\ra\r\na", 0},     {"b\na\ra\na\r\n", 1}, {"a\na\r\na\r\na", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original.toHex().toStdString());
        const QString path = dir.filePath("ends.txt");
        writeBytes(path, c.original);
        auto w = start();
        dialogs->openAnswer = shell::FileChoice{path, 5};
        w->mnuFileOpen_Click();
        ASSERT_EQ(w->RTF()->Tag(), path);
        const QString shown = w->RTF()->Text();
        qsizetype at = c.lineEnd < 0 ? shown.lastIndexOf(QLatin1Char('\n')) : -1;
        for (int line = 0; line <= c.lineEnd; ++line)
            at = shown.indexOf(QLatin1Char('\n'), at + 1);
        ASSERT_GE(at, 0) << shown.toStdString();
        w->RTF()->setSelStart(int(at));
        QTest::keyClick(w->RTF(), Qt::Key_Delete);
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            ASSERT_TRUE(w->SaveAFile());
        }
        // The break is gone from the file.
        ASSERT_LT(readBytes(path).size(), c.original.size());
        ASSERT_TRUE(w->Undo()->canUndo());
        w->Undo()->Undo();
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            ASSERT_TRUE(w->SaveAFile());
        }
        EXPECT_EQ(readBytes(path).toHex(), c.original.toHex());
        closeAnswering(*w, MsgAnswer::No);
    }
}
