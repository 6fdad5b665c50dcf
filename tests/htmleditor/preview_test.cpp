// The main window's previews, printing, project files, help pages and the
// programs it starts: against the fake control, a fake preview browser and the
// recording stand-in program; printing also through the web-engine control.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "editorutils/declares.h"
#include "editorutils/medialinks.h"
#include "tests/htmleditor/fakeeditcontrol.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"
#include "tests/support/charsetpages.h"

#include "platform/core/charsets.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using platform::MsgAnswer;

namespace {

// A file that cannot be opened gives the text "<unreadable>" instead of an empty array, so a test
// that expects an empty file, such as the emptied Temp.htm further down, cannot pass because the
// file was never written.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// File dialogs answered in turn; each request is kept.
class FakeDialogs : public platform::FileDialogs {
public:
    // Taken from the front, one for each dialog. An empty optional plays the user cancelling; a
    // test queues its answer before it runs the command that asks.
    QList<std::optional<platform::FileChoice>> answers;
    QList<platform::FileDialogRequest> requests;

    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest& r) override { return answer(r); }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest& r) override { return answer(r); }

private:
    // Open and save dialogs draw on the same queue, so answers are queued in the order the dialogs
    // come up, whichever kind they are.
    std::optional<platform::FileChoice> answer(const platform::FileDialogRequest& r)
    {
        // Recorded before the check for an answer, so that an unexpected dialog can be found in
        // the list as well.
        requests.append(r);
        if (answers.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog: " << r.title.toStdString();
            // ADD_FAILURE marks the test failed but does not stop it. Going on as if the user had
            // cancelled lets the command under test return in an orderly way.
            return std::nullopt;
        }
        return answers.takeFirst();
    }
};

// What the preview browsers made by the window were asked to do.
struct BrowserLog {
    int made = 0;
    // Counted in the browser's destructor. Together with `made` it tells a browser that is kept
    // for reuse from one that is dropped after its job.
    int unloaded = 0;
    QStringList navigated;
    QList<std::function<void(bool)>> waiting; // whenLoaded callbacks not yet answered
    // Kept by address, which lets a test check that page setup and print preview were given the
    // very printer object that the printer dialog had.
    QList<QPrinter*> pageSetups;
    QList<QPrinter*> printPreviews;
    int saves = 0;
    bool offline = false;

    // Answers the oldest wait as a complete load.
    void loadFinished()
    {
        // A fatal assertion returns from this function only. The calling test carries on, marked
        // as failed, and takeFirst() is not reached on an empty list.
        ASSERT_FALSE(waiting.isEmpty());
        // The callback leaves the list before it is called, so a further wait registered from
        // inside it goes to the end of the list and is answered by a later call.
        waiting.takeFirst()(true);
    }
};

// Shows no page: it writes what it is asked into a BrowserLog held by reference. The record
// therefore survives the browser, and the log has to outlive each browser made on it.
class FakeBrowser : public htmleditor::PreviewBrowser {
public:
    // The window is a child of the owner, so the owner deletes it if nobody did so before, while
    // the Qt::Window flag still makes it a top-level window that can be shown, hidden and
    // minimized by itself.
    FakeBrowser(BrowserLog& log, QWidget* owner) : log_(log), window_(new QWidget(owner, Qt::Window))
    {
        ++log_.made;
        auto* address = new QToolButton(window_);
        // The tests find this button by its object name to read the tool tip that the main window
        // puts on it; without the button that lookup would give null.
        address->setObjectName(QStringLiteral("Command2"));
    }
    ~FakeBrowser() override
    {
        ++log_.unloaded;
        // The owner may have deleted its child window already. The QPointer is null in that case,
        // and deleting null does nothing, so the window is not deleted twice.
        delete window_.data();
    }
    QWidget* window() override { return window_; }
    void Navigate(const QString& address) override { log_.navigated.append(address); }
    // The callback is stored and not answered here, so the load stays pending until the test calls
    // loadFinished(). That gives a test the time to check that nothing was printed or set up too
    // early.
    void whenLoaded(std::function<void(bool)> then) override { log_.waiting.append(std::move(then)); }
    void PgSetup_Click(QPrinter& printer) override { log_.pageSetups.append(&printer); }
    void PrintPrev_Click(QPrinter& printer) override { log_.printPreviews.append(&printer); }
    void Saveas_Click() override { ++log_.saves; }
    // Holds the last value set, not a history; a test that goes through several pages starts each
    // one with a fresh log.
    void setOffline(bool on) override { log_.offline = on; }

private:
    BrowserLog& log_;
    QPointer<QWidget> window_;
};

// The marker stands directly behind "a.wav" inside the src value. Apart from it this text equals
// kUnmarked, so comparing a written file with the two tells whether the marker was kept or taken
// out.
const QString kMarked = QStringLiteral("<html><body><p>Tune</p><embed src=\"a.wav") + QString::fromUtf16(Declares::kMediaMarker) +
                        QStringLiteral("\"></body></html>");
const QString kUnmarked = QStringLiteral("<html><body><p>Tune</p><embed src=\"a.wav\"></body></html>");

