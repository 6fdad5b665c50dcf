// The frame driven offscreen with stand-in children: start-up, shut-down and
// its settings, the tab strip, the status line and the assistant.
#include "tests/shell/childgeometry.h"
#include "tests/shell/fakechildren.h"
#include "tests/shell/waitfor.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"

#include "platform/widgets/dpi.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/core/twips.h"
#include "shell/assistant.h"
#include "shell/childtabtext.h"
#include "shell/frameclientarea.h"
#include "shell/frmmain.h"
#include "shell/module1.h"
#include "shell/module1status.h"
#include "shell/module1windows.h"
#include "shell/tabstrip.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

#include <gtest/gtest.h>

namespace {

const QString app = QStringLiteral("Velmora");
const QString section = QStringLiteral("Settings");

// Puts the shipped character file into the suite root for as long as it lives.
class CharacterFile {
public:
    CharacterFile()
    {
        // QFile::copy creates no folders, so the target folder has to exist first; mkpath also
        // succeeds when it already does.
        QDir().mkpath(platform::Folders::suitePath(QStringLiteral("Help")));
        // QFile::copy refuses to overwrite, so a file left in the root would make the copy fail.
        QFile::remove(path());
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Help/Help.dat"), path());
    }
    ~CharacterFile() { QFile::remove(path()); }
    // A copy's destructor would remove the file while the first object still relies on it.
    CharacterFile(const CharacterFile&) = delete;
    CharacterFile& operator=(const CharacterFile&) = delete;
    static QString path() { return platform::Folders::suitePath(QStringLiteral("Help/Help.dat")); }
};

// Gives each test its own settings and install folders, and builds frames whose children come from
// a FakeFactory. The suite root is not part of the fixture: tests share it, so whatever they put
// there has to be removed again.
class FrameTest : public ::testing::Test {
protected:
    // Replaces the factory, which the previous frame still points to, so an earlier frame must be
    // destroyed before the next call. Tests that build several frames therefore keep each one in
    // its own block or loop round. The frame is returned neither loaded nor shown; the test
    // decides on both.
    std::unique_ptr<frmMain> makeFrame(bool documents = false)
    {
        factory = std::make_unique<FakeFactory>(documents);
        auto frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                               platform::Launcher(installDir.path()), factory.get());
        return frame;
    }
    // Builds a separate store object on the folder the frame uses, so a test can prepare settings
    // before a frame exists and read them after it has closed.
    platform::SettingsStore store() const { return platform::SettingsStore(settingsDir.path()); }
    QString stored(const char* key) const { return store().value(app, section, QString::fromLatin1(key)); }
    // Stored geometry is in twips, 1440 to the inch. At 96 dpi one pixel is 15 twips, so 11000 by
    // 6500 twips come to about 733 by 433 pixels. Using the frame's own dpi keeps the expectation
    // right on other displays.
    static QRect pixels(const frmMain& frame, const QRect& twips)
    {
        return platform::twipsToPixels(twips, platform::logicalDpi(&frame));
    }

    // Shared by the frames of one test, so a second frame sees what the first one stored, and
    // removed with the fixture, so nothing carries over to the next test.
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    // The frame only borrows this pointer. As a fixture member the factory outlives a frame held
    // in a local variable of the test body.
    std::unique_ptr<FakeFactory> factory;
};

