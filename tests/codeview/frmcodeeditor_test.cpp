/*
 * Drives the real source editor window through a fake host and scripted dialogs, and checks what
 * it shows, hands back, stores and writes to disk. A test starts with the program-wide editor
 * state reset and the suite and config folders removed, so the files and settings it writes itself
 * decide what the window loads. The usual path is to fill the host, call open(), act through
 * buttons and menu actions found by name, and then read the control, the host's call list or the
 * files. Whatever loading depends on must be in place before open(); the mode word may also change
 * later, as activation and the buttons read it again.
 */
#include "codeview/frmcodeeditor.h"

#include "codeview/macrofiles.h"
#include "codeview/printersetup.h"
#include "codeview/sourceeditorprofile.h"
#include "fakesourceeditorhost.h"
#include "pagewizards/tidyinputform.h"

#include "platform/codeedit/codemax.h"
#include "platform/codeedit/codemaxdialogs.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/codeedit/languagefile.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using platform::CodeMaxCommand::GotoLine;

QString suiteFile(const QString& relative)
{
    return platform::Folders::suitePath(relative);
}

// Creates the parent folders first, since SetUp has removed them. A failed ASSERT marks the test
// as failed but returns from this helper alone, so the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a test can tell a
// missing file from an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Dialogs of the control that answer as a test tells them.
class ScriptedDialogs : public platform::CodeMaxDialogs {
public:
    std::optional<platform::CodeMaxFind> askFind(QWidget*, const platform::CodeMaxFind&) override { return find; }
    std::optional<platform::CodeMaxReplace> askReplace(QWidget*, const platform::CodeMaxReplace&) override
    {
        // The exchange empties the field, so the answer is given once and a second question gets
        // none. askFind and askLine repeat their answers until a test changes them.
        return std::exchange(replace, std::nullopt);
    }
    std::optional<int> askLine(QWidget*, int, int) override { return line; }
    bool editOptions(QWidget*, platform::CodeMaxOptions& options) override
    {
        // Answers as if the user had accepted the dialog with one option changed; the other
        // options go back as they came in. The counter lets a test see that the dialog was asked
        // for exactly once.
        ++optionsShown;
        options.NumberLines = numberLines;
        return true;
    }
    bool preparePrinter(QWidget*, QPrinter&, bool) override { return false; }

    std::optional<platform::CodeMaxFind> find;
    std::optional<platform::CodeMaxReplace> replace;
    std::optional<int> line;
    int optionsShown = 0;
    bool numberLines = false;
};

class FakePrinterSetup : public codeview::PrinterSetup {
public:
    explicit FakePrinterSetup(Result result) : result_(std::move(result)) {}
    Result show(QWidget*) override
    {
        ++shown;
        return result_;
    }
    int shown = 0;

private:
    Result result_;
};

class FrmCodeEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Macro slots and other editor globals belong to the program and not to a window, so
        // without this reset a macro recorded in one test would still be there in the next.
        platform::EditorGlobals::Reset();
        QDir(platform::Folders::suiteRoot()).removeRecursively();
        QDir(platform::Folders::configFolder()).removeRecursively();
        QDir().mkpath(platform::Folders::suiteRoot());
    }
    void TearDown() override
    {
        // The window refers to the fixture's host and dialogs, so it has to go before they do.
        // When closing has already destroyed it, the QPointer is null and the delete does nothing.
        delete window;
        platform::EditorGlobals::Reset();
    }

    // Puts in the scripted dialogs when the caller brought none; they are borrowed from the
    // fixture, not handed over. An earlier window is not deleted here, its pointer is just
    // overwritten, so a test that opens a second window deletes the first one itself.
    frmCodeEditor& open(frmCodeEditor::Services services = {})
    {
        if (!services.editorDialogs)
            services.editorDialogs = &dialogs;
        window = new frmCodeEditor(host, std::move(services));
        return *window;
    }

    // Shows the window and waits until it is the active window.
    void showActive()
    {
        window->show();
        window->activateWindow();
        // Activation and focus arrive through the event loop, so tests that count on them need
        // this wait. A timeout fails the test but leaves this helper only.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    QAction* action(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // isVisibleTo asks whether the button would be seen if the window were shown. This lets a test
    // check the buttons right after open(), when isVisible would still be false for all of them.
    bool shown(const char* name) { return button(name)->isVisibleTo(window); }

    FakeSourceEditorHost host;
    ScriptedDialogs dialogs;
    QPointer<frmCodeEditor> window;
};

TEST_F(FrmCodeEditorTest, StartsWithNoFileTheSaveCodeButtonAndTheFontLists)
{
    frmCodeEditor& w = open();
    EXPECT_EQ(w.windowTitle(), "Quarn Source Edit 1.04.6");
    EXPECT_EQ(w.pathPanel(), "None");
    EXPECT_EQ(button("CmdOK")->text(), "Save Code");
    EXPECT_EQ(button("CmdCancel")->text(), "Cansel");
    EXPECT_EQ(button("CmdOK")->toolTip(), "Insert this code to your web document");
    EXPECT_TRUE(shown("CmdOK"));
    EXPECT_FALSE(shown("CmdUpdate"));
    EXPECT_EQ(w.findChild<QComboBox*>("FontCombo")->currentText(), "Tahoma");
    EXPECT_EQ(w.findChild<QComboBox*>("FontSizeCombo")->count(), 7);
}