class PreviewTest : public ::testing::Test {
protected:
    // Has to stay the first member: the paths and the settings store below are initialized from it
    // in the order of declaration. Being destroyed last, it also removes the folder only after the
    // window is gone.
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("root"));
    QString bin = dir.filePath(QStringLiteral("bin"));
    // A page folder whose name a shell would take apart.
    QString site = dir.filePath(QStringLiteral("my site; $(x) 'q\""));
    QString record = dir.filePath(QStringLiteral("record.txt"));
    platform::SettingsStore settings{dir.filePath(QStringLiteral("config"))};
    // Not owned: the window's options hold the object. start() makes a new one, so answers queued
    // and requests kept before a restart are gone, and a pointer copied out earlier no longer
    // holds.
    FakeDialogs* dialogs = nullptr;
    // Declared before the form and so destroyed after it, because a browser that is deleted while
    // the form goes down still writes into this log.
    BrowserLog browsers;
    // Given to the MainForm constructor in start(), which sets this pointer anew for each window.
    // Texts and commands set on the earlier control do not carry over.
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    QStringList opened; // what went to the desktop's open verb

    void SetUp() override
    {
        QDir().mkpath(QDir(root).filePath(QStringLiteral("Temp")));
        QDir().mkpath(bin);
        QDir().mkpath(site);
        // Child processes inherit the environment, so this must be set before the first program is
        // started. The tests read the starts back from the same path.
        qputenv("VELMORA_RECORD_FILE", record.toUtf8());
        start();
    }

    // Builds a window with no page file loaded; tests call it again when they need that state. The
    // folders on disk, the start record, the browser log and `opened` are left as they are, so a
    // test that counts them after a restart clears them itself.
    void start()
    {
        // Drops the old window first. The assignment further down would build the new window while
        // the old one still lived, and both would be at work on the same settings for a while.
        form.reset();
        MainForm::Options options;
        options.settings = settings;
        auto fileDialogs = std::make_unique<FakeDialogs>();
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
        dialogs = fileDialogs.get();
        options.dialogs = std::move(fileDialogs);
        options.suiteRoot = root;
        options.workingDirectory = site;
        options.launcher = platform::Launcher(bin);
        // The browsers refer to the fixture's member itself. Assigning a new BrowserLog to it
        // therefore resets the counts without cutting the link to a browser made earlier or later.
        options.browsers = [this](QWidget* owner) { return new FakeBrowser(browsers, owner); };
        control = new FakeEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        // Replaced before Form_Load, so nothing the window opens from then on reaches the real
        // desktop. It reports success, and a test sees the request in `opened` alone.
        form->desktopOpen = [this](const QString& path) {
            opened.append(path);
            return platform::LaunchResult{true, QString()};
        };
        form->Form_Load(QString());
        control->drain();
    }

    // A saved page with the media marker in the control's text.
    QString savedPage()
    {
        const QString path = QDir(site).filePath(QStringLiteral("index.htm"));
        // The file holds no media; the control's text holds the marker as after a swap.
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "<html><body><p>Tune</p></body></html>"));
        // The two texts differ on purpose: the file has no embed element at all, so a hand-over
        // file that contains one must come from the control's text and not from a copy of the file
        // on disk.
        control->keptHtml = kMarked;
        // The load gets a variable of its own, so the comparison below and the returned path do
        // not depend on what it does with its argument.
        QString load = path;
        form->DHTMLLoad2(load);
        control->drain();
        EXPECT_EQ(control->path, path);
        return path;
    }

    // Only `program` is installed, and nothing is recorded yet.
    void onlyInstalled(const QString& program)
    {
        // Emptying the folder removes the program of the previous step, and deleting the record
        // starts the count again: waitForStarts(record, 1) then means the next start. With an
        // empty name the launcher's folder stays empty, which is how a program that is not
        // installed is played.
        QDir(bin).removeRecursively();
        QDir().mkpath(bin);
        QFile::remove(record);
        if (!program.isEmpty())
            ASSERT_TRUE(testenv::installRecorder(bin, program));
    }

    // Gives null for a name that no action has, so the tests that walk through lists of names
    // check the result before they use it.
    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }
};

} // namespace

// ---------------------------------------------------------------- programs started

TEST_F(PreviewTest, EveryProgramGetsItsArgumentsWhole)
{
    const QString page = savedPage();
    form->setCodePaneText(QStringLiteral("<b>code pane</b>"));
    const QString handOver = QDir(root).filePath(QStringLiteral("Temp/Temp.htm"));
    const QString folder = Declares::FolderOf(page);
    // The arguments do not include the program's own name; an empty list means that the program is
    // started with none.
    struct Row {
        const char* name;
        QString program;
        std::function<void()> run;
        QStringList arguments;
    };
    const Row rows[] = {
        {"capture", QStringLiteral("capture"), [&] { form->mnuTools_Click(1); }, {}},
        {"notepad tool", QStringLiteral("Scrivane"), [&] { form->mnuTools_Click(3); }, {handOver}},
        {"to pad", QStringLiteral("Scrivane"), [&] { form->mnuHTMScrivane_Click(); }, {handOver}},
        {"hex", QStringLiteral("Tamboret"), [&] { form->mnutoolHEX_Click(); }, {}},
        {"activex", QStringLiteral("Cobbleton"), [&] { form->mnutoolOCX_Click(); }, {}},
        {"database", QStringLiteral("Dorrimore"), [&] { form->mnutoolDATA_Click(); }, {}},
        {"updates", QStringLiteral("Renewick"), [&] { form->mnuHelpLive_Click(); }, {}},
        {"ftp", QStringLiteral("Farrowlink"), [&] { form->mnutoolFTP_Click(); }, {folder}},
        {"second editor", QStringLiteral("Lumbrae"), [&] {
             // Queued inside the row, because this is the one command in the table that asks for a
             // file. The name has a space in it and must still arrive as a single argument.
             dialogs->answers.append(platform::FileChoice{QDir(site).filePath(QStringLiteral("other page.shtml")), 1});
             form->mnuFileDocs_Click();
         },
         {QDir(site).filePath(QStringLiteral("other page.shtml"))}},
    };
    // One recorder covers the whole loop and is checked once after it, so a box shown by any row
    // makes the test fail.
    testenv::MessageRecorder boxes;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        onlyInstalled(row.program);
        row.run();
        const QList<QStringList> starts = testenv::waitForStarts(record, 1);
        // Stops the test unless there is exactly one start; the line after it indexes the list.
        // The page folder's name has spaces, a semicolon, "$(x)" and both kinds of quotes, so the
        // FTP row passes only if that folder comes through as one unchanged argument.
        ASSERT_EQ(starts.size(), 1);
        EXPECT_EQ(starts[0], row.arguments);
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(browsers.navigated.isEmpty()) << "Renewick started: no download page";

    // A page without a file gives the FTP client no argument.
    start();
    // The last row's start is still in the record, as start() does not clear it. Clearing it here
    // makes the one start counted below the FTP client's own.
    onlyInstalled(QStringLiteral("Farrowlink"));
    form->mnutoolFTP_Click();
    const QList<QStringList> starts = testenv::waitForStarts(record, 1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(starts[0].isEmpty());
}

TEST_F(PreviewTest, PlugInsGetTheStoredCommandLineAndThePagePath)
{
    const QString page = savedPage();
    onlyInstalled(QStringLiteral("plug in"));
    // The stored text is a quoted program path with a space in it, then --page "a b" "$(rm x);".
    // The quotes group words and are dropped, and nothing is expanded, so the program must see
    // three arguments: --page, a b and $(rm x);.
    const QString command = QLatin1Char('"') + QDir(bin).filePath(QStringLiteral("plug in")) +
                            QStringLiteral("\" --page \"a b\" \"$(rm x);\"");
    action(QStringLiteral("mnuPlug(3)"))->setData(command);
    testenv::MessageRecorder boxes;
    // Goes through the menu action and so checks its connection too; the second half of the test
    // calls the handler directly.
    action(QStringLiteral("mnuPlug(3)"))->trigger();
    const QList<QStringList> starts = testenv::waitForStarts(record, 1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0], (QStringList{QStringLiteral("--page"), QStringLiteral("a b"), QStringLiteral("$(rm x);")}));
    // The page path does not travel on the command line. It is left in the settings, where a
    // plug-in can look it up.
    EXPECT_EQ(settings.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("DHTMLDocumentPath")), page);
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A missing plug-in still leaves the page path (empty for a page without a file).
    start();
    action(QStringLiteral("mnuPlug(4)"))->setData(QDir(bin).filePath(QStringLiteral("gone")));
    form->mnuPlug_Click(4);
    // The default "<unset>" would come back if there were no entry at all, so an empty result
    // shows that an empty path was really stored over the one from the first half.
    EXPECT_EQ(settings.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("DHTMLDocumentPath"),
                             QStringLiteral("<unset>")),
              QString());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Locate Your Application from Velmora setup : Quarn call Tools !!!"));
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
}

