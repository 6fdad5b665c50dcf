// The real frame and real document windows under openbox, with another program's
// window taking the focus in between: the active child, its tab and the menu bar
// stay as the user left them, and a tab clicked from outside brings its window up.
#include "tests/capture/windowmanager.h"
#include "tests/shell/fakechildren.h"
#include "tests/shell/waitfor.h"
#include "tests/support/testenv.h"

#include "picture/form1.h"
#include "platform/core/settingsstore.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "shell/assistant.h"
#include "shell/childtabtext.h"
#include "shell/connection.h"
#include "shell/document/documentfactory.h"
#include "shell/document/frmdocument.h"
#include "shell/frameclientarea.h"
#include "shell/framesettings.h"
#include "shell/frmmain.h"
#include "shell/frmoptions.h"
#include "shell/frmtip.h"
#include "shell/tabstrip.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

// Last: the X headers define names (None, Bool) that the suite's headers use.
#include "tests/shell/desktop/stacking.h"

namespace {

class FrameOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        openbox = capturetest::startOpenbox();
        ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
        frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                          platform::Launcher(installDir.path()), &documents);
        frame->MDIForm_Load(QString());
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), 10000));
        ASSERT_TRUE(focusFrame()) << "the frame never got the focus";
    }
    void TearDown() override
    {
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(5000);
        }
        if (frame)
            frame->mdiArea()->closeAllSubWindows();
        frame.reset();
        if (openbox) {
            openbox->terminate();
            openbox->waitForFinished(5000);
        }
    }

    // Another program's window takes the focus from the frame, as the window
    // manager hands it over.
    void workInAnotherProgram()
    {
        if (other.state() == QProcess::NotRunning) {
            other.start(QStringLiteral("/usr/bin/xmessage"), {QStringLiteral("-geometry"), QStringLiteral("240x80-0-0"),
                                                              QStringLiteral("another program")});
            ASSERT_TRUE(other.waitForStarted(10000)) << "xmessage (scripts/packages.txt) did not start";
        } else {
            ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/wmctrl"), {QStringLiteral("-a"), QStringLiteral("xmessage")}), 0);
        }
        ASSERT_TRUE(waitFor([] { return QApplication::activeWindow() == nullptr; }, 60000))
            << "the other program's window never took the focus";
    }

    // A real click through the X server: the window manager hands the frame the
    // focus as it does for a user.
    static void clickOnScreen(QWidget* widget, QPoint at)
    {
        const QPoint global = widget->mapToGlobal(at);
        // A synced move to where the pointer already is waits for a motion that never comes.
        const QStringList move = QCursor::pos() == global
                                     ? QStringList()
                                     : QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                   QString::number(global.x()), QString::number(global.y())};
        ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/xdotool"), move + QStringList{QStringLiteral("click"), QStringLiteral("1")}),
                  0)
            << "xdotool (scripts/packages.txt) did not run";
    }

    // Asks the window manager for the focus as a task bar does; a request that
    // reaches it before it has settled the last change is asked again.
    bool focusFrame()
    {
        for (int attempt = 0; attempt < 5 && !frame->isActiveWindow(); ++attempt) {
            frame->activateWindow();
            waitFor([&] { return frame->isActiveWindow(); }, 2000);
        }
        return frame->isActiveWindow();
    }

    void comeBack() { ASSERT_TRUE(focusFrame()) << "the frame never got the focus back"; }

    QMdiSubWindow* subOf(shell::ChildWindow* child) const { return frame->subWindow(child); }

    // The tab, the active child, the menu bar and the stacking all name `child`.
    ::testing::AssertionResult allAgreeOn(shell::ChildWindow* child) const
    {
        if (frame->activeChild() != child)
            return ::testing::AssertionFailure() << "another child is active";
        const int tab = frame->tabMain()->currentIndex();
        if (tab < 0 || frame->tabMain()->key(tab) != shell::ChildTabText::key(frame->handleText(child)))
            return ::testing::AssertionFailure() << "the current tab is another window's";
        const QList<QMdiSubWindow*> stack = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        if (stack.isEmpty() || stack.last() != subOf(child))
            return ::testing::AssertionFailure() << "the active child is not on top";
        QStringList shown;
        for (QAction* a : frame->menuBar()->actions())
            shown.append(a->text());
        QStringList wanted;
        for (QAction* a : child->menuBarItems())
            wanted.append(a->text());
        if (wanted.isEmpty())
            wanted = QStringList{QStringLiteral("&Start")};
        for (const QString& title : wanted)
            if (!shown.contains(title))
                return ::testing::AssertionFailure() << "the menu bar shows " << shown.join(' ').toStdString()
                                                     << ", not " << title.toStdString();
        return ::testing::AssertionSuccess();
    }

    QToolButton* newDocumentButton() const
    {
        const QList<QAction*> actions = frame->tbrBrowser1()->actions();
        for (QAction* a : actions)
            if (a->toolTip() == QStringLiteral("Open a new text Document"))
                return qobject_cast<QToolButton*>(frame->tbrBrowser1()->widgetForAction(a));
        return nullptr;
    }

    std::unique_ptr<QProcess> openbox;
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    FakeFactory browsers{false};
    shell::DocumentFactory documents{browsers};
    std::unique_ptr<frmMain> frame;
    QProcess other;
};

