// The main window's openers of the source editor window, the wizards and the
// dialogs, against the fake control; and the web-engine control's page objects.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "codeview/frmcodeeditor.h"
#include "htmleditor/dialogs/frmmap.h"
#include "htmleditor/dialogs/frmproperties.h"
#include "htmleditor/dialogs/frmwizmeta.h"
#include "htmleditor/dialogs/inserttabledlg.h"
#include "pagewizards/wizards.h"
#include "tests/htmleditor/fakeeditcontrol.h"
#include "tests/htmleditor/realpage.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/pagescript.h"
#include "tests/support/testenv.h"

#include "platform/codeedit/codemax.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// File dialogs that are always cancelled, counting how often they were asked.
class CancelledDialogs : public platform::FileDialogs {
public:
    // Holds a reference, not a copy: the object is handed over to the form, while the fixture goes
    // on reading its own counter. The counter must therefore outlive the form.
    explicit CancelledDialogs(int& asked) : asked_(asked) {}
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override
    {
        // Counted before the answer, so a test can tell "asked and cancelled" from "not asked at
        // all".
        ++asked_;
        return std::nullopt;
    }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override
    {
        ++asked_;
        return std::nullopt;
    }

private:
    int& asked_;
};

// Records the message boxes shown and answers each with Ok.
class MessageLog {
public:
    // The hook captures this object, so the log must stay alive for as long as its hook is
    // installed; the destructor swaps the hook out. Titles are kept in the order in which the
    // boxes appear.
    MessageLog()
    {
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            titles.append(r.title);
            return platform::MsgAnswer::Ok;
        });
    }
    // Does not merely remove the hook: from here on a message box counts as a test failure and is
    // answered with Cancel, so no real box can block the run.
    ~MessageLog()
    {
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.title.toStdString();
            return platform::MsgAnswer::Cancel;
        });
    }
    QStringList titles;
};

// Has exactly one closing head, which the page setup test relies on, and plain ASCII text, so its
// bytes read the same in UTF-8 and Windows-1252.
const QByteArray kPage = "<html><head><title>T</title></head><body><p>Hi</p></body></html>";

// The order of the members matters, because they are destroyed in reverse: the form goes before
// the counter its dialogs refer to and before the temporary directory its files live in. The
// fixture hands the control to the form and does not delete it itself.
class MainFormDialogsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    int fileDialogs = 0;
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    QString pagePath;

    // Builds a form whose settings, root and working directory all lie in the temporary directory,
    // so a run neither reads nor changes the user's own. The page file is written but not opened:
    // a test that does not call loadPage() works on a page without a file.
    void SetUp() override
    {
        MainForm::Options options;
        options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
        options.dialogs = std::make_unique<CancelledDialogs>(fileDialogs);
        options.suiteRoot = dir.filePath(QStringLiteral("root"));
        options.workingDirectory = dir.path();
        // The raw pointer is kept beside the form so that tests can set what the fake control
        // answers and read what was sent to it.
        control = new FakeEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        // The empty path means that no page is named at start-up. The drain that follows lets the
        // fake control settle before a test looks at the form.
        form->Form_Load(QString());
        control->drain();
        pagePath = dir.filePath(QStringLiteral("page.html"));
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(pagePath), kPage));
    }

    // Opens the fixture's page file in the form and checks that the control has arrived at it. A
    // failing ASSERT returns from this helper alone, so the calling test runs on after the failure
    // is recorded.
    void loadPage()
    {
        // The call gets a copy, so pagePath keeps its value for the comparison below whatever the
        // call does with its argument.
        QString path = pagePath;
        form->DHTMLLoad2(path);
        control->drain();
        ASSERT_EQ(control->path, pagePath);
    }

    // Finds the first visible window of type T anywhere below the form, or null. Windows that were
    // closed but still exist are skipped. A dialog without an owner is not a child of the form and
    // cannot be found this way.
    template <typename T>
    T* shown() const
    {
        for (T* window : form->findChildren<T*>())
            if (window->isVisible())
                return window;
        return nullptr;
    }
    // Text of the separate source editor window, not of the code pane inside the main window,
    // which codePane() gives.
    QString editorText() { return form->codeEditor()->CE1->Text(); }
    // Looked up by object name, because the source editor window has a pane of the same kind and a
    // search by type alone could return that one.
    platform::CodeMax* codePane() const { return form->findChild<platform::CodeMax*>(QStringLiteral("RichTxtBox2")); }
};

} // namespace

