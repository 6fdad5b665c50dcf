#pragma once

#include <QRect>

namespace platform {

// Twips are 1/1440 inch: pixels = twips x DPI / 1440.
[[nodiscard]] int twipsToPixels(int twips, double dpi);
[[nodiscard]] int pixelsToTwips(int pixels, double dpi);
[[nodiscard]] QRect twipsToPixels(const QRect& twips, double dpi);
[[nodiscard]] QRect pixelsToTwips(const QRect& pixels, double dpi);

// Remembers geometry read in twips, so that writing back an unchanged window
// gives the same twips and nothing drifts by a pixel each run.
class TwipsGeometry {
public:
    TwipsGeometry() = default;
    TwipsGeometry(const QRect& twips, double dpi);

    [[nodiscard]] QRect pixels() const { return pixels_; }
    [[nodiscard]] QRect twips() const { return twips_; }
    // The twips to store for a window now at `pixels`: the twips read when the
    // pixels are unchanged, each changed edge converted afresh otherwise.
    [[nodiscard]] QRect twipsFor(const QRect& pixels) const;

private:
    QRect twips_;
    QRect pixels_;
    double dpi_ = 96.0;
};

} // namespace platform