TEST_F(PreviewTest, MissingProgramsShowTheirBoxes)
{
    (void)savedPage();
    onlyInstalled(QString());
    // Compared exactly, including the space at the end.
    const QString tool = QStringLiteral("Module Not Connected !!! ");
    // Each row gives either the text or the title and leaves the other empty. The empty text is
    // also what selects the branch for a failed command in the loop below.
    struct Row {
        const char* name;
        std::function<void()> run;
        QString text;  // empty: the failure's own text
        QString title; // empty: the failure's own text
    };
    const Row rows[] = {
        {"capture", [&] { form->mnuTools_Click(1); }, tool, {}},
        {"notepad tool", [&] { form->mnuTools_Click(3); }, tool, {}},
        {"hex", [&] { form->mnutoolHEX_Click(); }, tool, {}},
        {"activex", [&] { form->mnutoolOCX_Click(); }, tool, {}},
        {"database", [&] { form->mnutoolDATA_Click(); }, tool, {}},
        {"ftp", [&] { form->mnutoolFTP_Click(); }, tool, {}},
        {"to pad", [&] { form->mnuHTMScrivane_Click(); }, {}, QStringLiteral("Quarn Web Edit: mnuHTMScrivane_Click")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A recorder for each row, so that the count of one box applies to this row alone.
        testenv::MessageRecorder boxes;
        row.run();
        ASSERT_EQ(boxes.shown.size(), 1);
        const platform::MessageRequest& box = boxes.shown[0];
        // A program that is not there is told as information; a command's failure is an error.
        EXPECT_EQ(box.icon, row.text.isEmpty() ? platform::MsgIcon::Critical : platform::MsgIcon::Information);
        if (row.text.isEmpty()) {
            EXPECT_EQ(box.title, row.title);
            EXPECT_FALSE(box.text.isEmpty());
        } else {
            EXPECT_EQ(box.text, row.text);
            EXPECT_FALSE(box.title.isEmpty());
            // The exact title is left open for these rows; it just has to be there and must not
            // repeat the message.
            EXPECT_NE(box.title, row.text);
        }
    }
    // Updates without Renewick: no box, the browser opens the download page.
    testenv::MessageRecorder none;
    form->mnuHelpLive_Click();
    EXPECT_TRUE(none.shown.isEmpty());
    // The list holds this one address, which also shows that none of the rows above sent a browser
    // anywhere.
    EXPECT_EQ(browsers.navigated, QStringList{QStringLiteral("https://velmora.example/Download.html")});
    EXPECT_TRUE(form->loadedBrowser()->window()->isVisible());
}

TEST_F(PreviewTest, HandOverFilesAreByteExact)
{
    const QString page = savedPage();
    onlyInstalled(QStringLiteral("Scrivane"));
    testenv::MessageRecorder boxes;
    // This page declares no charset and is expected in UTF-8. Pages that declare another one are
    // covered by HandOverFilesAgreeWithTheCharsetTheyDeclare.
    const QByteArray marked = kMarked.toUtf8();

    // One command writes two files with the same bytes, Temp/default.bak and Temp.txt, and opens
    // the second through the desktop. No program of the suite is started, so the first start in
    // the record is the next command's.
    form->mnuHTMPad_Click();
    EXPECT_EQ(bytesOf(QDir(root).filePath(QStringLiteral("Temp/default.bak"))), marked);
    EXPECT_EQ(bytesOf(QDir(root).filePath(QStringLiteral("Temp.txt"))), marked);
    EXPECT_EQ(opened, QStringList{QDir(root).filePath(QStringLiteral("Temp.txt"))});

    form->mnuHTMScrivane_Click();
    ASSERT_EQ(testenv::waitForStarts(record, 1).size(), 1);
    EXPECT_EQ(bytesOf(QDir(root).filePath(QStringLiteral("Temp/Temp.htm"))), marked);

    // The code pane's text, even an empty one, for the Tools menu's notepad.
    form->setCodePaneText(QString());
    // The same Temp.htm still holds the marked page from the step before. Finding it empty now
    // proves that it was written again with the pane's empty text, and that the control's text was
    // not used in its place.
    form->mnuTools_Click(3);
    // The record has not been cleared since the first start, hence two.
    ASSERT_EQ(testenv::waitForStarts(record, 2).size(), 2);
    EXPECT_EQ(bytesOf(QDir(root).filePath(QStringLiteral("Temp/Temp.htm"))), QByteArray());

    // The "~" copy is the page without the marker.
    form->mnuViewBrowser_Click();
    // The copy lies beside the page, its name being the page's with "~" in front: index.htm
    // becomes ~index.htm.
    const QString copy = QDir(site).filePath(QStringLiteral("~index.htm"));
    EXPECT_EQ(form->TempCopyPath, copy);
    EXPECT_EQ(bytesOf(copy), kUnmarked.toUtf8());
    EXPECT_EQ(opened.last(), copy);
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A notepad file that cannot be written is reported; the other is still written.
    QFile::remove(QDir(root).filePath(QStringLiteral("Temp/default.bak")));
    // The folder is moved away and a plain file takes its name, so Temp/default.bak cannot be
    // created, while Temp.txt, directly in the root, still can.
    QDir(root).rename(QStringLiteral("Temp"), QStringLiteral("Gone"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::OwnName(QDir(root).filePath(QStringLiteral("Temp"))), "a file, not a folder"));
    // A new text, because Temp.txt still holds the marked page from the first call and a skipped
    // write would otherwise go unnoticed.
    control->html = QStringLiteral("second");
    form->mnuHTMPad_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: mnuHTMPad_Click"));
    EXPECT_EQ(bytesOf(QDir(root).filePath(QStringLiteral("Temp.txt"))), QByteArray("second"));
    (void)page;
}

// A hand-over name of the suite's own with a link planted under it (to the user's
// thesis) is never written through: the refusal is said, naming the file, and no
// program is started or opened on it.
TEST_F(PreviewTest, AHandOverNameHoldingALinkIsNeitherWrittenThroughNorHandedOn)
{
    (void)savedPage();
    onlyInstalled(QString()); // a program started would say so in a box of its own
    form->setCodePaneText(QStringLiteral("<i>pane</i>"));
    const QString thesis = QDir(root).filePath(QStringLiteral("thesis.txt"));
    // The content is known, so that a write through the link would show up as a changed file.
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(thesis), "my thesis\n"));
    const struct {
        const char* name;
        std::function<void()> run;
        QString handOver;
    } rows[] = {
        {"to notepad", [&] { form->mnuHTMPad_Click(); }, QStringLiteral("Temp.txt")},
        {"to pad", [&] { form->mnuHTMScrivane_Click(); }, QStringLiteral("Temp/Temp.htm")},
        {"notepad tool", [&] { form->mnuTools_Click(3); }, QStringLiteral("Temp/Temp.htm")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString handOver = QDir(root).filePath(row.handOver);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(handOver).path()));
        // Creating a link fails if the name is taken, so whatever lies there has to go first.
        QFile::remove(handOver);
        // The first argument is the target and the second the name of the link: opening the
        // hand-over file for writing would reach the thesis.
        ASSERT_TRUE(QFile::link(thesis, handOver));
        opened.clear();
        testenv::MessageRecorder boxes;
        row.run();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(handOver)) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(boxes.shown[0].icon, platform::MsgIcon::Critical);
        EXPECT_EQ(bytesOf(thesis), QByteArray("my thesis\n"));
        // The link must still be a link. Replacing it with an ordinary file would leave the thesis
        // whole too, but the command is expected to refuse and not to clear the name for itself.
        EXPECT_TRUE(QFileInfo(handOver).isSymLink());
        EXPECT_TRUE(opened.isEmpty());
        // Frees the name for the next row; the last two rows use the same file.
        EXPECT_TRUE(QFile::remove(handOver));
    }
}

