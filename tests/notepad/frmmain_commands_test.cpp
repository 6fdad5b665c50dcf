// Scrivane's window reaching its commands: the Edit items Date and time and
// Find and Replace, the Print, Find and Mail it buttons, the Tools captions, and
// the find and date dialogs editing through the window's keystroke undo.
#include "notepad/clsundo.h"
#include "notepad/commands/frmdate.h"
#include "notepad/commands/frmfind.h"
#include "notepad/commands/notepadcommands.h"
#include "notepad/frmmain.h"

#include "platform/widgets/richtextbox.h"
#include "platform/widgets/windowplacement.h"
#include "about/frmabout.h"
#include "tests/shell/waitfor.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QImage>
#include <QTextDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using notepad::frmMain;

using namespace scrivane;

// Drives a real frmMain through its menu items, toolbar buttons and child dialogs, then checks
// what reached the text, the undo record and the outside world. The fixture builds a window over a
// settings store in its own temporary folder and waits for the first paint before a test body
// runs. Tests swap the hooks of commands() (dialog runners, clock, openers) for lambdas, so
// nothing waits for a user or starts another program. Those hooks must be in place before the item
// that uses them is triggered.
struct CommandsWiring : ::testing::Test {
    QTemporaryDir dir;
    // Built from dir's path, so dir has to stay declared above it.
    platform::SettingsStore store{dir.filePath("config")};
    std::unique_ptr<frmMain> window;

    void SetUp() override
    {
        // Not on top, so no window stays above the others after the test.
        store.setBool(frmMain::kApp, frmMain::kSection, "mnuViewTop", false);
        frmMain::Services services;
        services.settings = store;
        // Reports success without launching anything.
        services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
        window = std::make_unique<frmMain>(QString(), std::move(services));
        window->show();
        // The window finishes starting up at its first paint. If that never comes, the failed
        // assertion keeps the test body from running.
        ASSERT_TRUE(waitFor([&] { return !window->FirstPaint; }));
    }
    void TearDown() override
    {
        // Clears the flag so that closing has no changes to ask about; the recorder answers No to
        // a box that comes all the same.
        window->DocumentChanged = false;
        testenv::MessageRecorder answers(platform::MsgAnswer::No);
        window->close();
        window.reset();
    }
    // Finds the dialog by object name among the window's children. It is null until a command has
    // made one, so callers assert it before use.
    frmFind* findDialog() { return window->findChild<frmFind*>("frmFind"); }
};

TEST_F(CommandsWiring, TheItemsAndButtonsAreLiveAndTheToolsNamed)
{
    EXPECT_TRUE(window->mnuEdit(14)->isEnabled());
    EXPECT_TRUE(window->mnuEdit(15)->isEnabled());
    for (int button : {4, 16, 18})
        EXPECT_TRUE(window->tbButton(button)->isEnabled()) << button;
    const QStringList captions{"Quarn Capture", "Quarn Web Edit", "Quarn Source Edit", "Quarn Calculator",
                               "Quarn CSS Edit", "Quarn Hex Edit"};
    // mnuTools is used from index 1 while captions starts at 0: item 1 is compared with
    // captions[0], item 6 with captions[5].
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(window->mnuTools[std::size_t(i)]->text(), captions[i - 1]);
}

TEST_F(CommandsWiring, TheMenuItemsReachTheirCommands)
{
    window->RTF()->setText("one two");
    {
        testenv::MessageRecorder boxes;
        window->mnuFormatStats->trigger();
        window->mnuFileProperties->trigger();
        ASSERT_EQ(boxes.shown.size(), 2);
        // Statistics and Properties open with the same lines for an unsaved text; "one two" gives
        // the 2 words.
        for (const auto& shown : boxes.shown) {
            EXPECT_EQ(shown.title, "Quarn Pad ");
            EXPECT_TRUE(shown.text.startsWith("File not yet saved.\r\nWords :2\r\n"));
        }
    }
    QStringList dialogs;
    // Stands in for running a dialog: notes its object name and answers as if cancelled.
    window->commands().dialogs().runner = [&](QDialog& d) {
        dialogs.append(d.objectName());
        return int(QDialog::Rejected);
    };
    // One function behind all three hooks gives a single list, so the check below also covers the
    // order of the five commands.
    window->commands().printRunner = window->commands().assocRunner = window->commands().dialogs().runner;
    window->mnuFormatFont->trigger();
    window->mnuFormatBackcolor->trigger();
    window->mnuFilePageSetup->trigger();
    window->mnuFilePrint->trigger();
    window->mnuFileAssociations->trigger();
    EXPECT_EQ(dialogs, (QStringList{"FontDialog", "ColorDialog", "PageSetupDialog", "PrintDialog", "frmAssoc"}));
    QString opened;
    window->commands().openUrl = [&](const QString& url) {
        opened = url;
        return platform::LaunchResult{true, {}};
    };
    window->mnuHelpHome->trigger();
    EXPECT_EQ(opened, "https://velmora.example/");
}

