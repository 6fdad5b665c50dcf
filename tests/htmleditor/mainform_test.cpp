/*
 * Drives the web page editor's main window through its public slots and checks what reaches the
 * disk, the control, the dialogs and the message boxes. The fixture builds a fresh window over a
 * fake edit control for each start(), with settings, restore files and pages kept in one temporary
 * folder. Most tests write a page, load it, change the fake control's html and dirty members, call
 * a menu handler and compare file bytes. Message recorders and queued dialog answers stand in for
 * the user, so they have to be in place before the handler that asks.
 */
#include "htmleditor/mainform.h"

#include "htmleditor/pagefile.h"
#include "tests/htmleditor/fakeeditcontrol.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/watcher.h"

#include "codeview/frmcodeeditor.h"
#include "platform/codeedit/codemax.h"

#include "platform/core/settingsstore.h"
#include "platform/pictures/tables.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/stat.h>

using platform::MsgAnswer;

namespace {

// Gives a marker text, not an empty array, when the file cannot be opened. A comparison with
// expected bytes then fails visibly for a missing file and cannot be mistaken for a file that is
// there but empty.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Answers the window's file dialogs from a prepared queue and records what was asked. The window
// takes this object over through its options, so the queue and the record live in a Log outside
// it, where the test can still fill and read them.
class FakeDialogs : public platform::FileDialogs {
public:
    struct Log {
        // An entry without a value plays the user cancelling. Entries left unused stay queued for
        // the next dialog, also across start(), so a test queues one only where it expects a
        // dialog to open.
        QList<std::optional<platform::FileChoice>> answers; // open and save alike, in turn
        QList<platform::FileDialogRequest> requests;
    };
    explicit FakeDialogs(Log& log) : log_(log) {}
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest& r) override { return answer(r); }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest& r) override { return answer(r); }

private:
    // Open and save share this path, so one queue serves both in the order the window asks. The
    // request is recorded before the queue is looked at, which means that even an unexpected
    // dialog shows up in the record.
    std::optional<platform::FileChoice> answer(const platform::FileDialogRequest& r)
    {
        log_.requests.append(r);
        // A dialog nobody planned fails the test but is answered as cancelled. The handler under
        // test can then return normally, and takeFirst() is not reached on an empty list, which Qt
        // does not allow.
        if (log_.answers.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog: " << r.title.toStdString();
            return std::nullopt;
        }
        return log_.answers.takeFirst();
    }
    // Held by reference, so the Log must outlive the window that owns this object. The fixture
    // declares its Log before the form, and members are destroyed in reverse order, which keeps
    // that true.
    Log& log_;
};

// Holds one temporary folder with two parts: site, where the user's pages lie, and root, which the
// window gets as its suite root and under which its restore files appear. A test may call start()
// repeatedly to play several runs of the program over the same settings and pages.
class MainFormTest : public ::testing::Test {
protected:
    // Has to stay the first member: root, site and settings are initialised from its path. It is
    // also destroyed last, so the folder is still there while the form is being torn down.
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("root"));
    QString site = dir.filePath(QStringLiteral("site"));
    platform::SettingsStore settings{dir.filePath(QStringLiteral("config"))};
    FakeDialogs::Log dialogs;
    // Handed to the form on construction and not deleted anywhere in the tests. Each start() puts
    // a new one here, so a copy of the pointer taken before a start() must not be used after it.
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;

    // Makes the pages' folder alone. The root folder is left out, so a test that plants something
    // under root/Temp before the first load has to create that folder itself.
    void SetUp() override { QDir().mkpath(site); }

    // Plays one run of the program: ends the previous window, clears its restore files, builds a
    // window over a new fake control and lets the start-up document complete. Pages, settings and
    // the dialog record carry over from the run before, which is what the tests of later runs rely
    // on.
    MainForm& start(const QString& commandLine = QString())
    {
        // The old window goes first, so nothing of it is still at work in the Temp folder when
        // that is removed, and two windows do not share the settings at once.
        form.reset();
        // Restore files are numbered by name, so leftovers of an earlier run would shift the
        // numbers. With the folder gone, the first restore point of each run is Undo1.html, which
        // many checks take for granted.
        QDir(QDir(root).filePath(QStringLiteral("Temp"))).removeRecursively();
        MainForm::Options options;
        // The window gets a copy, yet tests read its stored values back through the fixture's own
        // object, so both have to reach the same store under the config folder.
        options.settings = settings;
        options.dialogs = std::make_unique<FakeDialogs>(dialogs);
        options.suiteRoot = root;
        options.workingDirectory = site;
        // A fixed clock keeps anything the window derives from the time the same on each run of
        // the tests.
        options.clock = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4)); };
        control = new FakeEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        // The control is drained after the form loads because the callers look at the result at
        // once: the start-up test, for one, expects DocumentReady to be true as soon as start()
        // returns.
        form->Form_Load(commandLine);
        control->drain();
        return *form;
    }

    // Writes the page's exact bytes into site and returns its full path. The write is checked with
    // EXPECT because googletest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one; a failed write is reported, and the path is returned regardless.
    QString page(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(site).filePath(name);
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));
        return path;
    }

    // Takes the path by value because DHTMLLoad2 takes a reference and may change it, as it does
    // for a page with media, where it becomes the swap page's name. The change is dropped here; a
    // test that wants to see it calls DHTMLLoad2 itself.
    void load(QString path)
    {
        form->DHTMLLoad2(path);
        control->drain();
    }

    // The label is looked up by object name and used without a check, so n has to be a panel the
    // window really has; the tests use 1 and 2.
    QString panel(int n) const
    {
        return form->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel%1").arg(n))->text();
    }
    // Reads the picture's key, such as "IE" or "ERR", from a property of the widget. It says which
    // picture was chosen, while panelPicture() gives the pixels shown, and the selection test
    // compares both.
    QString picture(const QString& name) const
    {
        return form->findChild<QWidget*>(name)->property("picture").toString();
    }
    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }
    // The picture a status panel shows beside its text; a null image when none.
    QImage panelPicture(int n) const
    {
        // A missing label gives an image of one pixel, not a null one. A check that expects no
        // picture therefore fails when the label itself is gone, where a null image would let it
        // pass.
        const auto* holder = form->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel%1Picture").arg(n));
        return holder ? holder->pixmap().toImage() : QImage(1, 1, QImage::Format_ARGB32);
    }
    // The name the window gives restore point n, counted from 1. It is only composed here; whether
    // the file exists is what the tests go on to check.
    QString restoreFile(int n) const { return QDir(root).filePath(QStringLiteral("Temp/Undo%1.html").arg(n)); }
};

// A plain page with no media, script or frameset, so it loads directly and without a message. Its
// CRLF line ends matter: byte comparisons with it would show any change of line ends on the way to
// a restore file or back.
const QByteArray kPage = "<html>\r\n<head><title>T</title></head>\r\n<body><p>Hi</p></body>\r\n</html>\r\n";

} // namespace

