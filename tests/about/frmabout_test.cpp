/*
 * Checks the About box by opening real windows: its text, owner, modality, size, place, topmost
 * state and the ways it closes. A table of expected values, one row per program, drives two of the
 * tests, while the others take single programs through one behaviour. Activation and deletion
 * arrive through the event loop, so the tests poll with a helper that pumps events, and hold boxes
 * in a QPointer that turns null once the box is deleted. The fixture supplies a visible owner
 * window and deletes leftover boxes after each test, so that none reaches the next one.
 */
#include "about/frmabout.h"

#include "platform/widgets/dpi.h"
#include "platform/core/twips.h"
#include "platform/widgets/windowplacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The feature list as the suite states it, one line per item.
const QStringList kItems = {
    "Velmora is the quarn way to Work on web, Include:",
    " Quarn Search Engine: 150 Top engine collection",
    " Quarn Web Explorer : Absolute MDI explorer",
    " Quarn Text Editor  : Interactive RTF editor ",
    " Quarn Paint tool   : Fast Paint utility",
    " Quarn Notepad      : Interactive notepad",
    " Quarn Capture      : screen capture & JPEG Convert",
    " Quarn Web Edit     : Professional DHTML web editor",
    " Quarn Source Edit  : Professional HTML Source edit",
    " Quarn Calculator   : Multifunctional calculator",
    " Quarn Web FTP      : FTP Client",
    " Quarn Download     : Downloader & Page analyzer",
    "",
    "Work and communicate with Microsoft Internet Explorer (General compatibility) and with Microsoft Office "
    "applications and objects.",
    "",
};

// Polls `done` between short rounds of event handling, and returns as soon as it holds. The
// condition is tested before the clock, so one that comes true in the last round still counts as
// success.
bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents alone leaves deleteLater requests pending when no event loop is running.
        // Without this call a box closed with WA_DeleteOnClose would never be destroyed, and waits
        // for a null QPointer would time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A dialog with a parent is still a top-level widget, so owned and unowned boxes are both found.
// The list is a separate copy of the pointers, which lets TearDown delete boxes while walking it.
QList<frmAbout*> openBoxes()
{
    QList<frmAbout*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<frmAbout*>(window))
            boxes.append(box);
    }
    return boxes;
}

// A box without the text field gives a marker string, so the comparison fails with a readable
// message instead of a null dereference. toPlainText separates lines with a bare "\n".
QString textOf(frmAbout* box)
{
    auto* text = box->findChild<QPlainTextEdit*>("Text1");
    return text ? text->toPlainText() : QString("<no Text1>");
}

class frmAboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner_.setObjectName("MainForm");
        owner_.setGeometry(30, 40, 700, 500);
        owner_.show();
    }
    void TearDown() override
    {
        // Boxes without an owner would outlive the fixture, and a later showFor could hand one
        // back instead of making a new one. Owned boxes go here too, before `owner_` is destroyed.
        for (frmAbout* box : openBoxes())
            delete box;
    }

    QWidget owner_;
};

struct ProgramRow {
    const char* name;
    AboutProgram program;
    int lastItem;
    // Whether the box becomes a child of the owner passed to showFor; where false, the owner is
    // passed all the same and the box must have no parent.
    bool owned;
    Qt::WindowModality modality;
    AboutTopmost topmost;
};

const ProgramRow kPrograms[] = {
    {"Orbisk", AboutProgram::Orbisk, 18, false, Qt::NonModal, AboutTopmost::AtLoad},
    {"Lumbrae", AboutProgram::Lumbrae, 18, true, Qt::ApplicationModal, AboutTopmost::AtLoad},
    {"Corvello", AboutProgram::Corvello, 18, false, Qt::NonModal, AboutTopmost::AtLoad},
    {"Downloader", AboutProgram::Downloader, 18, false, Qt::NonModal, AboutTopmost::AtEveryActivation},
    {"Tamboret", AboutProgram::Tamboret, 18, true, Qt::ApplicationModal, AboutTopmost::Never},
    {"Scrivane", AboutProgram::Scrivane, 16, false, Qt::NonModal, AboutTopmost::Never},
    {"capture", AboutProgram::Capture, 16, true, Qt::NonModal, AboutTopmost::AtEveryActivation},
    {"Stylumen", AboutProgram::Stylumen, 16, true, Qt::NonModal, AboutTopmost::Never},
};

} // namespace

