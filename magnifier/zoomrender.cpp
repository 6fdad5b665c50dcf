/*
 * Turns a piece of the screen into the magnified image. grabScreen clips the wanted rectangle to
 * the screen and keeps where the clipped piece begins; drawView uses that origin to trace each
 * view pixel back to a grabbed one, then lets DrawGrid write over the result. Nothing is kept
 * between calls.
 */
#include "magnifier/zoomrender.h"

#include "platform/screengrab/screengrabber.h"

#include <QScreen>

#include <vector>

namespace ZoomRender {

Grab grabScreen(platform::ScreenGrabber& grabber, QScreen* screen, const QRect& source)
{
    // Without a screen the image stays null, which drawView shows as plain black.
    if (!screen)
        return {};
    const QRect geometry = screen->geometry();
    const QRect part = source.intersected(geometry);
    if (part.isEmpty())
        return {};
    // The grabber counts from the screen's corner.
    return Grab{grabber.grab(screen, part.translated(-geometry.topLeft())), part.topLeft()};
}

void drawView(QImage& view, const Grab& grab, const ZoomMath::ViewGeometry& geometry, double zoom, bool grid)
{
    if (view.isNull())
        return;
    if (view.format() != QImage::Format_RGB32)
        view = view.convertToFormat(QImage::Format_RGB32);
    // The loops below skip what lies off the screen, so this fill is what makes those pixels
    // black.
    view.fill(Qt::black);
    const QRect source = geometry.source;
    const int destW = geometry.destination.width();
    const int destH = geometry.destination.height();
    if (!grab.image.isNull() && source.width() > 0 && source.height() > 0 && destW > 0 && destH > 0) {
        // Writing stops at the view's edge, but the divisions below use the full destination, so
        // the scale stays exact.
        const int outW = std::min(view.width(), destW);
        const int outH = std::min(view.height(), destH);
        const QImage& image = grab.image;
        // For each view column, the grabbed column it shows (-1: off the screen).
        std::vector<int> columns(static_cast<size_t>(outW));
        for (int dx = 0; dx < outW; ++dx) {
            // With source.x() 100, width 34, destW 136 and origin 100, dx 5 gives 100 + 170 / 136
            // - 100 = 1.
            const qint64 sx = source.x() + static_cast<qint64>(dx) * source.width() / destW - grab.origin.x();
            columns[static_cast<size_t>(dx)] = (sx >= 0 && sx < image.width()) ? static_cast<int>(sx) : -1;
        }
        // Rows below 0 are skipped, so -2 matches none and the first drawn row is read from the
        // grab.
        int lastRow = -2;
        for (int dy = 0; dy < outH; ++dy) {
            const qint64 sy = source.y() + static_cast<qint64>(dy) * source.height() / destH - grab.origin.y();
            if (sy < 0 || sy >= image.height())
                continue;
            auto* out = reinterpret_cast<QRgb*>(view.scanLine(dy));
            if (sy == lastRow) {
                // Same source row as the line above: copy the finished line.
                std::copy_n(reinterpret_cast<const QRgb*>(view.constScanLine(dy - 1)), outW, out);
                continue;
            }
            const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(sy)));
            for (int dx = 0; dx < outW; ++dx) {
                const int c = columns[static_cast<size_t>(dx)];
                if (c >= 0)
                    out[dx] = in[c];
            }
            lastRow = static_cast<int>(sy);
        }
    }
    if (grid)
        DrawGrid(view, zoom);
}

void DrawGrid(QImage& view, double zoom)
{
    const int w = view.width();
    const int h = view.height();
    for (const int x : ZoomMath::gridLines(zoom, w)) {
        // gridLines includes the extent itself: factor 4 over 200 pixels ends with 200, one past
        // the last column.
        if (x < 0 || x >= w)
            continue;
        for (int y = 0; y < h; ++y)
            reinterpret_cast<QRgb*>(view.scanLine(y))[x] = checkerColour(x, y, GridDark, GridLight);
    }
    // The colour depends on x + y alone, so crossings get the same colour from both loops.
    for (const int y : ZoomMath::gridLines(zoom, h)) {
        if (y < 0 || y >= h)
            continue;
        auto* line = reinterpret_cast<QRgb*>(view.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = checkerColour(x, y, GridDark, GridLight);
    }
}

} // namespace ZoomRender