TEST_F(CommandsWiring, AboutShowsTheSuitesBoxOnTopWithoutOwner)
{
    ASSERT_TRUE(window->mnuAbout->isEnabled());
    window->mnuAbout->trigger();
    auto* box = qobject_cast<frmAbout*>(QApplication::activeWindow());
    // The box has no parent, so it can't be looked up under the window; a visible one among the
    // top-level widgets takes precedence over the active window.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<frmAbout*>(w); about && about->isVisible())
            box = about;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->program(), AboutProgram::Scrivane);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(platform::isTopmost(box));
    // Nothing owns the box, so TearDown's closing of the window would leave it open.
    box->close();
}

TEST_F(CommandsWiring, ReplaceAllFromTheFindButtonUndoesOneReplacementAtATime)
{
    window->RTF()->setText("gamma one gamma two gamma");
    // Empties the undo record, so what is counted later comes from the replacements alone.
    window->Undo()->Reset();
    window->RTF()->select(0, 5);
    window->tbButton(16)->trigger();
    frmFind* find = findDialog();
    ASSERT_NE(find, nullptr);
    // The button carries the selection, characters 0 to 4, into the search field.
    EXPECT_EQ(find->cboFind->currentText(), "gamma");
    find->cboReplace->setEditText("GAMMA!");
    {
        testenv::MessageRecorder boxes;
        find->cmdReplaceAll->click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.first().text, "3 items replaced");
    }
    EXPECT_EQ(window->RTF()->Text(), "GAMMA! one GAMMA! two GAMMA!");
    EXPECT_TRUE(window->DocumentChanged);
    EXPECT_FALSE(window->BulkUpdate);
    EXPECT_TRUE(window->mnuEdit(0)->isEnabled());
    // Undo runs from the last replacement back: the third "gamma" returns first, and two more
    // undos restore the rest.
    window->Undo()->Undo();
    EXPECT_EQ(window->RTF()->Text(), "GAMMA! one GAMMA! two gamma");
    window->Undo()->Undo();
    window->Undo()->Undo();
    EXPECT_EQ(window->RTF()->Text(), "gamma one gamma two gamma");
    EXPECT_FALSE(window->Undo()->canUndo());

    // After a typed edit: the replacements are undone first, then the edit.
    window->RTF()->setSelStart(0);
    QTest::keyClick(window->RTF(), Qt::Key_X);
    {
        testenv::MessageRecorder boxes;
        // The dialog is still open with its earlier search and replacement. Whole word is not
        // ticked, so the "gamma" in "xgamma" is replaced too.
        find->cmdReplaceAll->click();
    }
    EXPECT_EQ(window->RTF()->Text(), "xGAMMA! one GAMMA! two GAMMA!");
    // Three undos for the three replacements; the fourth, below, removes the typed x.
    for (int i = 0; i < 3; ++i)
        window->Undo()->Undo();
    EXPECT_EQ(window->RTF()->Text(), "xgamma one gamma two gamma");
    window->Undo()->Undo();
    EXPECT_EQ(window->RTF()->Text(), "gamma one gamma two gamma");
    EXPECT_FALSE(window->Undo()->canUndo());
    find->close();
}

