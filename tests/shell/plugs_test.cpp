// The Plugs menu and its options window, the Help and status-bar menus, and the
// tip window, in the real frame offscreen.
#include "tests/shell/fakechildren.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "shell/frmmain.h"
#include "shell/frmoptions.h"
#include "shell/frmtip.h"
#include "shell/plugs.h"
#include "shell/tabstrip.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Where the tests read entries back: the caption of entry n is stored as SetText followed by n,
// its command line as SetPath followed by n.
const QString app = QStringLiteral("Velmora");
const QString section = QStringLiteral("Settings");

// Gives every test its own settings folder and a real frame with fake child windows. A test stores
// its entries first, then builds the frame, acts on it and looks at the menu, the status text or
// the stored values.
class PlugsTest : public ::testing::Test {
protected:
    // The frame keeps a plain pointer to the factory, so the factory is made first and held by the
    // fixture, which outlives the frame in the test's local variable. Call this once per test: a
    // second call would destroy the factory under the first frame.
    std::unique_ptr<frmMain> makeFrame()
    {
        factory = std::make_unique<FakeFactory>();
        auto frame = std::make_unique<frmMain>(store(), platform::Launcher(installDir.path()), factory.get());
        frame->MDIForm_Load(QString());
        // Loading may already open browsers; forgetting them lets a test count from zero.
        factory->browsers.clear();
        return frame;
    }
    // A new store over the same folder at each call, so a check reads what was really saved and
    // not what the frame holds in memory.
    platform::SettingsStore store() const { return platform::SettingsStore(settingsDir.path()); }
    // Writes through a store of its own, so the tests call it before makeFrame and the frame finds
    // the entry when it loads.
    void setEntry(int n, const QString& caption, const QString& path)
    {
        platform::SettingsStore s = store();
        shell::Plugs::write(s, n, shell::Plugs::Entry{caption, path});
    }
    // The frame opens the options window itself and the test has no pointer to it, so it is found
    // by object name. topLevelWidgets() returns its list by value, and closing a window does not
    // disturb the loop.
    static void closeOptions()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmOptions"))
                w->close();
        QApplication::processEvents();
    }

    QTemporaryDir settingsDir;
    // Nothing is installed here, which is why the frame finds no updater to start.
    QTemporaryDir installDir;
    std::unique_ptr<FakeFactory> factory;
};

TEST_F(PlugsTest, AnEntryShowsFromFourCharactersOfCommandLine)
{
    // Entries 1 and 2 lie on either side of the limit, with 3 and 4 characters. The caption has no
    // say: "three" is the longer one and still stays hidden. Entry 3 is never stored and counts as
    // empty.
    setEntry(1, QStringLiteral("three"), QStringLiteral("abc"));
    setEntry(2, QStringLiteral("four"), QStringLiteral("abcd"));
    setEntry(20, QStringLiteral("last"), QStringLiteral("/usr/bin/true"));
    auto frame = makeFrame();
    EXPECT_FALSE(frame->mnuPlug(1)->isVisible());
    EXPECT_TRUE(frame->mnuPlug(2)->isVisible());
    EXPECT_EQ(frame->mnuPlug(2)->text(), QStringLiteral("four"));
    // The action carries the command line itself, while its text is the caption.
    EXPECT_EQ(frame->mnuPlug(2)->property("tag").toString(), QStringLiteral("abcd"));
    EXPECT_TRUE(frame->mnuPlug(20)->isVisible());
    EXPECT_FALSE(frame->mnuPlug(3)->isVisible());
}