// Runs the window once for each form of command line. The outcomes are the template, a page from
// disk, or neither; the row's columns say which, and whether command 5032 was sent to the control.
TEST_F(MainFormTest, StartupCommandLine)
{
    const QString existing = page(QStringLiteral("my page.html"), kPage);
    struct Row {
        QString commandLine;
        bool templateLoaded;
        QString loaded; // the page loaded at the first completed document
        bool pasted;
    };
    // Two rows differ in letter case alone: the upper-case word loads the template, the lower-case
    // one loads nothing, so the match is case-sensitive. The row with blanks around a quoted bare
    // name expects it trimmed, unquoted and looked up in the working directory, which start() sets
    // to site. A web address and a missing file leave both the template and the path out.
    const Row rows[] = {
        {QString(), true, QString(), false},
        {QStringLiteral("CLIPPASTE_WEB_OBJECT"), true, QString(), true},
        {QStringLiteral("CLIPPASTE_HTM_OBJECT"), true, QString(), false},
        {QStringLiteral("clippaste_web_object"), false, QString(), false},
        {QLatin1Char('"') + existing + QLatin1Char('"'), false, existing, false},
        {QStringLiteral("  \"my page.html\" "), false, existing, false},
        {QStringLiteral("http://example.org/page.html"), false, QString(), false},
        {QStringLiteral("\"") + QDir(site).filePath(QStringLiteral("none.html")) + QStringLiteral("\""), false, QString(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commandLine.toStdString());
        start(row.commandLine);
        EXPECT_TRUE(form->DocumentReady);
        // An empty Tag means design view here; a page refused by the design view leaves "Edit" in
        // it, together with the browse mode.
        EXPECT_TRUE(form->Tag.isEmpty());
        EXPECT_EQ(control->html.startsWith(QStringLiteral("<html>\r\n<head>\r\n<title>Untitled</title>")), row.templateLoaded);
        EXPECT_EQ(control->path, row.loaded);
        EXPECT_EQ(control->commandIds().count(5032), row.pasted ? 1 : 0);
        // A restore point copies a page that came from a file. The template has no file behind it,
        // so starting with it must leave no Undo1.html.
        EXPECT_EQ(QFileInfo::exists(restoreFile(1)), !row.loaded.isEmpty());
    }
}

// The paste asked for on the command line belongs to the start-up document. Loading another page
// completes a document again, and the count staying at 1 shows that the request was used up by the
// first.
TEST_F(MainFormTest, ClipboardPasteRunsOnceOnTheTemplateOnly)
{
    start(QStringLiteral("CLIPPASTE_WEB_OBJECT"));
    ASSERT_EQ(control->commandIds().count(5032), 1);
    load(page(QStringLiteral("next.html"), kPage));
    EXPECT_EQ(control->commandIds().count(5032), 1);
}

// Builds the window by hand where start() would do, because the control's value for 5012 must be
// set before Form_Load: the list is filled when the first document completes, and start() makes
// and drains its own control in one go.
TEST_F(MainFormTest, FirstCompletedDocumentFillsBlockFormatsAndTitle)
{
    MainForm::Options options;
    options.settings = settings;
    options.suiteRoot = root;
    control = new FakeEditControl;
    control->values.insert(5012, QStringList{QStringLiteral("Normal"), QStringLiteral("Heading 1")});
    form.reset();
    form = std::make_unique<MainForm>(control, std::move(options));
    form->Form_Load(QString());
    control->drain();
    auto* list = form->findChild<QComboBox*>(QStringLiteral("List1"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), QStringLiteral("Heading 1"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quarn Web Edit v1.04.6"));
    EXPECT_EQ(panel(1), QStringLiteral("Quarn Web Edit v1.04 Vantix"));
    EXPECT_EQ(picture(QStringLiteral("StatusBar1_Panel1")), QStringLiteral("IE"));
}

// Follows one ordinary load through everything it should leave behind: the path in the control and
// the text box's Tag, a byte-exact copy as Undo1.html, a menu item naming the page, the title and
// panel 1.
TEST_F(MainFormTest, LoadMakesOneRestorePointAndShowsThePage)
{
    start();
    const QString path = page(QStringLiteral("index.html"), kPage);
    load(path);
    EXPECT_EQ(control->path, path);
    EXPECT_EQ(form->richTxtBox.Tag, path);
    EXPECT_EQ(bytesOf(restoreFile(1)), kPage);
    // One load makes one restore point. A second file here would mean that the load, or the
    // completed document it leads to, had made the copy twice.
    EXPECT_FALSE(QFileInfo::exists(restoreFile(2)));
    EXPECT_EQ(action(QStringLiteral("undoSub(1)"))->text(), QStringLiteral("Backup 1 [index.html]"));
    // Item 0 stands in the menu while there are no restore points and gives way to the first one.
    // The tests of failed restore points look for it being visible again.
    EXPECT_FALSE(action(QStringLiteral("undoSub(0)"))->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quarn Web Edit: index.html"));
    EXPECT_EQ(panel(1), path);

    // An empty name is no page: the call has to return without a restore point. The variable is
    // needed because DHTMLLoad2 takes a reference it may write to, which a temporary cannot bind
    // to.
    QString empty;
    form->DHTMLLoad2(empty);
    EXPECT_FALSE(QFileInfo::exists(restoreFile(2)));
}

// Pages that can be read but not edited in design view: one message, browse view with the Preview
// item checked, and the reason in panel 2. Unlike pages that cannot be read, they still get a
// restore point, since their bytes are there to be copied.
TEST_F(MainFormTest, RefusedPagesOpenInBrowseViewWithTheirMessage)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        QString title;
        QString textStart;
        QString panel2;
        bool restorePoint;
    };
    // The picture's bytes contain zeros, so their length of 16 is given; without it the array
    // would end at the first zero. Two rows expect panel 2 to show the code as a signed 32-bit
    // number: 0x80040100 appears as -2147221248 and 0x80100002 as -2146435070.
    const Row rows[] = {
        {"frames.html", "<html><frameset rows=\"*\"><frame src=a.html></frameset></html>",
         QStringLiteral(" Frameset Page scan v1.04 Vantix"), QStringLiteral("This is a Frameset Container Page"),
         QStringLiteral("FRAMESET"), true},
        {"shot.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), QStringLiteral(" Quarn : Open v1.04 Vantix"),
         QStringLiteral("NOTSUPPORTED (the file is not a text page): Activate View mode"), QString::number(qint32(0x80040100)),
         true},
        {"shop.asp", "<html><% =Now </html>", QStringLiteral(" Quarn : Open v1.04 Vantix"),
         QStringLiteral("FILTER SERVERSCRIPT (the page holds server-side script): Activate View mode"),
         QString::number(qint32(0x80100002)), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        // Set up after start(), so the count of one message covers the load alone.
        testenv::MessageRecorder boxes;
        load(page(QString::fromLatin1(row.name), row.bytes));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, row.title);
        EXPECT_TRUE(boxes.shown[0].text.startsWith(row.textStart)) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(panel(2), row.panel2);
        EXPECT_TRUE(control->browse);
        EXPECT_EQ(form->Tag, QStringLiteral("Edit"));
        EXPECT_TRUE(action(QStringLiteral("Preview"))->isChecked());
        EXPECT_EQ(QFileInfo::exists(restoreFile(1)), row.restorePoint);
        QFile::remove(restoreFile(1));
    }
}

// Covers a file over the size limit and a file that is not there. Neither gives bytes worth
// keeping, so there is a message for each, no restore point, and item 0 of the restore menu stays
// visible.
TEST_F(MainFormTest, UnreadablePagesMakeNoRestorePoint)
{
    start();
    const QString big = QDir(site).filePath(QStringLiteral("big.html"));
    {
        // The file is one byte over the limit, the smallest size that must be refused. Growing it
        // with resize() fills it with zeros, so it is not text; the test that follows shows that a
        // text page over the limit takes another way, into the source window.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(PageFile::kMaxPageBytes + 1));
    }
    testenv::MessageRecorder boxes;
    load(big);
    load(QDir(site).filePath(QStringLiteral("missing.html")));
    // One recorder spans both loads, so the messages are checked in the order of the calls: the
    // size first, then the missing file.
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("NOTSUPPORTED (the page is larger than 16 MiB)")));
    EXPECT_TRUE(boxes.shown[1].text.startsWith(QStringLiteral("E FILE NOT FOUND (")));
    EXPECT_FALSE(QFileInfo::exists(restoreFile(1)));
    EXPECT_TRUE(action(QStringLiteral("undoSub(0)"))->isVisible());
}

// A text page larger than the design view holds opens in the source window, which holds
// it whole: a word says why, the page shown stays, and the window's save writes the edit
// into the file, every other byte as it was.
TEST_F(MainFormTest, APageTooLargeForTheDesignViewOpensInTheSourceWindow)
{
    // A small page is loaded first, so there is something in design view that the refused load
    // must leave alone; its path and bytes are checked at the end.
    start();
    const QString shown = page(QStringLiteral("index.html"), kPage);
    load(shown);
    QByteArray big = "<html><body>\n";
    // Grows the page by whole lines until it has just passed the limit. The text is plain ASCII
    // with LF line ends, so its number of characters equals its number of bytes, which the size
    // check on the editor's text depends on.
    while (big.size() <= PageFile::kMaxPageBytes)
        big += "<p>One paragraph of a long page, line after line of it.</p>\n";
    big += "</body></html>\n";
    const QString path = page(QStringLiteral("big.html"), big);
    testenv::MessageRecorder boxes;
    load(path);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("opened in the source window"))) << boxes.shown[0].text.toStdString();
    frmCodeEditor* editor = form->codeEditor();
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->CE1->Text().size(), big.size());
    EXPECT_EQ(control->path, shown);

    // Inserted at the very start, so the expected file is the inserted text followed by the old
    // bytes. Any other difference, such as changed line ends or a cut tail, makes the comparison
    // fail.
    editor->CE1->insertAt(QStringLiteral("<!-- edited -->"), 0, 0);
    ASSERT_TRUE(editor->mnuFileSave_Click());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both pages on a failure, and each
    // is longer than the page limit.
    EXPECT_TRUE(bytesOf(path) == "<!-- edited -->" + big);
    EXPECT_EQ(bytesOf(shown), kPage);
}