TEST_F(MainFormDialogsTest, CodeWizardsSetInsertAndPrepareTheSourceEditor)
{
    // One opener, the check that its window is up, and whether it clears the source editor on the
    // way. The form action wizard is the row that leaves the text alone.
    struct Row {
        const char* name;
        std::function<void(MainForm&)> open;
        std::function<bool(MainForm&)> isOpen;
        bool emptiesEditor;
    };
    // The isOpen lambdas capture the fixture because shown() is its member; the openers need
    // nothing but the form passed to them.
    const Row rows[] = {
        {"table", [](MainForm& f) { f.HTMLTable_Click(); },
         [this](MainForm&) { return shown<htmleditor::frmTables>() != nullptr; }, true},
        {"marquee", [](MainForm& f) { f.HTMLMarque_Click(); },
         [this](MainForm&) { return shown<htmleditor::frmwizMarquee>() != nullptr; }, true},
        {"form action", [](MainForm& f) { f.mnInsForm_Click(); },
         [this](MainForm&) { return shown<htmleditor::frmAction>() != nullptr; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from a different mode word, so that finding "Insert" afterwards proves that the
        // opener wrote it.
        form->Tag = QStringLiteral("Edit");
        form->codeEditor()->CE1->SetText(QStringLiteral("<b>kept?</b>"));
        form->codeEditor()->hide();
        row.open(*form);
        EXPECT_EQ(form->Tag, QStringLiteral("Insert"));
        EXPECT_TRUE(row.isOpen(*form));
        // The opener prepares the editor but does not show it; the editor was hidden just above,
        // so a visible one here would be the opener's doing.
        EXPECT_FALSE(form->codeEditor()->isVisible());
        EXPECT_EQ(editorText(), row.emptiesEditor ? QString() : QStringLiteral("<b>kept?</b>"));
        // Closes whatever this row opened, so that shown() in the next row cannot pick up a
        // leftover window.
        for (QDialog* d : form->findChildren<QDialog*>())
            d->close();
        // Closing the wizard without a result leaves the mode word.
        EXPECT_EQ(form->Tag, QStringLiteral("Insert"));
    }
    EXPECT_EQ(fileDialogs, 0); // none of these asks for a saved page
}

TEST_F(MainFormDialogsTest, TableWizardHandsItsTableToTheSourceEditorAndInsertCodePastesIt)
{
    form->HTMLTable_Click();
    auto* wizard = shown<htmleditor::frmTables>();
    ASSERT_NE(wizard, nullptr);
    // Stands for confirming the wizard with its default values. The table's HTML is read after the
    // click, so the comparison below uses the text the wizard actually handed over.
    wizard->Command1_Click();
    const QString table = wizard->TableHTML();
    ASSERT_FALSE(table.isEmpty());
    EXPECT_TRUE(form->codeEditor()->isVisible());
    EXPECT_EQ(editorText(), table);

    form->codeEditor()->CmdUpdate_Click();
    // Comparing the whole list also checks the count: the code is pasted once, not twice, and
    // nothing else is pasted with it.
    EXPECT_EQ(control->pasted, QStringList{table});
    EXPECT_FALSE(form->codeEditor()->isVisible());
}

// Save Code on a page that has no file: the page takes the text, and once it has
// loaded the main window reads "Quarn Web Edit v1.04".
TEST_F(MainFormDialogsTest, SaveCodeOnAPageWithoutFileLeavesTheUntitledCaption)
{
    // The page has never been saved: the window is open in "Edit" on it.
    form->Tag = QStringLiteral("Edit");
    frmCodeEditor* editor = form->codeEditor();
    editor->show();
    editor->CE1->SetText(QStringLiteral("<p>new</p>"));
    editor->CmdOK_Click();
    control->drain();
    // Runs what was posted to Qt's own event queue, so the caption is read after any update
    // deferred until the page had loaded.
    QCoreApplication::processEvents();
    EXPECT_TRUE(control->html.contains(QStringLiteral("<p>new</p>"))) << control->html.toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quarn Web Edit v1.04"));
}

// SetUp() opens no page, so each opener here first has to get the page saved. The dialogs object
// cancels that, and the opener must then leave everything as it was: mode word, windows, map and
// source editor.
TEST_F(MainFormDialogsTest, OpenersNeedingASavedPageStopWhenTheSaveIsCancelled)
{
    struct Row {
        const char* name;
        std::function<void(MainForm&)> open;
    };
    const Row rows[] = {
        {"source view", [](MainForm& f) { f.HTMLSource_Click(); }},
        {"insert source", [](MainForm& f) { f.HTMLInsert_Click(); }},
        {"insert source code", [](MainForm& f) { f.InsertHTML_Click(); }},
        {"menu wizard", [](MainForm& f) { f.mnuDrop_Click(); }},
        {"page setup", [](MainForm& f) { f.HTMLTags_Click(); }},
        {"internal embed", [](MainForm& f) { f.mnuHyperEmbed_Click(1); }},
        {"external embed", [](MainForm& f) { f.mnuHyperEmbed_Click(2); }},
        {"page map", [](MainForm& f) { f.Command6_Click(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One log per row: its titles start empty, and at the end of the row its destructor puts
        // the failing hook back.
        MessageLog messages;
        // The counter runs on over all rows, so the test compares the difference: the third row,
        // for example, goes from 2 to 3.
        const int before = fileDialogs;
        // A mode word none of the openers writes in the other tests, so an opener that set its own
        // before asking for the save would be noticed.
        form->Tag = QStringLiteral("Edit2");
        row.open(*form);
        EXPECT_EQ(messages.titles, QStringList{QStringLiteral("Saving this Document v1.04")});
        EXPECT_EQ(fileDialogs, before + 1);
        EXPECT_EQ(form->Tag, QStringLiteral("Edit2"));
        // Counts hidden dialogs as well: the opener must stop before it creates one, not just
        // refrain from showing it.
        EXPECT_EQ(form->findChildren<QDialog*>().size(), 0);
        EXPECT_EQ(form->pageMap(), nullptr);
    }
    EXPECT_FALSE(form->codeEditor()->isVisible());
}

TEST_F(MainFormDialogsTest, SourceEditorsOwnWizardItemsWriteAtItsCaret)
{
    frmCodeEditor* editor = form->codeEditor();
    editor->show();
    for (const char* name : {"mnuFormAction", "AddTable", "Addmarquee", "MainToolbar.Table"})
        EXPECT_TRUE(editor->findChild<QAction*>(QString::fromLatin1(name))->isEnabled()) << name;

    // The tool bar's Table: the wizard stands owned by the editor and writes at its caret.
    editor->CE1->SetText(QStringLiteral("<p>before</p>"));
    editor->CE1->setCursorPosition(0, 3);
    editor->MainToolbar_ButtonClick(QStringLiteral("Table"));
    // Searched below the editor rather than the form, which checks the ownership too: a wizard
    // owned by the main window itself would not be found here.
    auto* table = editor->findChild<htmleditor::frmTables*>();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    table->Command1_Click();
    const QString inserted = table->TableHTML();
    ASSERT_FALSE(inserted.isEmpty());
    // Built from the wizard's own HTML, so the test fixes the position of the insertion without
    // repeating the table's markup.
    EXPECT_EQ(editorText(), QStringLiteral("<p>") + inserted + QStringLiteral("before</p>"));

    // The menu's marquee wizard the same way; the form action wizard sets the mode word first.
    editor->CE1->SetText(QString());
    editor->findChild<QAction*>(QStringLiteral("Addmarquee"))->trigger();
    auto* marquee = editor->findChild<htmleditor::frmwizMarquee*>();
    ASSERT_NE(marquee, nullptr);
    // The marquee wizard delivers its result through Command2, whereas the table wizard above uses
    // Command1. The editor was emptied first, so the result has to be the very start of the text.
    marquee->Command2_Click();
    EXPECT_TRUE(editorText().startsWith(QStringLiteral("<Marquee"), Qt::CaseInsensitive)) << editorText().toStdString();

    // Reset so that the "Insert" below can only come from the menu item triggered next.
    form->Tag = QStringLiteral("Edit");
    editor->findChild<QAction*>(QStringLiteral("mnuFormAction"))->trigger();
    EXPECT_EQ(form->Tag, QStringLiteral("Insert"));
    EXPECT_NE(editor->findChild<htmleditor::frmAction*>(), nullptr);
}

TEST_F(MainFormDialogsTest, SourceViewShowsThePageAndInsertSourceEmptiesOrKeeps)
{
    loadPage();
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    EXPECT_EQ(form->Tag, QStringLiteral("Edit"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editorText(), control->html);
    // The editor keeps the page's text a second time in HTMLString; both copies must match what
    // the control gave when the window opened.
    EXPECT_EQ(editor->HTMLString, control->html);
    EXPECT_EQ(editor->pathPanel(), pagePath);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Quarn Web Edit: page.html"));

    // F7 reopens with what the window holds; F8 empties it, once the user agrees to
    // drop what was typed there.
    editor->CE1->SetText(QStringLiteral("<i>draft</i>"));
    // Changes the mode word but keeps the draft, although the mode changes from "Edit" to
    // "Insert"; the F8 opener below is the one that empties the text.
    form->InsertHTML_Click();
    EXPECT_EQ(form->Tag, QStringLiteral("Insert"));
    EXPECT_EQ(editorText(), QStringLiteral("<i>draft</i>"));
    {
        // Replaces the failing hook for this block and agrees to drop the draft. Without it the
        // question would fail the test.
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        form->HTMLInsert_Click();
        // One question in all: the user is not asked a second time for the same draft.
        EXPECT_EQ(boxes.shown.size(), 1);
    }
    EXPECT_EQ(editorText(), QString());
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(MainFormDialogsTest, SourceViewFallsBackToThePageFileTextWhenTheControlFails)
{
    loadPage();
    // Differs from both the page file and the control's page, so the text found in the editor
    // tells which source was used: the form's stored text, not a fresh read from disk.
    form->richTxtBox.Text = QStringLiteral("<p>from the file</p>");
    control->dead = true; // the control cannot give its page
    form->HTMLSource_Click();
    // The control is dead only while the opener runs; the checks below look at what the editor was
    // given in that time.
    control->dead = false;
    EXPECT_TRUE(form->codeEditor()->isVisible());
    EXPECT_EQ(editorText(), QStringLiteral("<p>from the file</p>"));
    // HTMLString must hold the fallback too, or the editor's second copy of the page would not
    // match the text it shows.
    EXPECT_EQ(form->codeEditor()->HTMLString, QStringLiteral("<p>from the file</p>"));
}

TEST_F(MainFormDialogsTest, SourceViewSavesThePageInTheEncodingItWasReadIn)
{
    // A Windows-1252 page: the source window's own Save keeps its bytes' encoding,
    // so the page's declared charset stays true.
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(pagePath), "<html><body><p>Caf\xE9</p></body></html>"));
    loadPage();
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    // The page has one paragraph, so "<p>Café" becomes "<p>Le Café" and nothing else changes. The
    // edit makes the save write something new.
    editor->CE1->SetText(editorText().replace(QStringLiteral("<p>"), QStringLiteral("<p>Le ")));
    {
        // It declares no charset: Windows-1252 is a guess, confirmed.
        testenv::CharsetAnswers confirm({QByteArray("windows-1252")});
        // The scripted answer covers this one save. It lives in its own block, so the later saves
        // run without an answer ready.
        ASSERT_TRUE(editor->mnuFileSave_Click());
        EXPECT_EQ(confirm.asked.size(), 1);
    }
    QFile file(pagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares raw bytes: the é must still be the single byte E9, as read. Written as UTF-8 it
    // would be the two bytes C3 A9, and the comparison would fail.
    EXPECT_EQ(file.readAll(), QByteArray("<html><body><p>Le Caf\xE9</p></body></html>"));
    file.close();

    // The answer holds: the next Save Code does not ask again (a question fails the test),
    // nor one after the page was opened again, unchanged since.
    editor->CE1->SetText(editorText().replace(QStringLiteral("Le "), QStringLiteral("Au ")));
    ASSERT_TRUE(editor->mnuFileSave_Click());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<html><body><p>Au Caf\xE9</p></body></html>"));
    file.close();
    // Loads the same file a second time, so the confirmed encoding has to survive reopening, not
    // just a second save from the same window.
    loadPage();
    form->HTMLSource_Click();
    editor = form->codeEditor();
    editor->CE1->SetText(editorText().replace(QStringLiteral("Au "), QStringLiteral("Du ")));
    ASSERT_TRUE(editor->mnuFileSave_Click());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The word goes from "Le" to "Au" to "Du" over the three saves, so each read of the file shows
    // that its own save reached the disk.
    EXPECT_EQ(file.readAll(), QByteArray("<html><body><p>Du Caf\xE9</p></body></html>"));
}

TEST_F(MainFormDialogsTest, PageSetupAndEmbedOpenOverASavedPage)
{
    loadPage();
    form->HTMLTags_Click();
    auto* setup = shown<htmleditor::frmWizMeta>();
    ASSERT_NE(setup, nullptr);
    // Puts a fixed answer in place of the colour dialog, which would otherwise wait for a user.
    // Red 12, green 34 and blue 56 must come out as #123456.
    setup->setColourChooser([](QWidget*, const QColor&) { return QColor(0x12, 0x34, 0x56); });
    // The colour takes the whole path: the chooser's answer goes through the wizard to the
    // control's colour of that name, where the next line reads it.
    setup->pickColour(QStringLiteral("linkColor"));
    EXPECT_EQ(control->colours.value(QStringLiteral("linkColor")).toLower(), QStringLiteral("#123456"));

    form->mnuHyperEmbed_Click(2);
    EXPECT_NE(shown<htmleditor::FrmEmbed>(), nullptr);
}

TEST_F(MainFormDialogsTest, PageSetupMetaTagsGoBeforeTheOnlyClosingHead)
{
    // One page and the outcome expected for it. The tags are inserted before "</head>", so a page
    // with none or with two offers no single place and must be refused.
    struct Row {
        const char* name;
        QByteArray page;
        const char* refusal; // nullptr: written
    };
    const Row rows[] = {
        {"one closing head", kPage, nullptr},
        {"no head", "<!DOCTYPE html><html><body><p>Hi</p></body></html>",
         "Scan No </head> error you must debug this error."},
        {"two closing heads", "<html><head></head><head></head><body></body></html>",
         "Scan Bouble </head> error you must debug this error."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row overwrites the same file, so it has to be written before the load that reads
        // it.
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(pagePath), row.page));
        loadPage();
        form->HTMLTags_Click();
        auto* setup = shown<htmleditor::frmWizMeta>();
        ASSERT_NE(setup, nullptr);
        auto* keywords = setup->findChild<QLineEdit*>(QStringLiteral("Text1"));
        ASSERT_NE(keywords, nullptr);
        keywords->setText(QStringLiteral("pages, web"));
        // Set up after the page and the wizard are open, so it counts the boxes from the write
        // alone.
        testenv::MessageRecorder boxes;
        setup->Command1_Click();
        control->drain();
        QFile file(pagePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        if (row.refusal) {
            ASSERT_EQ(boxes.shown.size(), 1);
            // The text is compared letter for letter, spelling included, so a changed message must
            // be changed here too.
            EXPECT_EQ(boxes.shown[0].text, QString::fromLatin1(row.refusal));
            // A refusal must leave the file byte for byte as it was, not half written.
            EXPECT_EQ(written, row.page);
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty());
            // Checks order rather than exact markup. In this page "<title>" stands at offset 12;
            // if the keywords were missing, indexOf would give -1 and the first comparison would
            // fail.
            const qsizetype meta = written.indexOf("pages, web");
            EXPECT_GT(meta, written.indexOf("<title>"));
            EXPECT_LT(meta, written.indexOf("</head>"));
        }
    }
}

TEST_F(MainFormDialogsTest, PageSetupOpensTheMapBesideItAtTheLeftItAsks)
{
    loadPage();
    form->HTMLTags_Click();
    auto* setup = shown<htmleditor::frmWizMeta>();
    ASSERT_NE(setup, nullptr);
    // Two different positions show that the map follows the wizard and does not merely open at a
    // fixed place; the second press must move it or open it anew.
    for (int left : {40, 300}) {
        SCOPED_TRACE(left);
        setup->move(left, 50);
        setup->Command5_Click();
        auto* map = shown<htmleditor::frmMap>();
        ASSERT_NE(map, nullptr);
        // A twip is 1/1440 inch, so at 96 dpi the 2800 twips come to about 187 pixels: a wizard at
        // 40 puts the map near 227. The expected value uses the wizard's own dpi, so the test
        // holds on scaled screens as well.
        EXPECT_EQ(map->x(), setup->x() + platform::twipsToPixels(2800, platform::logicalDpi(setup)));
    }
    EXPECT_TRUE(setup->isVisible()) << "the wizard stays open";
}

TEST_F(MainFormDialogsTest, OneLineInsertsAndTheClipboard)
{
    auto* sizeBox = form->findChild<QComboBox*>(QStringLiteral("FontSizeCombo"));
    auto* fore = form->findChild<QToolButton*>(QStringLiteral("cmdColor1"));
    auto* back = form->findChild<QToolButton*>(QStringLiteral("cmdColor2"));
    // The buttons carry their colour as HTML text in the "Tag" property, and the inserted code
    // takes it from there: the rule uses the first button's, the input button the second's.
    fore->setProperty("Tag", QStringLiteral("#FF0000"));
    back->setProperty("Tag", QStringLiteral("buttonface"));

    // What stands in the font size box and the SIZE that is written for it. Empty text and text
    // that is no number both give 1; "5" goes through as it is.
    struct Row {
        QString size;
        QString sizeWritten;
    };
    for (const Row& row : {Row{QString(), QStringLiteral("1")}, Row{QStringLiteral("5"), QStringLiteral("5")},
                           Row{QStringLiteral("abc"), QStringLiteral("1")}}) {
        sizeBox->setEditText(row.size);
        // Emptied in each row, so the comparison sees one row's paste and not the sum of all so
        // far.
        control->pasted.clear();
        form->InsertLine_Click();
        EXPECT_EQ(control->pasted, QStringList{QStringLiteral("<HR color=#FF0000 style=\"WIDTH: 688px; HEIGHT: 2px\" SIZE=") +
                                               row.sizeWritten + QStringLiteral(">")});
    }
    control->pasted.clear();
    form->InsertEmail_Click();
    form->InsertButton_Click();
    // The two commands are checked together, so their order counts: the line break comes first,
    // then the button with the back colour in its style.
    EXPECT_EQ(control->pasted,
              (QStringList{QStringLiteral("<BR>"),
                           QStringLiteral("<INPUT class=button style=\"LEFT: 317px; TOP: 158px; HEIGHT: 22px; "
                                          "BACKGROUND-COLOR: buttonface\" type=submit value=search>")}));

    control->pasted.clear();
    // The clipboard is shared with the rest of the process, so it is emptied first. With nothing
    // on it the command must not paste even an empty string.
    QApplication::clipboard()->clear();
    form->HTMLInsertCLIP_Click();
    EXPECT_TRUE(control->pasted.isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("<u>clip</u>"));
    form->HTMLInsertCLIP_Click();
    EXPECT_EQ(control->pasted, QStringList{QStringLiteral("<u>clip</u>")});
}

TEST_F(MainFormDialogsTest, MapPutsAnElementInTheCodePaneAndSetWritesItBack)
{
    loadPage();
    // Each node is a tag name, the index of its parent in this same list, and its HTML. BODY
    // points to 0 (HTML) and P to 1 (BODY); -1 marks a node without a parent.
    control->nodes = {{QStringLiteral("HTML"), -1, QStringLiteral("<html>…</html>")},
                      {QStringLiteral("BODY"), 0, QStringLiteral("<body><p>Hi</p></body>")},
                      {QStringLiteral("P"), 1, QStringLiteral("<p>Hi</p>")}};
    form->Command6_Click();
    htmleditor::frmMap* map = form->pageMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_GT(map->tree()->topLevelItemCount(), 0);

    // Index 2 is the position in the node list, the P element, not a row number in the tree.
    map->chooseIndex(2);
    EXPECT_EQ(codePane()->Text(), QStringLiteral("<p>Hi</p>"));
    auto* set = form->findChild<QToolButton*>(QStringLiteral("CommanSet"));
    ASSERT_NE(set, nullptr);
    // isVisibleTo() tells whether the button would be seen if the form were, so the check does not
    // depend on the main window being on screen.
    EXPECT_TRUE(set->isVisibleTo(form.get()));

    codePane()->SetText(QStringLiteral("<p>Bye</p>"));
    set->click();
    ASSERT_EQ(control->nodeEdits.size(), 1);
    // The edit carries the index of the node chosen in the map, so the control knows which element
    // the pane's new text replaces.
    EXPECT_EQ(control->nodeEdits[0], std::make_pair(2, QStringLiteral("<p>Bye</p>")));

    // Pressing the map button again starts a fresh map.
    form->Command6_Click();
    EXPECT_NE(form->pageMap(), nullptr);
    // The earlier map must be gone, not hidden: two maps would mean two windows writing into the
    // same code pane.
    EXPECT_EQ(form->findChildren<htmleditor::frmMap*>().size(), 1);
}

TEST_F(MainFormDialogsTest, MapNeverWritesAPageTheDesignViewRefuses)
{
    // The script block is not closed, so a browser takes the rest of the page into it. What the
    // control reads back therefore differs from the file, and writing that reading back would
    // damage the source.
    const QByteArray script = "<html><head></head><body><?php echo 1; </body></html>";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(pagePath), script));
    // The browse view's reading of the page, which is not its source.
    control->keptHtml = QStringLiteral("<html><head></head><body><!--?php echo 1; </body--></body></html>");
    {
        testenv::MessageRecorder boxes; // the design view refuses it
        QString path = pagePath;
        form->DHTMLLoad2(path);
        control->drain();
    }
    // Though the design view refuses the page, the control still holds its path, so the map opens
    // and has a file it could write to.
    ASSERT_EQ(control->path, pagePath);
    control->nodes = {{QStringLiteral("HTML"), -1, QStringLiteral("<html>…</html>")},
                      {QStringLiteral("BODY"), 0, QStringLiteral("<body><!--?php echo 1; </body--></body>")}};
    form->Command6_Click();
    htmleditor::frmMap* map = form->pageMap();
    ASSERT_NE(map, nullptr);
    map->chooseIndex(1);
    codePane()->SetText(QStringLiteral("<body><p>new</p></body>"));
    form->findChild<QToolButton*>(QStringLiteral("CommanSet"))->click();
    QFile file(pagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read from disk and compared byte for byte, because the rule concerns the file: an edit made
    // through the map must not reach it.
    EXPECT_EQ(file.readAll(), script);
}

TEST_F(MainFormDialogsTest, MenusAndPageClicksCloseTheMap)
{
    loadPage();
    control->nodes = {{QStringLiteral("P"), -1, QStringLiteral("<p>Hi</p>")}};
    struct Row {
        const char* name;
        // Takes the control as well as the form, because the page click comes in as a signal of
        // the control and not through a method of the form.
        std::function<void(MainForm&, FakeEditControl&)> act;
    };
    const Row rows[] = {
        {"file menu", [](MainForm& f, FakeEditControl&) { f.File_Click(); }},
        {"edit menu", [](MainForm& f, FakeEditControl&) { f.edit_Click(); }},
        {"insert menu", [](MainForm& f, FakeEditControl&) { f.Insert_Click(); }},
        {"page click", [](MainForm&, FakeEditControl& c) { emit c.onclick(); }},
        {"toolbar button", [](MainForm& f, FakeEditControl&) { f.Toolbar1_ButtonClick(QStringLiteral("Bold")); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        form->Command6_Click();
        ASSERT_NE(form->pageMap(), nullptr);
        // Choosing a node brings the map's Set button into play, so that the last check of this
        // test has something to see disappear.
        form->pageMap()->chooseIndex(0);
        row.act(*form, *control);
        EXPECT_EQ(form->pageMap(), nullptr);
        // Checked right after the action, without running the event loop here: the map must
        // already be deleted, not just forgotten by pageMap().
        EXPECT_EQ(form->findChildren<htmleditor::frmMap*>().size(), 0);
    }
    // The page click also takes the map's Set button away.
    EXPECT_FALSE(form->findChild<QToolButton*>(QStringLiteral("CommanSet"))->isVisibleTo(form.get()));
}

TEST_F(MainFormDialogsTest, InspectorUpdateReplacesTheSelectedElement)
{
    control->selectionType = QStringLiteral("Control");
    control->activeTag = QStringLiteral("IMG");
    control->activeHtml = QStringLiteral("<IMG src=\"a.gif\" width=10>");
    // Changing the fake's fields tells the form nothing. The signal makes it look at the selection
    // again, and the drain lets that finish before the inspector opens.
    emit control->DisplayChanged();
    control->drain();
    form->CommandProperties_Click();
    auto* inspector = shown<htmleditor::frmProperties>();
    ASSERT_NE(inspector, nullptr);
    const QStringList items = inspector->items();
    // The row is found by its name, since the order of the inspector's items is not part of this
    // test. The -1 stays if there is no width, and the ASSERT stops before it is used as an index.
    int width = -1;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(QStringLiteral("width"), Qt::CaseInsensitive))
            width = i;
    ASSERT_GE(width, 0) << inspector->items().join(QLatin1Char(',')).toStdString();
    // The order matters: the row is picked first, then its text is changed, then Command5 applies
    // the change to the selected element.
    inspector->List1_Click(width);
    inspector->Text1_Changed(QStringLiteral("width=20"));
    inspector->Command5_Click();
    ASSERT_FALSE(control->replacements.isEmpty());
    EXPECT_TRUE(control->replacements.last().contains(QStringLiteral("width=20")))
        << control->replacements.last().toStdString();
}

TEST_F(MainFormDialogsTest, PropertiesButtonOpensTheInspectorOrTheLinkDialog)
{
    control->selectionType = QStringLiteral("Control");
    control->activeTag = QStringLiteral("IMG");
    control->activeHtml = QStringLiteral("<IMG src=\"a.gif\" width=10>");
    emit control->DisplayChanged();
    control->drain();
    auto* button = form->findChild<QToolButton*>(QStringLiteral("CommandProperties"));
    // The "picture" property shows what the form has made of the selection. It must not be "A"
    // here, because that is the value the button has for a link further down.
    ASSERT_NE(button->property("picture").toString(), QStringLiteral("A"));

    button->click();
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
    EXPECT_EQ(codePane()->Text(), control->activeHtml);
    auto* inspector = shown<htmleditor::frmProperties>();
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->windowTitle().startsWith(QStringLiteral("IMG")));
    EXPECT_FALSE(inspector->items().isEmpty());
    // Closed so that the check at the end, that no inspector is visible, speaks about the link and
    // not about this one.
    inspector->close();

    // A link gets the control's own link dialog and never the inspector.
    control->selectionType = QStringLiteral("Text");
    control->activeTag = QStringLiteral("A");
    control->activeHref = QStringLiteral("http://127.0.0.1/x.html");
    emit control->DisplayChanged();
    control->drain();
    ASSERT_EQ(button->property("picture").toString(), QStringLiteral("A"));
    // Drops the commands recorded so far, so that the single one counted below comes from the
    // click.
    control->commands.clear();
    form->Tag = QStringLiteral("Edit");
    button->click();
    ASSERT_EQ(control->commands.size(), 1);
    EXPECT_EQ(control->commands[0].id, 5016);
    EXPECT_EQ(control->commands[0].option, EditControl::kPrompt);
    // The link path must leave the mode word alone, while the inspector path above sets it to
    // "Insert2".
    EXPECT_EQ(form->Tag, QStringLiteral("Edit"));
    EXPECT_EQ(shown<htmleditor::frmProperties>(), nullptr);
}

TEST_F(MainFormDialogsTest, InsertTableCutsInsertsTheTableAndPastesBack)
{
    // The command is reported as enabled before the menu is opened, as the menu takes its items'
    // state when it is about to show.
    control->statuses.insert(5022, EditControl::kEnabled);
    // Sent by hand because the menu is not really opened. QAction::trigger() does nothing on a
    // disabled item, so the state must be brought up to date first.
    emit form->findChild<QMenu*>(QStringLiteral("mnuTable"))->aboutToShow();
    form->findChild<QAction*>(QStringLiteral("TableSub(0)"))->trigger();
    // The menu's dialog has no owner: it is a window of its own, one per pick.
    QList<htmleditor::InsertTableDlg*> dialogs;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<htmleditor::InsertTableDlg*>(window); d && d->isVisible())
            dialogs.append(d);
    // Exactly one: a second would mean that the pick opened two dialogs or that another test left
    // one open.
    ASSERT_EQ(dialogs.size(), 1);
    auto* dialog = dialogs.first();
    control->commands.clear();
    dialog->OkCmd_Click();
    EXPECT_EQ(form->Tag, QStringLiteral("Insert"));
    // The order is the point: the selection is cut, the table is inserted, and then the cut
    // content is pasted back. The middle command is the one that carries the table's values, read
    // below as entry 1.
    EXPECT_EQ(control->commandIds(), (QList<int>{5003, 5022, 5032}));
    const QVariantMap table = control->commands.value(1).value.toMap();
    EXPECT_GT(table.value(QStringLiteral("NumRows")).toInt(), 0);
    EXPECT_GT(table.value(QStringLiteral("NumCols")).toInt(), 0);
    EXPECT_TRUE(table.contains(QStringLiteral("TableAttrs")));
}

TEST_F(MainFormDialogsTest, TableMenuOffersEditAndPropertiesOnATableOnly)
{
    auto* table = form->findChild<QMenu*>(QStringLiteral("mnuTable"));
    // The items are found by object names that contain their index in brackets, so renumbering the
    // menu breaks these lookups.
    QAction* edit = form->findChild<QAction*>(QStringLiteral("TableSub(14)"));
    QAction* properties = form->findChild<QAction*>(QStringLiteral("TableSub(15)"));
    ASSERT_TRUE(table && edit && properties);
    // Where no element can be told at the selection, both stay available.
    for (const QString& tag : {QStringLiteral("TABLE"), QStringLiteral("TD"), QString()}) {
        control->activeTag = tag;
        // The items are brought up to date when the menu is about to show, so the signal has to
        // follow each change of the tag. TABLE and the empty tag enable both items, TD disables
        // both.
        emit table->aboutToShow();
        EXPECT_EQ(edit->isEnabled(), tag != QLatin1String("TD")) << tag.toStdString();
        EXPECT_EQ(properties->isEnabled(), tag != QLatin1String("TD")) << tag.toStdString();
    }
    control->selectionType = QStringLiteral("Control");
    control->activeTag = QStringLiteral("TABLE");
    control->activeHtml = QStringLiteral("<table><tr><td>x</td></tr></table>");
    form->EditTable_Click();
    EXPECT_EQ(form->Tag, QStringLiteral("Insert2"));
    EXPECT_TRUE(form->codeEditor()->isVisible());
    // Editing a table hands its whole HTML to the source editor in mode "Insert2", the mode also
    // used for replacing a selected element.
    EXPECT_EQ(editorText(), control->activeHtml);
}

TEST_F(MainFormDialogsTest, MenuItemsRunTheirOpeners)
{
    struct Row {
        const char* item;
        QString tag;
    };
    for (const Row& row : {Row{"HTMLTable", QStringLiteral("Insert")}, Row{"HTMLMarque", QStringLiteral("Insert")},
                           Row{"mnInsForm", QStringLiteral("Insert")}}) {
        SCOPED_TRACE(row.item);
        // Cleared in every row, since all three items write the same word and a leftover from the
        // row before would hide an item that does nothing.
        form->Tag.clear();
        QAction* item = form->findChild<QAction*>(QString::fromLatin1(row.item));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(form->Tag, row.tag);
    }
    // These are checked for being present and enabled but are not triggered; the tests above run
    // most of their handlers directly.
    for (const char* name : {"HTMLSource", "HTMLInsert", "InsertHTML", "HTMLInsertCLIP", "HTMLobjectsMap", "mnuDrop",
                             "HTMLTags", "mnuHyperEmbed(1)", "mnuHyperEmbed(2)", "InsertEmail", "InsertLine",
                             "InsertButton", "TableSub(1)", "mnuSetupWizard"}) {
        QAction* item = form->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isEnabled()) << name;
    }
}

// ---------------------------------------------------------------- the real control

namespace {

// Waits until done() holds. It is asked before the first wait, so a page that is already there
// returns at once. A completion may belong to another document, so up to four are awaited, each
// for at most 60 seconds; after a timeout the condition is asked one last time.
template <typename Condition>
bool waitForPage(EditControl* control, Condition done)
{
    QSignalSpy completes(control, &EditControl::DocumentComplete);
    for (int i = 0; i < 4 && !done(); ++i) {
        if (!completes.wait(60000))
            break;
    }
    return done();
}

using realpage::optionsIn;

} // namespace

TEST(DhtmlPageObjects, NodesColoursAndBodyAttributesRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.html"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
        path), "<!DOCTYPE html><html><head><title>T</title></head><body><!-- note --><p id=a>One</p>"
              "<div><span>Two</span></div></body></html>"));
    DhtmlEditControl control;
    QWidget* view = control.widget();
    view->resize(400, 300);
    view->show();
    ASSERT_FALSE(control.LoadDocument(path).failed());
    ASSERT_TRUE(waitForPage(&control, [&] { return control.CurrentDocumentPath().value == path; }));

    const auto nodes = control.PageNodes();
    ASSERT_TRUE(nodes.ok()) << nodes.error.description.toStdString();
    // Writes the tree as "tag@parent index". The doctype is 0, HTML 1, HEAD 2, TITLE 3, BODY 4,
    // the comment 5, P 6, DIV 7 and SPAN 8, so SPAN reads "SPAN@7". Doctype and comment both
    // appear as "!", and text has no entry of its own.
    QStringList shape;
    for (const EditControl::PageNode& n : nodes.value)
        shape.append(QStringLiteral("%1@%2").arg(n.tagName).arg(n.parentIndex));
    EXPECT_EQ(shape, (QStringList{QStringLiteral("!@-1"), QStringLiteral("HTML@-1"), QStringLiteral("HEAD@1"),
                                  QStringLiteral("TITLE@2"), QStringLiteral("BODY@1"), QStringLiteral("!@4"),
                                  QStringLiteral("P@4"), QStringLiteral("DIV@4"), QStringLiteral("SPAN@7")}));
    EXPECT_EQ(nodes.value[5].outerHtml, QStringLiteral("<!-- note -->"));
    // The HTML is the engine's own writing of the element, not the source: id=a in the file comes
    // back with quotes.
    EXPECT_EQ(nodes.value[6].outerHtml, QStringLiteral("<p id=\"a\">One</p>"));

    // In place: the paragraph; refused: the body, which the map rewrites instead.
    EXPECT_FALSE(control.SetNodeOuterHtml(6, QStringLiteral("<p id=\"a\">Uno</p>")).failed());
    EXPECT_TRUE(control.DocumentHTML().value.contains(QStringLiteral("Uno")));
    EXPECT_TRUE(control.SetNodeOuterHtml(4, QStringLiteral("<body></body>")).failed());
    // The list has nine entries, 0 to 8, so this index names no node and must give an error.
    EXPECT_TRUE(control.SetNodeOuterHtml(999, QStringLiteral("<p></p>")).failed());
    EXPECT_TRUE(control.IsDirty().value);

    // The page sets no background, so the answer is an empty string and not the browser's default
    // colour.
    EXPECT_EQ(control.DocumentColor(QStringLiteral("bgColor")).value, QString());
    EXPECT_FALSE(control.SetDocumentColor(QStringLiteral("bgColor"), QStringLiteral("#ff0000")).failed());
    EXPECT_EQ(control.DocumentColor(QStringLiteral("bgColor")).value.toLower(), QStringLiteral("#ff0000"));
    // Only the known names reach the page.
    EXPECT_TRUE(control.SetDocumentColor(QStringLiteral("title"), QStringLiteral("x")).failed());

    EXPECT_FALSE(control.SetBodyAttribute(QStringLiteral("topMargin"), QStringLiteral("12")).failed());
    EXPECT_EQ(control.BodyAttribute(QStringLiteral("topMargin")).value, QStringLiteral("12"));
    EXPECT_TRUE(control.DocumentHTML().value.contains(QStringLiteral("topmargin=\"12\"")));
    // Through SetBodyAttribute an empty value removes the attribute altogether; WriteBodyAttribute
    // below keeps it, and the wizard's margins depend on that difference.
    EXPECT_FALSE(control.SetBodyAttribute(QStringLiteral("topMargin"), QString()).failed());
    EXPECT_FALSE(control.DocumentHTML().value.contains(QStringLiteral("topmargin")));
    // Written as given, an empty value stays in the page as an empty attribute.
    EXPECT_FALSE(control.WriteBodyAttribute(QStringLiteral("topMargin"), QString()).failed());
    EXPECT_TRUE(control.DocumentHTML().value.contains(QStringLiteral("topmargin=\"\"")));
    // Attributes outside the known names are refused for reading as well as for writing, here an
    // event handler.
    EXPECT_TRUE(control.BodyAttribute(QStringLiteral("onload")).error.failed());
    EXPECT_TRUE(control.WriteBodyAttribute(QStringLiteral("onload"), QStringLiteral("x()")).failed());
}

