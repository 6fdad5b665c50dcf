/*
 * Checks the placement of windows at two levels: the pure rectangle arithmetic on made-up screens,
 * and real widgets shown on the primary screen. The widget tests first create the rule object and
 * hold it for the whole test, then set a geometry, show the window and read back where it ended
 * up. Limits are derived from the screen's free area at run time, so no screen size is assumed. A
 * first showing may move or shrink a window, but a later one must respect where the user put it.
 */
#include "platform/widgets/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

TEST(WindowPlacement, AStoredRectangleNotWhollyOnTheScreensIsPulledOntoOne)
{
    // The second screen starts where the primary ends and is 16 pixels shorter, so the expected
    // results depend on which screen is picked.
    const QRect primary(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 1024);
    struct Row {
        const char* name;
        QRect stored;
        QRect shown;
    };
    // The stored rectangle 1900,600 1300x600 lies mostly on the second screen: its width is cut to
    // 1280, x becomes 1920 and y becomes 1024 - 600 = 424. One touching neither screen goes to the
    // primary, as 90000 becomes 1920 - 800 = 1120.
    const Row rows[] = {
        {"on the primary", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"on the second screen", QRect(2000, 50, 800, 600), QRect(2000, 50, 800, 600)},
        {"across two screens stays", QRect(1700, 100, 800, 600), QRect(1700, 100, 800, 600)},
        {"partly off to the left", QRect(-300, 100, 800, 600), QRect(0, 100, 800, 600)},
        {"saved on a taller screen", QRect(0, 0, 1280, 1047), QRect(0, 0, 1280, 1040)},
        {"mostly on the second screen", QRect(1900, 600, 1300, 600), QRect(1920, 424, 1280, 600)},
        {"far off to the right", QRect(90000, 100, 800, 600), QRect(1120, 100, 800, 600)},
        {"far off above", QRect(100, -50000, 800, 600), QRect(100, 0, 800, 600)},
        {"larger than the screen", QRect(-9000, -9000, 4000, 3000), QRect(0, 0, 1920, 1040)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::keepOnAScreen(row.stored, {primary, right}, primary), row.shown);
    }
}

namespace {

QRect freeArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window with the frame the platform draws around it lies on the screen's free area.
void expectWholeOnScreen(const QWidget& window)
{
    const QRect area = freeArea();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                      << " on " << area.width() << "x" << area.height();
}

} // namespace

TEST(WindowPlacement, AWindowShownFirstIsKeptWholeOnTheScreen)
{
    std::unique_ptr<QObject> rule(platform::keepWindowsWholeOnScreen());
    const QRect area = freeArea();
    struct Row {
        const char* name;
        // Runs before the window is shown; the lambdas hold area by reference, so it must outlive
        // the rows.
        std::function<void(QWidget&)> make;
        // What must hold once it is shown.
        std::function<void(const QWidget&)> check;
    };
    const Row rows[] = {
        {"placed past the right and bottom edges",
         [&](QWidget& w) { w.setGeometry(area.right() - 100, area.bottom() - 80, 300, 200); },
         [&](const QWidget& w) {
             expectWholeOnScreen(w);
             // The window fits the screen, so it must be moved and not shrunk.
             EXPECT_EQ(w.size(), QSize(300, 200));
         }},
        {"moved by its frame's corner to just above the bottom edge",
         [&](QWidget& w) {
             w.resize(300, 200);
             // QRect::bottom() is the last row inside, hence the + 1. The 200 pixel content alone
             // would end one pixel above the edge, so a title bar taller than that pushes the
             // frame over it.
             w.move(area.left() + 50, area.bottom() + 1 - 201);
         },
         [&](const QWidget& w) { expectWholeOnScreen(w); }},
        {"placed above the top: its title bar would be out of reach",
         [&](QWidget& w) { w.setGeometry(area.left() + 50, area.top(), 300, 200); },
         [&](const QWidget& w) { expectWholeOnScreen(w); }},
        {"placed and larger than the screen",
         [&](QWidget& w) { w.setGeometry(area.left() + 10, area.top() + 40, area.width() + 200, area.height() + 150); },
         [&](const QWidget& w) { expectWholeOnScreen(w); }},
        {"left to the window manager and larger than the screen",
         [&](QWidget& w) { w.resize(area.width() + 300, area.height() + 300); },
         [&](const QWidget& w) {
             // Only the size is checked, since the position was left to the window manager.
             EXPECT_LE(w.frameGeometry().width(), area.width());
             EXPECT_LE(w.frameGeometry().height(), area.height());
         }},
        {"a fixed size wider than the screen keeps its size and shows its left side",
         [&](QWidget& w) {
             w.setFixedSize(area.width() + 100, 120);
             w.move(area.left() + 60, area.top() + 60);
         },
         [&](const QWidget& w) {
             EXPECT_EQ(w.size(), QSize(area.width() + 100, 120));
             EXPECT_GE(w.x(), area.left());
             // A fixed size cannot shrink to fit, so the right side stays off the screen. The
             // window was placed at 60, so a result below 20 shows it was pulled left.
             EXPECT_LT(w.x(), area.left() + 20);
         }},
        {"whole already: left exactly as it is",
         [&](QWidget& w) { w.setGeometry(area.left() + 100, area.top() + 100, 200, 150); },
         [&](const QWidget& w) { EXPECT_EQ(w.geometry(), QRect(area.left() + 100, area.top() + 100, 200, 150)); }},
        {"a frameless overlay over the whole screen is left as it is",
         [&](QWidget& w) {
             w.setWindowFlag(Qt::FramelessWindowHint);
             // This is the full screen geometry, which can exceed the free area where panels take
             // space; the overlay must still cover it.
             w.setGeometry(QGuiApplication::primaryScreen()->geometry());
         },
         [&](const QWidget& w) { EXPECT_EQ(w.geometry(), QGuiApplication::primaryScreen()->geometry()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new widget for each row makes each show() a first showing.
        QWidget window;
        row.make(window);
        window.show();
        // No wait comes between, so the correction must be in place when show() returns.
        row.check(window);
    }
}

TEST(WindowPlacement, AWindowTheUserMovesPartlyOffTheScreenStaysThere)
{
    std::unique_ptr<QObject> rule(platform::keepWindowsWholeOnScreen());
    const QRect area = freeArea();
    QWidget window;
    window.setGeometry(area.left() + 100, area.top() + 100, 200, 150);
    window.show();
    // Only 51 of the 200 columns remain on the free area, from right() - 50 to right() inclusive.
    const QRect moved(area.right() - 50, area.top() + 100, 200, 150);
    window.setGeometry(moved);
    // Hiding and showing again must not count as a first showing, or the rule would pull the
    // window back.
    window.hide();
    window.show();
    EXPECT_EQ(window.geometry(), moved);
}