// At the window's stored default size (6500 twips wide) every menu of the bar can be
// seen and reached, none behind an overflow button, and the memo list shows the start
// of its entry.
TEST_F(FrmCodeEditorTest, DefaultWidthShowsEveryMenuAndTheMemosStart)
{
    for (const codeview::SourceEditorProfile& profile :
         {codeview::htmlEditorProfile(), codeview::sourceEditorProgramProfile()}) {
        SCOPED_TRACE(profile.settingsApplication.toStdString());
        host = FakeSourceEditorHost(profile);
        delete window;
        frmCodeEditor& w = open();
        showActive();
        QStringList seen;
        for (QMenuBar* bar : w.findChildren<QMenuBar*>()) {
            if (!bar->isVisible())
                continue;
            for (QAction* item : bar->actions()) {
                if (!item->isVisible())
                    continue;
                // contains() wants the whole rectangle inside the bar, so an entry half cut off at
                // the edge fails too, not just one that was moved out of the bar.
                const QRect place = bar->actionGeometry(item);
                EXPECT_TRUE(!place.isEmpty() && bar->rect().contains(place)) << item->text().toStdString();
                seen << item->text();
            }
            // Qt's menu bar keeps its overflow button as a child even while everything fits, so
            // its visibility is what counts and not its existence.
            for (QToolButton* extension : bar->findChildren<QToolButton*>())
                EXPECT_FALSE(extension->isVisible()) << "an overflow button";
        }
        for (const char* caption : {"&File", "&Edit", "&Language", "&View", "&Tools", "&Macros", "&Help "})
            EXPECT_TRUE(seen.contains(QString::fromLatin1(caption))) << caption;
        auto* memo = w.findChild<QComboBox*>("TagCombo");
        ASSERT_NE(memo, nullptr);
        ASSERT_NE(memo->lineEdit(), nullptr);
        EXPECT_FALSE(memo->currentText().isEmpty());
        // A line edit scrolls to keep its cursor in view. With the cursor at the end, a long entry
        // would show its tail instead of its start.
        EXPECT_EQ(memo->lineEdit()->cursorPosition(), 0) << "the entry is shown from its start";
    }
}

TEST_F(FrmCodeEditorTest, ActivationFollowsTheModeWord)
{
    const struct {
        const char* word;
        const char* updateCaption;
        bool update;
        bool ok;
        const char* panel;
    } rows[] = {
        {"Insert", "Insert Code", true, false, "Object"},
        {"Insert2", "Update Code", true, false, "Object"},
        {"Edit", "", false, true, "/pages/a.html"},
        {"map", "Set object", true, false, "Object"},
        // No mode: nothing changes from the state the window was left in.
        {"edit", "previous", true, false, "/pages/a.html"},
        {"", "previous", true, false, "/pages/a.html"},
    };
    frmCodeEditor& w = open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        // Every row begins with the caption "previous", Update shown, OK hidden and a real path on
        // the panel. The last two rows expect exactly these values back, which shows that an
        // unknown word touches nothing. Without this step the "edit" row would find "Set object"
        // left over from the "map" row.
        button("CmdUpdate")->setText("previous");
        button("CmdUpdate")->show();
        button("CmdOK")->hide();
        w.setPathPanel("/pages/a.html");
        host.mode = QString::fromLatin1(row.word);
        // Called directly, so the window need not be shown. The test after this one takes the way
        // through a real activation.
        w.Form_Activate();
        EXPECT_EQ(button("CmdUpdate")->text(), QString::fromLatin1(row.updateCaption));
        EXPECT_EQ(shown("CmdUpdate"), row.update);
        EXPECT_EQ(shown("CmdOK"), row.ok);
        EXPECT_EQ(w.pathPanel(), QString::fromLatin1(row.panel));
    }
}

TEST_F(FrmCodeEditorTest, BecomingActiveRunsActivation)
{
    host.mode = "Insert";
    open();
    showActive();
    EXPECT_EQ(button("CmdUpdate")->text(), "Insert Code");
    EXPECT_TRUE(shown("CmdUpdate"));
    EXPECT_EQ(window->pathPanel(), "Object");
}

// The page's HTML enters the control while the window is being built, before any activation. At
// that point Update is still the visible button; the change to Save Code comes with Form_Activate,
// as the Edit row of the activation test shows.
TEST_F(FrmCodeEditorTest, LoadInEditModeTakesThePage)
{
    host.mode = "Edit";
    host.html = "<p>page</p>";
    frmCodeEditor& w = open();
    EXPECT_EQ(w.CE1->Text(), "<p>page</p>");
    EXPECT_FALSE(shown("CmdOK"));
    EXPECT_TRUE(shown("CmdUpdate"));
}

TEST_F(FrmCodeEditorTest, SaveCodeWritesBackupAndPageThenHides)
{
    // With the debug mark off, saving replaces the backup by the new text. With the mark on, the
    // backup keeps "earlier", so Restore Old can still bring back what was there before.
    const struct {
        bool debugCode;
        QByteArray backup;
    } rows[] = {{false, "<b>new</b>"}, {true, "earlier"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.debugCode);
        host = FakeSourceEditorHost();
        host.mode = "Edit";
        host.path = "/pages/site/index.html";
        frmCodeEditor& w = open();
        // The page's own backup.
        const QString backup = w.backupPath();
        // The window works out the backup's name, so the earlier backup can be planted only after
        // open().
        writeFile(backup, "earlier");
        showActive();
        w.mnuViewFix->setChecked(row.debugCode);
        w.CE1->SetText("<b>new</b>");
        button("CmdOK")->click();

        EXPECT_EQ(readFile(backup), row.backup);
        // Comparing the whole list also fixes the order: the page is written before it is loaded
        // again, and the focus moves last. A second write or a stray focus call would fail here
        // too.
        EXPECT_EQ(host.calls, QStringList({"leaveBrowseMode", "writePage:/pages/site/index.html",
                                           "loadPage:/pages/site/index.html", "focusMainWindow"}));
        EXPECT_EQ(host.written, "<b>new</b>");
        EXPECT_EQ(host.status, "/pages/site/index.html");
        EXPECT_EQ(host.caption, "index.html");
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.CE1->Text(), "");
        delete window;
    }
}

// An empty host path means there is no file to write. The text then goes into the page through
// setPageHtml, and status and caption show the program's own texts in place of a path and a file
// name.
TEST_F(FrmCodeEditorTest, SaveCodeOnAPageWithoutFilePutsTheTextIntoThePage)
{
    host.mode = "Edit";
    frmCodeEditor& w = open();
    showActive();
    w.CE1->SetText("<p>kept</p>");
    button("CmdOK")->click();
    EXPECT_EQ(host.html, "<p>kept</p>");
    EXPECT_FALSE(host.calls.join(',').contains("writePage"));
    EXPECT_EQ(host.status, "Quarn Web Edit v1.04 Vantix");
    EXPECT_EQ(host.caption, "Quarn Web Edit v1.04");
    EXPECT_FALSE(w.isVisible());
}