TEST_F(FrameOnTheDesktop, ComingBackFromAnotherProgramLeavesTheWindowsAsTheyWere)
{
    ASSERT_EQ(browsers.browsers.size(), 1);
    shell::ChildWindow* browser = browsers.browsers.first();
    QToolButton* button = newDocumentButton();
    ASSERT_NE(button, nullptr);

    // The toolbar's new-document button clicked straight from the other program.
    workInAnotherProgram();
    clickOnScreen(button, button->rect().center());
    ASSERT_TRUE(waitFor([&] { return frame->isActiveWindow() && frame->children().size() == 2; }, 60000))
        << "the click opened no document";
    frmDocument* document = nullptr;
    for (shell::ChildWindow* child : frame->children())
        if (auto* d = dynamic_cast<frmDocument*>(child))
            document = d;
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(allAgreeOn(document));

    // The user maximizes the document, works elsewhere and comes back.
    QMdiSubWindow* sub = subOf(document);
    sub->showMaximized();
    ASSERT_TRUE(waitFor([&] { return sub->isMaximized(); }, 60000));
    const int browserActivations = browsers.browsers.first()->activations;
    workInAnotherProgram();
    comeBack();
    EXPECT_TRUE(sub->isMaximized()) << "the maximized document came back as a normal window";
    EXPECT_TRUE(allAgreeOn(document));
    EXPECT_EQ(browsers.browsers.first()->activations, browserActivations);

    // A tab clicked while the other program has the focus brings its window up,
    // and the document's tab brings the document back.
    for (shell::ChildWindow* wanted : {browser, static_cast<shell::ChildWindow*>(document)}) {
        workInAnotherProgram();
        shell::TabStrip* tabs = frame->tabMain();
        const int index = tabs->indexOfKey(shell::ChildTabText::key(frame->handleText(wanted)));
        ASSERT_GE(index, 0);
        clickOnScreen(tabs, tabs->tabRect(index).center());
        ASSERT_TRUE(waitFor([&] { return frame->isActiveWindow() && tabs->currentIndex() == index; }, 60000))
            << "the click did not reach the tab";
        EXPECT_TRUE(allAgreeOn(wanted)) << wanted->form()->metaObject()->className();
    }
}