// Another program appends to the file the instant a save wrote it (a watcher acting when
// the file is closed): the design view's Save of the page, and the source window's Save
// of a file of its own, never take that line for the window's, and the next Save asks
// before writing over it; No leaves it in the file.
TEST_F(MainFormTest, AnAppendJustAfterASaveIsAskedAboutAtTheNextSave)
{
    // Each row brings its own way to edit and to save, so one sequence serves both windows. Saving
    // reports success as a bool: the source window returns it, while for the design view it is
    // read from the control's dirty flag, which a successful save clears.
    struct Row {
        const char* name;
        const char* file;
        std::function<void()> edit;
        std::function<bool()> save; // false when nothing was written
    };
    const Row rows[] = {
        {"the design view's Save", "page.html",
         [this] {
             control->html += QStringLiteral("<p>more</p>");
             control->dirty = true;
         },
         [this] {
             form->FileSave_Click();
             return !control->dirty;
         }},
        {"the source window's Save of a file of its own", "notes.css",
         [this] { form->codeEditor()->CE1->insertAt(QStringLiteral("/* more */"), 0, 0); },
         [this] { return form->codeEditor()->mnuFileSave_Click(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        const QString shown = page(QStringLiteral("page.html"), kPage);
        load(shown);
        control->html = QStringLiteral("<p>edited</p>");
        const QString path = QDir(site).filePath(QString::fromLatin1(row.file));
        // In the second row the file is not the page shown, so it is written and opened in the
        // source window's own right. The page stays loaded in design view beside it.
        if (path != shown) {
            ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "p { color: red }\n"));
            ASSERT_TRUE(form->codeEditor()->openFile(path));
        }
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        row.edit();
        {
            // The watcher lives for the first save alone. If it were still there at the second, a
            // further append could blur which line the window asks about.
            testenv::AppendingWatcher watcher(path, testenv::AppendingWatcher::When::AfterTheWrite);
            EXPECT_TRUE(row.save());
            ASSERT_TRUE(watcher.appended());
        }
        // The file as it stands now, the first save plus the other program's line, is what has to
        // survive. The check on its ending makes sure the append came after the save and was not
        // overwritten by it.
        const QByteArray theirs = bytesOf(path);
        ASSERT_TRUE(theirs.endsWith(testenv::AppendingWatcher::kLine));
        // The first save left nothing unsaved, so a second edit is needed for the next save to
        // have something to write and hence a reason to ask.
        row.edit();
        {
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            EXPECT_FALSE(row.save());
            ASSERT_EQ(no.shown.size(), 1);
            EXPECT_TRUE(no.shown[0].text.contains(QStringLiteral("changed by another program")))
                << no.shown[0].text.toStdString();
        }
        EXPECT_EQ(bytesOf(path), theirs);
        // Clears both windows' changes before the next row's start() takes this form down, so no
        // unsaved edit is carried into that.
        control->dirty = false;
        form->codeEditor()->CE1->setModified(false);
    }
}

// Another program changes the page's file the instant the window's decision lets a save
// go (nothing needed asking, or the user said Yes): the save takes the file as the user
// agreed to write over it from the decision, never by a look at the name afterwards, so
// the change is asked about before the write; No leaves it in the file. The design view's
// Save, the source window's Save and its OK, which saves the page it hands back.
TEST_F(MainFormTest, AChangeAtTheInstantASaveWasAgreedIsAskedAbout)
{
    // The save functions return nothing here because the outcome is judged by the question shown
    // and the bytes on disk. The change column picks between a longer file and one of the same
    // length; in the second case the size gives no hint that the file differs.
    struct Row {
        const char* name;
        testenv::AppendingWatcher::Change change;
        std::function<void()> save;
    };
    // The two source window rows open the shown page's source first, so they save the page itself
    // and not a file of their own. mnuFileSave_Click() must return false after No; CmdOK_Click()
    // returns nothing the test uses.
    const Row rows[] = {
        {"the design view's Save", testenv::AppendingWatcher::Change::Append,
         [this] {
             control->html += QStringLiteral("<p>more</p>");
             control->dirty = true;
             form->FileSave_Click();
         }},
        {"the design view's Save, a same-length rewrite", testenv::AppendingWatcher::Change::SameLengthRewrite,
         [this] {
             control->html += QStringLiteral("<p>more</p>");
             control->dirty = true;
             form->FileSave_Click();
         }},
        {"the source window's Save", testenv::AppendingWatcher::Change::Append,
         [this] {
             form->HTMLSource_Click();
             form->codeEditor()->CE1->insertAt(QStringLiteral("<!-- more -->"), 0, 0);
             EXPECT_FALSE(form->codeEditor()->mnuFileSave_Click());
         }},
        {"the source window's OK", testenv::AppendingWatcher::Change::Append,
         [this] {
             form->HTMLSource_Click();
             form->codeEditor()->CE1->insertAt(QStringLiteral("<!-- more -->"), 0, 0);
             form->codeEditor()->CmdOK_Click();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        const QString path = page(QStringLiteral("page.html"), kPage);
        load(path);
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        {
            // Watcher and recorder are both in place before the save: the change falls in the
            // middle of it and the question comes during the same call, so neither could be added
            // later.
            testenv::AppendingWatcher watcher(path, testenv::AppendingWatcher::When::AtTheDecision, row.change);
            testenv::MessageRecorder no(MsgAnswer::No);
            row.save();
            ASSERT_TRUE(watcher.appended());
            // Checked with EXPECT so that the byte comparison below still runs when no question
            // came. That is also why the list is tested for being empty before its first entry is
            // read.
            EXPECT_EQ(no.shown.size(), 1);
            if (!no.shown.isEmpty())
                EXPECT_TRUE(no.shown[0].text.contains(QStringLiteral("changed by another program")))
                    << no.shown[0].text.toStdString();
            // theirs() gives the bytes the file should hold after the other program's change to
            // kPage. Equality shows both that the change is still there and that none of the edit
            // was written.
            EXPECT_EQ(bytesOf(path), watcher.theirs(kPage)) << "the other program's change was written over";
        }
        control->dirty = false;
        form->codeEditor()->CE1->setModified(false);
        // Two of the rows open the source window, so it is closed again here and the next row
        // starts without it.
        form->codeEditor()->hide();
    }
}

// Another program changes the page's file after the last question of the save, as the
// writer begins (the page's text is taken from the engine meanwhile): the writer compares
// the file with the one the user agreed to write over, replaces nothing, and the window
// says so; the page stays changed, and the next Save asks about the other program's change.
TEST_F(MainFormTest, AChangeAfterTheDecisionFailsTheSaveAndKeepsTheOtherProgramsBytes)
{
    // The change here comes too late for a question, so the first save must fail by itself, and
    // the second must ask. Both stages share one window because the second depends on what the
    // first left: a page still dirty and a file that differs from the agreed one.
    start();
    const QString path = page(QStringLiteral("page.html"), kPage);
    load(path);
    ASSERT_TRUE(testenv::writtenAnHourAgo(path));
    control->html += QStringLiteral("<p>more</p>");
    control->dirty = true;
    QByteArray theirs;
    {
        testenv::AppendingWatcher watcher(path, testenv::AppendingWatcher::When::AsTheWriterBegins);
        testenv::MessageRecorder ok(MsgAnswer::Ok);
        form->FileSave_Click();
        ASSERT_TRUE(watcher.appended());
        theirs = watcher.theirs(kPage);
        EXPECT_EQ(bytesOf(path), theirs) << "the other program's change was written over";
        // A single message, answered with Ok: this is a report, not a choice. A question in its
        // place would mean the change had been noticed before the writer began.
        ASSERT_EQ(ok.shown.size(), 1);
        EXPECT_TRUE(ok.shown[0].text.contains(QStringLiteral("changed the file after the save over it was agreed")))
            << ok.shown[0].text.toStdString();
        // The dirty flag has to survive the failed save. Were it cleared, the typing would count
        // as saved though the file does not hold it, and the next save would have nothing to do.
        EXPECT_TRUE(control->dirty);
    }
    {
        testenv::MessageRecorder no(MsgAnswer::No);
        form->FileSave_Click();
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_TRUE(no.shown[0].text.contains(QStringLiteral("changed by another program")))
            << no.shown[0].text.toStdString();
    }
    EXPECT_EQ(bytesOf(path), theirs);
    control->dirty = false;
}

// A page with media is not edited directly. Its text is written to a second file beside it with a
// marker after the media file's name, and that file is loaded. The test follows this page from the
// load to the save, where the marker has to disappear again.
TEST_F(MainFormTest, MediaPagesLoadFromAMarkedSwapPageBesideThem)
{
    struct Row {
        const char* name;
        const char* swap; // empty: loaded directly
    };
    // The swap name puts "~" before the extension and keeps the letter case: PAGE.HTM gives
    // PAGE~.HTM. The last row embeds "tune.WAV" with an upper-case ending and expects no swap
    // page, so the search for media endings minds the case.
    const Row rows[] = {
        {"index.html", "index~.html"},
        {"PAGE.HTM", "PAGE~.HTM"},
        {"caps.html", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        const QByteArray bytes = QByteArray("<html><body><embed src=\"")
            + (QByteArray(row.swap).isEmpty() ? "tune.WAV" : "tune.mid") + "\"></body></html>";
        QString path = page(QString::fromLatin1(row.name), bytes);
        const QString original = path;
        std::optional<testenv::MessageRecorder> boxes;
        boxes.emplace();
        // Called directly and not through load(), because the changed path is part of the result:
        // after the call it names the swap page, or still the original where there is no media.
        form->DHTMLLoad2(path);
        control->drain();
        EXPECT_EQ(bytesOf(original), bytes);
        if (QByteArray(row.swap).isEmpty()) {
            EXPECT_EQ(path, original);
            EXPECT_TRUE(boxes->shown.isEmpty());
            continue;
        }
        const QString swap = QDir(site).filePath(QString::fromLatin1(row.swap));
        EXPECT_EQ(path, swap);
        EXPECT_EQ(control->path, swap);
        // The copy is made so that replace() leaves the page's own bytes untouched for the later
        // checks. The marker follows the file name directly: tune.mid becomes
        // tune.midCLASSE2147418113.
        EXPECT_EQ(bytesOf(swap), QByteArray(bytes).replace("tune.mid", "tune.midCLASSE2147418113"));
        ASSERT_EQ(boxes->shown.size(), 1);
        EXPECT_EQ(boxes->shown[0].title, QStringLiteral("Swap Embed Media files v1.04 Vantix!!!"));
        EXPECT_EQ(panel(2), QStringLiteral("   EMBED"));
        EXPECT_FALSE(control->browse);

        // Saving the swap page asks for the page's own name first and writes no marker.
        control->dirty = true;
        // Queued before the save because the dialog opens inside FileSave_Click. Choosing the
        // page's own name is the ordinary way back from the swap page to the original.
        dialogs.answers.append(platform::FileChoice{original, 1});
        form->FileSave_Click();
        control->drain();
        ASSERT_FALSE(dialogs.requests.isEmpty());
        EXPECT_EQ(dialogs.requests.last().fileName, original);
        // Nothing was typed, so the saved page must equal the bytes first written. A marker left
        // in the text would make it longer and fail here.
        EXPECT_EQ(bytesOf(original), bytes);
        // Only the page's own file is written: the swap page is not saved in its place.
        EXPECT_TRUE(dialogs.answers.isEmpty());
        EXPECT_EQ(bytesOf(swap), QByteArray(bytes).replace("tune.mid", "tune.midCLASSE2147418113"));
    }
}

// A page is suspect when the control keeps far less of it than the file held. The fake keeps 13
// characters of files of 718 and 712, and the scan then names the cause: a doubled head tag in the
// first row, an unexpected error in the second.
TEST_F(MainFormTest, PageThatLostMostOfItselfRunsTheHeadScan)
{
    struct Row {
        const char* head;
        QString panel2;
        QString title;
    };
    const Row rows[] = {
        {"<HEAD><HEAD>", QStringLiteral(" HEAD"), QStringLiteral("<HEAD> error scan v1.04 Vantix")},
        {"<head>", QStringLiteral("UNEXPECTED"), QStringLiteral("Unexpected Error scan v1.04 Vantix")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.head);
        start();
        control->keptHtml = QStringLiteral("<html></html>");
        const QByteArray bytes = QByteArray("<html>") + row.head + QByteArray(700, 'x');
        testenv::MessageRecorder boxes;
        load(page(QStringLiteral("lost.html"), bytes));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, row.title);
        EXPECT_EQ(panel(2), row.panel2);
        EXPECT_TRUE(control->browse);
    }
    // Exactly 600 characters pass however little the page keeps.
    start();
    // The fake keeps nothing at all of this page, the greatest possible loss. At exactly 600
    // characters it still opens in design view, so the scan concerns longer pages; the rows above
    // lie past that length.
    control->keptHtml = QString();
    load(page(QStringLiteral("six.html"), QByteArray(600, 'x')));
    EXPECT_FALSE(control->browse);
}

// Save As completes a name without a dot: "mypage" is saved as mypage.html, while "my.page"
// already has an ending and stays as typed. The check mark in the text shows the encoding, since
// its one character must arrive as the three UTF-8 bytes E2 9C 93.
TEST_F(MainFormTest, SaveAsNamesAndWritesOnce)
{
    struct Row {
        const char* typed;
        const char* saved;
    };
    const Row rows[] = {{"mypage", "mypage.html"}, {"my.page", "my.page"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        start();
        control->html = QStringLiteral("<p>new \u2713</p>");
        control->dirty = true;
        dialogs.answers.append(platform::FileChoice{QDir(site).filePath(QString::fromLatin1(row.typed)), 1});
        form->FileSaveAs_Click();
        control->drain();
        const QString saved = QDir(site).filePath(QString::fromLatin1(row.saved));
        EXPECT_EQ(bytesOf(saved), QByteArray("<p>new \xE2\x9C\x93</p>"));
        // After Save As the page belongs to the new file: the control's path moves to the
        // completed name, not the typed one, and the page counts as unchanged.
        EXPECT_EQ(control->path, saved);
        EXPECT_FALSE(control->dirty);
        EXPECT_EQ(dialogs.requests.last().filter, QStringLiteral("HTML File (*.html,*.htm)|*.htm*"));
    }
}

TEST_F(MainFormTest, SaveAsAsksBeforeReplacingTheFileItsCompletedNameNames)
{
    const QString existing = page(QStringLiteral("mypage.html"), kPage);
    // No comes before Yes on purpose: both passes use the same file, and it still holds kPage for
    // the second pass because the first kept it. In the opposite order the check for No would find
    // the replaced text.
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        SCOPED_TRACE(answer == MsgAnswer::Yes ? "replace" : "keep");
        start();
        control->html = QStringLiteral("<p>new</p>");
        control->dirty = true;
        // The dialog saw "mypage", which is not there, so it asked nothing.
        dialogs.answers.append(platform::FileChoice{QDir(site).filePath(QStringLiteral("mypage")), 1});
        testenv::MessageRecorder boxes(answer);
        form->FileSaveAs_Click();
        control->drain();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(bytesOf(existing), answer == MsgAnswer::Yes ? QByteArray("<p>new</p>") : kPage);
        // After No nothing was saved, so the page must still count as changed; after Yes it must
        // not.
        EXPECT_EQ(control->dirty, answer != MsgAnswer::Yes);
    }
}

// Two ways a save can fail before the file is touched: the control is dead, or it reports an error
// of its own. In the first case the window shows its fixed text, in the second the control's text
// is passed on as it is.
TEST_F(MainFormTest, SaveRefusalsWriteNothing)
{
    struct Row {
        const char* name;
        std::function<void(FakeEditControl&, QLabel&)> arrange;
        QString title;
        QString text;
    };
    const Row rows[] = {
        {"dead renderer",
         [](FakeEditControl& c, QLabel&) { c.dead = true; },
         QStringLiteral("Connection Error !!!"),
         QStringLiteral("Link Error !!! you can edit and save in HTML source code mode only !!!")},
        {"save fails",
         [](FakeEditControl& c, QLabel&) { c.saveFailure = {70, QStringLiteral("disk says no")}; },
         QStringLiteral("Quarn Web Edit: Saving !!!"), QStringLiteral("disk says no")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        const QString path = page(QStringLiteral("kept.html"), kPage);
        load(path);
        control->html = QStringLiteral("<p>edited</p>");
        control->dirty = true;
        // The failure is arranged after the load and the edit, so the page gets into the window
        // normally and it is the save alone that meets the trouble.
        row.arrange(*control, *form->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2")));
        // The selection status learns of a dead page as a link error.
        emit control->DisplayChanged();
        control->drain();
        testenv::MessageRecorder boxes;
        form->FileSave_Click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, row.title);
        EXPECT_EQ(boxes.shown[0].text, row.text);
        EXPECT_EQ(bytesOf(path), kPage);
        EXPECT_TRUE(control->dirty);
    }
}

// A page with server-side script is shown in browse view, where the control's text is not the
// page's source. Save, Save As and the preview copy would each write that text, so all three must
// refuse, with the same sentence under their own titles.
TEST_F(MainFormTest, SourceOnlyPagesAreNeverWrittenBySavesOrTheCopy)
{
    start();
    const QByteArray script = "<html><?php echo 1; </html>";
    const QString path = page(QStringLiteral("shop.html"), script);
    {
        testenv::MessageRecorder boxes;
        load(path);
    }
    ASSERT_EQ(control->path, path); // shown in browse view
    control->dirty = true;
    // A second recorder, apart from the one around the load, so that the load's own message is not
    // counted. The three messages are then in the order of the three calls.
    testenv::MessageRecorder boxes;
    form->FileSave_Click();
    form->FileSaveAs_Click();
    form->SaveTempCopy();
    ASSERT_EQ(boxes.shown.size(), 3);
    const QString titles[] = {QStringLiteral("Quarn Web Edit: Saving !!!"), QStringLiteral("Quarn Web Edit: Saving as.."),
                              QStringLiteral("Quarn Web Edit: FileSave_Temp")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes.shown[i].title, titles[i]);
        EXPECT_EQ(boxes.shown[i].text, QStringLiteral("This page can only be edited in the HTML source code mode."));
    }
    // Save As has to refuse before it opens its dialog; a name chosen by the user could not be
    // used anyway.
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(bytesOf(path), script);
    EXPECT_FALSE(QFileInfo::exists(QDir(site).filePath(QStringLiteral("~shop.html"))));
}

// Takes one script page through several states and checks that the source window shows the file's
// bytes and not what the control made of them. It also checks that OK, which saves and loads
// again, leaves those bytes unchanged.
TEST_F(MainFormTest, SourceViewOfARefusedPageIsItsFileAndSaveCodeKeepsIt)
{
    start();
    const QByteArray script = "<html><?php echo 1; </html>";
    const QString php = page(QStringLiteral("shop.html"), script);
    const QString other = page(QStringLiteral("other.html"), kPage);
    // The browse view's reading of the script page, which is not its source.
    const QString reading = QStringLiteral("<html><head></head><body><!--?php echo 1; </html--></body></html>");
    frmCodeEditor* editor = form->codeEditor();
    // Used after each way of getting the script page shown. It first makes sure the page is the
    // one in the window, then opens the source, compares it with the file's text and presses OK
    // without an edit, which must write back the same bytes.
    const auto saveCodeKeepsTheScript = [&] {
        ASSERT_EQ(control->path, php);
        form->HTMLSource_Click();
        EXPECT_EQ(editor->CE1->Text(), QString::fromLatin1(script));
        testenv::MessageRecorder boxes; // the reload refuses the design view again
        editor->CmdOK_Click();
        EXPECT_EQ(bytesOf(php), script);
    };
    {
        SCOPED_TRACE("loaded");
        // From here the fake gives the altered reading as its text. If the source window took its
        // text from the control, the script would appear as a comment, and the comparisons in the
        // helper would fail.
        control->keptHtml = reading;
        {
            testenv::MessageRecorder boxes;
            load(php);
        }
        saveCodeKeepsTheScript();
    }
    {
        SCOPED_TRACE("after the preview was switched off");
        // Leaving the preview does not make the page editable: the source window must still go to
        // the file, although the browse flag that marked the page is now off.
        form->Preview_Click();
        ASSERT_FALSE(control->browse);
        saveCodeKeepsTheScript();
    }
    {
        SCOPED_TRACE("restored in design view, which refuses it: the other page stays");
        // Lets the fake keep pages as they are again, so that the ordinary page loads in design
        // view without the script page's reading in its place.
        control->keptHtml.reset();
        load(other);
        form->undoSub_Click(1); // the script page's first restore point
        control->drain();
        ASSERT_EQ(control->path, other);
        form->HTMLSource_Click();
        // The refused restore left the other page in the window, so its source is what has to
        // open, not that of the script page whose restore point was chosen.
        EXPECT_EQ(editor->CE1->Text(), QString::fromLatin1(kPage));
        editor->CmdCancel_Click();
    }
    {
        SCOPED_TRACE("restored in browse view");
        control->keptHtml = reading;
        // Browse mode has to be on before the restore item is clicked. In the block above the same
        // item was refused in design view; here the page may be shown, and its source is still the
        // file.
        control->SetBrowseMode(true);
        form->undoSub_Click(1);
        control->drain();
        saveCodeKeepsTheScript();
    }

    // A picture has no source: nothing opens, nothing is written.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    const QString photo = page(QStringLiteral("photo.jpg"), jpeg);
    {
        testenv::MessageRecorder boxes;
        load(photo);
    }
    ASSERT_EQ(control->path, photo);
    testenv::MessageRecorder boxes;
    form->HTMLSource_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(bytesOf(photo), jpeg);
}

// Adding head text rewrites the page from the control's text. For a script page that would store
// the altered reading, in which the script is a comment, so setupMYPage() must refuse and leave
// the file as it was. The page has a head, so a missing one cannot be the reason.
TEST_F(MainFormTest, HeadTextIsNeverWrittenIntoAPageTheDesignViewRefuses)
{
    start();
    const QByteArray script = "<html><head></head><body><?php echo 1; </body></html>";
    const QString php = page(QStringLiteral("shop.html"), script);
    control->keptHtml = QStringLiteral("<html><head></head><body><!--?php echo 1; </body--></body></html>");
    {
        testenv::MessageRecorder boxes;
        load(php);
    }
    testenv::MessageRecorder boxes;
    form->setupMYPage(QStringLiteral("<meta name=\"a\">"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("This page can only be edited in the HTML source code mode."));
    EXPECT_EQ(bytesOf(php), script);
}

// Fixes the numbers callers get back: 0 when there was nothing to ask, 7 for No, 2 for Cancel, 1
// when the page was saved. Yes followed by a cancelled Save As also gives 2, so a caller stops
// just as if the user had cancelled the question itself.
TEST_F(MainFormTest, SaveQuestionAnswers)
{
    struct Row {
        const char* name;
        bool dirty;
        MsgAnswer answer;
        std::optional<platform::FileChoice> saveAs;
        int result;
        bool asked;
    };
    const Row rows[] = {
        {"unchanged", false, MsgAnswer::Yes, std::nullopt, 0, false},
        {"no", true, MsgAnswer::No, std::nullopt, 7, true},
        {"cancel", true, MsgAnswer::Cancel, std::nullopt, 2, true},
        {"yes, save as cancelled", true, MsgAnswer::Yes, std::nullopt, 2, true},
        {"yes, saved", true, MsgAnswer::Yes, platform::FileChoice{QStringLiteral("saved.html"), 1}, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        control->dirty = row.dirty;
        // An unsaved template has no path, so Yes leads on to the Save As dialog. An answer is
        // queued in that case alone; one queued for the other rows would stay behind and be given
        // to a later row's dialog.
        if (row.answer == MsgAnswer::Yes && row.dirty) {
            std::optional<platform::FileChoice> choice = row.saveAs;
            if (choice)
                choice->path = QDir(site).filePath(choice->path);
            dialogs.answers.append(choice);
        }
        testenv::MessageRecorder boxes(row.answer);
        EXPECT_EQ(form->QuerySaveChanges(), row.result);
        ASSERT_EQ(boxes.shown.size(), row.asked ? 1 : 0);
        if (row.asked) {
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit"));
            EXPECT_EQ(boxes.shown[0].text,
                      QStringLiteral("The current document has changed.\r\n\r\nDo you want to save changes?"));
        }
        control->drain();
    }
}

// The user says Yes to saving, but the save fails. New, Open and Close would each drop the page,
// so all three must stop there: no file dialog opens, the typing stays in the control and the
// window stays open.
TEST_F(MainFormTest, CancelledSaveStopsNewOpenAndClose)
{
    start();
    const QString path = page(QStringLiteral("keep.html"), kPage);
    load(path);
    control->html = QStringLiteral("<p>unsaved</p>");
    control->dirty = true;
    control->saveFailure = {70, QStringLiteral("read-only")};
    testenv::MessageRecorder boxes(MsgAnswer::Yes);
    form->FileNew_Click();
    form->FileOpen_Click();
    // The window is shown so that isVisible() after close() tells something; a form that had not
    // been shown would be invisible whatever the close did.
    form->show();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(control->path, path);
    EXPECT_EQ(control->html, QStringLiteral("<p>unsaved</p>"));
    EXPECT_EQ(bytesOf(path), kPage);
}

// The first call is cancelled and shows the suggestion without any history, a bare index.html. The
// second writes the template and stores its path, and the third shows that the suggestion now
// carries the folder of the page last made.
TEST_F(MainFormTest, NewProjectWritesTheTemplateAndRemembersThePage)
{
    start();
    dialogs.answers.append(std::nullopt);
    form->FileNew_Click();
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].fileName, QStringLiteral("index.html"));

    const QString chosen = QDir(site).filePath(QStringLiteral("index.html"));
    dialogs.answers.append(platform::FileChoice{chosen, 1});
    form->FileNew_Click();
    control->drain();
    const QByteArray written = bytesOf(chosen);
    EXPECT_TRUE(written.startsWith("<html>\r\n<head>\r\n<title>Untitled</title>\r\n"));
    EXPECT_TRUE(written.contains("charset=utf-8"));
    EXPECT_EQ(control->path, chosen);
    EXPECT_EQ(settings.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("LastOpenedPage")), chosen);

    dialogs.answers.append(std::nullopt);
    form->FileNew_Click();
    EXPECT_EQ(dialogs.requests.last().fileName, QDir(site).filePath(QStringLiteral("index.html")));
}

// The chosen path lies below a plain file, so no folder can exist there and the write must fail.
// The window may take over the path and remember the page only after a successful write, so both
// are still empty.
TEST_F(MainFormTest, NewProjectThatCannotWriteKeepsNoPath)
{
    start();
    const QString blocker = page(QStringLiteral("file"), "x");
    dialogs.answers.append(platform::FileChoice{blocker + QStringLiteral("/index.html"), 1});
    testenv::MessageRecorder boxes;
    form->FileNew_Click();
    control->drain();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: FileNew_Click"));
    EXPECT_TRUE(control->path.isEmpty());
    EXPECT_TRUE(settings.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("LastOpenedPage")).isEmpty());
}

// The second dialog has to start from the first one's result, both the file and the filter index
// 2. The second is cancelled, since it is the request that is checked.
TEST_F(MainFormTest, OpenKeepsTheDialogsLastChoice)
{
    start();
    const QString path = page(QStringLiteral("a.html"), kPage);
    dialogs.answers.append(platform::FileChoice{path, 2});
    form->FileOpen_Click();
    control->drain();
    EXPECT_EQ(control->path, path);
    EXPECT_EQ(dialogs.requests[0].filter,
              QStringLiteral("Internet Files(*.html)|*.htm*;*.html|(*.xml)|*.xml|Picture Preview |*.jpg;*.bmp;*.bmp"));
    dialogs.answers.append(std::nullopt);
    form->FileOpen_Click();
    EXPECT_EQ(dialogs.requests[1].fileName, path);
    EXPECT_EQ(dialogs.requests[1].filterIndex, 2);
}

// A page name that is no regular file, chosen in File › Open or given on the
// command line, is refused at once with a message naming it; the window answers.
TEST_F(MainFormTest, APageNameThatIsNotARegularFileIsRefusedAtOnce)
{
    // Opening a pipe for reading normally waits until some program opens it for writing. Nobody
    // writes to this one, so a window that simply opened the name would hang; endsWithoutAWriter()
    // wraps the steps to show that they come to an end.
    testenv::UnwrittenPipe pipe(QDir(site).filePath(QStringLiteral("pipe.html")));
    ASSERT_TRUE(pipe.made());
    for (const QString& name : testenv::notRegularFiles(site, QStringLiteral("page.html"), pipe)) {
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE((commandLine ? "command line " : "File Open ") + name.toStdString());
            // Set up before start(), because with the command line the refusal comes while the
            // window is starting.
            testenv::MessageRecorder boxes;
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
                if (commandLine) {
                    start(QLatin1Char('"') + name + QLatin1Char('"'));
                } else {
                    start();
                    dialogs.answers.append(platform::FileChoice{name, 1});
                    form->FileOpen_Click();
                    control->drain();
                }
            }));
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(QDir::toNativeSeparators(name))) << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("not a regular file")))
                << boxes.shown[0].text.toStdString();
            if (commandLine)
                EXPECT_TRUE(control->path.isEmpty()); // nothing is loaded, not even the template
            // Beyond the message, the event loop has to be running still: a window stuck on the
            // name would not get that far.
            EXPECT_TRUE(testenv::eventLoopTurns());
        }
    }
}