// A refused write stops the sequence before the page is loaded, the status is set or the window is
// hidden. The edited text would otherwise be lost, since a successful save empties the editor. The
// host's error text is shown unchanged as the message.
TEST_F(FrmCodeEditorTest, SaveCodeThatCannotWriteThePageKeepsWindowAndText)
{
    host.mode = "Edit";
    host.path = "/read-only/index.html";
    host.writeError = "Permission denied";
    frmCodeEditor& w = open();
    showActive();
    w.CE1->SetText("<p>edited</p>");
    testenv::MessageRecorder messages;
    button("CmdOK")->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QCoreApplication::applicationName() + " : Page Setup v1.04");
    EXPECT_EQ(messages.shown[0].text, "Permission denied");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.CE1->Text(), "<p>edited</p>");
    EXPECT_FALSE(host.calls.join(',').contains("loadPage"));
    EXPECT_TRUE(host.status.isEmpty());
}

TEST_F(FrmCodeEditorTest, HandBackByModeWord)
{
    // The mode word picks the host call that receives the text: insert, replace or map. For "edit"
    // and "Edit" no such call is made, yet the editor is emptied and the window hidden as in the
    // other rows.
    const struct {
        const char* word;
        const char* text;
        QStringList calls;
    } rows[] = {
        {"Insert", "<hr>", {"insert:<hr>", "focusMainWindow"}},
        {"Insert", "", {"focusMainWindow"}}, // an empty editor inserts nothing
        {"Insert2", "<i>x</i>", {"replace:<i>x</i>", "focusMainWindow"}},
        {"map", "<td>1</td>", {"map:<td>1</td>", "focusMainWindow"}},
        {"edit", "<p>", {"focusMainWindow"}},
        {"Edit", "<p>", {"focusMainWindow"}},
    };
    frmCodeEditor& w = open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        // One window and one host serve all rows, so entries of the previous row have to go before
        // the lists are compared.
        host.calls.clear();
        host.mode = QString::fromLatin1(row.word);
        w.show();
        w.CE1->SetText(QString::fromLatin1(row.text));
        // click() also works on a button that is not visible. The "Edit" row needs this, because
        // activation in that mode hides Update.
        button("CmdUpdate")->click();
        EXPECT_EQ(host.calls, row.calls);
        EXPECT_EQ(w.CE1->Text(), "");
        EXPECT_FALSE(w.isVisible());
    }
}

// A refused hand-back ends differently from a refused page write: the error is reported, but the
// window is hidden all the same.
TEST_F(FrmCodeEditorTest, FailedHandBackIsReportedAfterHiding)
{
    host.mode = "Insert2";
    host.handBackError = "No object is selected.";
    frmCodeEditor& w = open();
    w.show();
    w.CE1->SetText("<b>");
    testenv::MessageRecorder messages;
    button("CmdUpdate")->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QCoreApplication::applicationName() + " : Page Setup v1.04");
    EXPECT_EQ(messages.shown[0].text, "No object is selected.");
    EXPECT_FALSE(w.isVisible());
}

// Both ways out give the focus to the page, where saving and handing back give it to the main
// window. The exact call list shows that no write took place, and the last check that no backup
// was made either.
TEST_F(FrmCodeEditorTest, CancelAndEscapeDiscardWithoutWriting)
{
    host.mode = "Edit";
    host.path = "/pages/a.html";
    frmCodeEditor& w = open();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        host.calls.clear();
        showActive();
        w.CE1->SetText("<p>changed</p>");
        if (escape)
            QTest::keyClick(w.CE1, Qt::Key_Escape);
        else
            button("CmdCancel")->click();
        EXPECT_EQ(host.calls, QStringList({"focusPage"}));
        EXPECT_EQ(w.CE1->Text(), "");
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(readFile(w.backupPath()), "<missing>");
}

// Each page leaves a backup as big as itself: the folder keeps the newest few of earlier
// runs, up to a count and a total size, and every backup this run wrote (Restore Old may
// still read it), however old its time.
TEST_F(FrmCodeEditorTest, TheBackupsFolderKeepsTheNewestAndThoseOfThisRun)
{
    const QString folder = suiteFile("Debug/Backups");
    const QDateTime now = QDateTime::currentDateTime();
    // Of 14 small files the ten newest must stay, that is indexes 4 to 13. Of three files of 40
    // MiB just index 2 stays: one fits the total size allowed, while two would already come to 80
    // MiB.
    const struct {
        const char* name;
        int earlier;        // backups of earlier runs, the last the newest
        qint64 size;
        int keptOfEarlier;  // the newest of them kept
    } rows[] = {
        {"many small", 14, 1024, 10},
        {"a few big", 3, qint64(40) * 1024 * 1024, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QStringList earlier;
        for (int n = 0; n < row.earlier; ++n) {
            earlier << QDir(folder).filePath(QStringLiteral("page%1.html-0123456789abcdef.html").arg(n));
            QFile file(earlier.last());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(row.size)); // sparse: the size without the disk
            // Index 0 is dated 100 days back and each further one a day later, so of 14 files the
            // last is 87 days old and a higher index means a newer file. The time is set after the
            // resize, which would change it again.
            ASSERT_TRUE(file.setFileTime(now.addDays(n - 100), QFileDevice::FileModificationTime));
        }
        // Saves one page through a new window of the same process, so both calls count as the same
        // run. It returns a path, and ASSERT works only in functions that return void, hence the
        // EXPECT inside.
        const auto saveCode = [&](const QString& page) {
            host = FakeSourceEditorHost();
            host.mode = "Edit";
            host.path = page;
            delete window;
            frmCodeEditor& w = open();
            showActive();
            w.CE1->SetText("<b>new</b>");
            const QString backup = w.backupPath();
            button("CmdOK")->click();
            EXPECT_EQ(readFile(backup), "<b>new</b>");
            return backup;
        };
        const QString first = saveCode("/pages/site/first.html");
        {
            // Dated a year back, this backup is older than any file of the earlier runs. Pruning
            // by age alone would remove it first when the second page is saved, so its survival
            // shows that this run's own backups are exempt.
            QFile old(first);
            ASSERT_TRUE(old.open(QIODevice::ReadWrite));
            ASSERT_TRUE(old.setFileTime(now.addYears(-1), QFileDevice::FileModificationTime));
        }
        const QString second = saveCode("/pages/site/second.html");

        EXPECT_TRUE(QFileInfo::exists(first)) << "a backup of this run went";
        EXPECT_TRUE(QFileInfo::exists(second));
        for (int n = 0; n < row.earlier; ++n)
            EXPECT_EQ(QFileInfo::exists(earlier[n]), n >= row.earlier - row.keptOfEarlier) << n;
    }
}

