#include "platform/widgets/windowplacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, AStoredRectangleNotWhollyOnTheScreensIsPulledOntoOne)
{
    const QRect primary(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 1024);
    struct Row {
        const char* name;
        QRect stored;
        QRect shown;
    };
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