// A name that is there but leads nowhere a page can be read from (a link to
// itself, a link loop) is refused with the system's reason, from File › Open and
// from the command line alike: the window never opens empty without a word.
TEST_F(MainFormTest, APageNameThatIsALinkLoopIsRefusedWithTheReason)
{
    const QString loop = QDir(site).filePath(QStringLiteral("loop.html"));
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString a = QDir(site).filePath(QStringLiteral("a.html"));
    const QString b = QDir(site).filePath(QStringLiteral("b.html"));
    // QFile::link() takes the target first and the link's name second, so a points to b and the
    // next line makes b point to a. Neither needs its target to exist, and following either leads
    // round without an end, like the link to itself above.
    ASSERT_TRUE(QFile::link(b, a));
    ASSERT_TRUE(QFile::link(a, b));
    for (const QString& name : {loop, a}) {
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE((commandLine ? "command line " : "File Open ") + name.toStdString());
            testenv::MessageRecorder boxes;
            if (commandLine) {
                start(QLatin1Char('"') + name + QLatin1Char('"'));
            } else {
                start();
                dialogs.answers.append(platform::FileChoice{name, 1});
                form->FileOpen_Click();
                control->drain();
            }
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(QDir::toNativeSeparators(name))) << boxes.shown[0].text.toStdString();
            // The expected reason is taken from the system for ELOOP, so the test holds in
            // whatever wording the system uses.
            EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromLocal8Bit(std::strerror(ELOOP))))
                << boxes.shown[0].text.toStdString();
            if (commandLine)
                EXPECT_TRUE(control->path.isEmpty());
        }
    }
}