TEST_F(FrmCodeEditorTest, RestoreOldLoadsTheBackup)
{
    frmCodeEditor& w = open();
    w.CE1->SetText("current");
    w.mnuViewFix->setChecked(true);
    action("mnuRestoreOld")->trigger(); // no backup yet: the text stays
    EXPECT_EQ(w.CE1->Text(), "current");

    writeFile(w.backupPath(), "<p>before cleaning</p>");
    // Ticked again, so that the last check proves that a successful restore clears the mark,
    // whatever the attempt without a backup did to it.
    w.mnuViewFix->setChecked(true);
    action("mnuRestoreOld")->trigger();
    EXPECT_EQ(w.CE1->Text(), "<p>before cleaning</p>");
    EXPECT_FALSE(w.mnuViewFix->isChecked());
}

TEST_F(FrmCodeEditorTest, FocusHandOverInsertsOnce)
{
    frmCodeEditor& w = open();
    showActive();
    w.CE1->SetText("ab");
    // The caret between the two letters decides the place: "ab" becomes a="b. The text waits as
    // pending until the control receives the focus, which is why the result is waited for and not
    // read at once.
    w.CE1->setCursorPosition(0, 1);
    w.InsertViaGoButton("=\"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.CE1->Text() == "a=\"b"; }));
    EXPECT_TRUE(w.pendingInsertion().isEmpty());

    // The focus leaves and comes back (a memo choice): nothing more goes in.
    w.findChild<QComboBox*>("TagCombo")->setFocus();
    // The pending text has to be cleared when it goes in; otherwise each return of the focus would
    // insert it once more.
    w.CE1->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.CE1->Text(), "a=\"b");
}

TEST_F(FrmCodeEditorTest, KeyOrMouseInTheEditorDropsThePendingText)
{
    // A hidden window gets no focus events, so the text stays pending.
    frmCodeEditor& w = open();
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key);
        w.InsertViaGoButton("pending");
        ASSERT_EQ(w.pendingInsertion(), "pending");
        if (key)
            QTest::keyClick(w.CE1, Qt::Key_X);
        else
            QTest::mousePress(w.CE1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(w.pendingInsertion().isEmpty());
    }
    // Just the key press types something, so a single "x" is left. If either pending text had gone
    // in, the word would stand beside it.
    EXPECT_EQ(w.CE1->Text(), "x");
}

TEST_F(FrmCodeEditorTest, LanguageChoiceColoursChecksAndStores)
{
    frmCodeEditor& w = open();
    // Walks lang(0), lang(1) and so on until a name is not found, so it relies on the menu items
    // being numbered without a gap.
    const auto checked = [&] {
        QList<int> items;
        for (int i = 0;; ++i) {
            QAction* item = w.findChild<QAction*>(QStringLiteral("lang(%1)").arg(i));
            if (!item)
                return items;
            if (item->isChecked())
                items << i;
        }
    };
    // The order of the rows matters: 42 expects "html" because the row before it chose that
    // language. The index is stored even when no item has it, so after the last row the settings
    // hold 42.
    const struct {
        int index;
        const char* language;
        QList<int> checked;
    } rows[] = {
        {3, "java", {3}},
        {0, "", {0}},
        {6, "html", {6}},
        {42, "html", {}}, // no such item: the language stays, nothing is checked
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        w.lang_Click(row.index);
        EXPECT_EQ(w.CE1->LanguageName(), QString::fromLatin1(row.language));
        EXPECT_EQ(checked(), row.checked);
        EXPECT_EQ(host.settings().value("Quarn Web Edit", "Settings", "Language"), QString::number(row.index));
    }
}

TEST_F(FrmCodeEditorTest, StoredLanguageIsCheckedAtLoadBesideHtml)
{
    // A language file adds item 8; a stored 8 is not checked at load.
    platform::LanguageFileRecord record;
    record.name = "Lingo";
    writeFile(suiteFile("Debug/lingo.lng"), platform::LanguageFile::write(record));
    const struct {
        int stored;
        QList<int> checked;
    } rows[] = {{3, {3, 6}}, {6, {6}}, {8, {6}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        // The ticks are set while the window loads, so the index has to be stored before open().
        host.settings().setInt("Quarn Web Edit", "Settings", "Language", row.stored);
        frmCodeEditor& w = open();
        QList<int> checked;
        for (int i = 0; i <= 8; ++i) {
            QAction* item = w.findChild<QAction*>(QStringLiteral("lang(%1)").arg(i));
            ASSERT_NE(item, nullptr);
            if (item->isChecked())
                checked << i;
        }
        EXPECT_EQ(checked, row.checked);
        EXPECT_EQ(w.findChild<QAction*>("lang(8)")->text(), "Lingo");
        delete window;
    }
    // Choosing the file's item colours by its registered name.
    frmCodeEditor& w = open();
    w.lang_Click(8);
    EXPECT_EQ(w.CE1->LanguageName(), "Lingo");
    EXPECT_TRUE(w.findChild<QAction*>("lang(8)")->isChecked());
}

// Language files the window cannot use are named with their reason, in one message
// the shown window owns; the good ones still come.
TEST_F(FrmCodeEditorTest, MalformedLanguageFilesAreNamedOnceWithTheirReason)
{
    platform::LanguageFileRecord good;
    good.name = "Lingo";
    writeFile(suiteFile("Debug/good.lng"), platform::LanguageFile::write(good));
    // Two different faults: the first file is a valid one cut off after 7 bytes, while the second
    // is complete but carries the name "html", which a built-in language already has.
    writeFile(suiteFile("Debug/short.lng"), platform::LanguageFile::write(good).left(7));
    platform::LanguageFileRecord builtIn;
    builtIn.name = "html";
    writeFile(suiteFile("Debug/builtin.lng"), platform::LanguageFile::write(builtIn));
    testenv::MessageRecorder recorder;
    frmCodeEditor& w = open();
    EXPECT_TRUE(recorder.shown.isEmpty()) << "nothing shows before the window";
    w.show();
    // The message comes some time after the window is shown, so events are handled until it
    // arrives. The limit of 30 seconds turns a missing message into a failed count instead of an
    // endless loop.
    QDeadlineTimer deadline(30000);
    while (recorder.shown.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One more pass gives a second message the chance to appear, which the count of one below
    // would then catch.
    QCoreApplication::processEvents();
    const QList<platform::MessageRequest>& messages = recorder.shown;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains("short.lng")) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("builtin.lng")) << messages[0].text.toStdString();
    EXPECT_FALSE(messages[0].text.contains("good.lng")) << messages[0].text.toStdString();
    // The rejected files take up no menu number: the good one still gets item 8, the first after
    // the built-in languages.
    EXPECT_EQ(w.findChild<QAction*>("lang(8)")->text(), "Lingo");
}