// The page setup wizard's margins on the web-engine control: each box is written as
// typed on Exit, an emptied box as an empty attribute, and the saved page keeps them.
TEST(PageSetupPage, ExitWritesEveryMarginAsTypedEvenEmpty)
{
    QTemporaryDir dir;
    auto* control = new DhtmlEditControl;
    MainForm form(control, optionsIn(dir));
    form.resize(640, 480);
    QString path = dir.filePath(QStringLiteral("margins.html"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
        path), "<html><head><title>M</title></head>"
              "<body topmargin=\"5\" bottommargin=\"8\" leftmargin=\"3\"><p>Text</p></body></html>"));
    form.DHTMLLoad2(path);
    ASSERT_TRUE(waitForPage(control, [&] { return control->CurrentDocumentPath().value == path; }));

    form.HTMLTags_Click();
    htmleditor::frmWizMeta* setup = nullptr;
    for (auto* window : form.findChildren<htmleditor::frmWizMeta*>())
        if (window->isVisible())
            setup = window;
    ASSERT_NE(setup, nullptr);
    const auto box = [setup](const char* name) { return setup->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    // Checks first that the wizard read the page's margins. Otherwise a box that had been empty
    // from the start would make the clearing below prove nothing.
    ASSERT_EQ(box("txtBottom")->text(), QStringLiteral("8"));
    box("txtTop")->setText(QStringLiteral("12"));
    box("txtBottom")->clear();
    box("txtLeft")->clear();
    // This is the wizard's Exit: it writes the margin boxes to the page, with no separate step to
    // confirm.
    setup->Command2_Click();

    const QString html = control->DocumentHTML().value;
    EXPECT_TRUE(html.contains(QStringLiteral("topmargin=\"12\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("bottommargin=\"\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("leftmargin=\"\""))) << html.toStdString();
    // The page had no right margin and its box was not touched, yet it is written as an empty
    // attribute like the boxes that were cleared.
    EXPECT_TRUE(html.contains(QStringLiteral("rightmargin=\"\""))) << html.toStdString();

    testenv::MessageRecorder boxes;
    form.FileSave_Click();
    EXPECT_TRUE(boxes.shown.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("bottommargin=\"\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("topmargin=\"12\"")) << saved.toStdString();
}

