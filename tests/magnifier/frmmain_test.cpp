/*
 * Drives the magnifier window through its named child widgets and checks that zoom factor, percent
 * box, scroll bar, picture and stored settings agree. The ZoomWindow tests hold one window and the
 * settings file it uses; since the window takes its settings while it is constructed and writes
 * them when closed, a stored value has to be in the file before open(). The KnownScreen tests
 * cover the screen with a picture whose pixels can be computed and compare them with what the
 * window captured. Timer ticks are made by calling tmrZoom_Timer() directly, with the window's own
 * timer stopped where the count of draws matters.
 */
#include "magnifier/frmmain.h"

#include "magnifier/basinitentry.h"
#include "magnifier/zoommath.h"
#include "magnifier/zoomrender.h"
#include "platform/screengrab/screengrabber.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/windowplacement.h"
#include "tests/shell/waitfor.h"
#include "tests/support/captions.h"

#include <QCursor>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using magnifier::frmMain;
using magnifier::ZoomPicture;

// The default path, the same one the window uses by itself. It is shared by the tests here, which
// is why they remove the file around their work.
QString iniFile()
{
    return basInitEntry::iniPath();
}

class ZoomWindow : public ::testing::Test {
protected:
    // Without a file the window starts from its defaults, whatever an earlier test has stored.
    void SetUp() override { QFile::remove(iniFile()); }
    // The file is removed last, after the window is gone, so nothing the window may still write
    // outlives the test.
    void TearDown() override
    {
        if (window)
            window->hide(); // hiding does not close: no settings are written behind the test's back
        window.reset();
        QFile::remove(iniFile());
    }
    // The new window is constructed before the one held so far is destroyed, and the returned
    // reference is good only until the next open() or reset.
    frmMain& open()
    {
        window = std::make_unique<frmMain>();
        return *window;
    }
    // Keyboard focus needs an active window, so tests that type or watch the focus start here. A
    // failed wait marks the test as failed but still returns the window.
    frmMain& openShown()
    {
        open();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    // Looks the box up afresh on each call, so it follows the current window; a window must be
    // open.
    QLineEdit* txtZoom() { return window->findChild<QLineEdit*>(QStringLiteral("txtZoom")); }
    QScrollBar* hsbZoom() { return window->findChild<QScrollBar*>(QStringLiteral("hsbZoom")); }
    // Uses the window's own dpi, so the expected sizes hold on scaled screens. At 96 dpi a pixel
    // is 15 twips: 5805 gives 387 and 1680 gives 112.
    int px(int twips) { return platform::twipsToPixels(twips, platform::logicalDpi(window.get())); }

    std::unique_ptr<frmMain> window;
};

TEST_F(ZoomWindow, StartsAt200PercentWithBothButtonsDownAndOnTop)
{
    frmMain& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zoom"));
    EXPECT_FLOAT_EQ(w.zoomFactor(), 2.0f);
    EXPECT_EQ(hsbZoom()->value(), 200);
    EXPECT_EQ(txtZoom()->text(), QStringLiteral("200%"));
    EXPECT_TRUE(w.findChild<QAction*>(QStringLiteral("b1"))->isChecked());
    EXPECT_TRUE(w.findChild<QAction*>(QStringLiteral("b2"))->isChecked());
    EXPECT_TRUE(platform::isTopmost(&w));
    // The design size, centred on the primary screen.
    EXPECT_EQ(w.size(), QSize(px(5805), px(2850)));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Halving an odd difference in width loses half a pixel, hence the tolerance of one.
    EXPECT_LE(std::abs(w.frameGeometry().center().x() - available.center().x()), 1);
}

// A stored value out of range is not clamped to the nearer end: 2000 starts at 25 %, whereas 5000
// typed into the box ends at 1000 %. Blanks around a good number do no harm.
TEST_F(ZoomWindow, StoredZoomOutsideTheRangeStartsAt25Percent)
{
    for (const char* stored : {"2000", "abc", "99999", "24", " 350 "}) {
        SCOPED_TRACE(stored);
        ASSERT_NE(basInitEntry::SetIniEntry("Settings", "Zoom", QString::fromLatin1(stored)), 0);
        frmMain& w = open();
        const bool applied = QByteArray(stored).trimmed() == "350";
        EXPECT_FLOAT_EQ(w.zoomFactor(), applied ? 3.5f : 0.25f);
        EXPECT_EQ(txtZoom()->text(), applied ? QStringLiteral("350%") : QStringLiteral("25%"));
        // Drops the window before the next value is stored, so each value is read by a newly built
        // one.
        window.reset();
    }
}

TEST_F(ZoomWindow, TypingFilterRefusesLettersAndThePointWithABeep)
{
    frmMain& w = openShown();
    QSignalSpy beeps(&w, &frmMain::beeped);
    txtZoom()->setFocus();
    ASSERT_TRUE(waitFor([&] { return txtZoom()->hasFocus(); }));
    // Taking the focus strips the percent sign and selects the number, so the first typed digit
    // replaces it.
    EXPECT_EQ(txtZoom()->text(), QStringLiteral("200"));
    EXPECT_EQ(txtZoom()->selectedText(), QStringLiteral("200"));
    // 3 replaces the selected 200, a and the point are refused with a beep each, and 5 is
    // appended: "35" and two beeps.
    QTest::keyClicks(txtZoom(), QStringLiteral("3a.5"));
    EXPECT_EQ(txtZoom()->text(), QStringLiteral("35"));
    EXPECT_EQ(beeps.count(), 2);
    // At most four typed characters.
    QTest::keyClicks(txtZoom(), QStringLiteral("000"));
    // Two of the three zeros fit behind "35"; the third would be a fifth character and beeps
    // instead.
    EXPECT_EQ(txtZoom()->text(), QStringLiteral("3500"));
    EXPECT_EQ(beeps.count(), 3);
    // Backspace passes.
    QTest::keyClick(txtZoom(), Qt::Key_Backspace);
    EXPECT_EQ(txtZoom()->text(), QStringLiteral("350"));
    EXPECT_EQ(beeps.count(), 3);
}

TEST_F(ZoomWindow, EnterAppliesAndKeepsTheBoxFocusedWithTheNumberSelected)
{
    frmMain& w = openShown();
    txtZoom()->setFocus();
    ASSERT_TRUE(waitFor([&] { return txtZoom()->hasFocus(); }));
    QTest::keyClicks(txtZoom(), QStringLiteral("350"));
    QTest::keyClick(txtZoom(), Qt::Key_Return);
    // Return takes the same value to the factor and the scroll bar as leaving the box would, but
    // the text stays in its editing form without the percent sign, ready for the next number.
    EXPECT_FLOAT_EQ(w.zoomFactor(), 3.5f);
    EXPECT_EQ(hsbZoom()->value(), 350);
    EXPECT_TRUE(txtZoom()->hasFocus());
    EXPECT_EQ(txtZoom()->text(), QStringLiteral("350"));
    EXPECT_EQ(txtZoom()->selectedText(), QStringLiteral("350"));
}

TEST_F(ZoomWindow, LeavingTheBoxClampsTheTypedValue)
{
    struct Row {
        const char* typed;
        int value;
        const char* text;
    };
    frmMain& w = openShown();
    // One window serves the rows in turn. Too much ends at 1000 and too little, an empty box
    // included, at 25; 75 is in range and is taken as typed.
    for (const Row& row : {Row{"5000", 1000, "1000%"}, Row{"", 25, "25%"}, Row{"0", 25, "25%"}, Row{"75", 75, "75%"}}) {
        SCOPED_TRACE(row.typed);
        txtZoom()->setFocus();
        ASSERT_TRUE(waitFor([&] { return txtZoom()->hasFocus(); }));
        // The box is emptied explicitly, since the row that types nothing must leave it empty and
        // not with the previous number.
        txtZoom()->selectAll();
        QTest::keyClick(txtZoom(), Qt::Key_Delete);
        QTest::keyClicks(txtZoom(), QString::fromLatin1(row.typed));
        // Moving the focus to the picture is what applies the text; no Return is sent in this
        // test.
        w.findChild<QWidget*>(QStringLiteral("picZoom"))->setFocus();
        ASSERT_TRUE(waitFor([&] { return !txtZoom()->hasFocus(); }));
        EXPECT_EQ(hsbZoom()->value(), row.value);
        EXPECT_EQ(txtZoom()->text(), QString::fromLatin1(row.text));
        EXPECT_FLOAT_EQ(w.zoomFactor(), row.value / 100.0f);
    }
}

TEST_F(ZoomWindow, ScrollBarSetsTextFactorAndMarker)
{
    frmMain& w = open();
    hsbZoom()->setValue(1000);
    EXPECT_EQ(txtZoom()->text(), QStringLiteral("1000%")); // shown whole although typing stops at four
    EXPECT_FLOAT_EQ(w.zoomFactor(), 10.0f);
    // Picture1 grows with the zoom: its side at 1000 % is 167 twips, the value
    // ZoomMath::markerSideTwips(1000) gives.
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("Picture1"))->width(), px(167));
}

