#include "platform/core/twips.h"
#include "platform/widgets/windowplacement.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace platform;

TEST(Twips, ConvertAtCommonDpis)
{
    struct Row { int twips; double dpi; int pixels; };
    const Row rows[] = {{1440, 96, 96}, {500, 96, 33}, {11000, 96, 733}, {6500, 96, 433},
                        {15, 96, 1}, {1440, 120, 120}, {0, 96, 0}, {-300, 96, -20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.twips);
        EXPECT_EQ(twipsToPixels(row.twips, row.dpi), row.pixels);
    }
    EXPECT_EQ(pixelsToTwips(96, 96), 1440);
    EXPECT_EQ(pixelsToTwips(733, 96), 10995);
}

TEST(Twips, UnchangedGeometryWritesBackTheTwipsItCameFrom)
{
    const QRect stored(500, 500, 11000, 6500);
    TwipsGeometry geometry(stored, 96);
    EXPECT_EQ(geometry.pixels(), QRect(33, 33, 733, 433));
    // Round-tripping through pixels alone would drift (500 -> 33 px -> 495).
    EXPECT_EQ(pixelsToTwips(geometry.pixels(), 96).x(), 495);
    EXPECT_EQ(geometry.twipsFor(geometry.pixels()), stored);
    // A moved window keeps its size in twips and converts only the new position.
    const QRect moved = geometry.pixels().translated(10, 0);
    EXPECT_EQ(geometry.twipsFor(moved), QRect(pixelsToTwips(43, 96), 500, 11000, 6500));
}

TEST(WindowPlacement, PullsRectanglesBackInside)
{
    const QRect screen(0, 0, 1024, 768);
    struct Row { QRect in; QRect out; };
    const Row rows[] = {
        {QRect(10, 10, 100, 100), QRect(10, 10, 100, 100)},
        {QRect(-200, -50, 100, 100), QRect(0, 0, 100, 100)},
        {QRect(2000, 700, 100, 100), QRect(924, 668, 100, 100)},
        {QRect(-10, 10, 3000, 100), QRect(0, 10, 1024, 100)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.in.x() << "," << row.in.y());
        EXPECT_EQ(pullInside(row.in, screen), row.out);
    }
}

TEST(WindowPlacement, TopmostKeepsAVisibleWindowWhereItWas)
{
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    window.show();
    const QRect before = window.geometry();
    setTopmost(&window, true);
    EXPECT_TRUE(isTopmost(&window));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    setTopmost(&window, false);
    EXPECT_FALSE(isTopmost(&window));
    EXPECT_TRUE(window.isVisible());
}

struct HideCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Hide ? 1 : 0;
        return false;
    }
};

// A shown window made topmost stays the same native window: a new one would be
// unmapped and mapped again under another id, losing its focus and its place in
// the stacking, its title given to the window manager after it is shown.
TEST(WindowPlacement, TopmostKeepsTheShownNativeWindow)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("About"));
    window.setGeometry(100, 120, 300, 200);
    window.show();
    const WId shown = window.winId();
    HideCount hides;
    window.installEventFilter(&hides);
    for (const bool topmost : {true, false, true}) {
        SCOPED_TRACE(topmost);
        setTopmost(&window, topmost);
        EXPECT_EQ(hides.count, 0) << "the window was hidden and shown again";
        EXPECT_EQ(window.winId(), shown);
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_EQ(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), topmost)
            << "the native window was not told";
        EXPECT_EQ(isTopmost(&window), topmost);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowTitle(), QStringLiteral("About"));
    }
}

// A window not shown yet takes the flag when it is made.
TEST(WindowPlacement, TopmostBeforeShowingIsKeptWhenShown)
{
    QWidget window;
    setTopmost(&window, true);
    EXPECT_FALSE(window.isVisible());
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}