// Edit Source on a selection of the page, the source editor window in "Insert2" and
// its Update Code, against the web-engine control: exactly the range goes and the
// code comes in its place.
TEST(SourceHandBackPage, UpdateCodeReplacesExactlyTheSelectedRange)
{
    QTemporaryDir dir;
    auto* control = new DhtmlEditControl;
    MainForm form(control, optionsIn(dir));
    form.resize(640, 480);
    // Runs a script in the page and waits up to 60 seconds for its result. The application world
    // sees the same document but keeps its variables apart from the page's. A script without a
    // result gives an empty QVariant, so body() turns into an empty string and the comparison
    // fails.
    const auto evaluate = [control](const QString& code) {
        return testenv::runPageScript(control->edit()->view()->page(), code, QWebEngineScript::ApplicationWorld, 60000)
            .value_or(QVariant());
    };
    const auto body = [&] { return evaluate(QStringLiteral("document.body.innerHTML")).toString(); };

    struct Row {
        const char* name;
        const char* page;
        const char* from; // element id and offset in its first text
        int fromOffset;
        const char* to;
        int toOffset;
        const char* code;  // what the editor's text becomes; null leaves it as handed over
        const char* after; // the page's body afterwards; null: as it was
    };
    // The offsets count characters in the element's first text: 2 to 6 in "a-word-b" is "word". In
    // the table row, 5 in "cell one" to 4 in "cell two" selects "one" and the next "cell", so the
    // range begins and ends inside different cells.
    const Row rows[] = {
        {"a word in a paragraph", "<p id=\"p\">a-word-b</p>", "p", 2, "p", 6, "WORD", "<p id=\"p\">a-WORD-b</p>"},
        {"from one cell into the next, unchanged",
         "<table><tbody><tr><td id=\"a\">cell one</td><td id=\"b\">cell two</td></tr></tbody></table>", "a", 5, "b", 4,
         nullptr, nullptr},
        {"across two list items, unchanged", "<ul><li id=\"a\">one</li><li id=\"b\">two</li></ul><p>after</p>", "a", 1,
         "b", 2, nullptr, nullptr},
        {"across two paragraphs, edited", "<p id=\"a\">first para</p><p id=\"b\">second para</p>", "a", 6, "b", 6,
         "<p id=\"a\">FIRST</p><p id=\"b\">SECOND</p>", "<p id=\"a\">first FIRST</p><p id=\"b\">SECOND para</p>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString page = QString::fromUtf8(row.page);
        // Created before the page is set, so the completion cannot slip by between the call and
        // the wait.
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        ASSERT_FALSE(control->SetDocumentHTML(QStringLiteral("<html><head></head><body>") + page +
                                              QStringLiteral("</body></html>"))
                         .failed());
        ASSERT_TRUE(complete.wait(60000));
        // Finds the first text node in each of the two elements (4 is the DOM's filter for text
        // nodes) and makes the range between the two offsets the page's one selection. Earlier
        // ranges are removed first.
        evaluate(QStringLiteral("(function(){function t(id){return document.createTreeWalker("
                                "document.getElementById(id),4).nextNode();}var r=document.createRange();"
                                "r.setStart(t('%1'),%2);r.setEnd(t('%3'),%4);"
                                "var s=getSelection();s.removeAllRanges();s.addRange(r);})()")
                     .arg(QString::fromLatin1(row.from))
                     .arg(row.fromOffset)
                     .arg(QString::fromLatin1(row.to))
                     .arg(row.toOffset));
        ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());

        form.mnuEditObj_Click();   // Edit Source: the selection's markup into the code pane
        form.CommanZoom_MouseDown(1); // the pane's code into the source editor window
        frmCodeEditor* editor = form.codeEditor();
        ASSERT_EQ(form.Tag, QStringLiteral("Insert2"));
        ASSERT_FALSE(editor->CE1->Text().isEmpty());
        // Rows without code hand the markup back as it came. Even where the range cuts through
        // cells or list items, that must leave the page as it was, with no element split or
        // doubled.
        if (row.code)
            editor->CE1->SetText(QString::fromUtf8(row.code));
        const QString code = editor->CE1->Text();
        editor->CmdUpdate_Click();
        // In the last row the range starts after "first " and ends before " para". The code's two
        // paragraphs must join the halves left standing, as "first FIRST" and "SECOND para", and
        // not become paragraphs of their own between them.
        EXPECT_EQ(body(), row.after ? QString::fromUtf8(row.after) : page) << "code: " << code.toStdString();
        // One step of the page's undo gives the page back.
        ASSERT_FALSE(control->ExecCommand(5049, EditControl::kDefault).error.failed());
        EXPECT_EQ(body(), page);
    }
    // The clipboard outlives the form, so it is emptied to keep this test's content from reaching
    // the next one.
    QApplication::clipboard()->clear();
}