// The Options and Tip of the Day windows belong to the frame: clicking the frame
// leaves them above it, as the window manager keeps a window above its owner.
TEST_F(FrameOnTheDesktop, TheFramesOwnWindowsStayAboveItWhenItIsClicked)
{
    frame->showOptions();
    frame->findChild<QAction*>(QStringLiteral("mnuHelpTip"))->trigger();
    QWidget* options = nullptr;
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmOptions*>(w) && w->isVisible())
            options = w;
        if (qobject_cast<frmTip*>(w) && w->isVisible())
            tip = w;
    }
    ASSERT_NE(options, nullptr);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(waitFor([&] { return desktoptest::levelOf(options) >= 0 && desktoptest::levelOf(tip) >= 0; }, 30000))
        << "the window manager never listed the two windows";

    // A click on the frame's client area, away from both windows.
    QWidget* area = frame->mdiArea();
    QPoint at = area->rect().bottomRight() - QPoint(10, 10);
    for (QWidget* w : {options, tip})
        if (w->frameGeometry().contains(area->mapToGlobal(at)))
            at = area->rect().bottomLeft() + QPoint(10, -10);
    clickOnScreen(area, at);
    ASSERT_TRUE(waitFor([&] { return frame->isActiveWindow(); }, 60000)) << "the click did not reach the frame";
    XSync(desktoptest::display(), False);
    EXPECT_TRUE(waitFor([&] { return desktoptest::levelOf(options) > desktoptest::levelOf(frame.get()); }, 30000))
        << "Options fell behind the frame";
    EXPECT_TRUE(waitFor([&] { return desktoptest::levelOf(tip) > desktoptest::levelOf(frame.get()); }, 30000))
        << "Tip of the Day fell behind the frame";
    options->close();
    tip->close();
}

// The user opens a document, goes to the Paint tab (the picture editor comes up)
// and clicks back into the document: the tab, the active child and the menus name
// the document again. The new document opened where it is seen whole.
TEST_F(FrameOnTheDesktop, BackFromThePaintTabTheDocumentsTabIsSelected)
{
    // Where the new document window is when it is first drawn, against the area.
    struct FirstDrawn : QObject {
        QWidget* area = nullptr;
        std::map<QObject*, std::pair<QRect, QRect>> at; // a window's place and the area's
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::ChildPolished) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
                    sub->installEventFilter(this);
            } else if (event->type() == QEvent::Paint && watched != area && !at.count(watched)) {
                at[watched] = {static_cast<QWidget*>(watched)->geometry(), area->rect()};
            }
            return false;
        }
    } firstDrawn;
    firstDrawn.area = frame->mdiArea()->viewport();
    frame->mdiArea()->viewport()->installEventFilter(&firstDrawn);
    // The home page's window across the top of the area, as it first opens.
    ASSERT_EQ(browsers.browsers.size(), 1);
    subOf(browsers.browsers.first())->setGeometry(0, 0, platform::twipsToPixels(9690, platform::logicalDpi(frame.get())),
                                                  platform::twipsToPixels(3000, platform::logicalDpi(frame.get())));

    QToolButton* button = newDocumentButton();
    ASSERT_NE(button, nullptr);
    clickOnScreen(button, button->rect().center());
    frmDocument* document = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (shell::ChildWindow* child : frame->children())
            if (auto* d = dynamic_cast<frmDocument*>(child))
                document = d;
        return document != nullptr && subOf(document)->isVisible() && firstDrawn.at.count(subOf(document));
    }, 60000)) << "the click opened no document " << (document != nullptr) ;
    frame->mdiArea()->viewport()->removeEventFilter(&firstDrawn);
    const auto [drawn, area] = firstDrawn.at[subOf(document)];
    EXPECT_TRUE(area.contains(drawn)) << "the new document first drawn at " << drawn.x() << "," << drawn.y() << " "
                                      << drawn.width() << "x" << drawn.height() << " in an area of " << area.width()
                                      << "x" << area.height();
    QMdiSubWindow* sub = subOf(document);
    EXPECT_TRUE(frame->mdiArea()->viewport()->rect().contains(sub->geometry()));
    ASSERT_TRUE(waitFor([&] { return allAgreeOn(document); }, 60000)) << allAgreeOn(document).message();

    shell::TabStrip* tabs = frame->tabMain();
    const int paint = tabs->indexOfKey(QStringLiteral("Paint"));
    ASSERT_GE(paint, 0);
    clickOnScreen(tabs, tabs->tabRect(paint).center());
    ASSERT_TRUE(waitFor([&] { return frame->pictureEditor() && frame->pictureEditor()->isVisible(); }, 60000))
        << "the Paint tab showed no picture editor";
    ASSERT_TRUE(waitFor([&] { return frame->pictureEditor()->isActiveWindow(); }, 60000));

    // Back into the document's text, away from the picture editor.
    QWidget* text = document->rtfText()->viewport();
    QPoint at = text->rect().center();
    const QRect editor = frame->pictureEditor()->frameGeometry();
    for (QPoint p : {text->rect().topLeft() + QPoint(8, 8), text->rect().bottomRight() - QPoint(8, 8),
                     text->rect().bottomLeft() + QPoint(8, -8), text->rect().topRight() + QPoint(-8, 8)})
        if (!editor.contains(text->mapToGlobal(p)))
            at = p;
    clickOnScreen(text, at);
    ASSERT_TRUE(waitFor([&] { return frame->isActiveWindow(); }, 60000)) << "the click did not reach the frame";
    EXPECT_TRUE(waitFor([&] { return allAgreeOn(document); }, 30000)) << allAgreeOn(document).message();
    frame->pictureEditor()->hide();
}