// The preview copy puts "~" before the whole name, ~index.html, unlike the swap page's
// index~.html, so the two do not collide. It is no save: the media marker is taken out of the
// copy, while the page keeps its path, its changed state and its old file.
TEST_F(MainFormTest, PreviewCopyGoesBesideThePageWithoutTheMarker)
{
    start();
    const QString path = page(QStringLiteral("index.html"), kPage);
    load(path);
    control->html = QStringLiteral("<embed src=\"a.wavCLASSE2147418113\">");
    control->dirty = true;
    form->SaveTempCopy();
    EXPECT_EQ(form->TempCopyPath, QDir(site).filePath(QStringLiteral("~index.html")));
    EXPECT_EQ(bytesOf(form->TempCopyPath), QByteArray("<embed src=\"a.wav\">"));
    EXPECT_EQ(bytesOf(path), kPage);
    EXPECT_TRUE(control->dirty);
    EXPECT_EQ(control->path, path);
}

// A file of the user's that happens to bear the name of the preview copy ("~index.html")
// or of the swap page ("index~.html") is replaced only when the user says so: No keeps
// it and cancels the preview or the opening; Yes replaces it, and from then on the copy
// is the editor's own. A copy the editor made in an earlier run is still its own.
TEST_F(MainFormTest, AFileOfTheUsersUnderASideCopysNameIsReplacedOnlyWhenTheUserSaysSo)
{
    // Both side names are occupied by the user's files before the editor needs them. The media
    // page tests the swap page, the plain one the preview copy, each first with No and then with
    // Yes.
    const QByteArray media = "<html><body><embed src=tune.mid></body></html>";
    const QByteArray theirs = "the user's own notes\n";
    start();
    const QString index = page(QStringLiteral("index.html"), media);
    const QString swap = QDir(site).filePath(QStringLiteral("index~.html"));
    const QString plain = page(QStringLiteral("plain.html"), kPage);
    const QString preview = QDir(site).filePath(QStringLiteral("~plain.html"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(swap), theirs));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(preview), theirs));

    // Opening the page with media: No keeps the user's file, and nothing is opened.
    {
        // Two answers in order: Ok for the notice about media files, then No to the question about
        // the existing file. With a single answer the two messages could not be told apart.
        testenv::MessageRecorder boxes({MsgAnswer::Ok, MsgAnswer::No});
        load(index);
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_TRUE(boxes.shown[1].text.contains(QStringLiteral("already exists"))) << boxes.shown[1].text.toStdString();
        EXPECT_TRUE(boxes.shown[1].text.contains(QDir::toNativeSeparators(swap))) << boxes.shown[1].text.toStdString();
    }
    EXPECT_EQ(bytesOf(swap), theirs);
    // The control must not be pointed at the swap name after No, since the file there is the
    // user's and not a page made from index.html.
    EXPECT_NE(control->path, swap);
    // Yes replaces it with the swap page, which is opened.
    {
        testenv::MessageRecorder boxes({MsgAnswer::Ok, MsgAnswer::Yes});
        load(index);
        EXPECT_EQ(boxes.shown.size(), 2);
    }
    EXPECT_EQ(control->path, swap);
    EXPECT_TRUE(bytesOf(swap).contains("CLASSE")) << bytesOf(swap).toStdString();

    // The preview copy of a page: No cancels the preview and keeps the user's file.
    load(plain);
    control->html = QStringLiteral("<p>edited</p>");
    {
        testenv::MessageRecorder boxes(MsgAnswer::No);
        // The false result tells the caller to drop the preview. It must not go on to show the
        // file under that name, which is the user's own.
        EXPECT_FALSE(form->SaveTempCopy());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("already exists"))) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(QDir::toNativeSeparators(preview))) << boxes.shown[0].text.toStdString();
    }
    EXPECT_EQ(bytesOf(preview), theirs);
    {
        testenv::MessageRecorder boxes(MsgAnswer::Yes);
        EXPECT_TRUE(form->SaveTempCopy());
        EXPECT_EQ(boxes.shown.size(), 1);
    }
    EXPECT_EQ(bytesOf(preview), QByteArray("<p>edited</p>"));

    // In a later run both are the editor's own: written again without a question.
    start();
    control->html = QStringLiteral("<p>again</p>");
    {
        // One message is expected, the notice about media, and no question. start() has built a
        // new window and removed the Temp folder, so the knowledge that the copies are the
        // editor's own has to come from somewhere else.
        testenv::MessageRecorder boxes;
        load(index);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Swap Embed Media files v1.04 Vantix!!!"));
    }
    EXPECT_EQ(control->path, swap);
    load(plain);
    control->html = QStringLiteral("<p>again</p>");
    EXPECT_TRUE(form->SaveTempCopy());
    EXPECT_EQ(bytesOf(preview), QByteArray("<p>again</p>"));
    // Through all the writing of side copies, the two real pages must not have changed by a byte.
    EXPECT_EQ(bytesOf(index), media);
    EXPECT_EQ(bytesOf(plain), kPage);
}

// Without a path there is no name to put "~" before, so a preview asks for one first. When that is
// cancelled the old TempCopyPath must stay as it is; clearing or changing it would lose the
// earlier copy's name.
TEST_F(MainFormTest, PreviewCopyOfAnUnsavedPageNeedsAName)
{
    start();
    form->TempCopyPath = QStringLiteral("earlier");
    dialogs.answers.append(std::nullopt);
    testenv::MessageRecorder boxes;
    form->SaveTempCopy();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Saving this Document v1.04"));
    EXPECT_EQ(form->TempCopyPath, QStringLiteral("earlier"));
}

TEST_F(MainFormTest, RestoreItemsRewriteThePageOrRefuse)
{
    start();
    const QString path = page(QStringLiteral("index.html"), kPage);
    load(path);
    // Another program's change to the page is written over when the user says so.
    {
        // Another program's write, not this program's writer.
        QFile other(path);
        // The block around this write closes the file at its end, so its bytes are on disk before
        // the restore looks. The check for 11 is the length of "overwritten", which shows a short
        // write at once.
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(other.write("overwritten"), 11);
    }
    {
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        form->undoSub_Click(1);
        ASSERT_EQ(yes.shown.size(), 1);
        EXPECT_TRUE(yes.shown[0].text.contains(QStringLiteral("changed by another program")));
    }
    control->drain();
    EXPECT_EQ(bytesOf(path), kPage);
    // Putting the file back is not enough: the page has to be loaded again from its path, or the
    // window would go on showing the text from before the restore.
    EXPECT_EQ(control->loads.last(), path);

    // A restore point that cannot be put back refuses before anything is asked.
    ASSERT_TRUE(QFile::remove(restoreFile(1)));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "overwritten"));
    testenv::MessageRecorder boxes;
    form->undoSub_Click(1);
    // One message, the refusal, names the restore file that is gone. The page's file must still
    // say "overwritten", so the restore must find out that it has nothing to put back before it
    // touches the target.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: undoSub_Click"));
    EXPECT_TRUE(boxes.shown[0].text.contains(restoreFile(1)));
    EXPECT_EQ(bytesOf(path), QByteArray("overwritten"));
}