// With nothing stored, the frame must fall back on its defaults: position 500, 500 and size 11000
// by 6500 twips, with the tabs bar, wizard and progress items checked and popups on. An empty
// command line leads to the home page.
TEST_F(FrameTest, FirstStartPlacesFrameAndOpensHomePage)
{
    // Needed for the wizard item to stay checked, since start-up unchecks it when the file is
    // missing. Declared before the frame, it is destroyed after it, so the file is there for the
    // frame's whole life.
    CharacterFile character;
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();

    EXPECT_EQ(frame->objectName(), QStringLiteral("frmMain"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora Vantix"));
    EXPECT_EQ(QRect(frame->pos(), frame->size()), pixels(*frame, QRect(500, 500, 11000, 6500)));
    EXPECT_TRUE(frame->mnuTabsBar()->isChecked());
    EXPECT_TRUE(frame->mnuHelpWizard()->isChecked());
    EXPECT_TRUE(frame->mnuViewProgress()->isChecked());
    EXPECT_EQ(frame->popupMode(), frmMain::PopupMode::On);

    // ASSERT rather than EXPECT, because first() on an empty list is undefined behaviour.
    ASSERT_EQ(factory->browsers.size(), 1);
    FakeBrowser* home = factory->browsers.first();
    EXPECT_EQ(home->calls, QStringList{QStringLiteral("GoHome")});
    EXPECT_TRUE(home->starting.isEmpty());
    EXPECT_TRUE(frame->mycommand.isEmpty());

    shell::TabStrip* tabs = frame->tabMain();
    // Tab 0 is the fixed "Paint" tab, so the first child window gets tab 1.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->key(0), QStringLiteral("Paint"));
    EXPECT_EQ(tabs->picture(0), 1);
    EXPECT_EQ(tabs->key(1), shell::ChildTabText::key(frame->handleText(home)));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Home Page"));
    // Picture 5 goes with the home page; a window opened on a file from the command line gets 2.
    EXPECT_EQ(tabs->picture(1), 5);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(frame->subWindow(home)->isVisible());
    EXPECT_EQ(frame->activeChild(), home);
}

// A suite root that cannot be written (here named below a file, as a full disk leaves
// it without its files) is said at the start, naming the root, and the assistant's
// absence is put down to it: not left to a page that cannot be found.
TEST_F(FrameTest, ARootThatCannotBeWrittenIsNamedAtTheStart)
{
    QTemporaryDir dir;
    // No folder can be made below a regular file, whatever rights the user has. A read-only folder
    // would not stop a test run as root.
    QFile plain(dir.filePath(QStringLiteral("plain file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString root = dir.filePath(QStringLiteral("plain file/root"));
    const QByteArray saved = qgetenv("VELMORA_HOME");
    qputenv("VELMORA_HOME", QFile::encodeName(root));
    {
        // The message appears during MDIForm_Load, so the recorder has to be in place before it.
        testenv::MessageRecorder messages;
        auto frame = makeFrame();
        frame->MDIForm_Load(QString());
        const auto said = [&](const QString& text) { return text.contains(root) && text.contains("could not be written"); };
        ASSERT_FALSE(messages.shown.isEmpty());
        EXPECT_TRUE(said(messages.shown[0].text)) << messages.shown[0].text.toStdString();
        // The character file cannot be in such a root either, so the wizard goes off. The status
        // line must then give the unwritable root as the reason, not the install hint that
        // MissingCharacterTurnsTheWizardOffAndSaysSo expects.
        EXPECT_FALSE(frame->mnuHelpWizard()->isChecked());
        EXPECT_TRUE(said(frame->statusText())) << frame->statusText().toStdString();
    }
    qputenv("VELMORA_HOME", saved);
}

// The argument is padded with spaces and wrapped in quotes, and the file name has a space of its
// own. The frame has to strip the former and keep the latter, so that the command, the start
// address, the navigation and the tab's tooltip all equal the bare path.
TEST_F(FrameTest, CommandLineFileOpensOneBrowserWindowOnItsLongPath)
{
    QTemporaryDir pages;
    const QString page = QDir(pages.path()).filePath(QStringLiteral("start page.htm"));
    QFile file(page);
    // The file has to exist: a path to no file makes start-up open the home page instead, as the
    // next test shows.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto frame = makeFrame();
    frame->MDIForm_Load(QStringLiteral(" \"") + page + QStringLiteral("\" "));
    ASSERT_EQ(factory->browsers.size(), 1);
    EXPECT_EQ(frame->mycommand, page);
    // The whole list is compared, so a GoHome before or after the navigation would fail here too.
    EXPECT_EQ(factory->browsers.first()->calls, QStringList{QStringLiteral("Navigate ") + page});
    EXPECT_EQ(factory->browsers.first()->starting, page);
    EXPECT_EQ(frame->tabMain()->picture(1), 2);
    EXPECT_EQ(frame->tabMain()->tabToolTip(1), page);
}

// A web address on the command line is treated like a path to a missing file: it is dropped, and
// the home page opens in its place.
TEST_F(FrameTest, CommandLineThatNamesNothingOpensOnlyTheHomePage)
{
    for (const QString& given : {QStringLiteral("/no/such/page.htm"), QStringLiteral("http://example.org/")}) {
        SCOPED_TRACE(given.toStdString());
        // The frame of the previous round is gone by now, and the new factory starts with empty
        // lists, so the expected count is 1 in both rounds.
        auto frame = makeFrame();
        frame->MDIForm_Load(given);
        ASSERT_EQ(factory->browsers.size(), 1);
        EXPECT_EQ(factory->browsers.first()->calls, QStringList{QStringLiteral("GoHome")});
        EXPECT_EQ(frame->tabMain()->picture(1), 5);
    }
}

// Starts three frames on the same folders. The first finds the file and shows it; the second finds
// the file but also a SetBackground of NONE, which wins; the third has neither file nor setting
// and stays plain.
TEST_F(FrameTest, BackgroundPictureComesFromTheTempFolder)
{
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp/Background.bmp"));
    // QImage::save does not create missing folders.
    QDir().mkpath(platform::Folders::suitePath(QStringLiteral("Temp")));
    // The size is what identifies the picture later, where 40 by 30 is compared.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path, "BMP"));
    {
        auto frame = makeFrame();
        frame->MDIForm_Load(QString());
        EXPECT_EQ(frame->mdiArea()->picture().size(), QSize(40, 30));
    }
    store().setValue(app, section, QStringLiteral("SetBackground"), QStringLiteral("NONE"));
    {
        auto frame = makeFrame();
        frame->MDIForm_Load(QString());
        EXPECT_TRUE(frame->mdiArea()->picture().isNull());
    }
    // Both the file and the setting go, so that in the third start the missing file alone explains
    // the plain background. It also keeps the picture out of later tests, which use the same suite
    // root.
    QFile::remove(path);
    store().remove(app, section, QStringLiteral("SetBackground"));
    {
        auto frame = makeFrame();
        frame->MDIForm_Load(QString());
        EXPECT_TRUE(frame->mdiArea()->picture().isNull()) << "no file, the plain background";
    }
}

// A frame that was not moved must write back the very numbers it read. Converting its pixel
// position would lose some: at 96 dpi 1237 twips are 82.47 pixels, and 82 pixels turn back into
// 1230 twips, so the frame would creep a little with each run.
TEST_F(FrameTest, ClosingWritesEveryKeyAndGeometryWithoutDrift)
{
    CharacterFile character;
    {
        platform::SettingsStore s = store();
        s.setValue(app, section, QStringLiteral("MainLeft"), QStringLiteral("1237"));
        s.setValue(app, section, QStringLiteral("MainTop"), QStringLiteral("611"));
        s.setValue(app, section, QStringLiteral("MainWidth"), QStringLiteral("9883"));
        s.setValue(app, section, QStringLiteral("MainHeight"), QStringLiteral("5431"));
        s.setValue(app, section, QStringLiteral("mnuTabsBar"), QStringLiteral("False"));
        // The popup mode is kept as separate True/False keys. ASK true with ON false must load as
        // PopupMode::Ask, and closing writes all three keys, including SetPopupOFF, which was not
        // stored before.
        s.setValue(app, section, QStringLiteral("SetPopupASK"), QStringLiteral("True"));
        s.setValue(app, section, QStringLiteral("SetPopupON"), QStringLiteral("False"));
        s.setValue(app, section, QStringLiteral("mnuMaximizd"), QStringLiteral("True"));
        s.setValue(app, section, QStringLiteral("FontName"), QStringLiteral("Tahoma"));
    }
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    EXPECT_FALSE(frame->mnuTabsBar()->isChecked());
    EXPECT_EQ(frame->popupMode(), frmMain::PopupMode::Ask);
    EXPECT_TRUE(frame->close());

    EXPECT_EQ(stored("MainLeft"), QStringLiteral("1237"));
    EXPECT_EQ(stored("MainTop"), QStringLiteral("611"));
    EXPECT_EQ(stored("MainWidth"), QStringLiteral("9883"));
    EXPECT_EQ(stored("MainHeight"), QStringLiteral("5431"));
    // Closing writes keys that were not stored before as well, here with the values the frame
    // started with, such as True for Wizard and 10 for FontSize.
    EXPECT_EQ(stored("Wizard"), QStringLiteral("True"));
    EXPECT_EQ(stored("ViewProgress"), QStringLiteral("True"));
    EXPECT_EQ(stored("mnuMDI.Checked"), QStringLiteral("True"));
    EXPECT_EQ(stored("mnuMicrosoft"), QStringLiteral("False"));
    EXPECT_EQ(stored("mnuMaximizd"), QStringLiteral("True"));
    EXPECT_EQ(stored("mnuMaximizdMDI"), QStringLiteral("False"));
    EXPECT_EQ(stored("mnuTabsBar"), QStringLiteral("False"));
    EXPECT_EQ(stored("SetPopupON"), QStringLiteral("False"));
    EXPECT_EQ(stored("SetPopupASK"), QStringLiteral("True"));
    EXPECT_EQ(stored("SetPopupOFF"), QStringLiteral("False"));
    EXPECT_EQ(stored("FontName"), QStringLiteral("Tahoma"));
    EXPECT_EQ(stored("FontSize"), QStringLiteral("10"));
    // The deletion may need the event loop, so the guarded pointer is waited for rather than
    // tested once.
    EXPECT_TRUE(waitFor([&] { return factory->browsers.first().isNull(); })) << "the children close with the frame";
}

// Only the coordinate that changed is computed anew from pixels. At 96 dpi, with 33 pixels for 500
// twips, the left edge moves to 63 pixels and is stored as 945, while the top stays at exactly 500
// instead of becoming 495.
TEST_F(FrameTest, ClosingAfterAMoveStoresTheNewPlace)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    const double dpi = platform::logicalDpi(frame.get());
    frame->move(frame->pos() + QPoint(30, 0));
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(stored("MainLeft"), QString::number(platform::pixelsToTwips(platform::twipsToPixels(500, dpi) + 30, dpi)));
    EXPECT_EQ(stored("MainTop"), QStringLiteral("500"));
    EXPECT_EQ(stored("MainWidth"), QStringLiteral("11000"));
}

TEST_F(FrameTest, AStoredPlaceOffEveryScreenIsPulledBackOntoThePrimary)
{
    // Saved on a screen that is gone, or damaged: far right and far above.
    store().setValue(app, section, QStringLiteral("MainLeft"), QStringLiteral("1500000"));
    // At 96 dpi the stored pair lies 100000 pixels to the right and 60000 pixels above the origin,
    // well outside a real desktop.
    store().setValue(app, section, QStringLiteral("MainTop"), QStringLiteral("-900000"));
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Asks only that some part of the frame is on the screen, not that it stands at a particular
    // place.
    EXPECT_TRUE(screen.intersects(QRect(frame->pos(), frame->size())));
    // The correction must not change the size, except that boundedTo cuts a side that is longer
    // than the screen's. No size is stored here, so the default of 11000 by 6500 twips applies.
    EXPECT_EQ(frame->size(), pixels(*frame, QRect(0, 0, 11000, 6500)).size().boundedTo(screen.size()));
}

// A minimized frame must write no geometry at all. MainWidth therefore keeps the 8000 from before
// the start, and MainLeft, which was not stored, must still be absent rather than filled in with a
// default.
TEST_F(FrameTest, ClosingMinimizedKeepsTheStoredGeometry)
{
    store().setValue(app, section, QStringLiteral("MainWidth"), QStringLiteral("8000"));
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(stored("MainWidth"), QStringLiteral("8000"));
    EXPECT_FALSE(store().contains(app, section, QStringLiteral("MainLeft")));
    EXPECT_EQ(stored("FontName"), QStringLiteral("MS Sans Serif")) << "the other keys are still written";
    EXPECT_EQ(stored("mnuTabsBar"), QStringLiteral("True"));
}

// Closing asks the children first and writes the settings only once they have agreed. Browser 0
// refuses, so browser 1 is left alone and no key is stored. The frame must remain usable after
// that: when the refusal is lifted, a second close goes through and stores the position.
TEST_F(FrameTest, AChildThatRefusesToCloseKeepsTheProgramOpen)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    Module1::OpenBrowserWindow(*frame, QStringLiteral("http://www.later.example/"), 2);
    ASSERT_EQ(factory->browsers.size(), 2);
    factory->browsers.first()->refuseClose = true;
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    // Tests the guarded pointer for null before the next line uses it, since a closed child may
    // have been deleted.
    ASSERT_TRUE(factory->browsers.at(1));
    EXPECT_TRUE(factory->browsers.at(1)->isVisible()) << "the shut-down ends at the window that refused";
    EXPECT_FALSE(store().contains(app, section, QStringLiteral("MainLeft")));
    EXPECT_FALSE(store().contains(app, section, QStringLiteral("Wizard")));

    factory->browsers.first()->refuseClose = false;
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(stored("MainLeft"), QStringLiteral("500"));
}

// MDIForm_Load is not called, so no home page opens: browser 0 is the first window opened here,
// and its tab has index 1, behind "Paint".
TEST_F(FrameTest, TabsFollowTheirWindows)
{
    auto frame = makeFrame();
    frame->show();
    shell::TabStrip* tabs = frame->tabMain();

    // Only the "Paint" tab: an update changes nothing.
    Module1::UpdateChildTab(*frame, QStringLiteral("x.pdf"), QStringLiteral(" 1"), 0);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Paint"));
    EXPECT_EQ(tabs->picture(0), 1);

    // The same address twice on purpose. Keys are built from the window's handle, so the two tabs
    // stay distinct although their text is equal.
    Module1::OpenBrowserWindow(*frame, QStringLiteral("http://www.same.example/"), 2);
    Module1::OpenBrowserWindow(*frame, QStringLiteral("http://www.same.example/"), 2);
    ASSERT_EQ(tabs->count(), 3);
    FakeBrowser* first = factory->browsers.at(0);
    FakeBrowser* second = factory->browsers.at(1);
    EXPECT_NE(tabs->key(1), tabs->key(2));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("same.example/"));
    EXPECT_EQ(tabs->tabToolTip(1), QStringLiteral("http://www.same.example/"));
    EXPECT_EQ(frame->activeChild(), second);

    // The picture passed is 0, yet the tab gets 12: the name's ending chooses it, and upper case
    // counts too.
    Module1::UpdateChildTab(*frame, QStringLiteral("Annual report.PDF"), frame->handleText(first), 0);
    EXPECT_EQ(tabs->picture(1), 12);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Annual report.PDF"));
    Module1::UpdateChildTab(*frame, QStringLiteral("index.html"), frame->handleText(first), 0);
    EXPECT_EQ(tabs->picture(1), 12) << "picture 0 keeps the picture";
    Module1::UpdateChildTab(*frame, QStringLiteral("index.html"), QStringLiteral(" 999"), 16);
    EXPECT_EQ(tabs->picture(2), 2) << "an unknown key changes no tab";

    // Selecting a tab has to activate its window, the reverse of opening a window, which selects
    // its tab.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(frame->activeChild(), first);

    frame->subWindow(first)->close();
    // The tab may go only after the event loop has dealt with the closed window, hence the wait.
    // The second window's tab then moves from index 2 to 1, still under its own key.
    ASSERT_TRUE(waitFor([&] { return tabs->count() == 2; }));
    EXPECT_EQ(tabs->key(1), shell::ChildTabText::key(frame->handleText(second)));
}

// Hiding the bar affects only its visibility. New windows still get their tabs, so "Paint", the
// home page and the new window make three, and the strip is complete when it is shown again.
TEST_F(FrameTest, TabsBarHidesTheStripWhileTabsKeepComing)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    frame->mnuTabsBar()->trigger();
    EXPECT_FALSE(frame->mnuTabsBar()->isChecked());
    EXPECT_FALSE(frame->picTabs()->isVisible());
    frame->mnuFileNewEx_Click();
    EXPECT_EQ(frame->tabMain()->count(), 3);
    EXPECT_EQ(frame->tabMain()->picture(2), 2);
    // No action has flipped the check mark beforehand in this call, so the method itself has to
    // end with the item checked and the strip shown.
    frame->mnuTabsBar_Click(); // as a browser window's own item calls it
    EXPECT_TRUE(frame->mnuTabsBar()->isChecked());
    EXPECT_TRUE(frame->picTabs()->isVisible());
}

// Without MDIForm_Load the frame has no child windows, so each command meets an empty area and a
// null active child. None may crash, open a window or add a tab.
TEST_F(FrameTest, WindowCommandsWithoutChildrenDoNothing)
{
    auto frame = makeFrame();
    frame->show();
    frame->mnuWindowArrangeIcons_Click();
    frame->mnuWindowNext_Click();
    frame->mnuWindowCascade_Click();
    frame->mnuWindowTileHorizontal_Click();
    frame->mnuWindowTileVertical_Click();
    EXPECT_EQ(frame->activeChild(), nullptr);
    EXPECT_EQ(frame->tabMain()->count(), 1);
}

// The assistant stays above Orbisk's own windows, never above another program's
// (a question of Lumbrae or Calc must not be covered by it).
TEST_F(FrameTest, TheAssistantStaysAboveTheFrameOnly)
{
    CharacterFile character;
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    shell::Assistant* assistant = frame->AssistantCharacter();
    // The accessor returns null when the character file is missing, so this has to hold before the
    // pointer is used.
    ASSERT_NE(assistant, nullptr);
    ASSERT_TRUE(assistant->isWindow());
    EXPECT_FALSE(assistant->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Shown once the frame is on the screen.
    ASSERT_TRUE(waitFor([&] { return assistant->isVisible(); }, 10000)) << "the assistant never came with its frame";
    // A widget has no window handle until its native window is created, which is why the wait for
    // visibility comes first.
    ASSERT_NE(assistant->windowHandle(), nullptr);
    EXPECT_EQ(assistant->windowHandle()->transientParent(), frame->windowHandle()) << "kept above the frame by the desktop";
}

// A click on the status line opens what it shows in a new browser window only when
// that is an address: a report, a hint or a file's announcement opens nothing.
TEST_F(FrameTest, AClickOnTheStatusLineOpensOnlyAnAddress)
{
    QTemporaryDir files;
    const QString page = files.filePath(QStringLiteral("page.html"));
    {
        // The file has to exist: the row with a path to no file expects that nothing opens.
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>x</p>");
    }
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    auto* panel = frame->findChild<QWidget*>(QStringLiteral("Panel1Text"));
    ASSERT_NE(panel, nullptr);
    const struct {
        QString text;
        QString opened; // empty: nothing opens
    } rows[] = {
        {QStringLiteral("Welcome to Velmora.!!!"), {}},
        {QStringLiteral("Page ready"), {}},
        {QStringLiteral("File: report.pdf"), {}},
        {QStringLiteral("To view wizard install Microsoft agent control from /x/Help/Help.dat"), {}},
        {QStringLiteral("mailto:someone@example.test"), {}},
        {QStringLiteral("javascript:alert(1)"), {}},
        {QStringLiteral("http://"), {}},
        {QStringLiteral("/no/such/file.html"), {}},
        {QStringLiteral("http://example.test/page.html"), QStringLiteral("http://example.test/page.html")},
        {QStringLiteral("  https://example.test/  "), QStringLiteral("https://example.test/")},
        {QStringLiteral("ftp://files.example.test/a.zip"), QStringLiteral("ftp://files.example.test/a.zip")},
        {page, page},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        frame->setStatusText(row.text);
        // Windows from earlier rows stay open, so each row is measured against the counts just
        // before its click.
        const qsizetype before = factory->browsers.size();
        const qsizetype tabs = frame->tabMain()->count();
        // The release alone, sent straight to the text widget, has to be enough; no press comes
        // before it.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), panel->mapToGlobal(QPointF(3, 3)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &release);
        if (row.opened.isEmpty()) {
            EXPECT_EQ(factory->browsers.size(), before) << "a window opened";
            EXPECT_EQ(frame->tabMain()->count(), tabs) << "a tab opened";
        } else {
            ASSERT_EQ(factory->browsers.size(), before + 1);
            EXPECT_EQ(factory->browsers.last()->starting, row.opened);
        }
    }
}

// Sends reports with the assistant shown, then off, then on again. The status line has to carry
// the reports in the first two states, while the assistant's speech and animation must stay empty
// as long as it is off.
TEST_F(FrameTest, StatusReportsWithAndWithoutTheAssistant)
{
    CharacterFile character;
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    shell::Assistant* assistant = frame->AssistantCharacter();
    ASSERT_NE(assistant, nullptr);
    ASSERT_TRUE(waitFor([&] { return assistant->isVisible(); }, 10000)) << "the assistant never came with its frame";

    Module1::ShowStatus(*frame, QStringLiteral("Page ready"));
    EXPECT_EQ(frame->statusPictureName(), QStringLiteral("Image7"));
    EXPECT_EQ(frame->statusText(), QStringLiteral("Page ready"));
    EXPECT_EQ(assistant->spokenText(), QStringLiteral("Page ready"));

    // The status text is the first argument, three spaces and the second argument. An empty first
    // argument therefore leaves three leading spaces, and "Access denied" with "ctx" further down
    // gives "Access denied   ctx".
    Module1::ShowError(*frame, QString(), QStringLiteral("Velmora : Copy v1.04 Vantix"));
    EXPECT_EQ(frame->statusPictureName(), QStringLiteral("ImageERR"));
    EXPECT_EQ(frame->statusText(), QStringLiteral("   Velmora : Copy v1.04 Vantix"));
    EXPECT_EQ(assistant->currentAnimation(), QStringLiteral("confused"));
    EXPECT_EQ(assistant->spokenText(), frame->statusText());

    Module1::AgentPleased(*frame, QStringLiteral("File: setup.exe"));
    EXPECT_EQ(assistant->currentAnimation(), QStringLiteral("Pleased"));
    EXPECT_EQ(assistant->spokenText(), QStringLiteral("File: setup.exe"));

    frame->mnuHelpWizard()->trigger(); // off
    EXPECT_FALSE(assistant->isVisible());
    Module1::ShowError(*frame, QStringLiteral("Access denied"), QStringLiteral("ctx"));
    EXPECT_EQ(frame->statusText(), QStringLiteral("Access denied   ctx"));
    EXPECT_TRUE(assistant->spokenText().isEmpty());
    EXPECT_TRUE(assistant->currentAnimation().isEmpty());
    Module1::ShowHint(*frame, 1, 7);
    EXPECT_TRUE(assistant->spokenText().isEmpty());

    frame->mnuHelpWizard()->trigger(); // on again: the whole start runs
    EXPECT_TRUE(assistant->isVisible());
    EXPECT_EQ(assistant->currentAnimation(), QStringLiteral("Announce"));
    Module1::ShowHint(*frame, 1, 7);
    EXPECT_EQ(assistant->spokenText(), QStringLiteral("press copy button to copy text to Clipboard"));
    // The engine hint reads the GO button's tooltip: before any search, no engine.
    Module1::ShowHint(*frame, 1, 2);
    EXPECT_EQ(assistant->spokenText(), QStringLiteral("You do not select a search engine yet !!!"));
}

// Start-up places the assistant from the frame's default size and lets it greet, but it becomes
// visible only after the frame is shown. Its balloon must lie inside the frame, a click on it must
// open the Help menu, and closing the frame must hide it.
TEST_F(FrameTest, AssistantStartsPlacedAndGreets)
{
    CharacterFile character;
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    shell::Assistant* assistant = frame->AssistantCharacter();
    ASSERT_NE(assistant, nullptr);
    // It comes with its frame, not before it.
    EXPECT_FALSE(assistant->isVisible());
    frame->show();
    EXPECT_TRUE(waitFor([&] { return assistant->isVisible(); }, 10000));
    // The frame's size in twips, divided by 19 and 20, is used directly as screen coordinates:
    // 11000 / 19 is 578 in whole numbers, and 6500 / 20 is 325. The x is taken from the character
    // and not from the widget, because the balloon stands to the character's left and shifts the
    // widget's own edge.
    EXPECT_EQ(assistant->characterPosition().x(), 11000 / 19);
    EXPECT_EQ(assistant->pos().y(), 6500 / 20);
    EXPECT_EQ(assistant->currentAnimation(), QStringLiteral("Announce"));
    EXPECT_EQ(assistant->spokenText(), QStringLiteral("Welcome to Velmora.!!!"));
    // The greeting's balloon, as drawn, stands inside the frame: on the character's
    // left, where the right would run past the frame's edge.
    const QImage drawn = assistant->grab().toImage();
    const QRect frameArea = frame->frameGeometry();
    // The balloon is found by its fill colour in the grabbed image. One counter takes the pixels
    // of that colour, the other those among them that fall outside the frame once mapped to the
    // screen.
    qsizetype balloon = 0, outside = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // An exact match, so the lettering and blended edge pixels are not counted.
            if (drawn.pixelColor(x, y) != QColor(0xff, 0xff, 0xe8))
                continue;
            ++balloon;
            // The negated bool adds 1 for a pixel outside the frame and 0 for one inside.
            outside += !frameArea.contains(assistant->mapToGlobal(QPoint(x, y)));
        }
    }
    // Gives the next check its meaning: with no balloon drawn, the count of pixels outside would
    // be 0 as well.
    EXPECT_GT(balloon, 1000) << "no balloon drawn";
    EXPECT_EQ(outside, 0) << "balloon pixels outside the frame " << frameArea.x() << "," << frameArea.y() << " "
                          << frameArea.width() << "x" << frameArea.height();
    EXPECT_TRUE(assistant->balloonStyle() & shell::Assistant::BalloonSizeToText);
    EXPECT_FALSE(assistant->soundEffectsOn());

    // A click on the character: it explains and offers the Help menu.
    QTest::mouseClick(assistant, Qt::LeftButton, Qt::NoModifier,
                      assistant->mapFromGlobal(assistant->characterPosition()) + QPoint(48, 68));
    EXPECT_EQ(assistant->currentAnimation(), QStringLiteral("Explain"));
    EXPECT_TRUE(frame->mnuHelp()->isVisible());
    // An open popup holds the mouse and keyboard, so it is put away before the frame is closed.
    frame->mnuHelp()->close();

    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(assistant->isVisible()) << "the assistant goes with the frame";
}

