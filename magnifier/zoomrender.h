#pragma once

#include "magnifier/zoommath.h"

#include <QImage>
#include <QPoint>
#include <QRect>

class QScreen;

namespace platform {
class ScreenGrabber;
}

// Drawing the magnified view into an off-screen image that the window shows.
namespace ZoomRender {

// The part of a screen rectangle that lies on the screen, as grabbed, with the
// screen point of its top-left pixel.
struct Grab {
    QImage image;
    QPoint origin;
};

// Grabs the part of `source` (screen coordinates) that lies on `screen`; an
// empty grab when none of it does. The grab may share `grabber`'s buffer.
[[nodiscard]] Grab grabScreen(platform::ScreenGrabber& grabber, QScreen* screen, const QRect& source);

// Clears `view` to black and stretches the grabbed source into (0, 0,
// destination), nearest pixel both ways; what lies off the screen stays black.
// With `grid` the grid is drawn over it from the grid's factor on.
void drawView(QImage& view, const Grab& grab, const ZoomMath::ViewGeometry& geometry, double zoom, bool grid);

// Dotted grid lines in mid and light grey, alternating every pixel.
void DrawGrid(QImage& view, double zoom);

// The 8 x 8 checker pattern's colour at a view pixel: `c1` where x + y is even.
[[nodiscard]] inline QRgb checkerColour(int x, int y, QRgb c1, QRgb c2)
{
    return ((x + y) & 1) == 0 ? c1 : c2;
}

inline constexpr QRgb GridDark = 0xFF808080;
inline constexpr QRgb GridLight = 0xFFC0C0C0;

} // namespace ZoomRender