TEST_F(CommandsWiring, ReplaceAllChangesTheDocumentOnceWhateverTheNumberOfMatches)
{
    // Each change of the document lays out everything after it again: one
    // change per replacement made Replace All quadratic in the text's size.
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Gamma gamma gammas x_gamma gamma\r\n");
    window->RTF()->setText(text);
    window->Undo()->Reset();
    window->mnuEdit(15)->trigger();
    frmFind* find = findDialog();
    ASSERT_NE(find, nullptr);
    find->cboFind->setEditText("gamma");
    find->cboReplace->setEditText("G\r\n");
    // With case and whole word on, "Gamma", "gammas" and "x_gamma" don't match. That leaves 2
    // matches a line, 800 in 400 lines.
    find->ChCase->setChecked(true);
    find->ChWord->setChecked(true);
    QSignalSpy changes(window->RTF()->document(), &QTextDocument::contentsChange);
    {
        testenv::MessageRecorder boxes;
        find->cmdReplaceAll->click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.first().text, "800 items replaced");
    }
    EXPECT_EQ(changes.count(), 1);
    // The view lays the changed text out again as it does a loaded one: what
    // it draws is what a view laid out from scratch draws.
    QTextDocument* doc = window->RTF()->document();
    // Must be grabbed before the document is marked dirty, or both images would show the fresh
    // layout.
    const QImage drawn = window->RTF()->viewport()->grab().toImage();
    doc->markContentsDirty(0, doc->characterCount());
    const QImage fresh = window->RTF()->viewport()->grab().toImage();
    EXPECT_EQ(drawn, fresh);
    // True when some pixel differs from the top left one. Without this check two blank images
    // would pass as equal.
    const auto inked = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(fresh)) << "no text drawn";
    QString expected;
    for (int i = 0; i < 400; ++i)
        expected += QStringLiteral("Gamma G\r\n gammas x_gamma G\r\n\r\n");
    EXPECT_EQ(window->RTF()->Text(), expected);
    // The single document change is still recorded as 800 separate undo steps.
    EXPECT_EQ(window->Undo()->UndoCount(), 800);
    window->Undo()->Undo();
    EXPECT_TRUE(window->RTF()->Text().endsWith("Gamma G\r\n gammas x_gamma gamma\r\n"));
    // Only the last of the 800 replacements was taken back.
    EXPECT_EQ(window->RTF()->Text().count("G\r\n"), 799);
    find->close();
}

TEST_F(CommandsWiring, DateAndTimeInsertsThroughTheUndo)
{
    // A fixed clock and locale keep the listed formats the same on every day and machine.
    window->commands().clock = [] { return QDateTime(QDate(2005, 4, 12), QTime(9, 5, 7)); };
    window->commands().locale = QLocale("en_GB");
    window->RTF()->setText("x");
    window->Undo()->Reset();
    window->RTF()->setSelStart(1);
    window->mnuEdit(14)->trigger();
    frmDate* date = window->commands().dateDialog();
    ASSERT_NE(date, nullptr);
    // Rows count from 0, so this is the fourth entry, the one giving 2005-04-12.
    date->List1->setCurrentRow(3);
    date->cmdOK->click();
    EXPECT_EQ(window->RTF()->Text(), "x2005-04-12\r\n");
    // The date and the line break after it go in as one undo step.
    window->Undo()->Undo();
    EXPECT_EQ(window->RTF()->Text(), "x");
}

TEST_F(CommandsWiring, ThePrintAndMailButtonsRunTheirCommands)
{
    window->RTF()->setText("Body text");
    window->RTF()->select(0, 4);
    bool printShown = false;
    window->commands().printRunner = [&](QDialog& d) {
        // Selected text must make the print dialog start on the Selection range. The cast relies
        // on the print command passing a QPrintDialog.
        printShown = static_cast<QPrintDialog&>(d).printRange() == QAbstractPrintDialog::Selection;
        return int(QDialog::Rejected);
    };
    window->tbButton(4)->trigger();
    EXPECT_TRUE(printShown);

    QString opened;
    // Keeps the mail's files inside the test's temporary folder.
    window->commands().mailFolder = dir.filePath("mail");
    window->commands().mailOpener = [&](const QString& path) {
        opened = path;
        return platform::LaunchResult{true, {}};
    };
    window->tbButton(18)->trigger();
    EXPECT_TRUE(opened.endsWith("~temp.eml"));
    // The message goes with two copies of the document, one rich text and one plain, both already
    // written when the trigger returns.
    EXPECT_TRUE(QFile::exists(dir.filePath("mail/default.rtf")));
    EXPECT_TRUE(QFile::exists(dir.filePath("mail/default.txt")));
}

} // namespace