TEST_F(frmAboutTest, EachProgramShowsItsOwnBox)
{
    // A failed ASSERT leaves the whole test, so the rows after it are not run; a failed EXPECT
    // lets the loop go on.
    for (const ProgramRow& row : kPrograms) {
        SCOPED_TRACE(row.name);
        QPointer<frmAbout> box = frmAbout::showFor(row.program, &owner_);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->objectName(), QString("frmAbout"));
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->testAttribute(Qt::WA_DeleteOnClose));

        QStringList lines = kItems;
        lines << "Copyright (C) Velmora developers";
        if (row.lastItem == 18)
            lines << "URL:  https://velmora.example/" << "MAIL: https://velmora.example/contact/";
        // The built text ends each line in CR LF, the last included; the text field gives the same
        // lines with "\n".
        EXPECT_EQ(aboutText(row.program), lines.join("\r\n") + "\r\n");
        EXPECT_EQ(textOf(box), lines.join("\n") + "\n");

        EXPECT_EQ(box->parentWidget(), row.owned ? &owner_ : nullptr);
        EXPECT_EQ(box->windowModality(), row.modality);
        EXPECT_EQ(box->windowType(), row.program == AboutProgram::Orbisk ? Qt::Window : Qt::Dialog);
        EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(box->windowTitle(), QString(row.program == AboutProgram::Tamboret ? "About" : "Quarn Web Info"));

        // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel: 7230 x 3420 gives 482 x 228
        // pixels, and the height 3555 gives 237.
        const QSize twips = row.program == AboutProgram::Orbisk ? QSize(7230, 3555) : QSize(7230, 3420);
        const double dpi = platform::logicalDpi(box);
        EXPECT_EQ(box->size(), QSize(platform::twipsToPixels(twips.width(), dpi),
                                     platform::twipsToPixels(twips.height(), dpi)));
        // Equal minimum and maximum sizes mean the user cannot resize the box.
        EXPECT_EQ(box->minimumSize(), box->maximumSize());

        // Topmost at load, at activation, or never.
        if (row.topmost == AboutTopmost::AtEveryActivation)
            EXPECT_TRUE(waitFor([&] { return box && platform::isTopmost(box); }));
        else
            EXPECT_EQ(platform::isTopmost(box), row.topmost == AboutTopmost::AtLoad);

        auto* ok = box->findChild<QPushButton*>("cmdOK");
        ASSERT_TRUE(ok);
        EXPECT_TRUE(ok->isDefault());
        ok->click();
        EXPECT_TRUE(waitFor([&] { return box.isNull(); })) << "OK leaves the box open";
        EXPECT_TRUE(openBoxes().isEmpty());
    }
}

TEST_F(frmAboutTest, TheTextIsBuiltAfreshAtEveryLoad)
{
    frmAbout box(AboutProgram::Scrivane);
    const QString once = textOf(&box);
    // A second load must replace the text; appending to it would show the list twice.
    box.Form_Load();
    EXPECT_EQ(textOf(&box), once);

    QPointer<frmAbout> first = frmAbout::showFor(AboutProgram::Orbisk);
    ASSERT_TRUE(first);
    first->close();
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    QPointer<frmAbout> second = frmAbout::showFor(AboutProgram::Orbisk);
    ASSERT_TRUE(second);
    EXPECT_EQ(textOf(second), aboutText(AboutProgram::Orbisk).replace("\r\n", "\n"));
}

TEST_F(frmAboutTest, AskingAgainWhileOpenBringsTheSameBoxForward)
{
    // Plain pointers are enough here, as no events are processed between the calls and the checks.
    frmAbout* first = frmAbout::showFor(AboutProgram::Orbisk);
    frmAbout* again = frmAbout::showFor(AboutProgram::Orbisk);
    EXPECT_EQ(again, first);
    EXPECT_EQ(openBoxes().size(), 1);
    EXPECT_EQ(textOf(again), aboutText(AboutProgram::Orbisk).replace("\r\n", "\n"));
}

TEST_F(frmAboutTest, EscapeCloses)
{
    QPointer<frmAbout> box = frmAbout::showFor(AboutProgram::Corvello, &owner_);
    ASSERT_TRUE(box);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the text field, not to the box, so the test also covers Escape pressed while
    // the list has the focus. sendEvent delivers at once and does not take ownership, so the event
    // can live on the stack.
    QApplication::sendEvent(box->findChild<QPlainTextEdit*>("Text1"), &escape);
    EXPECT_TRUE(waitFor([&] { return box.isNull(); }));
}