// The percent box shows its text whole at every zoom, the widest included, and
// at the smallest window too.
TEST_F(ZoomWindow, PercentBoxShowsItsWholeTextAtEveryZoom)
{
    frmMain& w = openShown();
    // The opening size is read before the loop resizes anything. The second size asks for 1680
    // twips each way, which the window may widen to fit its toolbar row.
    for (const QSize size : {w.size(), QSize(px(1680), px(1680))}) {
        w.resize(size);
        for (const int percent : {25, 100, 200, 999, 1000}) {
            SCOPED_TRACE(std::to_string(w.width()) + " px, " + std::to_string(percent) + " %");
            hsbZoom()->setValue(percent);
            // Lets the pending layout and paint events run, so the captions are measured in their
            // final places.
            QCoreApplication::processEvents();
            EXPECT_EQ(testenv::cutCaptions(&w, testenv::TextBoxes::Checked), QStringList());
        }
    }
}

// 1680 twips each way, or as wide as the toolbar's buttons and the whole
// percent box need where the fonts make them wider.
TEST_F(ZoomWindow, SmallestWindowIs1680TwipsOrWhatTheToolbarRowNeeds)
{
    frmMain& w = openShown();
    // Taken from the live widgets because the fonts decide it; a fixed number would fail on a
    // machine with wider text.
    const int row = w.findChild<QToolBar*>(QStringLiteral("Toolbar1"))->sizeHint().width() + txtZoom()->width();
    w.resize(40, px(3000));
    // 40 pixels is far below the minimum, so the window must stop at the limit. The wait allows
    // for a window system that applies sizes later.
    ASSERT_TRUE(waitFor([&] { return w.width() == std::max(px(1680), row); }));
    w.resize(px(3000), 40);
    ASSERT_TRUE(waitFor([&] { return w.height() == px(1680); }));
    // The height limit must not touch a width that is large enough.
    EXPECT_EQ(w.width(), px(3000));
}