// A long speech (a tip of the day) makes a tall balloon: the character stays where it was
// put and the balloon opens upward from it, inside the frame.
TEST_F(FrameTest, AssistantsTallBalloonKeepsTheCharacterInPlaceAndStaysInTheFrame)
{
    CharacterFile character;
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    shell::Assistant* assistant = frame->AssistantCharacter();
    ASSERT_NE(assistant, nullptr);
    // Taken after start-up has placed the character, so it is the position that the long speech
    // must not disturb.
    const QPoint placed = assistant->characterPosition();
    // The text is long enough to need many lines. The character's own position is compared
    // afterwards, not the widget's, because the widget also has to make room for the balloon.
    assistant->Speak(QStringLiteral("You can drag a link from the page onto the address box to open it, "
                                    "drop a file on the frame to read it in a document window, and keep "
                                    "the pages you come back to in the Favorites menu, where the organizer "
                                    "sorts them into folders of their own. Press F1 for more."));
    EXPECT_EQ(assistant->characterPosition(), placed);
    // The frame is not shown in this test. grab() renders a hidden widget too, so the balloon can
    // still be measured as in the greeting test.
    const QImage drawn = assistant->grab().toImage();
    const QRect frameArea = frame->frameGeometry();
    qsizetype balloon = 0, outside = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixelColor(x, y) != QColor(0xff, 0xff, 0xe8))
                continue;
            ++balloon;
            outside += !frameArea.contains(assistant->mapToGlobal(QPoint(x, y)));
        }
    }
    EXPECT_GT(balloon, 1000) << "no balloon drawn";
    EXPECT_EQ(outside, 0) << "balloon pixels outside the frame";
}