// Puts the assistant's character (where it is drawn, not only its box) on a point
// of the screen; returns false when the window manager never moved it there.
bool putAssistantOn(shell::Assistant* assistant, QPoint spot)
{
    assistant->Stop(); // no balloon: the window keeps its size
    QRect drawn = assistant->rect();
    if (!assistant->mask().isEmpty()) {
        drawn = QRect();
        for (const QRect& r : assistant->mask())
            if (r.width() * r.height() > drawn.width() * drawn.height())
                drawn = r;
    }
    assistant->move(assistant->pos() + spot - assistant->mapToGlobal(drawn.center()));
    return waitFor([&] { return desktoptest::screenRectOf(Window(assistant->winId())).contains(spot); }, 30000);
}

QPoint middleOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The assistant stands above the frame and below every window the user must
// read or use: Orbisk's question boxes, its Save As and the picture editor. The
// character is put right on the part of each that the user needs; what the
// screen shows there must be that window, not the assistant.
TEST_F(FrameOnTheDesktop, TheAssistantStaysAboveTheFrameAndBelowWhatTheUserMustUse)
{
    // A suite root with the assistant's character.
    QTemporaryDir root;
    const QString help = QFileInfo(QStringLiteral(ORBISK)).absolutePath() + QStringLiteral("/Help/Help.dat");
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Help"))));
    ASSERT_TRUE(QFile::copy(help, root.filePath(QStringLiteral("Help/Help.dat"))));
    const QByteArray home = qgetenv("VELMORA_HOME");
    qputenv("VELMORA_HOME", root.path().toUtf8());
    frame->findChild<QAction*>(QStringLiteral("mnuHelpWizard"))->setChecked(true);
    frame->StartAssistant();
    qputenv("VELMORA_HOME", home);
    shell::Assistant* assistant = frame->AssistantCharacter();
    ASSERT_NE(assistant, nullptr) << "the assistant did not start";
    ASSERT_TRUE(waitFor([&] { return desktoptest::levelOf(assistant) >= 0; }, 30000))
        << "the window manager never listed the assistant";
    ASSERT_TRUE(waitFor([&] { return desktoptest::levelOf(assistant) > desktoptest::levelOf(frame.get()); }, 30000));
    QWidget* area = frame->mdiArea();
    ASSERT_TRUE(putAssistantOn(assistant, middleOf(area)));
    EXPECT_TRUE(waitFor([&] { return desktoptest::seenAt(middleOf(area)) == desktoptest::frameOf(assistant); }, 30000))
        << "the frame covers the assistant";

    // Orbisk's question box and the document's Save As, each while it waits for
    // the user: the character on the box's text, on the name the user types.
    frame->NewDocument();
    frmDocument* document = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (shell::ChildWindow* child : frame->children())
            if (auto* d = dynamic_cast<frmDocument*>(child))
                document = d;
        return document != nullptr;
    }, 60000));
    struct Row {
        const char* what;
        std::function<void()> open;
        const char* part; // the object name of what the user reads or fills in
    };
    const Row rows[] = {
        {"the question box",
         [&] {
             testenv::MessageRecorder restored; // back to failing on a box once this one is answered
             platform::setMessageHook({});      // the real box, as the user meets it
             Module1::ToggleConnection(*frame);
         },
         "qt_msgbox_label"},
        {"Save As", [&] { document->mnuFileSaveAs_Click(); }, "fileNameEdit"},
    };
    // Opens the row's window and, while it waits for the user, puts the character
    // on the part named; what the screen shows there must be the window.
    const auto seenWhileUp = [&](const Row& row) {
        SCOPED_TRACE(row.what);
        bool checked = false;
        QTimer::singleShot(0, frame.get(), [&] {
            QWidget* dialog = nullptr;
            const bool up = waitFor([&] {
                dialog = QApplication::activeModalWidget();
                return dialog && dialog->isActiveWindow() && desktoptest::levelOf(dialog) >= 0;
            }, 60000);
            if (dialog) {
                EXPECT_TRUE(up) << "never became active";
                auto* part = dialog->findChild<QWidget*>(QString::fromLatin1(row.part));
                EXPECT_NE(part, nullptr);
                if (up && part && putAssistantOn(assistant, middleOf(part))) {
                    checked = true;
                    EXPECT_TRUE(waitFor([&] { return desktoptest::seenAt(middleOf(part)) == desktoptest::frameOf(dialog); },
                                        30000))
                        << "the assistant covers it: the assistant at " << desktoptest::levelOf(assistant)
                        << ", the dialog at " << desktoptest::levelOf(dialog);
                    EXPECT_GT(desktoptest::levelOf(assistant), desktoptest::levelOf(frame.get()));
                }
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        row.open();
        EXPECT_TRUE(checked) << "never came up with the assistant on it";
    };
    for (const Row& row : rows)
        seenWhileUp(row);
    frame->mdiArea()->closeAllSubWindows();

    // Tools' Quarn Paint: the Paint tab brings the picture editor up, active; its
    // Close button is the user's.
    shell::TabStrip* tabs = frame->tabMain();
    const int paint = tabs->indexOfKey(QStringLiteral("Paint"));
    ASSERT_GE(paint, 0);
    clickOnScreen(tabs, tabs->tabRect(paint).center());
    ASSERT_TRUE(waitFor([&] { return frame->pictureEditor() && frame->pictureEditor()->isActiveWindow(); }, 30000))
        << "the Paint tab showed no picture editor";
    QWidget* editor = frame->pictureEditor();
    auto* close = editor->findChild<QWidget*>(QStringLiteral("CancelButton"));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(putAssistantOn(assistant, middleOf(close)));
    EXPECT_TRUE(waitFor([&] { return desktoptest::seenAt(middleOf(close)) == desktoptest::frameOf(editor); }, 30000))
        << "the assistant covers the editor's Close button: the assistant at " << desktoptest::levelOf(assistant)
        << ", the editor at " << desktoptest::levelOf(editor) << ", the frame at " << desktoptest::levelOf(frame.get());

    // The user clicks the frame, away from the editor: the assistant is above the
    // frame, where the user sees it.
    QPoint at = area->rect().bottomRight() - QPoint(10, 10);
    if (editor->frameGeometry().contains(area->mapToGlobal(at)))
        at = area->rect().bottomLeft() + QPoint(10, -10);
    clickOnScreen(area, at);
    ASSERT_TRUE(waitFor([&] { return frame->isActiveWindow(); }, 30000)) << "the click did not reach the frame";
    QPoint onFrame = area->mapToGlobal(area->rect().center());
    for (QPoint p : {area->rect().bottomLeft() + QPoint(120, -120), area->rect().bottomRight() + QPoint(-120, -120)})
        if (editor->frameGeometry().contains(onFrame))
            onFrame = area->mapToGlobal(p);
    ASSERT_FALSE(editor->frameGeometry().contains(onFrame)) << "the editor covers the frame's area";
    ASSERT_TRUE(putAssistantOn(assistant, onFrame));
    EXPECT_TRUE(waitFor([&] {
        return desktoptest::levelOf(assistant) > desktoptest::levelOf(frame.get())
            && desktoptest::seenAt(onFrame) == desktoptest::frameOf(assistant);
    }, 30000)) << "with the frame active the assistant is at " << desktoptest::levelOf(assistant) << ", the frame at "
               << desktoptest::levelOf(frame.get());

    // The editor brought to the front again, by the Paint tab and as a task bar
    // does, each time from the frame the user clicked: its Close button is seen.
    const std::pair<const char*, std::function<void()>> comebacks[] = {
        {"by the Paint tab", [&] { clickOnScreen(tabs, tabs->tabRect(paint).center()); }},
        {"from a task bar",
         [&] {
             ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/wmctrl"),
                                         {QStringLiteral("-i"), QStringLiteral("-a"), QString::number(editor->winId())}),
                       0);
         }},
    };
    for (const auto& [how, bringBack] : comebacks) {
        SCOPED_TRACE(how);
        clickOnScreen(area, at);
        ASSERT_TRUE(waitFor([&] { return frame->isActiveWindow(); }, 30000)) << "the click did not reach the frame";
        bringBack();
        ASSERT_TRUE(waitFor([&] { return editor->isActiveWindow(); }, 30000)) << "the editor never came to the front";
        ASSERT_TRUE(putAssistantOn(assistant, middleOf(close)));
        EXPECT_TRUE(waitFor([&] { return desktoptest::seenAt(middleOf(close)) == desktoptest::frameOf(editor); }, 30000))
            << "brought to the front, the picture editor is under the assistant: the assistant at "
            << desktoptest::levelOf(assistant) << ", the editor at " << desktoptest::levelOf(editor);
    }
    // The editor's own Save As, over the editor.
    seenWhileUp({"the picture editor's Save As", [&] { frame->pictureEditor()->mnuFileSaveAs_Click(); }, "fileNameEdit"});
    editor->hide();

    // While the user works in another program, a window Orbisk shows without
    // taking the focus does not bring the assistant over that program.
    ASSERT_NO_FATAL_FAILURE(comeBack());
    ASSERT_NO_FATAL_FAILURE(workInAnotherProgram());
    // The other program's window: the one listed that is none of Orbisk's.
    Window otherWindow = None;
    ASSERT_TRUE(waitFor([&] {
        for (const unsigned long window : desktoptest::stacking())
            if (QWidget::find(WId(window)) == nullptr)
                otherWindow = Window(window);
        return otherWindow != None;
    }, 30000)) << "the other program's window was never listed";
    ASSERT_TRUE(waitFor([&] { return desktoptest::levelOf(otherWindow) > desktoptest::levelOf(assistant); }, 30000));
    QWidget quiet(frame.get(), Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    quiet.setAttribute(Qt::WA_ShowWithoutActivating);
    quiet.resize(200, 100);
    quiet.show();
    ASSERT_TRUE(waitFor([&] { return desktoptest::levelOf(&quiet) >= 0; }, 30000)) << "the window manager never listed it";
    EXPECT_FALSE(waitFor([&] { return desktoptest::levelOf(assistant) > desktoptest::levelOf(otherWindow); }, 3000))
        << "the assistant came over the other program: assistant at " << desktoptest::levelOf(assistant)
        << ", the other program at " << desktoptest::levelOf(otherWindow);
    quiet.hide();

    // The frame's native window made again and its activation heard of only now,
    // when the user has gone to the other program already (a busy machine): the
    // frame tells the window manager its windows' owner again, and that does not
    // bring the assistant over the other program.
    QEvent madeAgain(QEvent::WinIdChange);
    QCoreApplication::sendEvent(frame.get(), &madeAgain);
    QEvent heardLate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(frame.get(), &heardLate);
    ASSERT_TRUE(desktoptest::managerCaughtUp()) << "the window manager never answered";
    EXPECT_GT(desktoptest::levelOf(otherWindow), desktoptest::levelOf(assistant))
        << "the assistant came over the other program when the frame heard late of its activation";
}

// The frame saved while maximized on a larger screen (1280 x 1024) comes back on
// this smaller one: the user opens the home page and then a new document, which
// opens where the user sees it whole, not below the bottom of the screen.
TEST_F(FrameOnTheDesktop, ANewDocumentOpensOnTheScreenInAFrameSavedOnALargerOne)
{
    frame->mdiArea()->closeAllSubWindows();
    frame.reset();
    {
        platform::SettingsStore store(settingsDir.path());
        const QString app = QString::fromLatin1(shell::FrameSettings::kApp);
        const QString section = QString::fromLatin1(shell::FrameSettings::kSection);
        for (const auto& [key, twips] : {std::pair{"MainLeft", 0}, {"MainTop", 0}, {"MainWidth", 19200}, {"MainHeight", 15075}})
            store.setValue(app, section, QString::fromLatin1(key), QString::number(twips));
    }
    browsers.browsers.clear();
    frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()), platform::Launcher(installDir.path()),
                                      &documents);
    frame->MDIForm_Load(QString());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), 10000));
    ASSERT_TRUE(focusFrame()) << "the frame never got the focus";
    const QRect screen = frame->screen()->availableGeometry();
    ASSERT_LT(screen.height(), 1005) << "the test screen is as large as the one the frame was saved on";

    // The home page's window as it first opens: the frame's size less 1300 x 3500 twips.
    ASSERT_EQ(browsers.browsers.size(), 1);
    const double dpi = platform::logicalDpi(frame.get());
    subOf(browsers.browsers.first())
        ->setGeometry(0, 0, frame->width() - platform::twipsToPixels(1300, dpi),
                      frame->height() - platform::twipsToPixels(3500, dpi));

    for (int opened = 1; opened <= 2; ++opened) {
        QToolButton* button = newDocumentButton();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(screen.contains(button->mapToGlobal(button->rect().center()))) << "the toolbar is off the screen";
        clickOnScreen(button, button->rect().center());
        frmDocument* document = nullptr;
        ASSERT_TRUE(waitFor([&] {
            int documents = 0;
            for (shell::ChildWindow* child : frame->children())
                if (auto* d = dynamic_cast<frmDocument*>(child); d && ++documents == opened)
                    document = d;
            return document != nullptr && subOf(document)->isVisible() && allAgreeOn(document);
        }, 60000)) << "the click opened no document";
        QMdiSubWindow* sub = subOf(document);
        const QRect seen(sub->mapToGlobal(QPoint(0, 0)), sub->size());
        EXPECT_TRUE(screen.contains(seen)) << "document " << opened << " at " << seen.x() << "," << seen.y() << " "
                                           << seen.width() << "x" << seen.height() << " on a screen of "
                                           << screen.width() << "x" << screen.height();
    }
}