// This profile keeps its settings under its own application name and applies the stored language
// while loading: the control colours as java and item 3 alone is ticked of the two. In the page
// editor's profile the html item stays ticked beside the stored one. The three buttons for saving,
// handing back and cancelling are not shown, and the Plugs action does not exist at all.
TEST_F(FrmCodeEditorTest, SourceEditorProgramAppliesItsLanguageAtLoad)
{
    host = FakeSourceEditorHost(codeview::sourceEditorProgramProfile());
    host.settings().setInt("Quarn Source Edit", "Settings", "Language", 3);
    host.settings().setValue("Quarn Source Edit", "Settings", "name", "Courier New");
    frmCodeEditor& w = open();
    EXPECT_EQ(w.CE1->Font().Name, "Courier New"); // its own key "name"
    EXPECT_EQ(w.CE1->LanguageName(), "java");
    EXPECT_TRUE(w.findChild<QAction*>("lang(3)")->isChecked());
    EXPECT_FALSE(w.findChild<QAction*>("lang(6)")->isChecked());
    EXPECT_EQ(w.windowTitle(), "Quarn Source Editor 1.04.6 ");
    EXPECT_FALSE(shown("CmdOK"));
    EXPECT_FALSE(shown("CmdUpdate"));
    EXPECT_FALSE(shown("CmdCancel"));
    EXPECT_EQ(action("mnuPlugs"), nullptr);
    EXPECT_EQ(action("goto")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QStringList panels;
    for (QLabel* label : w.staMain->findChildren<QLabel*>())
        panels << label->text();
    EXPECT_EQ(panels, QStringList({"None", "CAPS", "NUM", "SCRL"}));
}

TEST_F(FrmCodeEditorTest, RegisteredCommandsMarkTheCaretLine)
{
    host = FakeSourceEditorHost(codeview::sourceEditorProgramProfile());
    frmCodeEditor& w = open();
    w.CE1->SetText("one\r\ntwo\r\nthree");
    w.CE1->setCursorPosition(2, 1);
    // Command 1002 toggles the mark on the line of the caret: the first run sets the bit and the
    // second clears it. The mask looks at that one bit, so other flags on the line cannot disturb
    // the check.
    w.CE1->RunCommand(1002);
    EXPECT_EQ(w.CE1->GetLineFlags(2) & 2, 2);
    w.CE1->RunCommand(1002);
    EXPECT_EQ(w.CE1->GetLineFlags(2) & 2, 0);

    // The program's hot key sends the same command.
    QTest::keyClick(w.CE1, Qt::Key_F9);
    EXPECT_EQ(w.CE1->GetLineFlags(2) & 2, 2);
    QTest::keyClick(w.CE1, Qt::Key_F9);
    EXPECT_EQ(w.CE1->GetLineFlags(2) & 2, 0);

    w.CE1->setCursorPosition(1, 0);
    w.CE1->RunCommand(1000);
    EXPECT_EQ(w.CE1->LineHighlight(), 1);
    w.CE1->setCursorPosition(0, 0);
    w.CE1->RunCommand(1001);
    EXPECT_EQ(w.CE1->LineHighlight(), 0);
}

TEST_F(FrmCodeEditorTest, WhiteSpacesTwiceHidesAgain)
{
    frmCodeEditor& w = open();
    action("whitespace")->trigger();
    EXPECT_TRUE(action("whitespace")->isChecked());
    EXPECT_TRUE(w.CE1->IsWhiteSpaceShown());
    action("whitespace")->trigger();
    EXPECT_FALSE(action("whitespace")->isChecked());
    EXPECT_FALSE(w.CE1->IsWhiteSpaceShown());
}

TEST_F(FrmCodeEditorTest, SelectionDrivesCutCopyAndStore)
{
    frmCodeEditor& w = open();
    // isVisible is false for every child of a hidden window, so the checks on Command1 need the
    // window to be shown.
    w.show();
    w.CE1->SetText("abc def");
    w.CE1->setSelection(0, 0, 0, 3);
    // The change of selection reaches the actions and the button through the event loop; without
    // this pass the checks would see the state from before.
    QApplication::processEvents();
    EXPECT_TRUE(action("cut")->isEnabled());
    EXPECT_TRUE(action("copy")->isEnabled());
    EXPECT_TRUE(button("Command1")->isVisible());
    w.CE1->setCursorPosition(0, 5);
    QApplication::processEvents();
    EXPECT_FALSE(action("cut")->isEnabled());
    EXPECT_FALSE(action("copy")->isEnabled());
    EXPECT_FALSE(button("Command1")->isVisible());
}

TEST_F(FrmCodeEditorTest, EditMenuCommandsReachTheControl)
{
    frmCodeEditor& w = open();
    const QString text = "alpha\r\nbeta\r\ngamma";
    const struct {
        const char* item;
        std::function<void()> before;
        std::function<void()> check;
    } rows[] = {
        {"selectall", [] {}, [&] { EXPECT_EQ(w.CE1->SelectedText(), text); }},
        {"selectline", [&] { w.CE1->setCursorPosition(1, 2); },
         [&] { EXPECT_EQ(w.CE1->SelectedText(), "beta\r\n"); }},
        {"delete", [&] { w.CE1->setSelection(0, 0, 0, 5); },
         [&] { EXPECT_EQ(w.CE1->Text(), "\r\nbeta\r\ngamma"); }},
        {"goto", [&] { dialogs.line = 3; }, [&] { EXPECT_EQ(w.CE1->GetSelectionRange().CaretLine, 2); }},
        {"find",
         [&] {
             dialogs.find = platform::CodeMaxFind{"gam"};
             w.CE1->setCursorPosition(0, 0);
         },
         [&] { EXPECT_EQ(w.CE1->SelectedText(), "gam"); }},
        {"mnuReplace",
         [&] {
             dialogs.replace = platform::CodeMaxReplace{{"beta"}, "BETA", platform::CodeMaxReplace::Action::ReplaceAll};
             w.CE1->setCursorPosition(0, 0);
         },
         [&] { EXPECT_EQ(w.CE1->Text(), "alpha\r\nBETA\r\ngamma"); }},
        {"findnext",
         [&] {
             dialogs.find = platform::CodeMaxFind{"a"};
             w.CE1->setCursorPosition(0, 0);
             // In "alpha" the letter stands at columns 0 and 4. Find from the start selects the
             // first, so the menu item has to move on to column 4.
             w.CE1->RunCommand(platform::CodeMaxCommand::Find);
         },
         [&] { EXPECT_EQ(w.CE1->GetSelectionRange().StartColNo, 4); }},
        {"findprev",
         [&] {
             dialogs.find = platform::CodeMaxFind{"a"};
             w.CE1->setCursorPosition(0, 3);
             // Searching from column 3 finds the "a" at column 4, which leaves the one at column 0
             // for the step back.
             w.CE1->RunCommand(platform::CodeMaxCommand::Find);
         },
         [&] {
             EXPECT_EQ(w.CE1->GetSelectionRange().StartColNo, 0);
             EXPECT_EQ(w.CE1->SelectedText(), "a");
         }},
        {"undo", [&] { w.CE1->SetSelectedText("X"); }, [&] { EXPECT_EQ(w.CE1->Text(), text); }},
        {"redo",
         [&] {
             w.CE1->SetSelectedText("X");
             // Redo has something to bring back only after an undo, so the row makes a change and
             // takes it back first.
             w.CE1->Undo();
         },
         [&] { EXPECT_EQ(w.CE1->Text(), "X" + text); }},
        {"cut", [&] { w.CE1->setSelection(1, 0, 1, 4); },
         [&] {
             EXPECT_EQ(w.CE1->Text(), "alpha\r\n\r\ngamma");
             EXPECT_EQ(QApplication::clipboard()->text(), "beta");
         }},
        {"copy", [&] { w.CE1->setSelection(2, 0, 2, 5); },
         [&] { EXPECT_EQ(QApplication::clipboard()->text(), "gamma"); }},
        {"paste", [&] { QApplication::clipboard()->setText("Z"); },
         [&] { EXPECT_EQ(w.CE1->Text(), "Z" + text); }},
    };
    w.show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        // The rows share one window, so each must begin with the same text and a fresh edit state.
        // The "redo" and "paste" rows also count on the caret being at the start: they expect the
        // X or Z in front of the text.
        w.CE1->SetText(text);
        w.CE1->ResetEditState();
        row.before();
        QApplication::processEvents(); // the selection reaches Cut and Copy
        ASSERT_NE(action(row.item), nullptr);
        action(row.item)->trigger();
        row.check();
    }
}