// With no character file the assistant is not created, and its accessor returns null. Start-up has
// to survive that: it unchecks the item, explains on the status line, opens the home page as
// usual, and the unchecked state is what closing stores.
TEST_F(FrameTest, MissingCharacterTurnsTheWizardOffAndSaysSo)
{
    // The suite root is shared between tests, so a file that may still be there is removed first.
    QFile::remove(CharacterFile::path());
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    EXPECT_EQ(frame->AssistantCharacter(), nullptr);
    EXPECT_FALSE(frame->mnuHelpWizard()->isChecked());
    EXPECT_TRUE(frame->statusText().startsWith(QStringLiteral("To view wizard install Microsoft agent control from ")));
    ASSERT_EQ(factory->browsers.size(), 1) << "start-up goes on";
    // Reports normally go to the assistant as well, so this call shows that they still reach the
    // status line when there is none.
    Module1::ShowStatus(*frame, QStringLiteral("still reporting"));
    EXPECT_EQ(frame->statusText(), QStringLiteral("still reporting"));
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(stored("Wizard"), QStringLiteral("False"));
}

// The two buttons do different things here: the left one puts the hint on the status line and
// leaves the menu closed, the right one pops the menu up.
TEST_F(FrameTest, RightClickOnTheEmptyAreaShowsTheWallpaperHint)
{
    auto frame = makeFrame();
    frame->show();
    // A QMdiArea is a scroll area, whose empty ground is its viewport; mouse events arrive there
    // and not at the area itself.
    QWidget* area = frame->mdiArea()->viewport();
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(frame->statusText(),
              QStringLiteral("You can put your Walpaper here From Quarn paint tool click [Set Background] "));
    EXPECT_EQ(frame->statusPictureName(), QStringLiteral("Image7"));
    EXPECT_FALSE(frame->mnuWindow()->isVisible());

    QTest::mouseClick(area, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(frame->mnuWindow()->isVisible()) << "the Start menu pops up";
    // Closed by hand, so that the open popup does not outlast the test and hold the mouse.
    frame->mnuWindow()->close();
}

// The factory makes no documents here, so createDocument would return null and the paste has
// nowhere to go. The frame must say so in one box with an OK button and must not navigate to the
// token as if it were an address.
TEST_F(FrameTest, ClipboardTokenWithoutDocumentWindowReportsInABox)
{
    testenv::MessageRecorder boxes;
    auto frame = makeFrame(false);
    frame->MDIForm_Load(QStringLiteral("CLIPPASTE_TXT_OBJECT"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().title, QStringLiteral("Velmora"));
    EXPECT_EQ(boxes.shown.first().buttons, platform::MsgButtons::Ok);
    EXPECT_TRUE(factory->browsers.isEmpty()) << "the token is not a page; no home page either";
    EXPECT_EQ(frame->tabMain()->count(), 1);
}

// Both tokens paste into a new document; the HTM one also switches to the HTML view. The lists are
// compared in order, so the switch has to come after the paste.
TEST_F(FrameTest, ClipboardTokensOpenOneUntabbedDocument)
{
    const struct {
        const char* token;
        QStringList calls;
    } rows[] = {
        {"CLIPPASTE_TXT_OBJECT", {QStringLiteral("mnuEditPaste_Click")}},
        {"CLIPPASTE_HTM_OBJECT", {QStringLiteral("mnuEditPaste_Click"), QStringLiteral("HTMLViewMode")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.token);
        auto frame = makeFrame(true);
        frame->MDIForm_Load(QString::fromLatin1(row.token));
        ASSERT_EQ(factory->documents.size(), 1);
        EXPECT_EQ(factory->documents.first()->calls, row.calls);
        EXPECT_TRUE(factory->browsers.isEmpty());
        EXPECT_EQ(frame->tabMain()->count(), 1) << "the pasted document has no tab";
        // The frame still counts the document among its children, although the strip shows only
        // "Paint".
        EXPECT_EQ(frame->children().size(), 1);
    }
}

// The rows sit on both sides of each limit, which is exclusive. Mode 1 switches to the HTML view
// at 1,499,999 bytes but not at 1,500,000; mode 2 calls mode4_Click and then HTMLLink at 299,999
// bytes but not at 300,000. Modes 0 and 3 switch nothing even for 10 bytes. The undo counter is
// reset in every row, and last.
TEST_F(FrameTest, DocumentModesSwitchAtTheirSizeLimits)
{
    QTemporaryDir files;
    const auto fileOf = [&files](qint64 size) {
        const QString path = QDir(files.path()).filePath(QString::number(size) + QStringLiteral(".htm"));
        QFile file(path);
        // EXPECT, because ASSERT returns without a value and so does not compile in a lambda that
        // returns a path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing any content, so even the largest row costs little time.
        EXPECT_TRUE(file.resize(size));
        return path;
    };
    const struct {
        qint64 size;
        int mode;
        QStringList calls;
    } rows[] = {
        {1'499'999, 1, {QStringLiteral("HTMLViewMode"), QStringLiteral("ReserUndoCounter")}},
        {1'500'000, 1, {QStringLiteral("ReserUndoCounter")}},
        {299'999, 2, {QStringLiteral("mode4_Click"), QStringLiteral("HTMLLink"), QStringLiteral("ReserUndoCounter")}},
        {300'000, 2, {QStringLiteral("ReserUndoCounter")}},
        {10, 0, {QStringLiteral("ReserUndoCounter")}},
        {10, 3, {QStringLiteral("ReserUndoCounter")}},
    };
    auto frame = makeFrame(true);
    frame->show();
    // The rows share one frame, so documents pile up and each row checks that exactly one was
    // added.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.size << " bytes, mode " << row.mode);
        const qsizetype before = factory->documents.size();
        Module1::NewDocumentWindow(*frame, fileOf(row.size), QStringLiteral("Doc"), row.mode, Module1::kEmpty);
        ASSERT_EQ(factory->documents.size(), before + 1);
        FakeDocument* document = factory->documents.last();
        EXPECT_EQ(document->calls, row.calls);
        EXPECT_EQ(document->windowTitle(), QStringLiteral("Doc"));
        const int tab = frame->tabMain()->indexOfKey(shell::ChildTabText::key(frame->handleText(document)));
        // A negative index would mean that no tab carries the document's key, and the lines below
        // would then ask for a tab that does not exist.
        ASSERT_GE(tab, 0);
        EXPECT_EQ(frame->tabMain()->picture(tab), 3);
        EXPECT_EQ(frame->tabMain()->currentIndex(), tab);
    }
}

// Mode 3 uses a window only in passing: the factory does list a document, but the window, its tab
// and its place among the children are soon gone. Mode 1 with text keeps its window and tab.
TEST_F(FrameTest, DocumentFromTextInModeThreeLeavesNothingBehind)
{
    auto frame = makeFrame(true);
    frame->show();
    Module1::NewDocumentFromText(*frame, QStringLiteral("text"), QStringLiteral("Temp"), 3, Module1::kEmpty);
    ASSERT_EQ(factory->documents.size(), 1);
    // The entry stays in the list and turns null once the window is deleted, which may take a turn
    // of the event loop.
    ASSERT_TRUE(waitFor([&] { return factory->documents.first().isNull(); }));
    EXPECT_EQ(frame->tabMain()->count(), 1);
    EXPECT_TRUE(frame->children().isEmpty());

    Module1::NewDocumentFromText(*frame, QStringLiteral("<b>x</b>"), QStringLiteral("Html"), 1, Module1::kEmpty);
    // The inner parentheses keep the comma in the braced list from being read as a separator
    // between macro arguments. Unlike a file opened in mode 1, text handed over also gets HTMLLink
    // and no reset of the undo counter.
    EXPECT_EQ(factory->documents.last()->calls, (QStringList{QStringLiteral("HTMLViewMode"), QStringLiteral("HTMLLink")}));
    EXPECT_EQ(frame->tabMain()->count(), 2);
}

// Uses documents with a real text control to follow a text from file to window and on to another
// file, and then covers sources that must be refused: a file that is too large and paths that are
// not regular files.
TEST_F(FrameTest, DocumentWindowsLoadSaveAndWrapThroughTheirTextControl)
{
    QTemporaryDir files;
    const QString source = QDir(files.path()).filePath(QStringLiteral("notes.txt"));
    const QString copy = QDir(files.path()).filePath(QStringLiteral("copy.txt"));
    const QString written = QDir(files.path()).filePath(QStringLiteral("written.txt"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("first line\r\nsecond line\r\n");
    file.close();

    auto frame = makeFrame(true);
    // Has to come after makeFrame, which creates the factory, and before the first document, which
    // is when the flag is read.
    factory->documentsWithText = true;
    frame->show();
    // The last argument names a file to write: opening the source also leaves its text in
    // copy.txt, with the CR LF line ends kept.
    Module1::NewDocumentWindow(*frame, source, source, 0, copy);
    ASSERT_EQ(factory->documents.size(), 1);
    // This document stays open for the rest of the test, so the pointer can still be used in the
    // later wrap checks.
    platform::RichTextBox* text = factory->documents.first()->rtfText();
    EXPECT_TRUE(text->Text().startsWith(QStringLiteral("first line\r\nsecond line")));
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("first line\r\nsecond line"));

    // 0 turns wrapping off and 1 wraps at the window's width, applied to the document that is
    // active at the time.
    Module1::SetDocumentWordWrap(*frame, 0);
    EXPECT_EQ(text->wrapMode(), platform::RichTextBox::WrapMode::NoWrap);
    Module1::SetDocumentWordWrap(*frame, 1);
    EXPECT_EQ(text->wrapMode(), platform::RichTextBox::WrapMode::WindowWidth);

    // Mode 3 with a file name leaves the text in that file although the window does not stay. The
    // file is read straight afterwards, so it has to be written before the call returns.
    Module1::NewDocumentFromText(*frame, QStringLiteral("handed over"), QStringLiteral("Temp"), 3, written);
    QFile handed(written);
    ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(handed.readAll().startsWith("handed over"));

    // With a browser window active the wrap command has nothing to act on.
    Module1::OpenBrowserWindow(*frame, QStringLiteral("Home Page"), 2);
    Module1::SetDocumentWordWrap(*frame, 0);
    // The document in the background still has the wrap mode set before. Had the command reached
    // it, the mode would be NoWrap.
    EXPECT_EQ(text->wrapMode(), platform::RichTextBox::WrapMode::WindowWidth);

    // A file that is there but cannot be read (here: too large) leaves an untitled
    // window and is not written over, neither now nor by a Save of that window.
    const QString huge = QDir(files.path()).filePath(QStringLiteral("huge.txt"));
    const qint64 hugeSize = qint64(300) * 1024 * 1024; // sparse: it takes no disk
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(hugeSize));
    big.close();
    // The same path is both source and target, so a save after the failed load would replace the
    // file with an empty text. The unchanged size below shows that nothing was written.
    Module1::NewDocumentWindow(*frame, huge, huge, 2, huge);
    // The three are notes.txt, the passing mode 3 window, whose entry remains after it closes, and
    // this one.
    ASSERT_EQ(factory->documents.size(), 3);
    EXPECT_EQ(factory->documents.last()->windowTitle(), QStringLiteral("Document"));
    EXPECT_EQ(QFileInfo(huge).size(), hugeSize);
    // The status line says why.
    EXPECT_TRUE(frame->statusText().contains(QStringLiteral("too large"))) << frame->statusText().toStdString();

    // A pipe, a link to it or a folder named like a text or rich-text file (a
    // browser window's File › Open of a .txt or .rtf goes this way): refused at
    // once, the window untitled, the reason on the status line.
    testenv::UnwrittenPipe pipe(QDir(files.path()).filePath(QStringLiteral("pipe.txt")));
    ASSERT_TRUE(pipe.made());
    for (const QString& special : testenv::notRegularFiles(files.path(), QStringLiteral("notes.rtf"), pipe)) {
        SCOPED_TRACE(special.toStdString());
        const qsizetype before = factory->documents.size();
        // Opening a pipe for reading normally blocks until somebody opens it for writing. Nobody
        // does here, so the call has to recognise the pipe and come back by itself.
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { Module1::NewDocumentWindow(*frame, special, special, 0, Module1::kEmpty); }));
        ASSERT_EQ(factory->documents.size(), before + 1);
        EXPECT_EQ(factory->documents.last()->windowTitle(), QStringLiteral("Document"));
        EXPECT_TRUE(frame->statusText().contains(QStringLiteral("not a regular file"))) << frame->statusText().toStdString();
    }
}

// The shortcut holds its address under both section names, the first with a blank before the
// bracket. The frame must load it into the browser window that is already active instead of
// opening another.
TEST_F(FrameTest, InternetShortcutGoesToTheActiveBrowserWindow)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("site.url"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(" [Default]\r\nBASEURL=http://example.org/a\r\n\r\n[InternetShortcut]\r\nURL=http://example.org/a\r\n");
    file.close();

    auto frame = makeFrame();
    frame->show();
    Module1::OpenBrowserWindow(*frame, QStringLiteral("Home Page"), 5);
    FakeBrowser* browser = factory->browsers.first();
    Module1::OpenInternetShortcut(path, *frame, frame.get());
    EXPECT_EQ(browser->tip, QStringLiteral("example.org/a"));
    // Only the last call is compared, as opening the window may have recorded calls of its own
    // before it.
    EXPECT_EQ(browser->calls.last(), QStringLiteral("Navigate example.org/a"));
}

} // namespace

// The box has no parent widget, so it cannot be found through the frame. It is searched for by
// object name among the application's top-level widgets, repeatedly, until it is visible.
TEST_F(FrameTest, HelpAboutOpensTheSuitesAboutBoxWithoutOwner)
{
    auto frame = makeFrame();
    auto* about = frame->findChild<QAction*>(QStringLiteral("mnuHelpAbout"));
    ASSERT_NE(about, nullptr);
    about->trigger();
    QWidget* box = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmAbout") && w->isVisible())
                box = w;
        return box != nullptr;
    }));
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Quarn Web Info"));
    // Without a parent the box is not closed or deleted along with the frame, so the test has to
    // close it.
    box->close();
}