TEST_F(ZoomWindow, PositionAndZoomSurviveARestartWithoutDrift)
{
    // At 96 dpi neither 1210 nor 905 is a whole number of pixels: 1210 / 15 is about 80.7.
    // Recomputing the record from the pixel position would shift it at each restart, so the stored
    // text has to come back unchanged.
    ASSERT_NE(basInitEntry::SetIniEntry("Positions", "frmMain", "1210,905,5925,3315,False"), 0);
    {
        frmMain& w = open();
        hsbZoom()->setValue(450);
        // Closing writes the position and the zoom; the window need not have been shown for that.
        w.close();
    }
    EXPECT_EQ(basInitEntry::GetIniEntry("Positions", "frmMain", ""), QStringLiteral("1210,905,5925,3315,False"));
    EXPECT_EQ(basInitEntry::GetIniEntry("Settings", "Zoom", ""), QStringLiteral("450"));
    frmMain& again = open();
    EXPECT_FLOAT_EQ(again.zoomFactor(), 4.5f);
    EXPECT_EQ(again.pos(), QPoint(px(1210), px(905)));
}

TEST_F(ZoomWindow, ClosingMinimizedWithoutARecordStoresMinusOnes)
{
    frmMain& w = open();
    w.setWindowState(Qt::WindowMinimized);
    w.close();
    EXPECT_EQ(basInitEntry::GetIniEntry("Positions", "frmMain", ""), QStringLiteral("-1,-1,-1,-1,False"));
    // Read as raw bytes, since GetIniEntry can't show the order of the sections.
    const QByteArray file = [] {
        QFile f(iniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // indexOf gives -1 for a missing section, which would pass as smaller; the check of the
    // Positions entry above rules that out.
    EXPECT_LT(file.indexOf("[Positions]"), file.indexOf("[Settings]"));
}

TEST_F(ZoomWindow, ReleasingB2TakesTheWindowOffTheTopAndTheTimerNeverPutsItBack)
{
    frmMain& w = openShown();
    QAction* b2 = w.findChild<QAction*>(QStringLiteral("b2"));
    // b2 starts checked, so the first trigger releases it and the second presses it again.
    b2->trigger();
    EXPECT_FALSE(platform::isTopmost(&w));
    // Six ticks reach past the redraw that a resting cursor gets at every fifth, so both kinds of
    // tick are covered.
    for (int i = 0; i < 6; ++i)
        w.tmrZoom_Timer();
    EXPECT_FALSE(platform::isTopmost(&w));
    b2->trigger();
    EXPECT_TRUE(platform::isTopmost(&w));
}

TEST_F(ZoomWindow, RestingCursorRedrawsEveryFifthTickAndARequestRedrawsAtOnce)
{
    frmMain& w = openShown();
    w.findChild<QTimer*>(QStringLiteral("tmrZoom"))->stop(); // the test drives the ticks
    QSignalSpy drawn(&w, &frmMain::viewDrawn);
    // The window's own timer may already have ticked while it was shown: tick
    // until a draw (a moved cursor, or at the latest the resting redraw), so the
    // count below starts right after one.
    for (int tick = 0; tick < 5 && drawn.count() == 0; ++tick)
        w.tmrZoom_Timer();
    // The loop stops at the first draw, so exactly one is counted and the resting ticks start from
    // zero.
    ASSERT_EQ(drawn.count(), 1);
    for (int tick = 0; tick < 4; ++tick)
        w.tmrZoom_Timer();
    EXPECT_EQ(drawn.count(), 1); // 200 ms at rest
    w.tmrZoom_Timer();
    EXPECT_EQ(drawn.count(), 2); // 250 ms
    // A click on the grid check box asks for a redraw at the next tick.
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("chkGrid")), Qt::LeftButton);
    // This is only the first tick after a resting redraw. Without the request it would draw
    // nothing before the fifth.
    w.tmrZoom_Timer();
    EXPECT_EQ(drawn.count(), 3);
}