// On a freshly installed suite the working folder Temp is not there yet: each
// hand-over that writes into it makes it, and nothing is refused.
TEST_F(PreviewTest, HandOversWorkOnAFreshSuiteRoot)
{
    (void)savedPage();
    onlyInstalled(QStringLiteral("Scrivane"));
    const QByteArray marked = kMarked.toUtf8();
    const struct {
        const char* name;
        std::function<void()> run;
        QString written;
        QByteArray bytes;
    } rows[] = {
        {"to notepad", [&] { form->mnuHTMPad_Click(); }, QStringLiteral("Temp/default.bak"), marked},
        {"to pad", [&] { form->mnuHTMScrivane_Click(); }, QStringLiteral("Temp/Temp.htm"), marked},
        {"notepad tool", [&] { form->mnuTools_Click(3); }, QStringLiteral("Temp/Temp.htm"), QByteArray("<i>pane</i>")},
    };
    form->setCodePaneText(QStringLiteral("<i>pane</i>"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp made this folder, and each row's command makes it again, so it is removed with its
        // contents before each row and not just once. Otherwise the later rows would run with the
        // folder in place.
        ASSERT_TRUE(QDir(QDir(root).filePath(QStringLiteral("Temp"))).removeRecursively());
        testenv::MessageRecorder boxes;
        row.run();
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
        EXPECT_EQ(bytesOf(QDir(root).filePath(row.written)), row.bytes);
    }
}

// The files handed to other programs (the notepads, the mail) are read by the charset
// they declare: a page declaring Shift_JIS, KOI8-R or GB18030 goes in bytes that this
// declaration reads as the page's text, never UTF-8 under a declaration of another charset.
TEST_F(PreviewTest, HandOverFilesAgreeWithTheCharsetTheyDeclare)
{
    (void)savedPage();
    onlyInstalled(QStringLiteral("Scrivane"));
    testenv::MessageRecorder boxes;
    // The record is not cleared between charsets, so the number of starts to wait for grows by one
    // with each round.
    int started = 0;
    for (const testenv::CharsetPage& charset : testenv::kCharsetPages) {
        SCOPED_TRACE(charset.charset);
        const QString html = QString::fromUtf8(testenv::charsetPageUtf8(charset));
        // Both texts of the fake control are set, so the commands below get this charset's page
        // whichever of the two they are given.
        control->html = html;
        control->keptHtml = html;
        form->mnuHTMPad_Click();
        form->mnuHTMScrivane_Click();
        ASSERT_EQ(testenv::waitForStarts(record, ++started).size(), started);
        // Also writes a hand-over file: Send.html in the page's folder, as the page has been
        // saved.
        form->mnuViewOutlook_Click();
        for (const QString& name : {QDir(root).filePath(QStringLiteral("Temp/default.bak")),
                                    QDir(root).filePath(QStringLiteral("Temp.txt")),
                                    QDir(root).filePath(QStringLiteral("Temp/Temp.htm")),
                                    QDir(site).filePath(QStringLiteral("Send.html"))}) {
            SCOPED_TRACE(name.toStdString());
            const QByteArray bytes = bytesOf(name);
            // The charset is read from the written bytes themselves and not from the table. What
            // is checked is that a file agrees with its own declaration, which is all that a
            // receiving program has to go by.
            const QByteArray declared = platform::Charsets::prescan(bytes).encoding;
            ASSERT_FALSE(declared.isEmpty()) << bytes.toStdString();
            const std::optional<QByteArray> text =
                testenv::iconv(bytes, QString::fromLatin1(declared), QStringLiteral("UTF-8"));
            // Bytes that are not valid in the declared charset cannot be converted and stop the
            // test here. Bytes that are valid but mean other characters are caught by the
            // comparison of the text that follows.
            ASSERT_TRUE(text.has_value()) << bytes.toStdString();
            EXPECT_TRUE(text->contains(QByteArray("<p>") + charset.native + "</p>")) << text->toStdString();
        }
    }
}

// ---------------------------------------------------------------- previews

TEST_F(PreviewTest, DeclinedSaveShowsNoPreview)
{
    onlyInstalled(QStringLiteral("soffice"));
    // Points the window at the recording program, so a word processor started too early would
    // leave a trace in the record.
    form->wordProcessor = platform::OfficeSuite(QDir(bin).filePath(QStringLiteral("soffice")));
    struct Row {
        const char* name;
        std::function<void()> run;
        bool asksFirst; // the "save it first" box comes before the dialog
    };
    const Row rows[] = {
        {"default browser", [&] { form->mnuViewBrowser_Click(); }, true},
        {"preview browser", [&] { form->mnuViewQuarn_Click(); }, true},
        {"word", [&] { form->mnuViewWord_Click(); }, true},
        {"printer", [&] { form->mnuViewPrint_Click(); }, true},
        {"print preview", [&] { form->mnuFilePrintPreview_Click(); }, true},
        {"page setup", [&] { form->mnuFileSetupPage_Click(); }, true},
        {"web page", [&] { form->nnuFileWebPage_Click(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testenv::MessageRecorder boxes;
        // One answer for each row. If a command offers no Save As, the answer stays in the queue
        // and the isEmpty check below fails; a second dialog would find no answer and fail as
        // well.
        dialogs->answers.append(std::nullopt); // Save As cancelled
        row.run();
        // Save As Web Page goes straight to the dialog, so no box is expected in that row.
        EXPECT_EQ(boxes.shown.size(), row.asksFirst ? 1 : 0);
        EXPECT_TRUE(dialogs->answers.isEmpty()) << "Save As was offered";
        EXPECT_TRUE(form->TempCopyPath.isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(browsers.made, 0);
    }
    // Has to run before savedPage() writes index.htm into this folder: neither a page nor a "~"
    // copy may have been left by the cancelled commands.
    EXPECT_TRUE(QDir(site).entryList(QDir::Files).isEmpty());

    // The word processor was not started: the first start is the saved page's copy.
    const QString page = savedPage();
    form->mnuViewWord_Click();
    const QList<QStringList> starts = testenv::waitForStarts(record, 1);
    ASSERT_FALSE(starts.isEmpty());
    // The record has not been cleared since before the loop. A start by one of the cancelled
    // commands would come first in the list and have other arguments.
    EXPECT_EQ(starts[0], (QStringList{QStringLiteral("--view"), QDir(site).filePath(QStringLiteral("~index.htm"))}));
    (void)page;
}

TEST_F(PreviewTest, PreviewBrowserShowsTheCopyOffline)
{
    (void)savedPage();
    const QString copy = QDir(site).filePath(QStringLiteral("~index.htm"));
    form->mnuViewQuarn_Click();
    ASSERT_EQ(browsers.made, 1);
    QWidget* window = form->loadedBrowser()->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), copy);
    // The title, the tool tip and the Tag property are all set by the main window, as the fake
    // sets none of them itself. Each must name the "~" copy and not the page.
    EXPECT_EQ(window->findChild<QToolButton*>(QStringLiteral("Command2"))->toolTip(), copy);
    EXPECT_EQ(window->property("Tag").toString(), copy);
    EXPECT_TRUE(browsers.offline);
    EXPECT_EQ(browsers.navigated, QStringList{copy});
    EXPECT_EQ(bytesOf(copy), kUnmarked.toUtf8());

    // A minimized browser comes back; the same window is used again.
    window->showMinimized();
    form->mnuViewQuarn_Click();
    // A second browser would raise this to two; the window fetched above is still the one in use,
    // so it can be checked for having come back.
    EXPECT_EQ(browsers.made, 1);
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(PreviewTest, PrinterPreviewAndPageSetupWaitForTheLoadAndShareThePrinter)
{
    const QString page = savedPage();
    const QString copy = QDir(site).filePath(QStringLiteral("~index.htm"));
    QPrinter* chosen = nullptr;
    QStringList titles;
    // Takes the place of the real dialog and accepts at once. The address kept here is compared
    // below with the printers that the browser is given.
    form->printDialog = [&](QPrinter& printer, const QString& title) {
        chosen = &printer;
        titles.append(title);
        return true;
    };
    form->mnuFileSetup_Click();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Page Setup")});

    // Print preview: hidden browser, nothing until the page is there.
    form->toolbarButton(QStringLiteral("Preview"))->trigger();
    ASSERT_EQ(browsers.made, 1);
    // The browser just loads the page for the preview, so its window stays out of sight, unlike
    // with the command that shows the page.
    EXPECT_FALSE(form->loadedBrowser()->window()->isVisible());
    EXPECT_EQ(browsers.navigated, QStringList{copy});
    EXPECT_TRUE(browsers.printPreviews.isEmpty());
    browsers.loadFinished();
    // The same printer object as in the dialog, so what the user chose there holds for the
    // preview.
    EXPECT_EQ(browsers.printPreviews, QList<QPrinter*>{chosen});
    EXPECT_NE(form->loadedBrowser(), nullptr) << "stays loaded";

    // Page setup: the same browser, then unloaded.
    form->mnuFileSetupPage_Click();
    EXPECT_TRUE(browsers.pageSetups.isEmpty());
    // Answers the page setup's own wait: the preview's callback was taken out of the list when it
    // was answered above.
    browsers.loadFinished();
    EXPECT_EQ(browsers.pageSetups, QList<QPrinter*>{chosen});
    // The browser is still there right after its callback has run and goes in a later turn of the
    // event loop, which wait() runs. The spy watches the window because the browser's destructor
    // deletes it.
    QSignalSpy gone(form->loadedBrowser()->window(), &QObject::destroyed);
    EXPECT_TRUE(gone.wait(60000));
    EXPECT_EQ(form->loadedBrowser(), nullptr);
    EXPECT_EQ(browsers.unloaded, 1);

    // Save As Web Page: the page's own file, then unloaded.
    form->nnuFileWebPage_Click();
    // The first browser was unloaded after the page setup, so a second one is made here.
    ASSERT_EQ(browsers.made, 2);
    // This command loads the page itself and not the "~" copy that the preview used.
    EXPECT_EQ(browsers.navigated.last(), page);
    EXPECT_EQ(browsers.saves, 0);
    browsers.loadFinished();
    EXPECT_EQ(browsers.saves, 1);
    QSignalSpy goneAgain(form->loadedBrowser()->window(), &QObject::destroyed);
    EXPECT_TRUE(goneAgain.wait(60000));
    EXPECT_EQ(browsers.unloaded, 2);
}

TEST_F(PreviewTest, PrintGoesThroughTheDialogToTheControl)
{
    (void)savedPage();
    QList<QPrinter*> asked;
    // Captured by reference, so the same dialog function declines the first print and accepts the
    // second.
    bool accept = false;
    form->printDialog = [&](QPrinter& printer, const QString& title) {
        EXPECT_EQ(title, QStringLiteral("Print"));
        asked.append(&printer);
        return accept;
    };
    form->mnuFilePrint_Click();
    EXPECT_TRUE(control->printed.isEmpty()) << "cancelled";

    accept = true;
    // Set up before the click. wait() needs a signal that comes after it was called, so the test
    // counts on the print finishing from the event loop and not inside trigger().
    QSignalSpy finished(form.get(), &MainForm::printFinished);
    form->toolbarButton(QStringLiteral("Print"))->trigger();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.first().first().toBool());
    ASSERT_EQ(control->printed.size(), 1);
    EXPECT_EQ(control->printed[0], &form->printerSetting());
    // Two entries show that the dialog came up for the cancelled print as well, both times with
    // the window's one printer object.
    EXPECT_EQ(asked, (QList<QPrinter*>{&form->printerSetting(), &form->printerSetting()}));
}

TEST_F(PreviewTest, MailPreviewOpensAnUnsentMessageWithThePage)
{
    struct Row {
        const char* name;
        bool saved;
    };
    for (const Row row : {Row{"saved page", true}, Row{"page without a file", false}}) {
        SCOPED_TRACE(row.name);
        // A new window for each row. Without it the second row would still have the first row's
        // page and so would not be a page without a file.
        start();
        opened.clear();
        // Without a page folder the file goes into the suite's Temp folder; a saved page has it
        // written beside itself.
        QString sendFile = QDir(root).filePath(QStringLiteral("Temp/Send.html"));
        if (row.saved) {
            (void)savedPage();
            sendFile = QDir(site).filePath(QStringLiteral("Send.html"));
        } else {
            control->html = kMarked;
        }
        testenv::MessageRecorder boxes;
        form->mnuViewOutlook_Click();
        EXPECT_TRUE(boxes.shown.isEmpty());
        // Here the media marker stays in, while the "~" copy made for browsers has it taken out.
        EXPECT_EQ(bytesOf(sendFile), kMarked.toUtf8()) << "as the control holds it";
        const QString message = QDir(root).filePath(QStringLiteral("~temp.eml"));
        ASSERT_EQ(opened, QStringList{message});

        // Parsed back: headers, then the attachment's bytes.
        const QByteArray mail = bytesOf(message);
        const int end = mail.indexOf("\r\n\r\n");
        ASSERT_GT(end, 0);
        // The first blank line ends the headers; end + 2 keeps the line break of the last one.
        // Splitting at the line feed leaves the carriage return on each piece, so "X-Unsent: 1" is
        // looked for with "\r" at its end.
        const QList<QByteArray> headers = mail.left(end + 2).split('\n');
        EXPECT_TRUE(headers.contains("Subject: SEND PAGE: Send.html\r"));
        EXPECT_TRUE(headers.contains("X-Unsent: 1\r"));
        // The message is for the user to address, so no recipient header may be written.
        for (const QByteArray& header : headers)
            EXPECT_FALSE(header.startsWith("To:") || header.startsWith("Cc:") || header.startsWith("Bcc:")) << header.constData();
        const int attached = mail.indexOf("Content-Disposition: attachment");
        ASSERT_GT(attached, 0);
        EXPECT_NE(mail.indexOf("filename=\"Send.html\"", attached), -1);
        // The attachment's own headers end at the next blank line. The four characters of
        // "\r\n\r\n" are skipped, and the data runs up to the line break before the "--" that
        // opens the next boundary.
        const int dataStart = mail.indexOf("\r\n\r\n", attached) + 4;
        const int dataEnd = mail.indexOf("\r\n--", dataStart);
        ASSERT_GT(dataEnd, dataStart);
        // The encoded text may be broken into lines; fromBase64 passes over characters outside its
        // alphabet by default, so the line breaks need not be removed first.
        EXPECT_EQ(QByteArray::fromBase64(mail.mid(dataStart, dataEnd - dataStart)), kMarked.toUtf8());
    }
}

// ---------------------------------------------------------------- project objects

TEST_F(PreviewTest, ProjectObjectsOpenByTheirLastFourCharacters)
{
    (void)savedPage();
    onlyInstalled(QStringLiteral("Lumbrae"));
    QStringList pictures;
    form->pictureOpener = [&](const QString& path) { pictures.append(path); };
    const QString program = QDir(site).filePath(QStringLiteral("run me"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(program), "#!/bin/sh\necho hi\n"));
    // The owner's execute permission is what sets this file apart from the others; it also has no
    // ending that would send it to the picture editor or the second editor.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    enum Route { Picture, Editor, Desktop, Refused };
    struct Row {
        const char* name;
        Route route;
    };
    // Upper and lower case count the same: "B.GIF" ends in ".gif" and "c d.Jpg" in ".jpg".
    // "h.shtml" ends in "html" and so goes to the editor like "i.HTML", whereas "e.jpeg" ends in
    // "jpeg", which is not ".jpg", and goes to the desktop.
    const Row rows[] = {
        {"a.gif", Picture},    {"B.GIF", Picture},  {"c d.Jpg", Picture}, {"e.jpeg", Desktop}, {"f.bmp", Desktop},
        {"g.htm", Editor},     {"h.shtml", Editor}, {"i.HTML", Editor},   {"notes.txt", Desktop}, {"run me", Refused},
    };
    // Counts the editor rows so far, since the record runs on through the whole table.
    int editorStarts = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(site).filePath(QString::fromLatin1(row.name));
        // The program file was written above with its permissions and is left as it is.
        if (row.route != Refused)
            ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "x"));
        pictures.clear();
        opened.clear();
        dialogs->requests.clear();
        dialogs->answers.append(platform::FileChoice{path, 1});
        testenv::MessageRecorder boxes;
        form->mnuFileDocs_Click();
        ASSERT_EQ(dialogs->requests.size(), 1);
        EXPECT_EQ(dialogs->requests[0].filter, QStringLiteral("All Files |*.*"));
        // For a saved page the dialog starts in the page's own folder.
        EXPECT_EQ(dialogs->requests[0].fileName, Declares::AddBackslash(site) + QStringLiteral("*.*"));
        // Checked in each row together with the desktop's list, so a file that goes to the wrong
        // place, or to two of these at once, is noticed.
        EXPECT_EQ(pictures, row.route == Picture ? QStringList{path} : QStringList());
        EXPECT_EQ(opened, row.route == Desktop ? QStringList{path} : QStringList());
        if (row.route == Editor) {
            ++editorStarts;
            const QList<QStringList> starts = testenv::waitForStarts(record, editorStarts);
            ASSERT_EQ(starts.size(), editorStarts);
            EXPECT_EQ(starts.last(), QStringList{path});
        }
        if (row.route == Refused) {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: mnuFileDocs_Click"));
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty());
        }
    }

    // Cancelled: nothing; a page never saved starts the dialog at "*.*".
    start();
    // Queued after start(), which has replaced the dialogs object; an answer given to the earlier
    // one would be lost.
    dialogs->answers.append(std::nullopt);
    testenv::MessageRecorder boxes;
    form->mnuFileDocs_Click();
    EXPECT_EQ(dialogs->requests.last().fileName, QStringLiteral("*.*"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());

    // The window's own picture editor: a file that is no picture is reported in the item's box.
    const QString broken = QDir(site).filePath(QStringLiteral("broken.gif"));
    // Its name sends it to the picture editor. The new window has no pictureOpener set by the
    // test, so the built-in one gets the file and has to cope with the content.
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(broken), "not a picture"));
    dialogs->answers.append(platform::FileChoice{broken, 1});
    form->mnuFileDocs_Click();
    // The recorder has been running since the cancelled dialog, so the count of one covers that
    // step too.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: mnuFileDocs_Click"));
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
}

