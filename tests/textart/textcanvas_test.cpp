/*
 * Draws 3D text layers on a white 400 x 200 canvas and checks their pixels, placement and merging.
 * cmd1Color3D renders a text as a floating layer, the mouse calls drag it, and NewTextDone merges
 * it into the picture, which undo then takes back to what was loaded. While a layer floats,
 * picture() already contains it, and image() adds the frame shown on screen. Colour arithmetic is
 * checked apart from drawing through the static functions colourFromText and printColour.
 */
#include "textart/textcanvas.h"

#include <QFontDatabase>
#include <QHash>

#include <gtest/gtest.h>

namespace {

QImage white(int w = 400, int h = 200)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The defaults give direction 1, whose trail runs up and left, and 72 points, which is 96 pixels
// at the fixture's 96 dpi. Strokes of that size are thick enough to hold solid areas of the front
// colour; the drag tests pass smaller sizes.
TextSettings settings(const QString& text, const QString& colourText, int depth, int direction = 1, int points = 72)
{
    TextSettings s;
    s.text = text;
    s.fontName = QStringLiteral("DejaVu Sans");
    s.points = points;
    s.bold = true;
    s.colourText = colourText;
    s.depth = depth;
    s.direction = direction;
    return s;
}

// Counts the pixels of each colour except pure white, so an empty result means that no ink was
// drawn.
QHash<QRgb, int> colourCounts(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++counts[image.pixel(x, y)];
    return counts;
}

// Starting n at -1 lets the first entry win. With no entries the result is 0, which has zero alpha
// and so equals no qRgb colour; a blank layer cannot pass for a black one. A tie goes to whichever
// colour the hash yields first.
QRgb mostFrequent(const QHash<QRgb, int>& counts)
{
    QRgb best = 0;
    int n = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > n) {
            n = it.value();
            best = it.key();
        }
    return best;
}

class Canvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before the picture is loaded, and the test body is then not run.
        // Another font would change the glyph widths and inks that the tests measure.
        if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
            GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
        canvas.load(white());
    }
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, so depth 10 gives 150 twips.
    TextCanvas canvas{96.0};
};