// Every restore item replaces the page shown (its own restore point, another page's, a
// restore file the Ghost item listed): while the page holds typing the user is asked
// first, as File > Open asks, and Cancel keeps the page and writes nothing. Its own
// point is put into the file a save writes: the question is whether the typing may go.
TEST_F(MainFormTest, RestoreItemsAskBeforeDroppingTyping)
{
    // Two pages are loaded, so each has its own restore point, and the first page's file is then
    // changed on disk. Restoring it would bring back kPage, which differs from the later bytes, so
    // a write by mistake can be seen.
    start();
    const QString other = page(QStringLiteral("other.html"), kPage);
    load(other);
    const QString path = page(QStringLiteral("index.html"), kPage);
    load(path);
    const QByteArray later = "<html><body><p>saved later</p></body></html>";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(other), later));
    // Finds an item by the path kept in its tag, so the test does not depend on which number a
    // page got. An empty tag accepts the first visible item, and 0 means none was found; 0 is free
    // for this because restore points count from 1.
    const auto itemOf = [&](const QString& tag) {
        for (int i = 1; i <= RestorePoints::kItems; ++i)
            if (form->restorePoints().item(i).visible && (tag.isEmpty() || form->restorePoints().item(i).tag == tag))
                return i;
        return 0;
    };
    // Cancel: the page stays, with its typing, and no file is written.
    const auto cancelled = [&](int item, const QString& question = QStringLiteral("Do you want to save changes?")) {
        ASSERT_NE(item, 0);
        control->dirty = true;
        const qsizetype loads = control->loads.size();
        testenv::MessageRecorder cancel(platform::MsgAnswer::Cancel);
        form->undoSub_Click(item);
        control->drain();
        ASSERT_EQ(cancel.shown.size(), 1);
        EXPECT_TRUE(cancel.shown[0].text.contains(question)) << cancel.shown[0].text.toStdString();
        EXPECT_EQ(control->loads.size(), loads) << "the page was replaced";
        EXPECT_TRUE(control->dirty);
    };
    {
        SCOPED_TRACE("its own restore point");
        // The question differs because saving first would make no sense here: the save would go
        // into the same file that the restore point is about to overwrite.
        cancelled(itemOf(path), QStringLiteral("what you typed in this page is lost"));
    }
    {
        SCOPED_TRACE("another page's restore point");
        cancelled(itemOf(other));
        EXPECT_EQ(bytesOf(other), later);
    }
    EXPECT_EQ(bytesOf(path), kPage);
    // No: the typing goes, as the user said, and the restore point comes back.
    {
        control->dirty = true;
        // No means the typing may go without being saved, and the restore then runs to its end:
        // the file has its earlier bytes again and is the last page loaded.
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        form->undoSub_Click(itemOf(other));
        control->drain();
        EXPECT_EQ(bytesOf(other), kPage);
        EXPECT_EQ(control->loads.last(), other);
    }
    {
        SCOPED_TRACE("a restore file the Ghost item listed");
        form->undoSub_Click(0);
        // Clicking item 0 opens this menu, and it is closed again so that it is not left standing
        // while the next item is clicked and its question answered.
        form->findChild<QMenu*>(QStringLiteral("undoStuck"))->hide();
        cancelled(itemOf(QString()));
    }
}

// A page with media, edited as its swap page, is saved under a name the user picks: saved
// onto the very file the chosen restore point is put into, the typing is there alone,
// and the restore asks before it goes. No keeps it in the file and in the page.
TEST_F(MainFormTest, ARestorePointOverTheFileTheTypingWasJustSavedAsAsksFirst)
{
    // Sets up a clash: the other page has a restore point, and the media page is about to be saved
    // under that other page's name. Saving and restoring then aim at the same file within one
    // click.
    start();
    const QString other = page(QStringLiteral("other.html"), kPage);
    load(other);
    {
        testenv::MessageRecorder media;
        load(page(QStringLiteral("index.html"), "<html><body><p>typed</p><embed src=\"tune.mid\"></body></html>"));
    }
    // The page with media is in the window as its swap page, so a save has to ask for a name. That
    // is how the typing can end up in other.html at all.
    ASSERT_EQ(control->path, QDir(site).filePath(QStringLiteral("index~.html")));
    int item = 0;
    for (int i = 1; i <= RestorePoints::kItems; ++i)
        if (form->restorePoints().item(i).visible && form->restorePoints().item(i).tag == other)
            item = i;
    ASSERT_NE(item, 0) << "no restore point of the other page";
    control->dirty = true;
    dialogs.answers = {platform::FileChoice{other}};
    {
        // Yes to saving the page (as other.html), then No to letting the saved typing go.
        testenv::MessageRecorder boxes(QList<platform::MsgAnswer>{platform::MsgAnswer::Yes, platform::MsgAnswer::No});
        form->undoSub_Click(item);
        control->drain();
        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_TRUE(boxes.shown.last().text.contains(QStringLiteral("saved there just now")))
            << boxes.shown.last().text.toStdString();
    }
    // The media page's text contains "typed" and kPage does not, so this word tells the saved page
    // from the restore point. Its presence shows that the restore stopped at No.
    EXPECT_TRUE(bytesOf(other).contains("typed")) << "cmp: the restore point was written over the save";
    EXPECT_TRUE(dialogs.answers.isEmpty());
}

// A page with media is edited as its swap page, a name the editor made beside it. A
// restore point of the swap page (made when the source window's save loads it again)
// puts it back as the editor's own name: a link planted there since is refused and
// said, and the file the link leads to keeps its bytes.
TEST_F(MainFormTest, RestoringTheSwapPageNeverWritesThroughALinkPlantedThere)
{
    start();
    const QString original = page(QStringLiteral("index.html"), "<html><body><embed src=\"tune.mid\"></body></html>");
    {
        testenv::MessageRecorder media;
        load(original);
    }
    const QString swap = QDir(site).filePath(QStringLiteral("index~.html"));
    ASSERT_EQ(control->path, swap);
    // Loading the swap page under its own name gives a restore point whose tag is that name. The
    // search below looks for this tag, which is not the original page's.
    load(swap);
    int item = 0;
    for (int i = 1; i <= RestorePoints::kItems; ++i)
        if (form->restorePoints().item(i).visible && form->restorePoints().item(i).tag == swap)
            item = i;
    ASSERT_NE(item, 0) << "no restore point of the swap page";

    const QString thesis = dir.filePath(QStringLiteral("thesis.txt"));
    const QByteArray thesisBytes = "my thesis\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(thesis), thesisBytes));
    ASSERT_TRUE(QFile::remove(swap));
    // The swap page is removed and a link to the user's file takes its name, after the restore
    // point was made. Writing to that name in the ordinary way would follow the link and replace
    // the thesis.
    ASSERT_TRUE(QFile::link(thesis, swap));
    // Every question is answered Yes, so the user's consent is not what saves the file: the
    // restore has to refuse by itself.
    testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
    form->undoSub_Click(item);
    control->drain();
    EXPECT_EQ(bytesOf(thesis), thesisBytes);
    // The link must still be there and lead to the same place. Replacing it with a fresh file
    // would keep the thesis too, but would not be the refusal that is expected.
    EXPECT_EQ(QFile::symLinkTarget(swap), thesis);
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().title, QStringLiteral("Quarn Web Edit: undoSub_Click"));
    EXPECT_TRUE(boxes.shown.last().text.contains(QStringLiteral("link"))) << boxes.shown.last().text.toStdString();
}

// The swap page put back from a restore point is still the editor's own name: the next
// write of the page shown (head text from a wizard) never goes through a link planted
// under that name since, and the file the link leads to keeps its bytes.
TEST_F(MainFormTest, TheSwapPageStaysTheEditorsOwnAfterARestore)
{
    // The restore succeeds first, with nothing in its way, and the link is planted afterwards.
    // What is tested is what the window still knows about the name after a restore: that it is the
    // editor's and so must not be written through a link.
    start();
    const QString original =
        page(QStringLiteral("index.html"), "<html><head></head><body><embed src=\"tune.mid\"></body></html>");
    {
        testenv::MessageRecorder media;
        load(original);
    }
    const QString swap = QDir(site).filePath(QStringLiteral("index~.html"));
    ASSERT_EQ(control->path, swap);
    load(swap);
    int item = 0;
    for (int i = 1; i <= RestorePoints::kItems; ++i)
        if (form->restorePoints().item(i).visible && form->restorePoints().item(i).tag == swap)
            item = i;
    ASSERT_NE(item, 0) << "no restore point of the swap page";
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        form->undoSub_Click(item);
        control->drain();
    }
    ASSERT_EQ(control->path, swap);

    const QString thesis = dir.filePath(QStringLiteral("thesis.txt"));
    const QByteArray thesisBytes = "my thesis\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(thesis), thesisBytes));
    ASSERT_TRUE(QFile::remove(swap));
    ASSERT_TRUE(QFile::link(thesis, swap));
    {
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        // Adding head text writes the shown page to its file, here the swap name that is now a
        // link. The page was given a head so that there is a place for the text.
        form->setupMYPage(QStringLiteral("<meta name=\"a\">"));
        control->drain();
    }
    EXPECT_EQ(bytesOf(thesis), thesisBytes);
    EXPECT_EQ(QFile::symLinkTarget(swap), thesis);
}