TEST_F(FrmCodeEditorTest, BookmarksFromMenuAndStrip)
{
    frmCodeEditor& w = open();
    w.show();
    w.CE1->SetText("a\nb\nc\nd");
    w.CE1->setCursorPosition(1, 0);
    action("mnuToggle")->trigger();
    w.CE1->setCursorPosition(3, 0);
    // A left click on the strip around the control toggles the caret line's bookmark.
    QWidget* strip = w.findChild<QWidget*>("Picture1");
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(w.CE1->HasBookmark(1));
    EXPECT_TRUE(w.CE1->HasBookmark(3));

    w.CE1->setCursorPosition(0, 0);
    action("mnuNext")->trigger();
    EXPECT_EQ(w.CE1->GetSelectionRange().CaretLine, 1);
    action("mnuNext")->trigger();
    EXPECT_EQ(w.CE1->GetSelectionRange().CaretLine, 3);
    action("mnuPrev")->trigger();
    EXPECT_EQ(w.CE1->GetSelectionRange().CaretLine, 1);
    action("mnuClear")->trigger();
    EXPECT_FALSE(w.CE1->HasBookmark(1));
    EXPECT_FALSE(w.CE1->HasBookmark(3));
}

TEST_F(FrmCodeEditorTest, EditorOptionsAreStoredAfterTheDialog)
{
    frmCodeEditor& w = open();
    dialogs.numberLines = false;
    action("Options")->trigger();
    EXPECT_EQ(dialogs.optionsShown, 1);
    EXPECT_FALSE(w.CE1->NumberLines());
    // The window is still open here, so the entry was stored when the dialog was accepted and does
    // not come from closing.
    EXPECT_TRUE(host.settings().contains("Quarn Web Edit", "Settings", "left"));
}

TEST_F(FrmCodeEditorTest, PrinterSetupReportsOnlyFailures)
{
    using Outcome = codeview::PrinterSetup::Outcome;
    const struct {
        Outcome outcome;
        int messages;
    } rows[] = {{Outcome::Cancelled, 0}, {Outcome::Accepted, 0}, {Outcome::Failed, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.outcome));
        // The services own the printer setup through a unique_ptr and are moved into the window,
        // so each row needs a set of its own.
        frmCodeEditor::Services services;
        // All three outcomes carry the same reason text. Cancelled and Accepted must still show
        // nothing, so the outcome decides about the message and not the presence of a text.
        services.printerSetup = std::make_unique<FakePrinterSetup>(
            codeview::PrinterSetup::Result{row.outcome, "No printer is set up."});
        open(std::move(services));
        testenv::MessageRecorder messages;
        action("mnuFilePrint")->trigger();
        ASSERT_EQ(messages.shown.size(), row.messages);
        if (row.messages) {
            EXPECT_EQ(messages.shown[0].title, QCoreApplication::applicationName() + " : Page Print v1.04");
            EXPECT_EQ(messages.shown[0].text, "No printer is set up.");
        }
        delete window;
    }
}

TEST_F(FrmCodeEditorTest, PrinterSetupIsThePrintDialogTitledPageSetup)
{
    open(frmCodeEditor::Services{}); // the platform's dialog
    QString title;
    // trigger() does not return until the modal dialog is closed, so the timer is set beforehand
    // and fires inside the dialog's own event loop. Without it the test would wait there for a
    // user.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->close(); // cancelling shows nothing
    });
    action("mnuFilePrint")->trigger();
    EXPECT_EQ(title, "Page Setup");
}