// A full-screen window showing pixels that name their own place.
class KnownScreen : public ::testing::Test {
protected:
    // Shows the picture without a frame over the whole primary screen, so a position on the screen
    // is the same position in the image, and returns only once a grab brings one of its pixels
    // back.
    void SetUp() override
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        image = QImage(screen.size(), QImage::Format_RGB32);
        // Neighbouring columns differ by 7 in red and neighbouring rows by 5 in green. Red repeats
        // after 256 columns, and there the blue part tells them apart: in row 0, columns 0 and 256
        // both have red 0, but blue 0 and 8.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x >> 5) ^ (y >> 3)) & 0xFF));
        backdrop.setWindowFlags(Qt::FramelessWindowHint);
        backdrop.setPixmap(QPixmap::fromImage(image));
        backdrop.setGeometry(screen);
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
        const QPoint probe(200, 150);
        platform::ScreenGrabber grabber;
        // Being exposed does not yet mean that the pixels can be grabbed, so the test grabs one
        // pixel until it has the expected colour. A null image is ruled out before its pixel is
        // read.
        ASSERT_TRUE(waitFor([&] {
            const ZoomRender::Grab g =
                ZoomRender::grabScreen(grabber, QGuiApplication::primaryScreen(), QRect(probe, QSize(1, 1)));
            return !g.image.isNull() && g.image.pixel(0, 0) == image.pixel(probe);
        })) << "the known picture never reached the screen";
    }

    // The expected pixels; the tests compare captures with this image and not with a second grab.
    QImage image;
    QLabel backdrop;
};

TEST_F(KnownScreen, ViewAt200PercentIsTheAreaScaledTwice)
{
    QFile::remove(basInitEntry::iniPath());
    frmMain w;
    // Keeps the magnifier out of its own capture. At 200 % a view 387 pixels wide needs 194 screen
    // columns, which around x = 200 end near 297, well left of 620.
    w.move(620, 560);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_FLOAT_EQ(w.zoomFactor(), 2.0f);
    const QPoint cursor(200, 150);
    // The window's own refresh follows the mouse: with the mouse on the same point it
    // shows the same area, whenever it comes.
    QCursor::setPos(cursor);
    ASSERT_TRUE(waitFor([&] { return QCursor::pos() == cursor; }));
    w.ZoomAt(cursor);
    const auto* picZoom = w.findChild<ZoomPicture*>(QStringLiteral("picZoom"));
    // A copy: the window's refresh may replace its picture while the clipboard is read below.
    const QImage view = picZoom->image();
    ASSERT_EQ(view.size(), picZoom->contentsRect().size());
    // The geometry is computed separately for the view's real size. The loop then expects each
    // screen pixel as a 2 x 2 block: view columns 0 and 1 both show g.source.x().
    const ZoomMath::ViewGeometry g = ZoomMath::ZoomAt(view.size(), cursor, 2.0);
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            ASSERT_EQ(view.pixel(x, y), image.pixel(g.source.x() + x / 2, g.source.y() + y / 2)) << x << "," << y;

    // b3 copies the view as shown.
    w.findChild<QAction*>(QStringLiteral("b3"))->trigger();
    // Comparing two QImages also compares their formats, and the clipboard may hand back another
    // one than RGB32.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), view);
    // Hidden and not closed, so no settings are written; this fixture has no cleanup of its own
    // for the file.
    w.hide();
    QFile::remove(basInitEntry::iniPath());
}