// The document window's "Plugs" item in the frame's menu bar lends the frame's
// Plugs menu: it opens under the item, as a menu bar's menus do, not over the bar.
TEST_F(FrameOnTheDesktop, ThePlugsMenuOpensUnderItsMenuBarItem)
{
    frame->NewDocument();
    frmDocument* document = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (shell::ChildWindow* child : frame->children())
            if (auto* d = dynamic_cast<frmDocument*>(child))
                document = d;
        return document != nullptr && allAgreeOn(document);
    }, 60000));
    QMenuBar* bar = frame->menuBar();
    QAction* item = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QStringLiteral("Plugs"))
            item = a;
    ASSERT_NE(item, nullptr) << "the document's menus show no Plugs item";
    clickOnScreen(bar, bar->actionGeometry(item).center());
    QMenu* plugs = frame->findChild<QMenu*>(QStringLiteral("mnuPlugs"));
    ASSERT_NE(plugs, nullptr);
    ASSERT_TRUE(waitFor([&] { return plugs->isVisible(); }, 60000)) << "the Plugs menu did not open";
    const QRect under = bar->actionGeometry(item).translated(bar->mapToGlobal(QPoint(0, 0)));
    EXPECT_GE(plugs->geometry().top(), under.bottom()) << "the menu opens over the menu bar";
    EXPECT_LE(std::abs(plugs->geometry().left() - under.left()), 2) << "the menu opens away from its item";
    plugs->hide();
}

} // namespace