namespace {

// Goes through all 16 ordered pairs of the four styles, a style followed by itself included. In
// each round the child windows must lie inside the client area after a new browser window, after a
// new document and after the change of style.
TEST_F(FrameTest, ChildWindowsStayWholeAndUsableThroughEveryStyleChange)
{
    auto frame = makeFrame(true);
    frame->MDIForm_Load(QString());
    // Comes after MDIForm_Load, which places the frame from its settings and would undo an earlier
    // resize. A small frame makes a child that is too large show up.
    frame->resize(640, 480);
    frame->show();
    const std::pair<const char*, void (frmMain::*)()> styles[] = {
        {"Normal MDI", &frmMain::mnuMDI_Click},
        {"Ms Explorer", &frmMain::mnuMicrosoft_Click},
        {"Full Screen", &frmMain::mnuMaximizd_Click},
        {"Full Screen MDI", &frmMain::mnuMaximizdMDI_Click},
    };
    for (const auto& [fromName, from] : styles) {
        for (const auto& [toName, to] : styles) {
            SCOPED_TRACE(std::string(fromName) + " to " + toName);
            (frame.get()->*from)();
            // A new browser window applies the marked style as it becomes active.
            frame->browserButton(QStringLiteral("Ie"))->trigger();
            (frame.get()->*from)();
            EXPECT_TRUE(childgeometry::insideTheClientArea(*frame)) << "new browser window";
            frame->browserButton(QStringLiteral("New"))->trigger();
            EXPECT_TRUE(childgeometry::insideTheClientArea(*frame)) << "new document";
            // Normal MDI is the one style that leaves a new child unmaximized; under the other
            // three it has to be maximized.
            EXPECT_EQ(frame->subWindow(frame->activeChild())->isMaximized(), from != &frmMain::mnuMDI_Click);
            // The document opened above is active now, so another browser window is opened for the
            // style change to start from.
            frame->browserButton(QStringLiteral("Ie"))->trigger();
            (frame.get()->*from)();
            (frame.get()->*to)();
            EXPECT_TRUE(childgeometry::insideTheClientArea(*frame)) << "after the style change";
        }
    }
}

TEST_F(FrameTest, DialogsOfTheFrameShowEveryControlWhole)
{
    auto frame = makeFrame();
    frame->show();
    // Changes only the mark: setChecked emits toggled but not triggered, so a handler connected to
    // triggered does not run.
    frame->mnuHelpWizard()->setChecked(false);
    // The item that opens each window, and the window's name.
    const std::pair<const char*, const char*> windows[] = {
        {"mnuHelpTip", "frmTip"}, {"mnuHelpAbout", "frmAbout"}, {"mnuAddPlug", "frmOptions"}};
    for (const auto& [item, name] : windows) {
        SCOPED_TRACE(name);
        frame->findChild<QAction*>(QString::fromLatin1(item))->trigger();
        // Starts as null in each round, so the wait cannot succeed on the window of the round
        // before.
        QWidget* window = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String(name) && w->isVisible())
                    window = w;
            return window != nullptr;
        }));
        EXPECT_TRUE(childgeometry::contentFits(*window));
        window->close();
    }
}

} // namespace