// ---------------------------------------------------------------- help pages

TEST_F(PreviewTest, HelpItemsReuseOneBrowserWindow)
{
    struct Row {
        const char* item;
        const char* page;
        // The SDK page is expected offline, with its path as window title and tool tip; the other
        // help pages have neither.
        bool sdk;
    };
    const Row rows[] = {
        {"mnuHelpLumbrae", "Help/Lumbrae/index.htm", false},
        {"mnuHelpSDK", "Help/Lumbrae/SDK.htm", true},
        {"mnuHelpWDG", "Help/Lumbrae/wdg/index.html", false},
        {"mnuHelpCSS", "Help/Lumbrae/css/index.html", false},
    };
    // The help pages as the suite ships them; other programs' pages lie beside them.
    platform::Folders::seedRoot(QStringLiteral(VELMORA_BIN_DIR), root);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        start();
        // Reset after start(), as taking down the previous row's window may still write an unload
        // into the log.
        browsers = BrowserLog();
        const QString page = QDir(root).filePath(QString::fromLatin1(row.page));
        // Each page opened is one of this program's, titled for it.
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QRegularExpressionMatch title =
            QRegularExpression(QStringLiteral("<title>([^<]*)</title>")).match(QString::fromUtf8(file.readAll()));
        EXPECT_TRUE(title.captured(1).startsWith(QStringLiteral("Lumbrae "))) << title.captured(1).toStdString();
        QAction* item = action(QString::fromLatin1(row.item));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QWidget* window = form->loadedBrowser()->window();
        window->showMinimized();
        // The second click comes while the window is minimized: it must bring the same window back
        // and load the page again, not make another one.
        item->trigger();
        EXPECT_EQ(browsers.made, 1);
        EXPECT_EQ(browsers.navigated, (QStringList{page, page}));
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(browsers.offline, row.sdk);
        // Compares two truth values, so it fails both when the SDK page lacks the path as title
        // and when another page has it.
        EXPECT_EQ(window->windowTitle() == page, row.sdk);
        EXPECT_EQ(window->findChild<QToolButton*>(QStringLiteral("Command2"))->toolTip() == page, row.sdk);
    }
    // Home page: the maker's address, online.
    form->nmuHelpOnline_Click();
    EXPECT_EQ(browsers.navigated.last(), QStringLiteral("https://velmora.example/"));
}

