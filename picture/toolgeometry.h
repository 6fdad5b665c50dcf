#pragma once

#include <QPoint>
#include <QRect>

namespace picture {

// The drawing tools' codes.
enum ToolCode : int {
    ToolNone = 0,
    ToolPen = 1,
    ToolEraser = 2,
    ToolFill = 3,
    ToolPicker = 4,
    ToolBrush = 5,
    ToolSpray = 6,
    ToolLine = 7,
    ToolRectangle = 8,
    ToolOval = 9,
    ToolRoundRect = 10,
    ToolText = 11,
    ToolSelect = 12,
};

// Forms of the shape preview.
enum class PreviewForm { Rectangle = 0, Square = 1, Oval = 2, Circle = 3, RoundRect = 4, RoundSquare = 5 };

// The preview form a shape tool shows, with or without a modifier key held.
[[nodiscard]] PreviewForm previewForm(int tool, bool modifier);

// The preview box of a drag from `anchor` to `point`: a width or height that
// would be negative keeps the last one, so a preview only grows right and down.
[[nodiscard]] QRect dragBox(QPoint anchor, QPoint point, const QRect& last);

// The square, circle or rounded square a preview draws for a box: the smaller
// side, centred in the box.
[[nodiscard]] QRect centredSquare(const QRect& box);

// What the release draws: the rectangle, oval and rounded rectangle with a
// modifier key draw the same centred square their preview showed.
[[nodiscard]] QRect shapeOnRelease(const QRect& box, bool modifier);

// Corner ellipse size of a rounded rectangle: a quarter of each side, rounded down.
[[nodiscard]] QPoint roundCorner(const QRect& box);

// One spray dot offset for width w and a uniform r in [0, 1): floor(10wr) - 5w.
[[nodiscard]] int sprayOffset(int width, double r);

// The eraser's white box at (x, y): (x, y - 8) to (x + 12, y).
[[nodiscard]] QRect eraserBox(QPoint at);

// The text box widens by 0.8 × size when its width is at most L × S × 0.8 + S.
[[nodiscard]] bool textBoxWidens(double boxWidth, int characters, double pointSize);

} // namespace picture

class QImage;
namespace picture {
// Replaces every pixel 4-connected to `at` that has the colour of the pixel at
// `at` with `colour`, without recursion; ends at once when that pixel already
// has the colour or `at` lies outside. Returns the number of pixels changed.
qint64 floodFill(QImage& image, QPoint at, unsigned int colour);
} // namespace picture