TEST_F(PlugsTest, AStoredCommandLineStartsItsProgramWithItsArguments)
{
    QTemporaryDir tools;
    // The blank in the folder name is the point of the test: cutting at the first blank would try
    // to start a program that ends in "my".
    const QString folder = QDir(tools.path()).filePath(QStringLiteral("my tools"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testenv::installRecorder(folder, QStringLiteral("t")));
    const QString record = QDir(tools.path()).filePath(QStringLiteral("starts.txt"));
    // A started program inherits the environment, so the variable must be set before the first
    // trigger.
    qputenv("VELMORA_RECORD_FILE", record.toLocal8Bit());
    // Quoted or not (the browse button stores the path as chosen), a path with blanks starts.
    setEntry(3, QStringLiteral("Tool"), QStringLiteral("\"%1/t\" --flag").arg(folder));
    setEntry(5, QStringLiteral("Unquoted"), QStringLiteral("%1/t --other").arg(folder));
    // Here the whole text is the program's path, and it must start with no arguments.
    setEntry(6, QStringLiteral("Chosen"), QStringLiteral("%1/t").arg(folder));
    auto frame = makeFrame();
    const std::pair<int, QStringList> rows[] = {
        {3, {QStringLiteral("--flag")}}, {5, {QStringLiteral("--other")}}, {6, {}}};
    for (const auto& [n, arguments] : rows) {
        SCOPED_TRACE(n);
        frame->mnuPlug(n)->trigger();
        // The program runs as a process of its own, so its record has to be waited for.
        const QList<QStringList> starts = testenv::waitForStarts(record, 1);
        // Each round expects one start; a record left behind would be taken for the start of the
        // next entry.
        QFile::remove(record);
        // Ends the test on a failed start, since first() needs an element; the status text then
        // tells the reason.
        ASSERT_EQ(starts.size(), 1) << frame->statusText().toStdString();
        EXPECT_EQ(starts.first(), arguments);
    }
    // The environment belongs to the whole process and would reach the tests that follow.
    qunsetenv("VELMORA_RECORD_FILE");
    closeOptions();
}

TEST_F(PlugsTest, AMissingProgramIsReportedByNameAndOpensTheOptions)
{
    setEntry(4, QStringLiteral("Gone"), QStringLiteral("/no/such/program --x"));
    auto frame = makeFrame();
    frame->mnuPlug(4)->trigger();
    EXPECT_TRUE(frame->statusText().contains(QStringLiteral("/no/such/program"))) << frame->statusText().toStdString();
    // The message starts freely, with the program's name in it, but its end is compared to the
    // letter, odd spelling included.
    EXPECT_TRUE(frame->statusText().endsWith(QStringLiteral("Locate Your Application from quarn setup : Quarn call Tools !!!")));
    bool shown = false;
    // Existing is not enough: the window must also be visible, as it would be for a user sent
    // there to correct the entry.
    for (QWidget* w : QApplication::topLevelWidgets())
        shown = shown || (w->objectName() == QLatin1String("frmOptions") && w->isVisible());
    // An EXPECT, so the window is closed even when this check fails.
    EXPECT_TRUE(shown);
    closeOptions();
}

TEST_F(PlugsTest, RemovePlugMatchesNamesExactly)
{
    // Entries 1 and 9 carry the name itself; 2 differs in case and 10 by a blank at the end, so
    // both must survive.
    setEntry(1, QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"));
    setEntry(2, QStringLiteral("editor"), QStringLiteral("/usr/bin/other"));
    setEntry(9, QStringLiteral("Editor"), QStringLiteral("/usr/bin/third"));
    setEntry(10, QStringLiteral("Editor "), QStringLiteral("/usr/bin/fourth"));
    auto frame = makeFrame();
    {
        // Collects the boxes while this block runs: one for each removed entry, in the order of
        // their numbers.
        testenv::MessageRecorder boxes;
        auto* options = new frmOptions(*frame);
        options->TextPlug()->setText(QStringLiteral("Editor"));
        options->Command9_Click();
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown.at(0).text, QStringLiteral("Removing Plug Link 1: Editor"));
        EXPECT_EQ(boxes.shown.at(1).text, QStringLiteral("Removing Plug Link 9: Editor"));
        for (const auto& box : boxes.shown)
            EXPECT_EQ(box.title, QStringLiteral("Velmora")) << "the box carries the program's title";
    }
    // The frame was built before the removal, so its menu has to follow without being loaded
    // again.
    EXPECT_FALSE(frame->mnuPlug(1)->isVisible());
    EXPECT_FALSE(frame->mnuPlug(9)->isVisible());
    EXPECT_TRUE(frame->mnuPlug(2)->isVisible());
    EXPECT_TRUE(frame->mnuPlug(10)->isVisible());
    // A fresh store shows that the entry is gone from the settings and not just from the menu.
    EXPECT_TRUE(store().value(app, section, QStringLiteral("SetPath1")).isEmpty());

    // An empty name removes nothing, though unused entries have empty captions.
    auto* options = new frmOptions(*frame);
    options->TextPlug()->setText(QString());
    options->Command9_Click();
    EXPECT_TRUE(frame->mnuPlug(2)->isVisible());
    EXPECT_EQ(store().value(app, section, QStringLiteral("SetText2")), QStringLiteral("editor"));
    QApplication::processEvents();
}

TEST_F(PlugsTest, ApplyWritesTheFirstEightEntriesAndBrowsingKeepsTypedPaths)
{
    setEntry(1, QStringLiteral("Old"), QStringLiteral("/usr/bin/old"));
    // Lies beyond the eight entries that Apply writes, so it must come through unchanged.
    setEntry(12, QStringLiteral("Kept"), QStringLiteral("/usr/bin/kept"));
    auto frame = makeFrame();
    QString answer;
    // Takes the place of the file dialog. It refers to answer instead of copying it, so a later
    // assignment changes the next choice; an empty answer means the dialog was cancelled.
    auto* options = new frmOptions(*frame, [&answer](QWidget*) { return answer; });
    EXPECT_EQ(options->Text(1)->text(), QStringLiteral("Old"));
    options->Path(2)->setText(QStringLiteral("/typed/path"));
    options->Command_Click(2); // cancelled
    EXPECT_EQ(options->Path(2)->text(), QStringLiteral("/typed/path"));
    answer = QStringLiteral("/chosen/tool");
    options->Command_Click(2);
    EXPECT_EQ(options->Path(2)->text(), QStringLiteral("/chosen/tool"));
    options->Text(2)->setText(QStringLiteral("Chosen"));
    // Clearing both fields empties the entry; its command line is then shorter than four
    // characters, and Apply hides it.
    options->Text(1)->clear();
    options->Path(1)->clear();
    options->cmdApply_Click();
    EXPECT_FALSE(frame->mnuPlug(1)->isVisible());
    EXPECT_TRUE(frame->mnuPlug(2)->isVisible());
    EXPECT_EQ(frame->mnuPlug(2)->text(), QStringLiteral("Chosen"));
    EXPECT_TRUE(frame->mnuPlug(12)->isVisible()) << "entries past 8 are never written by Apply";
    EXPECT_EQ(store().value(app, section, QStringLiteral("SetPath2")), QStringLiteral("/chosen/tool"));
    QApplication::processEvents();
}

TEST_F(PlugsTest, TipWindowShowsTipsAndExplainsAMissingFile)
{
    const QString file = frmTip::tipFile();
    QDir().mkpath(QFileInfo(file).path());
    // The first part needs the file to be absent, so one left from earlier is removed.
    QFile::remove(file);
    {
        // The second argument picks the tip: it gets the number of tips and returns one counted
        // from 1.
        frmTip tip(nullptr, [](int) { return 1; });
        EXPECT_TRUE(tip.tipText().startsWith(QStringLiteral("That the TIPOFDAY.TXT file was not found? \r\n\r\n")));
        tip.cmdNextTip_Click();
        EXPECT_TRUE(tip.tipText().startsWith(QStringLiteral("That the TIPOFDAY.TXT")));
    }
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Three tips, as the line end after the last one does not start a fourth. The empty line in
    // the middle counts.
    out.write("first tip\r\n\r\nthird tip\r\n");
    out.close();
    // The constructor takes the first pick and each cmdNextTip_Click another, so the list is used
    // up exactly: third tip, empty line, first tip. One more click would take from an empty list.
    QList<int> picks{3, 2, 1};
    frmTip tip(nullptr, [&picks](int count) {
        EXPECT_EQ(count, 3);
        return picks.takeFirst();
    });
    EXPECT_EQ(tip.tipText(), QStringLiteral("third tip"));
    tip.cmdNextTip_Click();
    EXPECT_EQ(tip.tipText(), QString()) << "an empty line is a tip of its own";
    tip.cmdNextTip_Click();
    EXPECT_EQ(tip.tipText(), QStringLiteral("first tip"));

    // An existing file of no length is not a missing one: the tip is empty, without the
    // explanation.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.close();
    frmTip empty(nullptr);
    EXPECT_TRUE(empty.tipText().isEmpty());
    // The path does not come from the fixture's temporary folders, so they would not take the file
    // away with them.
    QFile::remove(file);
}

TEST_F(PlugsTest, StatusMenuAndStatusLineClicks)
{
    auto frame = makeFrame();
    frame->setStatusText(QStringLiteral("http://example.org/page"));
    // The actions are found by object name. The order matters: copying leaves the text in place,
    // mnuScan then puts it in the tag, and cutting comes last because it empties the line.
    frame->findChild<QAction*>(QStringLiteral("mnuStatus1_2"))->trigger(); // copy
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://example.org/page"));
    frame->findChild<QAction*>(QStringLiteral("mnuScan"))->trigger();
    EXPECT_EQ(frame->statusTag(), QStringLiteral("http://example.org/page"));
    frame->findChild<QAction*>(QStringLiteral("mnuStatus1_1"))->trigger(); // cut
    EXPECT_TRUE(frame->statusText().isEmpty());
    QApplication::clipboard()->setImage(QImage(2, 2, QImage::Format_RGB32));
    // Cutting has already emptied the line, so it gets a text again; otherwise the check below
    // would hold even if pasting did nothing. A picture offers no text, and pasting it leaves the
    // line empty.
    frame->setStatusText(QStringLiteral("x"));
    frame->findChild<QAction*>(QStringLiteral("mnuStatus1_3"))->trigger(); // paste a picture
    EXPECT_TRUE(frame->statusText().isEmpty());
}

TEST_F(PlugsTest, HelpOpensTheSuitesPagesAndUpdatesFallBackToTheDownloadPage)
{
    auto frame = makeFrame();
    frame->mnuHelpWizard()->setChecked(false);
    frame->findChild<QAction*>(QStringLiteral("nmuHelpFast"))->trigger();
    // Stops here if no browser was opened, because last() needs one.
    ASSERT_EQ(factory->browsers.size(), 1);
    EXPECT_EQ(factory->browsers.last()->starting, platform::Folders::suitePath(QStringLiteral("Help/Orbisk/index.htm")));
    // The new page's tab is the last one, hence count() - 1.
    EXPECT_EQ(frame->tabMain()->picture(frame->tabMain()->count() - 1), 18);
    frame->findChild<QAction*>(QStringLiteral("mnuHelpLive"))->trigger(); // no Renewick here
    ASSERT_EQ(factory->browsers.size(), 2);
    EXPECT_EQ(factory->browsers.last()->starting, frame->suiteUpdatePage());
    frame->findChild<QAction*>(QStringLiteral("nmuHelpHome"))->trigger();
    EXPECT_EQ(factory->browsers.last()->starting, frame->suiteHomePage());
}

} // namespace