TEST_F(PreviewTest, ItemsAndToolbarButtonsAreWired)
{
    for (const char* name : {"mnuViewQuarn", "mnuViewPrint", "mnuFilePrintPreview", "mnuFilePageSetup", "nnuFileWebPage",
                             "mnuHelpLumbrae", "mnuHelpSDK", "mnuHelpWDG", "mnuHelpCSS", "nmuHelpOnline", "mnuViewBrowser",
                             "mnuViewWord", "mnuViewOutlook", "mnuFilePrint", "mnuFilePrinterSetup", "mnuViewObjects",
                             "mnuTools(1)", "mnuTools(3)", "mnuTools(4)", "mnutoolFTP", "mnutoolHEX", "mnutoolOCX",
                             "mnutoolDATA", "mnuHTMPad", "mnuHTMScrivane", "mnuHelpLive"}) {
        QAction* item = action(QString::fromLatin1(name));
        // Stops at a name that is not found, since the next check would use a null pointer.
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isEnabled()) << name;
    }
    EXPECT_EQ(action(QStringLiteral("mnuTools(1)"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    EXPECT_TRUE(form->toolbarButton(QStringLiteral("Print"))->isEnabled());
    EXPECT_TRUE(form->toolbarButton(QStringLiteral("Preview"))->isEnabled());
}

// ---------------------------------------------------------------- calculator

TEST_F(PreviewTest, CalculatorTakesItsStartValueFromTheClipboardOnce)
{
    struct Row {
        const char* clipboard;
        const char* entry;
    };
    // A number at the start is taken and what follows is ignored, so "12.5 kg" gives 12.5. Text
    // without a number and a plain 0 both leave the display at its starting "0.".
    for (const Row row : {Row{"12.5", "12.5"}, Row{"12.5 kg", "12.5"}, Row{"no number", "0."}, Row{"0", "0."}}) {
        SCOPED_TRACE(row.clipboard);
        start();
        QApplication::clipboard()->setText(QString::fromLatin1(row.clipboard));
        // Plays a page with nothing selected. If Copy ran here it would replace the clipboard text
        // that the calculator is about to read.
        action(QStringLiteral("mnuEditCopy"))->setEnabled(false);
        control->commands.clear();
        form->mnuTools_Click(4);
        scientific* panel = form->calculatorPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->Text1()->text(), QString::fromLatin1(row.entry));
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(row.clipboard)) << "the load leaves the clipboard";
        EXPECT_TRUE(control->commands.isEmpty()) << "nothing selected: no copy";
    }
    // Already open: shown again, the start value not read again.
    QApplication::clipboard()->setText(QStringLiteral("7"));
    // The panel left by the last row, whose clipboard was "0"; that is why "0." and not 7 is
    // expected after it is shown again.
    scientific* panel = form->calculatorPanel();
    panel->hide();
    form->mnuTools_Click(4);
    EXPECT_EQ(form->calculatorPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->Text1()->text(), QStringLiteral("0."));

    // With a selection the page's Copy runs first.
    panel->close();
    // Comes after the panel was closed, not merely hidden as before: the next click opens it from
    // the start, which is when the selection is copied.
    action(QStringLiteral("mnuEditCopy"))->setEnabled(true);
    control->commands.clear();
    form->mnuTools_Click(4);
    EXPECT_EQ(control->commandIds(), QList<int>{5002});
}

