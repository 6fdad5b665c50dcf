/*
 * Works out the boxes, offsets and preview forms of the drawing tools from plain numbers, and
 * fills areas of an image. The geometry functions keep no state, so a drag's previous box has to
 * be passed in; the fill changes the caller's image in place.
 */
#include "picture/toolgeometry.h"

#include <cmath>

namespace picture {

PreviewForm previewForm(int tool, bool modifier)
{
    switch (tool) {
    case ToolOval:
        return modifier ? PreviewForm::Circle : PreviewForm::Oval;
    case ToolRoundRect:
        return modifier ? PreviewForm::RoundSquare : PreviewForm::RoundRect;
    default:
        return modifier ? PreviewForm::Square : PreviewForm::Rectangle;
    }
}

QRect dragBox(QPoint anchor, QPoint point, const QRect& last)
{
    const int width = point.x() - anchor.x();
    const int height = point.y() - anchor.y();
    // Each side is judged alone: from anchor (10, 10) to (5, 40) with a last box 30 wide, the
    // width of -5 is replaced by 30 and the new height of 30 stands.
    return QRect(anchor.x(), anchor.y(), width >= 0 ? width : last.width(), height >= 0 ? height : last.height());
}

QRect centredSquare(const QRect& box)
{
    const int side = qMin(box.width(), box.height());
    return QRect(box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side, side);
}

QRect shapeOnRelease(const QRect& box, bool modifier)
{
    return modifier ? centredSquare(box) : box;
}

QPoint roundCorner(const QRect& box)
{
    return QPoint(box.width() / 4, box.height() / 4);
}

int sprayOffset(int width, double r)
{
    // Width 2 gives whole offsets from -10 to 9.
    return int(std::floor(10.0 * width * r)) - 5 * width;
}

QRect eraserBox(QPoint at)
{
    // Both corners belong to the box, so it covers 13 by 9 pixels.
    return QRect(QPoint(at.x(), at.y() - 8), QPoint(at.x() + 12, at.y()));
}

bool textBoxWidens(double boxWidth, int characters, double pointSize)
{
    return boxWidth <= characters * pointSize * 0.8 + pointSize;
}

} // namespace picture

#include <QImage>
#include <vector>

namespace picture {

qint64 floodFill(QImage& image, QPoint at, unsigned int colour)
{
    if (!image.rect().contains(at))
        return 0;
    // The loop below reads pixels as 32-bit values. The converted image stays with the caller even
    // when nothing is filled.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QRgb target = image.pixel(at) | 0xFF000000u;
    const QRgb fill = colour | 0xFF000000u;
    // Filled pixels would still match the target, and neighbouring rows would push each other
    // without end.
    if (target == fill)
        return 0;
    const int width = image.width();
    const int height = image.height();
    auto px = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(image.scanLine(y))[x]; };
    qint64 changed = 0;
    std::vector<QPoint> stack{at};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        int x = p.x();
        const int y = p.y();
        // Another run may have filled this seed since it was pushed.
        if ((px(x, y) | 0xFF000000u) != target)
            continue;
        while (x > 0 && (px(x - 1, y) | 0xFF000000u) == target)
            --x;
        bool above = false;
        bool below = false;
        for (; x < width && (px(x, y) | 0xFF000000u) == target; ++x) {
            px(x, y) = fill;
            ++changed;
            if (y > 0) {
                const bool match = (px(x, y - 1) | 0xFF000000u) == target;
                // One seed per stretch of matching pixels is enough, since its run first walks
                // back to the left end.
                if (match && !above)
                    stack.emplace_back(x, y - 1);
                above = match;
            }
            if (y + 1 < height) {
                const bool match = (px(x, y + 1) | 0xFF000000u) == target;
                if (match && !below)
                    stack.emplace_back(x, y + 1);
                below = match;
            }
        }
    }
    return changed;
}

} // namespace picture