// A restore point whose file cannot be written is no restore point: the Restore menu
// does not offer it, the load says why, and nothing is written where the name or the
// folder leads. The next load that can write it makes it, numbered as the first.
TEST_F(MainFormTest, ARestorePointThatCouldNotBeWrittenIsNotListedAndSaysWhy)
{
    const QString thesisPath = dir.filePath(QStringLiteral("thesis.txt"));
    const QByteArray thesis = "my thesis\n";
    // More than a full disk has left.
    QByteArray big = "<html><body>\r\n";
    // The 800 lines come to 13,520 bytes with the opening and closing lines. The same page serves
    // the first part, where its bytes are compared with the restore file once the way is clear.
    for (int i = 0; i < 800; ++i)
        big += "<p>line " + QByteArray::number(i) + "</p>\r\n";
    big += "</body></html>\r\n";
    const QString path = page(QStringLiteral("index.html"), big);
    const QString temp = QDir(root).filePath(QStringLiteral("Temp"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));

    // One obstacle under the restore file's name or its folder. The three functions run in this
    // order, with a load between the first two, and clear has to leave the name free for the
    // second load.
    struct Way {
        const char* name;
        std::function<bool()> plant; // after the window started
        std::function<void()> check; // what stands afterwards
        std::function<void()> clear; // takes the obstacle away
    };
    // Shared by the rows and set in the pipe row alone. The loop reads it to decide whether the
    // load needs guarding against a hang, so the row's clear step has to reset it before the next
    // row.
    std::unique_ptr<testenv::UnwrittenPipe> pipe;
    // Uses lstat because it describes the name itself: for a link it gives S_IFLNK, where stat
    // would follow it and describe the target or fail. A name that is not there gives 0.
    const auto lstatMode = [](const QString& p) {
        struct stat st {};
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & S_IFMT : mode_t(0);
    };
    // The first row makes a folder called Undo1.html, and the Temp folder with it. The last one
    // removes Temp before it plants its link, since a link cannot take a name in use; its clear
    // step removes the link, not the folder it leads to.
    const std::vector<Way> ways = {
        {"a folder at its name", [&] { return QDir().mkpath(restoreFile(1)); },
         [&] { EXPECT_TRUE(QDir(restoreFile(1)).isEmpty()); }, [&] { QDir().rmdir(restoreFile(1)); }},
        {"a pipe at its name",
         [&] {
             QDir().mkpath(temp);
             pipe = std::make_unique<testenv::UnwrittenPipe>(restoreFile(1));
             return pipe->made();
         },
         [&] { EXPECT_EQ(lstatMode(restoreFile(1)), mode_t(S_IFIFO)); }, [&] {
             pipe.reset();
             QFile::remove(restoreFile(1));
         }},
        {"a link to the user's thesis at its name",
         [&] {
             QDir().mkpath(temp);
             return platform::TextFile::writeBytes(platform::FileWriter::UsersName(thesisPath), thesis) && QFile::link(thesisPath, restoreFile(1));
         },
         [&] {
             EXPECT_EQ(bytesOf(thesisPath), thesis);
             EXPECT_EQ(QFile::symLinkTarget(restoreFile(1)), thesisPath);
         },
         [&] { QFile::remove(restoreFile(1)); }},
        {"a link to no file at its name",
         [&] {
             QDir().mkpath(temp);
             return QFile::link(dir.filePath(QStringLiteral("gone.html")), restoreFile(1));
         },
         [&] {
             EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone.html"))));
             EXPECT_EQ(lstatMode(restoreFile(1)), mode_t(S_IFLNK));
         },
         [&] { QFile::remove(restoreFile(1)); }},
        {"the Temp folder a link",
         [&] {
             QDir(temp).removeRecursively();
             return QDir().mkpath(elsewhere) && QFile::link(elsewhere, temp);
         },
         [&] { EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing, not even a lock, is written where it leads"; },
         [&] { QFile::remove(temp); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        start();
        // Planted after start(), because start() empties the Temp folder and would take the
        // obstacle away with it.
        ASSERT_TRUE(way.plant());
        {
            testenv::MessageRecorder boxes;
            // With a pipe at the name, a plain open could wait without an end, so the load runs
            // under the pipe's guard, which must report that it ended without help.
            if (pipe)
                EXPECT_TRUE(pipe->endsWithoutHelp([&] { load(path); }));
            else
                load(path);
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: AddRestorePoint"));
            EXPECT_TRUE(boxes.shown[0].text.contains(QDir::toNativeSeparators(restoreFile(1))))
                << boxes.shown[0].text.toStdString();
        }
        EXPECT_EQ(control->path, path) << "the page is shown all the same";
        EXPECT_FALSE(action(QStringLiteral("undoSub(1)"))->isVisible());
        EXPECT_TRUE(action(QStringLiteral("undoSub(0)"))->isVisible()) << "no restore point was made";
        way.check();
        way.clear();

        // The way cleared, the next load makes the first restore point.
        load(path);
        EXPECT_EQ(action(QStringLiteral("undoSub(1)"))->text(), QStringLiteral("Backup 1 [index.html]"));
        EXPECT_TRUE(action(QStringLiteral("undoSub(1)"))->isVisible());
        // The failed attempt must not have used up a number: the first restore point that succeeds
        // is 1, and there is no second.
        EXPECT_FALSE(action(QStringLiteral("undoSub(2)"))->isVisible());
        EXPECT_EQ(bytesOf(restoreFile(1)), big);
    }

    // A disk too full for the page: no restore point, and no file left half written.
    testenv::SmallDisk disk(dir.filePath(QStringLiteral("small")), 256);
    // The rest needs a small disk and is skipped where none can be mounted. The obstacles above
    // have been checked by then, even though the test as a whole is reported as skipped.
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk could be mounted (root alone may mount one)";
    // Moves the window's root onto the small disk for the next start(). The page itself stays in
    // site, so reading it works and the full disk is met when the restore file is written.
    root = disk.filePath(QStringLiteral("root"));
    start();
    // Temp is made while there is still room. Were it left for later, the full disk could already
    // stop the folder from being made, and the half-written file would not be tested.
    ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QStringLiteral("Temp"))));
    disk.fill();
    {
        testenv::MessageRecorder boxes;
        load(path);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << boxes.shown[0].text.toStdString();
    }
    EXPECT_FALSE(action(QStringLiteral("undoSub(1)"))->isVisible());
    EXPECT_TRUE(action(QStringLiteral("undoSub(0)"))->isVisible());
    EXPECT_FALSE(QFileInfo::exists(restoreFile(1)));
    // A leading dot makes a file hidden on Unix, so the listing asks for hidden files too; without
    // that flag a leftover temporary file would go unnoticed.
    EXPECT_EQ(QDir(QDir(root).filePath(QStringLiteral("Temp"))).entryList({QStringLiteral(".Undo*")}, QDir::Files | QDir::Hidden),
              QStringList()) << "no temporary file is left";
    QFile::remove(disk.filePath(QStringLiteral("filler")));
    // The small disk is a local and goes away when the test body ends, before the fixture's
    // members. The window keeps its files there, so it has to be gone first.
    form.reset();
}

// An item "Ghost" listed puts its restore file back onto itself: a link planted under
// that name is the editor's own name taken, so the restore is refused with the reason
// and nothing is written or shown where the link leads.
TEST_F(MainFormTest, AGhostItemWhoseFileIsALinkIsRefused)
{
    // Plants a link as Undo2.html without any Undo1.html. The item that the Ghost entry then lists
    // has the number in the file's name and no page name beside it, as no page was loaded in this
    // run to go with it.
    start();
    const QString thesis = dir.filePath(QStringLiteral("thesis.txt"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(thesis), "my thesis\n"));
    ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QStringLiteral("Temp"))));
    ASSERT_TRUE(QFile::link(thesis, restoreFile(2)));
    form->undoSub_Click(0);
    if (auto* menu = form->findChild<QMenu*>(QStringLiteral("undoStuck")))
        menu->hide();
    ASSERT_EQ(action(QStringLiteral("undoSub(2)"))->text(), QStringLiteral("Backup 2"));
    // Loads are counted from here, since the start-up may have made some. An equal count at the
    // end shows that neither the link's target nor anything else was shown.
    const qsizetype loadsBefore = control->loads.size();
    testenv::MessageRecorder boxes;
    form->undoSub_Click(2);
    control->drain();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: undoSub_Click"));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("link"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(control->loads.size(), loadsBefore) << "nothing is shown in its place";
    EXPECT_EQ(bytesOf(thesis), QByteArray("my thesis\n"));
    EXPECT_EQ(QFile::symLinkTarget(restoreFile(2)), thesis);
}

// Changes what the fake reports as selected and signals it, then compares everything that should
// follow: panel 2 with its picture, the Command3 picture, the properties button, two menu items,
// the tooltip and panel 1.
TEST_F(MainFormTest, SelectionStatusFollowsTheSelection)
{
    struct Row {
        const char* type;
        const char* tag;
        QString panel2;
        QString panelPicture;
        QString command3;
        bool properties;
        bool editObject;
        bool menuCut;
    };
    // The picture key is the tag's own for A, IMG and TABLE. Other tags fall back to "T" within
    // text and to "CTRL" for a control, as FORM, P and INPUT show. P also shows that a tag can be
    // named in the panel and yet have neither properties nor an object to edit.
    const Row rows[] = {
        {"None", "", QString(), QString(), QStringLiteral("UP"), false, false, false},
        {"Text", "A", QStringLiteral("{Text} <A>"), QStringLiteral("A"), QStringLiteral("OBJ"), true, false, true},
        {"Control", "IMG", QStringLiteral("{Control} <IMG>"), QStringLiteral("IMG"), QStringLiteral("OBJ2"), true, true, true},
        {"Control", "TABLE", QStringLiteral("{Control} <TABLE>"), QStringLiteral("TABLE"), QStringLiteral("OBJ2"), true, true, true},
        {"Text", "FORM", QStringLiteral("{Text} <FORM>"), QStringLiteral("T"), QStringLiteral("OBJ"), true, true, true},
        {"Text", "P", QStringLiteral("{Text} <P>"), QStringLiteral("T"), QStringLiteral("OBJ"), false, false, true},
        {"Control", "INPUT", QStringLiteral("{Control} <INPUT>"), QStringLiteral("CTRL"), QStringLiteral("OBJ2"), true, true, true},
    };
    start();
    const QString path = page(QStringLiteral("index.html"), kPage);
    load(path);
    // Panel 1 shows the page's picture beside its path.
    EXPECT_FALSE(panelPicture(1).isNull());
    EXPECT_EQ(panelPicture(1), pictures::icon(pictures::tables::lumbrae, QStringLiteral("IE")).pixmap(16, 16).toImage());
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.tag);
        control->selectionType = QString::fromLatin1(row.type);
        control->activeTag = QString::fromLatin1(row.tag);
        // Set in every row, also in the one without a selection. Panel 1 must show it when a tag
        // is selected and the page's path when none is, so the address alone does not decide.
        control->activeHref = QStringLiteral("file:///site/other.html");
        emit control->DisplayChanged();
        control->drain();
        EXPECT_EQ(panel(2), row.panel2);
        EXPECT_EQ(picture(QStringLiteral("StatusBar1_Panel2")), row.panelPicture);
        EXPECT_EQ(picture(QStringLiteral("Command3")), row.command3);
        auto* properties = form->findChild<QToolButton*>(QStringLiteral("CommandProperties"));
        // Asks whether the button would be visible if the form were. The form is not shown in this
        // test, so isVisible() would be false in each row and say nothing.
        EXPECT_EQ(properties->isVisibleTo(form.get()), row.properties);
        // The panel and the properties button show the suite's picture of their key.
        const QIcon kind = pictures::icon(pictures::tables::lumbrae, row.panelPicture);
        // Guards the table itself: a key in a row must lead to a real picture, and an empty key to
        // none. Otherwise two null pictures could agree and hide a missing one.
        EXPECT_EQ(kind.isNull(), row.panelPicture.isEmpty());
        EXPECT_EQ(panelPicture(2), kind.isNull() ? QImage() : kind.pixmap(16, 16).toImage());
        if (row.properties)
            EXPECT_EQ(properties->icon().cacheKey(), kind.cacheKey());
        EXPECT_EQ(action(QStringLiteral("nmuEditObj2"))->isVisible(), row.editObject);
        EXPECT_EQ(action(QStringLiteral("mnuEditCut"))->isEnabled(), row.menuCut);
        // The toolbar's Cut stays enabled in every row, even where the menu's Cut is switched off
        // for lack of a selection.
        EXPECT_TRUE(form->toolbarButton(QStringLiteral("Cut"))->isEnabled());
        EXPECT_EQ(form->statusBar()->toolTip(), QString::fromLatin1(row.tag));
        // A link's address stays in panel 1 until nothing is selected again.
        EXPECT_EQ(panel(1), QString::fromLatin1(row.tag).isEmpty() ? path : control->activeHref);
    }
    // A control that has died must not leave the last selection standing in the panel: the next
    // change signal replaces it with the error text and picture.
    control->dead = true;
    emit control->DisplayChanged();
    control->drain();
    EXPECT_EQ(panel(2), QStringLiteral("Link Error"));
    EXPECT_EQ(picture(QStringLiteral("StatusBar1_Panel2")), QStringLiteral("ERR"));
    EXPECT_EQ(panelPicture(2), pictures::icon(pictures::tables::lumbrae, QStringLiteral("ERR")).pixmap(16, 16).toImage());
    EXPECT_FALSE(panelPicture(2).isNull());
}