TEST_F(frmAboutTest, PlacedOnTheScreenOrOnItsOwner)
{
    QPointer<frmAbout> orbisk = frmAbout::showFor(AboutProgram::Orbisk, &owner_);
    ASSERT_TRUE(orbisk);
    const QPoint screenCentre = orbisk->screen()->availableGeometry().center();
    // Centres are whole pixels, so a distance of 2 allows for rounding by one pixel both across
    // and down.
    EXPECT_LE((orbisk->frameGeometry().center() - screenCentre).manhattanLength(), 2);
    orbisk->close();
    ASSERT_TRUE(waitFor([&] { return orbisk.isNull(); }));

    QPointer<frmAbout> lumbrae = frmAbout::showFor(AboutProgram::Lumbrae, &owner_);
    ASSERT_TRUE(lumbrae);
    EXPECT_LE((lumbrae->frameGeometry().center() - owner_.frameGeometry().center()).manhattanLength(), 2);
}

TEST_F(frmAboutTest, LumbraeGivesTheFocusToItsOwnerOnOk)
{
    QPointer<frmAbout> box = frmAbout::showFor(AboutProgram::Lumbrae, &owner_);
    ASSERT_TRUE(box);
    // The box must have been active first, or finding the owner active at the end would not show
    // that OK handed the focus over.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == box; }));
    box->findChild<QPushButton*>("cmdOK")->click();
    EXPECT_TRUE(waitFor([&] { return box.isNull(); }));
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &owner_; }));
}

TEST_F(frmAboutTest, DownloaderBoxTurnsTopmostAgainAtEveryActivation)
{
    QPointer<frmAbout> box = frmAbout::showFor(AboutProgram::Downloader, &owner_);
    ASSERT_TRUE(box);
    int madeTopmost = 0;
    QObject::connect(box, &frmAbout::madeTopmost, [&madeTopmost] { ++madeTopmost; });
    ASSERT_TRUE(waitFor([&] { return platform::isTopmost(box) && madeTopmost >= 1; }));

    // Topmost is taken away by hand, so that finding it set again can only be the work of the new
    // activation.
    platform::setTopmost(box, false);
    owner_.activateWindow();
    // The box has to lose activation first; activating a window that is already active would bring
    // no new activation to react to.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &owner_; }));
    EXPECT_FALSE(platform::isTopmost(box));
    const int before = madeTopmost;
    box->activateWindow();
    EXPECT_TRUE(waitFor([&] { return platform::isTopmost(box) && madeTopmost > before; }));
}

TEST_F(frmAboutTest, ActivationLeavesOtherBoxesAsTheyAre)
{
    QPointer<frmAbout> box = frmAbout::showFor(AboutProgram::Stylumen, &owner_);
    ASSERT_TRUE(box);
    owner_.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &owner_; }))
        << "the owner never became active, so the box's activation would change nothing";
    box->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == box; }));
    // One more round of events gives a late reaction to the activation its chance before the check
    // that nothing changed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(platform::isTopmost(box));
}
// Every box keeps its controls apart and inside: the feature list's scroll bar is
// whole (no button over it) and the OK button stands clear of the box's edges.
TEST_F(frmAboutTest, TheListAndOkStandApartInsideTheBox)
{
    for (const ProgramRow& row : kPrograms) {
        SCOPED_TRACE(row.name);
        QPointer<frmAbout> box = frmAbout::showFor(row.program, &owner_);
        ASSERT_TRUE(box);
        auto* text = box->findChild<QPlainTextEdit*>("Text1");
        auto* ok = box->findChild<QPushButton*>("cmdOK");
        ASSERT_TRUE(text && ok);
        // The scroll bar's own geometry is relative to its parent inside the list, so its corner
        // is mapped to the box's coordinates before it is compared with the button.
        const QRect bar(text->verticalScrollBar()->mapTo(box, QPoint(0, 0)), text->verticalScrollBar()->size());
        EXPECT_FALSE(ok->geometry().intersects(text->geometry())) << "OK lies over the feature list";
        EXPECT_FALSE(ok->geometry().intersects(bar)) << "OK lies over the list's scroll bar";
        // A bar narrower than its size hint would be squeezed or cut off, even with no button over
        // it.
        EXPECT_GE(bar.width(), text->verticalScrollBar()->sizeHint().width());
        const int margin = 4;
        // The box's rectangle is shrunk by 4 pixels on each side: one of 482 x 228 leaves 474 x
        // 220 starting at (4, 4), and the button must fit in that. The list below only has to stay
        // inside the box.
        EXPECT_TRUE(box->rect().adjusted(margin, margin, -margin, -margin).contains(ok->geometry()))
            << "OK at " << ok->x() << "," << ok->y() << " " << ok->width() << "x" << ok->height() << " in a box of "
            << box->width() << "x" << box->height();
        EXPECT_TRUE(box->rect().contains(text->geometry()));
        box->close();
        ASSERT_TRUE(waitFor([&] { return box.isNull(); }));
    }
}