TEST_F(FrmCodeEditorTest, MacroFilesLoadIntoTheSharedSlots)
{
    // This object gives access to the shared state and holds no copy of it: the same instance
    // reads the slot filled by a later window, goes on after Reset() and then sees what the next
    // window loads from the files.
    platform::EditorGlobals globals;
    // A real recording to put in files: "xy" typed while recording.
    {
        frmCodeEditor& w = open();
        showActive();
        // The same menu item starts and stops the recording, so the keys have to be typed between
        // its two calls. The first recording lands in slot 0.
        action("mnuCreate")->trigger();
        QTest::keyClicks(w.CE1, "xy");
        action("mnuCreate")->trigger();
        delete window;
    }
    const int slot = 0;
    const QByteArray recording = globals.GetMacroData(slot);
    ASSERT_FALSE(recording.isEmpty());
    // Empties the slots, so whatever is found in them after the next open() must come from the
    // files.
    platform::EditorGlobals::Reset();

    // The number in the name chooses the slot, a leading zero included: 03.dem fills slot 3. A
    // name without a number, an ending in capitals and an empty file are passed over, so slots 4
    // and 5 stay empty.
    writeFile(suiteFile("Debug/03.dem"), recording);
    writeFile(suiteFile("Debug/readme.dem"), recording);
    writeFile(suiteFile("Debug/5.DEM"), recording);
    writeFile(suiteFile("Debug/4.dem"), {});
    open();
    EXPECT_EQ(globals.GetMacroData(3), recording);
    EXPECT_TRUE(globals.GetMacroData(4).isEmpty());
    EXPECT_TRUE(globals.GetMacroData(5).isEmpty());

    // Played from its menu item into this or any other window of the program.
    window->CE1->SetText("");
    // Menu items count from 1 and slots from 0, so mac(4) plays slot 3.
    action("mac(4)")->trigger();
    EXPECT_EQ(window->CE1->Text(), "xy");
}

TEST_F(FrmCodeEditorTest, MacroRecordSaveReloadPlay)
{
    writeFile(suiteFile("Debug/7.dem"), "a file of another program that stays as it is");
    {
        frmCodeEditor& w = open();
        showActive();
        action("mnuCreate")->trigger();
        QTest::keyClicks(w.CE1, "hi");
        action("mnuCreate")->trigger();
        action("mnuSave")->trigger();
        delete window;
    }
    platform::EditorGlobals globals;
    const QByteArray saved = readFile(suiteFile("Debug/0.dem"));
    EXPECT_EQ(saved, globals.GetMacroData(0));
    // Saving writes files for filled slots only: slot 1 is empty and gets none, and the foreign
    // 7.dem is neither replaced nor removed.
    EXPECT_EQ(readFile(suiteFile("Debug/1.dem")), "<missing>");
    EXPECT_EQ(readFile(suiteFile("Debug/7.dem")), "a file of another program that stays as it is");

    // The next run reads it back (with the added zero byte) and saves the same bytes.
    platform::EditorGlobals::Reset();
    frmCodeEditor& w = open();
    EXPECT_EQ(globals.GetMacroData(0), saved);
    action("mnuSave")->trigger();
    EXPECT_EQ(readFile(suiteFile("Debug/0.dem")), saved);
    w.CE1->SetText("");
    action("mac(1)")->trigger();
    EXPECT_EQ(w.CE1->Text(), "hi");
}

TEST_F(FrmCodeEditorTest, CloseStoresPlacementMemosAndOptions)
{
    // Two lines make two memos when loaded. "ab" is there to be dropped on closing, as it has just
    // two characters.
    writeFile(suiteFile("Temp/TagCombo.tmp"), "<b>, <i>\r\nab\r\n");
    frmCodeEditor& w = open();
    auto* memo = w.findChild<QComboBox*>("TagCombo");
    ASSERT_EQ(memo->count(), 2);
    EXPECT_EQ(memo->itemText(0), "<b>, <i>"); // a memo keeps its comma
    memo->addItem("<table>");
    w.show();
    const QSize opened = w.size();
    // Read while the window exists, because the checks below need it after the window is gone.
    const double dpi = platform::logicalDpi(&w);
    w.close();
    // close() only schedules the deletion. The test does not return to an event loop before its
    // checks, so the waiting deletion is carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()); // closing unloads the window

    // Unchanged placement comes back as the size it opened at.
    platform::SettingsStore& s = host.settings();
    // The placement is stored in twips, 1440 to the inch, so at 96 dpi a pixel is 15 twips. It is
    // turned back into pixels with the window's own dpi before it is compared.
    EXPECT_EQ(platform::twipsToPixels(s.intValue("Quarn Web Edit", "Settings", "SourceWidth", 0), dpi), opened.width());
    EXPECT_EQ(platform::twipsToPixels(s.intValue("Quarn Web Edit", "Settings", "SourceHeight", 0), dpi),
              opened.height());
    EXPECT_FALSE(s.contains("Quarn Web Edit", "Settings", "MainWidth")) << "the main window's placement";
    EXPECT_TRUE(s.contains("Quarn Web Edit", "Settings", "left"));
    // Memos under three characters are not kept.
    EXPECT_EQ(readFile(suiteFile("Temp/TagCombo.tmp")), "<b>, <i>\r\n<table>\r\n");
}