// The font name and size boxes take two things from the control, a command's status and its value.
// The size 0 in the second row gives an empty box although the command is usable, so 0 counts as
// no size. The third status empties both boxes but leaves them usable, and the last disables them
// as well.
TEST_F(MainFormTest, FontBoxesFollowCommandStates)
{
    struct Row {
        int status;
        QVariant size;
        QString nameText;
        bool nameEnabled;
        QString sizeText;
        bool sizeEnabled;
    };
    const Row rows[] = {
        {EditControl::kEnabled, 3, QStringLiteral("Arial"), true, QStringLiteral("3"), true},
        {EditControl::kLatched, 0, QStringLiteral("Arial"), true, QString(), true},
        {EditControl::kNinched, 3, QString(), true, QString(), true},
        {EditControl::kDisabled, 3, QString(), false, QString(), false},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        // 5013 feeds the name box and 5014 the size box. Both get the same status in a row, so
        // differences between the boxes come from their values.
        control->statuses = {{5013, row.status}, {5014, row.status}};
        control->values = {{5013, QStringLiteral("Arial")}, {5014, row.size}};
        emit control->DisplayChanged();
        control->drain();
        auto* name = form->findChild<QComboBox*>(QStringLiteral("FontCombo"));
        auto* size = form->findChild<QComboBox*>(QStringLiteral("FontSizeCombo"));
        EXPECT_EQ(name->currentText(), row.nameText);
        EXPECT_EQ(name->isEnabled(), row.nameEnabled);
        EXPECT_EQ(size->currentText(), row.sizeText);
        EXPECT_EQ(size->isEnabled(), row.sizeEnabled);
    }
}

// Runs the window twice over the same settings folder: the first run starts from the defaults,
// changes two switches and closes, and the second must come up with both switched on, in the menu
// and in the control.
TEST_F(MainFormTest, SettingsDefaultsAndCloseStoresThem)
{
    start();
    EXPECT_FALSE(action(QStringLiteral("ViewSub(0)"))->isChecked());
    EXPECT_FALSE(action(QStringLiteral("mnuViewDIV"))->isChecked());
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("cmdColor2"))->property("BackColor").toInt(), 16777215);
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("cmdColor2"))->property("Tag").toString(), QStringLiteral("0"));

    // Triggered through the actions, as a click would be, so the handlers run and pass the state
    // on to the control. Setting the check mark alone would not show that.
    action(QStringLiteral("ViewSub(0)"))->trigger();
    action(QStringLiteral("mnuViewDIV"))->trigger();
    EXPECT_TRUE(control->borders);
    EXPECT_TRUE(control->useDiv);
    form->show();
    // Switching DIV on put a DIV into the page: its save question is answered No.
    testenv::MessageRecorder question(MsgAnswer::No);
    ASSERT_TRUE(form->close());
    const QString app = QStringLiteral("Quarn Web Edit");
    const QString section = QStringLiteral("Settings");
    // Switches are stored as the words "True" and "False". The item that was not touched is stored
    // too, so closing writes the state as a whole and not just what was changed.
    EXPECT_EQ(settings.value(app, section, QStringLiteral("ViewSub(0)")), QStringLiteral("True"));
    EXPECT_EQ(settings.value(app, section, QStringLiteral("ViewSub(1)")), QStringLiteral("False"));
    EXPECT_EQ(settings.value(app, section, QStringLiteral("DIV")), QStringLiteral("True"));
    EXPECT_EQ(settings.value(app, section, QStringLiteral("cmdColor2_Tag")), QStringLiteral("0"));
    EXPECT_EQ(settings.value(app, section, QStringLiteral("MainWidth")), QStringLiteral("11520"));
    EXPECT_EQ(settings.value(app, section, QStringLiteral("MainHeight")), QStringLiteral("6000"));

    start();
    EXPECT_TRUE(action(QStringLiteral("ViewSub(0)"))->isChecked());
    EXPECT_TRUE(control->borders);
    EXPECT_TRUE(control->useDiv);
}

// The source editor window stored its placement under the main window's keys, after the
// main window had (it is closed with it): the main window reopened at the source
// window's 6500 by 6500 twips.
TEST_F(MainFormTest, TheSourceEditorWindowKeepsItsPlacementApartFromTheMainWindows)
{
    const QString app = QStringLiteral("Quarn Web Edit");
    const QString section = QStringLiteral("Settings");
    start(); // the main window at its first 11520 by 6000 twips
    form->show();
    frmCodeEditor* editor = form->codeEditor();
    editor->show(); // left open: closing the main window closes it
    testenv::MessageRecorder question(MsgAnswer::No);
    // The source window is still open here, so both windows store their placement during this one
    // close. Separate keys keep the result independent of which of them stores last.
    ASSERT_TRUE(form->close());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(settings.value(app, section, QStringLiteral("MainWidth")), QStringLiteral("11520"));
    EXPECT_EQ(settings.value(app, section, QStringLiteral("MainHeight")), QStringLiteral("6000"));
    EXPECT_EQ(settings.value(app, section, QStringLiteral("SourceWidth")), QStringLiteral("6500"));

    start();
    // The stored size is in twips, 1440 to the inch, and the window's is in pixels, so it is
    // converted at the form's own resolution: at 96 dots per inch, 11520 by 6000 twips are 768 by
    // 400 pixels.
    EXPECT_EQ(form->size(), platform::twipsToPixels(QRect(0, 0, 11520, 6000), platform::logicalDpi(form.get())).size());
}

// Covers both sides of the limit: "abc" with three characters hides its item although it has a
// caption, and "abcd" with four shows it. Item 3 has no settings at all and stays hidden. The
// values are stored before start(), and under the shared name, not the editor's own.
TEST_F(MainFormTest, PlugItemsShowOnlyWithACommandOfFourCharacters)
{
    const QString shared = QStringLiteral("Velmora");
    const QString section = QStringLiteral("Settings");
    settings.setValue(shared, section, QStringLiteral("SetText1"), QStringLiteral("Short"));
    settings.setValue(shared, section, QStringLiteral("SetPath1"), QStringLiteral("abc"));
    settings.setValue(shared, section, QStringLiteral("SetText2"), QStringLiteral("Long"));
    settings.setValue(shared, section, QStringLiteral("SetPath2"), QStringLiteral("abcd"));
    start();
    EXPECT_FALSE(action(QStringLiteral("mnuPlug(1)"))->isVisible());
    EXPECT_TRUE(action(QStringLiteral("mnuPlug(2)"))->isVisible());
    EXPECT_EQ(action(QStringLiteral("mnuPlug(2)"))->text(), QStringLiteral("Long"));
    EXPECT_FALSE(action(QStringLiteral("mnuPlug(3)"))->isVisible());
}

// The Save item is brought up to date when the File menu opens, so File_Click() is called again
// after the load. The template has no path to save to, which is why the item starts out disabled.
TEST_F(MainFormTest, FileMenuOffersSaveOnlyWithAPath)
{
    start();
    form->File_Click();
    EXPECT_FALSE(action(QStringLiteral("FileSave"))->isEnabled());
    load(page(QStringLiteral("index.html"), kPage));
    form->File_Click();
    EXPECT_TRUE(action(QStringLiteral("FileSave"))->isEnabled());
}

// The names the editor makes beside a page (the swap page "index~.html" of a page
// with media, the preview copy "~index.html") are never written through a link that
// stands there: the user's file it leads to keeps its bytes, the write is refused with
// its reason, and the editor does not open the file behind the link as the page.
TEST_F(MainFormTest, ASideCopyNeverWritesThroughALinkStandingUnderItsName)
{
    const QString thesis = dir.filePath(QStringLiteral("thesis.txt"));
    const QByteArray thesisBytes = "My thesis, two years of work.\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(thesis), thesisBytes));
    const QByteArray media = "<html><body><embed src=tune.mid></body></html>";

    start();
    const QString index = page(QStringLiteral("index.html"), media);
    // The target is relative and is resolved from the folder the link lies in, so from site it
    // leads up to thesis.txt in the temporary folder. Such a link has to be recognised just like
    // one with a full path.
    ASSERT_TRUE(QFile::link(QStringLiteral("../thesis.txt"), QDir(site).filePath(QStringLiteral("index~.html"))));
    {
        testenv::MessageRecorder boxes;
        QString path = index;
        form->DHTMLLoad2(path);
        control->drain();
        // The usual notice about media comes first and the refusal second. Only the second names
        // the link, so a missing refusal cannot be covered by the notice.
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Swap Embed Media files v1.04 Vantix!!!"));
        EXPECT_TRUE(boxes.shown[1].text.contains(QDir(site).filePath(QStringLiteral("index~.html"))))
            << boxes.shown[1].text.toStdString();
        EXPECT_TRUE(boxes.shown[1].text.contains(QStringLiteral("link"))) << boxes.shown[1].text.toStdString();
    }
    EXPECT_EQ(bytesOf(thesis), thesisBytes);
    EXPECT_EQ(bytesOf(index), media);
    EXPECT_NE(control->path, QDir(site).filePath(QStringLiteral("index~.html")));
    // The link itself must still be there: refusing means leaving the name alone, not clearing it
    // away to make room for the swap page.
    EXPECT_TRUE(QFileInfo(QDir(site).filePath(QStringLiteral("index~.html"))).isSymLink());

    // The preview copy (F4) of a plain page, with a link under "~plain.html".
    const QString plain = page(QStringLiteral("plain.html"), kPage);
    load(plain);
    // Planted after the page was loaded, so the load has nothing to do with it and the refusal
    // belongs to the copy.
    ASSERT_TRUE(QFile::link(QStringLiteral("../thesis.txt"), QDir(site).filePath(QStringLiteral("~plain.html"))));
    control->html = QStringLiteral("<p>edited</p>");
    control->dirty = true;
    testenv::MessageRecorder boxes;
    EXPECT_FALSE(form->SaveTempCopy());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: FileSave_Temp"));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("link"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(bytesOf(thesis), thesisBytes);
    // The edit was meant for the copy alone, so with the copy refused neither the user's file nor
    // the page may show it.
    EXPECT_EQ(bytesOf(plain), kPage);
}