// A resting refresh over a screen that has not changed draws nothing new; one
// after the screen changed under the resting pointer shows the change.
TEST_F(KnownScreen, ARefreshOfAnUnchangedScreenIsSkipped)
{
    QFile::remove(basInitEntry::iniPath());
    frmMain w;
    w.move(620, 560);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // With the timer stopped only the explicit ZoomAt calls can replace the picture.
    w.findChild<QTimer*>(QStringLiteral("tmrZoom"))->stop();
    const QPoint cursor(200, 150);
    auto* picZoom = w.findChild<ZoomPicture*>(QStringLiteral("picZoom"));
    w.ZoomAt(cursor);
    // The cache key identifies the content of a QImage. An unchanged key shows that the picture
    // was not replaced, which comparing pixels could not tell from an identical redraw.
    const qint64 drawn = picZoom->image().cacheKey();
    w.ZoomAt(cursor);
    EXPECT_EQ(picZoom->image().cacheKey(), drawn) << "the same screen drawn again";

    QImage changed = image;
    changed.fill(qRgb(0, 200, 0));
    backdrop.setPixmap(QPixmap::fromImage(changed));
    platform::ScreenGrabber grabber;
    // The second draw is worth checking only when the new colour can really be grabbed; before
    // that the screen would still count as unchanged.
    ASSERT_TRUE(waitFor([&] {
        const ZoomRender::Grab g = ZoomRender::grabScreen(grabber, QGuiApplication::primaryScreen(), QRect(cursor, QSize(1, 1)));
        return !g.image.isNull() && g.image.pixel(0, 0) == qRgb(0, 200, 0);
    }));
    w.ZoomAt(cursor);
    EXPECT_NE(picZoom->image().cacheKey(), drawn);
    const QImage view = picZoom->image();
    // The whole backdrop is green, so the middle of the view has to be green at any zoom.
    EXPECT_EQ(view.pixel(view.width() / 2, view.height() / 2), qRgb(0, 200, 0)) << "the change is shown";
    w.hide();
    QFile::remove(basInitEntry::iniPath());
}

TEST_F(KnownScreen, NothingIsCapturedWhileMinimized)
{
    frmMain w;
    w.showMinimized();
    // The tick is called directly, so the result does not depend on whether the timer runs while
    // the window is minimized.
    w.tmrZoom_Timer();
    EXPECT_TRUE(w.findChild<ZoomPicture*>(QStringLiteral("picZoom"))->image().isNull());
    w.hide();
}

} // namespace

// At every size, the smallest included, the percent box and the scroll bar lie
// beside the toolbar's buttons, never over one.
TEST_F(ZoomWindow, ThePercentBoxNeverCoversAToolbarButton)
{
    frmMain& w = openShown();
    auto* toolbar = w.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    ASSERT_NE(toolbar, nullptr);
    for (const QSize size : {w.size(), QSize(px(1680), px(1680)), QSize(px(2400), px(1680))}) {
        w.resize(size);
        // 1000 gives the longest text, so the percent box needs its greatest width.
        hsbZoom()->setValue(1000);
        QCoreApplication::processEvents();
        SCOPED_TRACE(std::to_string(w.width()) + " px");
        for (const char* name : {"b1", "b2", "b3"}) {
            QAction* action = w.findChild<QAction*>(QLatin1String(name));
            ASSERT_NE(action, nullptr);
            QWidget* button = toolbar->widgetForAction(action);
            ASSERT_NE(button, nullptr) << name;
            // QToolBar moves buttons it has no room for into an extension popup. Such a button
            // would overlap nothing, so its visibility is checked as well.
            EXPECT_TRUE(button->isVisible()) << name << " is not on the toolbar";
            // A control that is hidden at a small size covers nothing and passes.
            for (QWidget* control : {static_cast<QWidget*>(txtZoom()), static_cast<QWidget*>(hsbZoom())})
                EXPECT_FALSE(control->isVisible() && control->geometry().intersects(button->geometry()))
                    << control->objectName().toStdString() << " " << control->geometry().x() << "-"
                    << control->geometry().right() << " over " << name << " " << button->geometry().x() << "-"
                    << button->geometry().right();
        }
        EXPECT_EQ(testenv::cutCaptions(&w, testenv::TextBoxes::Checked), QStringList());
    }
}
