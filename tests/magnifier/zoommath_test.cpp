/*
 * Checks the arithmetic behind the magnified view and the drawing that uses it. ZoomMath::ZoomAt
 * turns a view size, a cursor and a factor into a source rectangle on the screen and a destination
 * size; drawView then stretches a grab by that geometry and adds the grid lines. The remaining
 * tests cover the way from typed text to a usable zoom: leadingNumber reads it, the integer
 * conversions or ClampZoom bound it, and percentText writes it back. Grabs are made in memory, so
 * no screen is needed.
 */
#include "magnifier/zoommath.h"
#include "magnifier/zoomrender.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct GeometryRow {
    const char* name;
    QSize view;
    QPoint cursor;
    double zoom;
    QRect source;
    QSize destination;
};

TEST(ZoomMath, ViewGeometryTable)
{
    // In the 1000 % row 38 columns fill only 380 of 387 pixels, so a 39th is taken and the
    // destination becomes 390 wide. The source starts 19 columns left of the cursor, at 50 - 19 =
    // 31.
    const GeometryRow rows[] = {
        // Screen pixels 404..597 x 366..434 fill 388 x 138 pixels of a 387 x 137 view.
        {"example at 200 %", {387, 137}, {500, 400}, 2.0, {404, 366, 194, 69}, {388, 138}},
        {"exact fit at 100 %", {100, 50}, {10, 10}, 1.0, {-40, -15, 100, 50}, {100, 50}},
        {"25 % of a 1280 x 720 view", {1280, 720}, {640, 360}, 0.25, {-1920, -1080, 5120, 2880}, {1280, 720}},
        // floor(3.5 * 110) = 385 < 387: one more source column, 385 + 3.5 = 388.5 goes to the even 388.
        {"350 %, half to even", {387, 100}, {0, 0}, 3.5, {-55, -14, 111, 29}, {388, 102}},
        {"1000 %", {387, 137}, {50, 50}, 10.0, {31, 44, 39, 14}, {390, 140}},
    };
    for (const GeometryRow& row : rows) {
        SCOPED_TRACE(row.name);
        const ZoomMath::ViewGeometry g = ZoomMath::ZoomAt(row.view, row.cursor, row.zoom);
        EXPECT_EQ(g.source, row.source);
        EXPECT_EQ(g.destination, row.destination);
        // A destination smaller than the view would leave an undrawn strip at the right or bottom
        // edge.
        EXPECT_GE(g.destination.width(), row.view.width());
        EXPECT_GE(g.destination.height(), row.view.height());
    }
}

TEST(ZoomMath, GridLines)
{
    // The lines lie at multiples of 3.5, rounded down: 3.5 gives 3, 10.5 gives 10 and 17.5 gives
    // 17. Rounding half to even, as the sizes do, would give 4 and 18.
    const QList<int> at350 = ZoomMath::gridLines(3.5, 20);
    EXPECT_EQ(at350, (QList<int>{0, 3, 7, 10, 14, 17}));
    EXPECT_TRUE(ZoomMath::gridLines(2.0, 400).isEmpty());
    EXPECT_TRUE(ZoomMath::gridLines(2.99, 400).isEmpty());
    // The last line may lie on the extent itself (x <= w).
    EXPECT_EQ(ZoomMath::gridLines(3.0, 9), (QList<int>{0, 3, 6, 9}));
    // 0, 10 and so on up to 390 make 40 lines; 400 is past the extent.
    EXPECT_EQ(ZoomMath::gridLines(10.0, 395).size(), 40);
}