// The window's own lists in the suite's folders (the tag memos Temp/TagCombo.tmp kept on
// closing, the macros kept in Debug) never write through a link planted at their
// names into the user's file it leads to.
TEST_F(FrmCodeEditorTest, ItsOwnListsNeverWriteThroughALink)
{
    QTemporaryDir user;
    const QString thesis = QDir(user.path()).filePath("thesis.txt");
    const struct {
        const char* name;
        QString own;
        std::function<void()> write;
    } rows[] = {
        {"the tag memos on closing", suiteFile("Temp/TagCombo.tmp"),
         [this] {
             frmCodeEditor& w = open();
             w.findChild<QComboBox*>("TagCombo")->addItem("<table>");
             w.show();
             w.close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
        {"a macro", codeview::MacroFiles::pathFor(suiteFile("Debug"), 2),
         [this] {
             // Data is returned for slot 2 alone, the slot whose path this row has turned into a
             // link.
             codeview::MacroFiles::saveMacros(suiteFile("Debug"),
                                              [](int slot) { return slot == 2 ? QByteArray("macro") : QByteArray(); });
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(thesis, "my thesis\n");
        QDir().mkpath(QFileInfo(row.own).absolutePath());
        // A link cannot be made where a file already exists, so anything left at that name is
        // removed first.
        QFile::remove(row.own);
        ASSERT_TRUE(QFile::link(thesis, row.own));
        row.write();
        EXPECT_EQ(readFile(thesis), "my thesis\n");
        // The link itself must stay as well: the writer may neither follow it nor put its own file
        // in its place, so in this case the list is simply not saved.
        EXPECT_EQ(QFileInfo(row.own).symLinkTarget(), thesis);
    }
}

TEST_F(FrmCodeEditorTest, AHugeMemoFileKeepsItsAccentedMemos)
{
    // The second memo runs past what is read, with a character cut at that point.
    QByteArray bytes = "Änderung\r\n";
    // The first memo takes 11 bytes, as its first letter needs two. The filling ends one byte
    // short of 4 MiB, so the two bytes of the last letter lie on either side of that mark.
    bytes += QByteArray(4 * 1024 * 1024 - bytes.size() - 1, 'x') + "é\r\n";
    writeFile(suiteFile("Temp/TagCombo.tmp"), bytes);
    frmCodeEditor& w = open();
    auto* memo = w.findChild<QComboBox*>("TagCombo");
    // The memo that was cut is dropped and the complete one kept. If the half character made the
    // reader take the file for something other than UTF-8, the accented letter of the first memo
    // would come out wrong.
    ASSERT_EQ(memo->count(), 1);
    EXPECT_EQ(memo->itemText(0), QString::fromUtf8("Änderung"));
}

TEST_F(FrmCodeEditorTest, MinimizedCloseKeepsTheLastPlacement)
{
    host.settings().setInt("Quarn Web Edit", "Settings", "SourceWidth", 7000);
    frmCodeEditor& w = open();
    w.show();
    // The width is changed after opening, so a store on closing would write another value. Finding
    // "7000" unchanged shows that a minimized window leaves the stored width alone.
    w.resize(w.width() + 50, w.height());
    w.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMinimized(); }));
    w.close();
    EXPECT_EQ(host.settings().value("Quarn Web Edit", "Settings", "SourceWidth"), "7000");
}

TEST_F(FrmCodeEditorTest, LayoutKeepsEditorAndButtonsInsideTheWindow)
{
    frmCodeEditor& w = open();
    w.show();
    for (const QSize size : {QSize(700, 500), QSize(1000, 700), QSize(900, 400)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        QApplication::processEvents();
        // Within the loop this name hides the fixture's window pointer; button() still uses the
        // member. A geometry is given in the parent's coordinates, so comparing it with this
        // rectangle holds as long as the buttons are direct children of the window.
        const QRect window = w.rect();
        const QRect cancel = button("CmdCancel")->geometry();
        const QRect ok = button("CmdOK")->geometry();
        EXPECT_TRUE(window.contains(cancel));
        EXPECT_TRUE(window.contains(ok));
        EXPECT_LT(ok.right(), cancel.left());
        EXPECT_EQ(ok.top(), cancel.top());
        EXPECT_EQ(button("CmdUpdate")->geometry(), ok); // one place for both
        // The buttons sit on the status bar's row.
        EXPECT_GE(cancel.bottom(), w.staMain->geometry().top());
        const QWidget* strip = w.findChild<QWidget*>("Picture1");
        EXPECT_TRUE(strip->rect().contains(w.CE1->geometry()));
        // The editor has to keep the larger part of the space. At 900 by 400 this asks for more
        // than 450 pixels of width and 133 of height.
        EXPECT_GT(w.CE1->width(), size.width() / 2);
        EXPECT_GT(w.CE1->height(), size.height() / 3);
    }
}

TEST_F(FrmCodeEditorTest, PlugsStoresThePagePathBeforeLendingItsMenu)
{
    host.path = "/pages/site/index.html";
    open();
    action("mnuPlugs")->trigger();
    EXPECT_EQ(host.settings().value("Velmora", "Settings", "DHTMLDocumentPath"), "/pages/site/index.html");
    EXPECT_EQ(host.calls, QStringList({QStringLiteral("lentMenu:%1").arg(int(codeview::LentMenu::Plugs))}));
    // The menu belongs to the host and may still be open, so it is hidden before the window goes.
    host.menu->hide();
}

} // namespace

TEST_F(FrmCodeEditorTest, DebugCodeOpensTidyOverTheTextAndSetTicksTheFixMark)
{
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    QDir().mkpath(debug);
    // SetUp has removed the suite folder, so the two configuration files are copied from the
    // source tree before the cleaning dialog is opened.
    for (const char* name : {"Config.cfg", "Config2.cfg"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QString::fromLatin1(name),
                                debug + QLatin1Char('/') + QString::fromLatin1(name)));
    frmCodeEditor& w = open();
    w.CE1->SetText(QStringLiteral("<p>unclosed <b>bold"));
    QAction* fix = action("mnuViewFix");
    ASSERT_FALSE(fix->isChecked());
    fix->trigger();
    // The click opens the dialog; only Set puts the tick on.
    EXPECT_FALSE(fix->isChecked());
    auto* tidy = w.findChild<htmleditor::TidyInputForm*>();
    ASSERT_NE(tidy, nullptr);
    EXPECT_TRUE(tidy->isVisible());
    EXPECT_TRUE(tidy->isWindow());
    QString backup;
    ASSERT_TRUE(platform::TextFile::read(w.backupPath(), backup));
    // The text is backed up before any cleaning, so Restore Old has the untouched version to load.
    EXPECT_EQ(backup, QStringLiteral("<p>unclosed <b>bold"));
    const QString cleaned = tidy->output();
    ASSERT_FALSE(cleaned.isEmpty());

    // Set destroys the dialog, after which the plain pointer must not be used. The cleaned text
    // was copied before, and the QPointer shows that the dialog is really gone.
    QPointer<htmleditor::TidyInputForm> dialog(tidy);
    tidy->Command1_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    QString expected = cleaned;
    // The dialog's text has bare line feeds, while the control gives back CR LF. The expected text
    // is converted, or every page of more than one line would differ.
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(w.CE1->Text(), expected);
    EXPECT_TRUE(fix->isChecked());
}