// ---------------------------------------------------------------- printing through the web engine

TEST(PreviewPrintTest, PrintIntoAPdfFileHoldsThePageText)
{
    // The printed text is read back with this outside tool, so the test is skipped, not failed, on
    // a machine that lacks it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("print me.html"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
        page), "<html><body><h1>Velmora printout</h1><p>Quartz lantern seventeen</p></body></html>"));
    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    QSignalSpy completes(control, &EditControl::DocumentComplete);
    QString path = page;
    form.DHTMLLoad2(path);
    // The load may be complete before this line is reached. wait() alone would then sit out its
    // time waiting for a second signal, so the count is looked at first.
    ASSERT_TRUE(completes.count() > 0 || completes.wait(30000));
    ASSERT_EQ(control->CurrentDocumentPath().value, page);

    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // Turns the print into a PDF file in the temporary folder, so no real printer is needed, and
    // accepts.
    form.printDialog = [&](QPrinter& printer, const QString&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QSignalSpy finished(&form, &MainForm::printFinished);
    form.mnuFilePrint_Click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    EXPECT_TRUE(finished.first().first().toBool());

    QProcess text;
    // The "-" makes pdftotext write to its standard output, from where the text is read below.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Velmora printout"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Quartz lantern seventeen"))) << printed.toStdString();
}