TEST_F(MainFormDialogsTest, LinkErrorOpensTheSourceViewOfASavedPage)
{
    loadPage();
    // The control fails after the page was loaded, so the form still knows the page's file and can
    // show the text from there.
    control->dead = true;
    emit control->DisplayChanged();
    control->drain();
    // Set up after the signal has been handled, so it records the boxes of the save alone.
    MessageLog messages;
    form->FileSave_Click();
    EXPECT_EQ(messages.titles, QStringList{QStringLiteral("Connection Error !!!")});
    EXPECT_TRUE(form->codeEditor()->isVisible());
    EXPECT_EQ(editorText(), QString::fromUtf8(kPage)) << "the dead page is shown from its file";
}

// The marquee wizard's swatch starts from the main window's back-colour button,
// from both of its openers, as drawn.
TEST_F(MainFormDialogsTest, MarqueeSwatchStartsFromTheBackColourButton)
{
    auto* back = form->findChild<QToolButton*>(QStringLiteral("cmdColor2"));
    ASSERT_NE(back, nullptr);
    // The lowest byte is red: 0x3080C0 holds blue 30, green 80 and red C0. Read in the usual order
    // the swatch would come out blue instead of orange, which the pixel check would catch.
    back->setProperty("BackColor", 0x3080C0); // stored as blue, green, red
    const QColor expected(0xC0, 0x80, 0x30);
    // The second opener goes through the source editor window. It loads a page first, because the
    // source view needs a saved one and would otherwise ask for a file.
    const std::function<void()> openers[] = {
        [&] { form->HTMLMarque_Click(); },
        [&] {
            loadPage();
            form->HTMLSource_Click();
            form->codeEditor()->findChild<QAction*>(QStringLiteral("Addmarquee"))->trigger();
        },
    };
    for (const auto& open : openers) {
        open();
        htmleditor::frmwizMarquee* wizard = shown<htmleditor::frmwizMarquee>();
        // Fallback for the wizard opened from the source editor, which owns it; this search does
        // not ask whether the window is visible.
        if (!wizard)
            wizard = form->codeEditor()->findChild<htmleditor::frmwizMarquee*>();
        ASSERT_NE(wizard, nullptr);
        auto* swatch = wizard->findChild<QWidget*>(QStringLiteral("backgroundcolor"));
        ASSERT_NE(swatch, nullptr);
        const QImage drawn = swatch->grab().toImage();
        // Reads the pixel in the middle, away from any frame, so the test judges the colour as
        // painted and not a stored property.
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), expected);
        wizard->close();
        // Deleted, not just closed: a search by findChild would still return the first opener's
        // hidden wizard and the second opener would go unchecked.
        delete wizard;
    }
}
