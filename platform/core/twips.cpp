/*
 * Converts lengths and rectangles between twips and pixels, rounding to whole units, and lets a
 * stored rectangle survive the round trip that rounding would otherwise change.
 */
#include "platform/core/twips.h"


#include <cmath>

namespace platform {

int twipsToPixels(int twips, double dpi)
{
    // Rounding loses detail: at 96 DPI, 100 twips give 7 pixels, which convert back to 105.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

int pixelsToTwips(int pixels, double dpi)
{
    // The DPI divides here, so it must not be zero.
    return static_cast<int>(std::lround(pixels * 1440.0 / dpi));
}

QRect twipsToPixels(const QRect& twips, double dpi)
{
    // Width is rounded apart from x, so the right edge can land a pixel off its own conversion.
    return QRect(twipsToPixels(twips.x(), dpi), twipsToPixels(twips.y(), dpi), twipsToPixels(twips.width(), dpi),
                 twipsToPixels(twips.height(), dpi));
}

QRect pixelsToTwips(const QRect& pixels, double dpi)
{
    return QRect(pixelsToTwips(pixels.x(), dpi), pixelsToTwips(pixels.y(), dpi), pixelsToTwips(pixels.width(), dpi),
                 pixelsToTwips(pixels.height(), dpi));
}

TwipsGeometry::TwipsGeometry(const QRect& twips, double dpi)
    : twips_(twips), pixels_(twipsToPixels(twips, dpi)), dpi_(dpi)
{
}

QRect TwipsGeometry::twipsFor(const QRect& pixels) const
{
    // Each value is judged alone: a window only moved keeps its stored width and height.
    const auto pick = [this](int now, int then, int stored) { return now == then ? stored : pixelsToTwips(now, dpi_); };
    return QRect(pick(pixels.x(), pixels_.x(), twips_.x()), pick(pixels.y(), pixels_.y(), twips_.y()),
                 pick(pixels.width(), pixels_.width(), twips_.width()),
                 pick(pixels.height(), pixels_.height(), twips_.height()));
}

} // namespace platform