TEST(ZoomMath, ClampAndText)
{
    struct Row {
        float factor;
        float clamped;
        const char* text;
    };
    // The values are factors and not percents: 5000 typed is 50.0 and is held at 10.0. The text is
    // made from the clamped factor times 100.
    const Row rows[] = {
        {50.0f, 10.0f, "1000%"},  // typed 5000
        {0.0f, 0.25f, "25%"},     // empty or 0
        {0.2499f, 0.25f, "25%"},
        {0.25f, 0.25f, "25%"},
        {2.0f, 2.0f, "200%"},
        {3.5f, 3.5f, "350%"},
        {10.0f, 10.0f, "1000%"},
        {10.01f, 10.0f, "1000%"},
        {-3.0f, 0.25f, "25%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        const float clamped = ZoomMath::ClampZoom(row.factor);
        EXPECT_FLOAT_EQ(clamped, row.clamped);
        EXPECT_EQ(ZoomMath::percentText(clamped * 100.0), QString::fromLatin1(row.text));
    }
    // Zero is written without a digit. Clamped factors don't get here, as they are at least 0.25.
    EXPECT_EQ(ZoomMath::percentText(0), QStringLiteral("%"));
}

TEST(ZoomMath, LeadingNumber)
{
    struct Row {
        const char* text;
        double value;
    };
    // Reading stops at the first character that can't continue the number, so "12,5" is 12. Blanks
    // are skipped even between digits, d works like e as the exponent mark, and an exponent
    // without digits is ignored.
    const Row rows[] = {
        {"200%", 200},      {"200", 200},     {"", 0},          {"abc", 0},      {"%", 0},
        {" 1 2 3", 123},    {"-5x", -5},      {"+7", 7},        {"1.5", 1.5},    {".5", 0.5},
        {"5.", 5},          {".", 0},         {"1e3", 1000},    {"1.5e", 1.5},   {"12E+2", 1200},
        {"2d2", 200},       {"1e-999", 0},    {"12,5", 12},     {"--1", 0},      {" TRUE", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_DOUBLE_EQ(ZoomMath::leadingNumber(QString::fromLatin1(row.text)), row.value);
    }
    // Overflow gives infinity and not an error, so a caller that needs an integer must go through
    // toInt16 or toInt32, which refuse it.
    EXPECT_TRUE(std::isinf(ZoomMath::leadingNumber(QStringLiteral("1e999"))));
    // A long run of digits ends in bounded time and is refused by the integer conversions.
    EXPECT_FALSE(ZoomMath::toInt32(ZoomMath::leadingNumber(QString(100000, QLatin1Char('9')))));
}

TEST(ZoomMath, IntegerConversionsRoundHalfToEven)
{
    EXPECT_EQ(ZoomMath::toInt16(2.5), 2);
    EXPECT_EQ(ZoomMath::toInt16(3.5), 4);
    EXPECT_EQ(ZoomMath::toInt16(-2.5), -2);
    // The range applies to the rounded value: 32767.4 rounds to 32767 and fits, while 32767.5
    // rounds to the even 32768 and gives no value.
    EXPECT_EQ(ZoomMath::toInt16(32767.4), 32767);
    EXPECT_FALSE(ZoomMath::toInt16(32767.5));
    EXPECT_EQ(ZoomMath::toInt16(-32768.4), -32768);
    EXPECT_FALSE(ZoomMath::toInt16(-32769));
    EXPECT_EQ(ZoomMath::toInt32(2147483647.0), 2147483647);
    EXPECT_FALSE(ZoomMath::toInt32(2147483648.0));
    EXPECT_FALSE(ZoomMath::toInt32(std::nan("")));
    // Both results match a sixth of the percent, rounded: 33.3 gives 33 and 166.7 gives 167.
    EXPECT_EQ(ZoomMath::markerSideTwips(200), 33);
    EXPECT_EQ(ZoomMath::markerSideTwips(1000), 167);
}

// A grab whose pixel at (x, y) names its own place.
QImage namedPixels(int w, int h)
{
    // Red and green hold the low bytes of x and y, and blue holds the next four bits of each, so
    // no two pixels are alike up to 4096 each way. x = 300 gives red 44 and a 1 in the upper half
    // of blue.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8)));
    return image;
}

TEST(ZoomRender, StretchesNearestPixelAndLeavesOffScreenBlack)
{
    // A "screen" of 300 x 200 grabbed whole at its origin.
    const ZoomRender::Grab grab{namedPixels(300, 200), QPoint(0, 0)};
    QImage view(387, 137, QImage::Format_RGB32);
    // The source is 194 x 69 pixels from (54, 66), wholly inside the 300 x 200 grab, so each view
    // pixel has a grab pixel to compare with.
    const ZoomMath::ViewGeometry g = ZoomMath::ZoomAt(view.size(), QPoint(150, 100), 2.0);
    ZoomRender::drawView(view, grab, g, 2.0, true); // no grid below 300 %
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            ASSERT_EQ(view.pixel(x, y), grab.image.pixel(g.source.x() + x / 2, g.source.y() + y / 2)) << x << "," << y;

    // Near the corner the source reaches beyond the screen; that part stays black.
    ZoomRender::drawView(view, grab, ZoomMath::ZoomAt(view.size(), QPoint(0, 0), 2.0), 2.0, false);
    // The source now starts at (-96, -34), so screen pixel (0, 0) lands at view pixel (192, 68),
    // and what lies left of or above it is black. The view still held the first picture, so the
    // black must really be painted.
    EXPECT_EQ(view.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(view.pixel(193, 67), qRgb(0, 0, 0));
    EXPECT_EQ(view.pixel(192, 68), grab.image.pixel(0, 0));
    EXPECT_EQ(view.pixel(195, 69), grab.image.pixel(1, 0));
    EXPECT_EQ(view.pixel(386, 136), grab.image.pixel(97, 34));
}

TEST(ZoomRender, GridIsDottedInTwoGreys)
{
    const ZoomRender::Grab grab{QImage(200, 200, QImage::Format_RGB32), QPoint(0, 0)};
    const_cast<QImage&>(grab.image).fill(Qt::white);
    // The grab is plain white, so a grey pixel in this view can only come from the grid.
    QImage view(50, 40, QImage::Format_RGB32);
    ZoomRender::drawView(view, grab, ZoomMath::ZoomAt(view.size(), QPoint(100, 100), 3.5), 3.5, true);
    // Rows 1 and 2 are not grid rows at 350 %, so the colours belong to the vertical lines. Two
    // neighbouring rows show the alternation of the dots.
    for (const int x : {0, 3, 7, 10, 14}) {
        EXPECT_EQ(view.pixel(x, 1), ZoomRender::checkerColour(x, 1, ZoomRender::GridDark, ZoomRender::GridLight));
        EXPECT_EQ(view.pixel(x, 2), ZoomRender::checkerColour(x, 2, ZoomRender::GridDark, ZoomRender::GridLight));
    }
    EXPECT_EQ(view.pixel(0, 0), ZoomRender::GridDark);
    EXPECT_EQ(view.pixel(1, 0), ZoomRender::GridLight); // row 0 is a grid line too
    EXPECT_EQ(view.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(view.pixel(5, 1), qRgb(255, 255, 255));

    ZoomRender::drawView(view, grab, ZoomMath::ZoomAt(view.size(), QPoint(100, 100), 3.5), 3.5, false);
    // The same pixel was on a grid line in the first drawing; with the grid off the picture shows
    // through again.
    EXPECT_EQ(view.pixel(3, 1), qRgb(255, 255, 255));
}

} // namespace