TEST_F(Canvas, ColourExamplesByFrontFaceAndTrail)
{
    struct Row {
        const char* name;
        const char* colourText;
        int depth;
        QRgb front;
        QRgb firstPixelTrail; // the last print that still lands on pixel offset 0 (twips 2 to 7)
    };
    const Row rows[] = {
        {"(0, 64, 128) at depth 5", "RGB(0, 64, 128)  Hex: #004080", 5, qRgb(74, 138, 202), qRgb(4, 68, 132)},
        {"(250, 250, 250) at depth 10", "RGB(250, 250, 250)  Hex: #FAFAFA", 10, qRgb(254, 254, 254), qRgb(109, 109, 109)},
        {"white at depth 5", "RGB(255, 255, 255)  Hex: #FFFFFF", 5, qRgb(254, 254, 254), qRgb(184, 184, 184)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        canvas.cmd1Color3D(settings(QStringLiteral("IH"), QString::fromLatin1(row.colourText), row.depth));
        const int d = canvas.depthTwips(row.depth);
        // From print 1 on, each print is one step lighter, and the start is lowered where the last
        // would pass 254. At 75 twips (0, 64, 128) needs no lowering: print 75 adds 74 and gives
        // (74, 138, 202), print 5 adds 4 and gives (4, 68, 132). For 250 at 150 twips the start
        // drops to 255 - 150 = 105, so print 5 is 109 and print 150 is 254.
        EXPECT_EQ(TextCanvas::printColour(TextCanvas::colourFromText(QString::fromLatin1(row.colourText)), d, d), row.front);
        EXPECT_EQ(TextCanvas::printColour(TextCanvas::colourFromText(QString::fromLatin1(row.colourText)), d, 5),
                  row.firstPixelTrail);
        const QHash<QRgb, int> counts = colourCounts(canvas.layer());
        // Glyph interiors carry the front print's exact colour.
        EXPECT_EQ(mostFrequent(counts), row.front);
        EXPECT_GT(counts.value(row.firstPixelTrail), 0) << "no pixel of the trail's first offset";
        // Every pixel that is not pure white is ink in the mask.
        for (int y = 0; y < canvas.layer().height(); ++y)
            for (int x = 0; x < canvas.layer().width(); ++x)
                ASSERT_EQ(canvas.mask().pixel(x, y),
                          canvas.layer().pixel(x, y) == qRgb(255, 255, 255) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        canvas.NewTextDone();
    }
    // White print 0 leaves no ink: at depth 5 only prints 1 to 75 show, (180, 180, 180) to (254, 254, 254).
    const QRgb whiteChosen = qRgb(255, 255, 255);
    EXPECT_EQ(TextCanvas::printColour(whiteChosen, 75, 0), qRgb(255, 255, 255));
    EXPECT_EQ(TextCanvas::printColour(whiteChosen, 75, 1), qRgb(180, 180, 180));
    EXPECT_EQ(canvas.depthTwips(10), 150);
}

TEST_F(Canvas, DirectionsTrailToTheirSides)
{
    struct Row {
        int direction;
        int dx; // sign of the trail's offset from the front face
        int dy;
    };
    for (const Row& row : {Row{1, -1, -1}, Row{2, 1, -1}, Row{3, 1, 1}, Row{4, -1, 1}}) {
        SCOPED_TRACE(row.direction);
        canvas.cmd1Color3D(settings(QStringLiteral("H"), QStringLiteral("Hex: #004080"), 10, row.direction));
        const QImage& layer = canvas.layer();
        // The side of the trail is found by comparing the mean position of its pixels with that of
        // the front face's pixels.
        const QRgb front = mostFrequent(colourCounts(layer));
        double fx = 0, fy = 0, tx = 0, ty = 0;
        int fn = 0, tn = 0;
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x) {
                const QRgb c = layer.pixel(x, y);
                if (c == front) {
                    // Blue below 200 keeps the darker, earlier prints, which lie farther from the
                    // front face. Pale pixels on smoothed edges count for neither mean.
                    fx += x, fy += y, ++fn;
                } else if (qBlue(c) < 200 && c != qRgb(255, 255, 255)) { // trail, not a light edge
                    tx += x, ty += y, ++tn;
                }
            }
        // Both counts must be above zero before the division. An empty trail would give 0 / 0, a
        // NaN whose comparison is false and reads as -1, just what direction 1 expects on both
        // axes.
        ASSERT_GT(fn, 0);
        ASSERT_GT(tn, 0);
        EXPECT_EQ((tx / tn > fx / fn) ? 1 : -1, row.dx);
        EXPECT_EQ((ty / tn > fy / fn) ? 1 : -1, row.dy);
        canvas.NewTextDone();
    }
}

TEST_F(Canvas, LayerSizes)
{
    canvas.cmd1Color3D(settings(QString(), QStringLiteral("#004080"), 5));
    EXPECT_EQ(canvas.layer().width(), 10);
    EXPECT_TRUE(colourCounts(canvas.layer()).isEmpty());
    EXPECT_TRUE(canvas.floating());
    EXPECT_NE(canvas.image(), canvas.picture()); // the dotted frame shows
    canvas.NewTextDone();
    EXPECT_EQ(canvas.picture(), white()); // merging an empty layer changes nothing

    canvas.cmd1Color3D(settings(QStringLiteral("A text far wider than the canvas"), QStringLiteral("#004080"), 5));
    EXPECT_EQ(canvas.layer().width(), 400);
    EXPECT_FALSE(colourCounts(canvas.layer()).isEmpty());

    // A very long text is cut to the canvas in bounded time.
    canvas.cmd1Color3D(settings(QString(10000, QLatin1Char('W')), QStringLiteral("#004080"), 10));
    // The height is compared with itself capped at 200, so this requires a width of 400 and a
    // height of at most 200, whatever the font's line height is.
    EXPECT_EQ(canvas.layer().size(), QSize(400, 200).boundedTo(QSize(400, canvas.layer().height())));
    EXPECT_EQ(canvas.layer().width(), 400);
}

TEST_F(Canvas, DragLimitsOfSmallAndLargeLayers)
{
    // Small: a layer of 40 pixels or less may leave the canvas wholly.
    canvas.cmd1Color3D(settings(QStringLiteral("i"), QStringLiteral("#004080"), 1, 1, 10));
    const int sw = canvas.layer().width();
    const int sh = canvas.layer().height();
    ASSERT_LE(sw, 40);
    ASSERT_LE(sh, 40);
    canvas.mouseDown(QPointF(1, 1), true);
    ASSERT_TRUE(canvas.dragging());
    canvas.mouseMove(QPointF(-1000, -1000));
    // The press at (1, 1) would put the layer at -1001, so the limit decides. The lowest position
    // is minus the layer's own size, which leaves it just outside the top-left corner.
    EXPECT_EQ(canvas.position(), QPointF(-sw, -sh));
    canvas.mouseMove(QPointF(5000, 5000));
    // The sum comes to (400, 200): the layer's top-left corner sits on the canvas's bottom-right
    // corner.
    EXPECT_EQ(canvas.position(), QPointF(400 - sw + sw, 200 - sh + sh)); // W - w - (-w)
    canvas.mouseUp();
    canvas.NewTextDone();

    // Large: a layer wider than 40 pixels stops 40 pixels past either edge.
    canvas.cmd1Color3D(settings(QStringLiteral("Wide"), QStringLiteral("#004080"), 1, 1, 36));
    const int lw = canvas.layer().width();
    ASSERT_GT(lw, 40);
    // This press grabs the layer only if a new render starts at the top left again, not where the
    // previous layer was dropped.
    canvas.mouseDown(QPointF(2, 2), true);
    canvas.mouseMove(QPointF(-1000, 2));
    EXPECT_EQ(canvas.position().x(), -40);
    canvas.mouseMove(QPointF(5000, 2));
    // For a layer 120 pixels wide this is 320, so its right edge ends at 440, 40 past the canvas.
    EXPECT_EQ(canvas.position().x(), 400 - lw + 40);
}

TEST_F(Canvas, RightEdgeClickDragsButThePointerShowsOnlyInside)
{
    canvas.cmd1Color3D(settings(QStringLiteral("Ab"), QStringLiteral("#004080"), 3, 1, 24));
    const double w = canvas.layer().width();
    const double h = canvas.layer().height();
    // The pointer test leaves out the right and bottom edges, while the press below accepts them:
    // at x = w a drag starts although no move pointer shows.
    EXPECT_FALSE(canvas.showsMovePointer(QPointF(w, 5)));
    EXPECT_FALSE(canvas.showsMovePointer(QPointF(5, h)));
    EXPECT_TRUE(canvas.showsMovePointer(QPointF(w - 1, h - 1)));
    canvas.mouseDown(QPointF(w, h), true);
    EXPECT_TRUE(canvas.dragging());
    canvas.mouseUp();
    // Just outside merges.
    canvas.mouseDown(QPointF(w + 1, 5), true);
    EXPECT_FALSE(canvas.floating());
    // The right button does nothing.
    canvas.cmd1Color3D(settings(QStringLiteral("Ab"), QStringLiteral("#004080"), 3, 1, 24));
    canvas.mouseDown(QPointF(w + 50, 5), false);
    EXPECT_TRUE(canvas.floating());
    // A release in the margin merges without any position or button being given.
    canvas.marginMouseUp();
    EXPECT_FALSE(canvas.floating());
}

TEST_F(Canvas, DraggingRestoresWhatTheLayerCovered)
{
    canvas.cmd1Color3D(settings(QStringLiteral("Ab"), QStringLiteral("#004080"), 3, 1, 24));
    canvas.mouseDown(QPointF(3, 3), true);
    canvas.mouseMove(QPointF(153, 103));
    canvas.mouseUp();
    // The layer moves by the pointer's travel, (153 - 3, 103 - 3), so the grabbed point stays
    // under the pointer.
    EXPECT_EQ(canvas.position(), QPointF(150, 100));
    // The old place is clean again; the picture holds the layer at its new place only.
    const QImage picture = canvas.picture();
    EXPECT_EQ(picture.copy(0, 0, 100, 60), white().copy(0, 0, 100, 60));
    EXPECT_NE(picture.copy(150, 100, canvas.layer().width(), canvas.layer().height()),
              white().copy(150, 100, canvas.layer().width(), canvas.layer().height()));
}

TEST_F(Canvas, RenderingWhileFloatingMergesFirst)
{
    canvas.cmd1Color3D(settings(QStringLiteral("One"), QStringLiteral("#004080"), 3, 1, 24));
    // Taken while the first text still floats, so it equals the merged picture only because
    // picture() includes the layer and leaves out the frame.
    const QImage withFirst = canvas.picture();
    canvas.cmd1Color3D(settings(QStringLiteral("Two"), QStringLiteral("#800000"), 3, 1, 24));
    EXPECT_EQ(canvas.background(), withFirst); // the new layer's background holds the old text
    canvas.NewTextDone();
    // One undo goes back past both merges to the loaded picture, not just to the state before the
    // second text.
    canvas.undo();
    EXPECT_EQ(canvas.picture(), white());
}

TEST(CanvasColours, ColourFromTheLastSixCharacters)
{
    EXPECT_EQ(TextCanvas::colourFromText(QStringLiteral("RGB(0, 64, 128)  Hex: #004080")), qRgb(0, 64, 128));
    EXPECT_EQ(TextCanvas::colourFromText(QStringLiteral("0A0B0C")), qRgb(10, 11, 12));
    // Each pair of digits is read by itself: the unreadable "zz" gives red 0 and leaves green 11
    // and blue 12 intact.
    EXPECT_EQ(TextCanvas::colourFromText(QStringLiteral("#zz0B0C")), qRgb(0, 11, 12));
    EXPECT_EQ(TextCanvas::colourFromText(QString()), qRgb(0, 0, 0));
    // The caps keep the lightest print valid.
    EXPECT_EQ(TextCanvas::printColour(qRgb(0, 64, 128), 75, 75), qRgb(74, 138, 202));
    // Print 0 keeps the chosen colour without the lowered start, so it can be lighter than print
    // 1: 250 against 105 here.
    EXPECT_EQ(TextCanvas::printColour(qRgb(250, 250, 250), 150, 0), qRgb(250, 250, 250));
    EXPECT_EQ(TextCanvas::printColour(qRgb(250, 250, 250), 150, 1), qRgb(105, 105, 105));
    EXPECT_EQ(TextCanvas::printColour(qRgb(250, 250, 250), 150, 150), qRgb(254, 254, 254));
}

} // namespace