// File > Print Preview and View > Preview in Printer, through the program's own preview
// browser: the preview opens on the page, its pages painted from the page's text.
TEST(PreviewPrintTest, PrintPreviewOpensOnALocalPage)
{
    for (const char* item : {"mnuFilePrintPreview", "mnuViewPrint"}) {
        SCOPED_TRACE(item);
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("bc.html"));
        // Six printed pages: the preview paints them all before it opens.
        QByteArray html = "<html><body><h1>Preview me</h1>";
        // Each paragraph ends its printed page, and the heading shares the first page with
        // paragraph 1. Six paragraphs are thus expected to make six pages.
        for (int sheet = 1; sheet <= 6; ++sheet)
            html += "<p style=\"page-break-after: always\">Amber kestrel " + QByteArray::number(sheet) + "</p>";
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(page), html + "</body></html>"));
        MainForm::Options options;
        options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
        options.suiteRoot = dir.filePath(QStringLiteral("root"));
        options.workingDirectory = dir.path();
        auto* control = new DhtmlEditControl;
        MainForm form(control, std::move(options));
        form.show();
        QSignalSpy completes(control, &EditControl::DocumentComplete);
        QString path = page;
        form.DHTMLLoad2(path);
        ASSERT_TRUE(completes.count() > 0 || completes.wait(30000));

        // The preview is modal: it is looked at, and closed, from inside its own loop.
        int pages = -1;
        bool seen = false;
        QTimer look;
        // Runs on every tick of the timer, also inside the modal dialog's own event loop, where
        // the code after trigger() could not be reached. Until the dialog is visible and has pages
        // it just returns and tries again 50 ms later.
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!preview || !preview->isVisible())
                return;
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            if (!widget || widget->pageCount() == 0)
                return;
            seen = true;
            pages = widget->pageCount();
            // Closes the dialog and so ends its loop; the test could not go on otherwise.
            preview->reject();
        });
        look.start(50);
        // Searched from the menu bar downwards, so it has to be the menu's own item and not an
        // action of that name elsewhere in the window.
        QAction* action = form.menuBar()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr);
        action->trigger();
        // A bound far above the second or two it takes: the preview painted at the
        // printer's full resolution took minutes (and seemed never to come).
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }, 40000)) << "no print preview opened";
        look.stop();
        EXPECT_EQ(pages, 6);
    }
}

TEST_F(PreviewTest, DivOnReturnInsertsADivOnlyWhenSwitchedOn)
{
    QAction* item = action(QStringLiteral("mnuViewDIV"));
    // Drops what loading the window may have recorded, so the ids checked below come from this
    // switch alone.
    control->commands.clear();
    item->trigger();
    EXPECT_TRUE(control->useDiv);
    EXPECT_EQ(control->pasted, QList<QString>{QStringLiteral("<DIV> </DIV>")});
    // The insertion copies the selection first (it stays behind the inserted HTML).
    EXPECT_EQ(control->commandIds(), (QList<int>{5002, 5052}));

    // The same item switches the mode off again. The totals stay at one insertion and two
    // commands, so switching off adds nothing to the page.
    item->trigger();
    EXPECT_FALSE(control->useDiv);
    EXPECT_EQ(control->pasted.size(), 1);
    EXPECT_EQ(control->commandIds().size(), 2);
}
