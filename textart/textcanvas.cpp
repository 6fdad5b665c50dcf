/*
 * Renders text with a stepped depth as a layer, floats it over a picture and lets the mouse drag
 * it until it is settled. cmd1Color3D copies the picture, draws the layer and its mask, then calls
 * PrepareNewText for the drag limits and ComposeTextLayer for the first showing; mouseMove
 * composes again for each step. NewTextDone ends the floating state, and a new render calls it
 * first if text still floats. A surface pairs a background with the image painted over it, and
 * clear goes back to the background.
 */
#include "textart/textcanvas.h"

#include "platform/core/twips.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Doubles as the see-through colour: a layer starts out filled with it, and CreateMask leaves
// pixels of this colour alone.
constexpr QRgb White = 0xFFFFFFFF;

int toPixel(double value)
{
    return static_cast<int>(std::nearbyint(value)); // whole pixels, halves to even
}

QImage blank(QSize size, QRgb colour)
{
    // Negative sides are raised to 0, which gives a null image instead of an invalid size.
    QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

void PictureSurface::clear()
{
    const QSize keep = image.size();
    // With equal sizes the two images just share memory until one is painted on. Otherwise the
    // background is laid at the top left, cropped or surrounded by backColour, and the image keeps
    // its own size.
    if (!background.isNull() && background.size() == keep) {
        image = background;
        return;
    }
    QImage fresh = blank(keep, backColour);
    if (!background.isNull()) {
        QPainter p(&fresh);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, background);
    }
    image = fresh;
}

// Rebuilds the image from the background, so anything painted on the image alone is lost when the
// size changes.
void PictureSurface::resize(QSize size)
{
    if (image.size() == size)
        return;
    QImage fresh = blank(size, backColour);
    if (!background.isNull()) {
        QPainter p(&fresh);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, background);
    }
    image = fresh;
}

TextCanvas::TextCanvas(double dpi) : dpi_(dpi > 0 ? dpi : 96.0)
{
    // An empty canvas until a picture is loaded.
    picX_.image = blank(QSize(320, 240), White);
    picCopy_.image = blank(picX_.size(), White);
    picRegion_.image = blank(QSize(10, 10), White);
    picMask_.image = blank(QSize(10, 10), White);
}

int TextCanvas::depthTwips(int pixels) const
{
    // With 15 twips to a pixel, a depth of 3 gives 45, and cmd1Color3D then makes 46 prints,
    // numbered 0 to 45.
    return toPixel(pixels * twipsPerPixel());
}

void TextCanvas::load(const QImage& picture)
{
    setPicture(picture);
    // Only the undo picture is recorded here. undo goes through setPicture, which leaves it alone,
    // so undo can be repeated and returns to the loaded picture each time.
    picUndo_.background = picX_.background;
    picUndo_.image = picX_.background;
}

void TextCanvas::setPicture(const QImage& picture)
{
    // The canvas sizes itself to its picture.
    picX_.background = picture.convertToFormat(QImage::Format_RGB32);
    picX_.image = picX_.background;
    // What lies under a floating layer is taken from the picture when text is
    // rendered; until then it shares the picture's memory rather than holding a
    // second full picture of white.
    picCopy_.image = picX_.image;
}

void TextCanvas::undo()
{
    if (!picUndo_.background.isNull())
        setPicture(picUndo_.background);
}

bool TextCanvas::BitbltPic(const PictureSurface& source, PictureSurface& destination)
{
    if (source.image.isNull() || destination.image.isNull()) {
        if (onError)
            onError(QStringLiteral("BitbltPic"), 0, QString());
        return false;
    }
    // The destination keeps its size: a larger source is cropped, and a smaller one leaves the old
    // pixels beyond its edges.
    destination.background = QImage();
    QPainter p(&destination.image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, source.image);
    // The painter must let go of the image before persist works on the surface.
    p.end();
    destination.persist();
    return true;
}

// Makes a silhouette: pure white pixels stay white and everything else, soft glyph edges included,
// takes the given colour. The alpha byte is ignored in the comparison.
void TextCanvas::CreateMask(QImage& surface, QRgb colour)
{
    if (surface.format() != QImage::Format_RGB32)
        surface = surface.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < surface.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(surface.scanLine(y));
        for (int x = 0; x < surface.width(); ++x)
            if ((line[x] & 0x00FFFFFF) != 0x00FFFFFF)
                line[x] = colour;
    }
}

QRgb TextCanvas::colourFromText(const QString& colourText)
{
    // Takes the last six characters, as Module1::colourText writes them: "#1E90FF" gives 30, 144,
    // 255. A pair that is missing or is not hexadecimal counts as 0.
    const QString hex = colourText.right(6);
    const auto channel = [&hex](int at) {
        bool ok = false;
        const int value = hex.mid(at, 2).toInt(&ok, 16);
        return ok ? value : 0;
    };
    return qRgb(channel(0), channel(2), channel(4));
}

// Print 0 has the chosen colour. Later prints start from a capped channel and grow one level
// lighter each time, the last one lying on top. With a depth of 45 the cap is 210, so a channel of
// 255 runs from 210 at print 1 to 254 at print 45, and a channel of 100 runs from 100 to 144. For
// depths up to 255 the cap keeps these prints below pure white, which would be see-through.
QRgb TextCanvas::printColour(QRgb chosen, int depthTwips, int index)
{
    if (index == 0)
        return chosen | 0xFF000000;
    const auto capped = [depthTwips](int c) { return std::clamp(std::min(c, 255 - depthTwips), 0, 255); };
    const int step = index - 1;
    const auto channel = [&](int c) { return std::clamp(capped(c) + step, 0, 255); };
    return qRgb(channel(qRed(chosen)), channel(qGreen(chosen)), channel(qBlue(chosen)));
}

void TextCanvas::cmd1Color3D(const TextSettings& s)
{
    // Text still floating becomes part of the picture first. This has to come before the copy into
    // picCopy_, or the dotted outline would be copied with it.
    if (floating_)
        NewTextDone();
    picRegion_.background = QImage();
    picMask_.background = QImage();
    picRegion_.clear();
    picMask_.clear();
    BitbltPic(picX_, picCopy_);

    // An empty or unknown font name keeps the layer's previous font.
    if (!s.fontName.isEmpty() && QFontDatabase::families().contains(s.fontName))
        regionFont_.setFamily(s.fontName);
    if (s.points > 0)
        regionFont_.setPointSize(s.points);
    regionFont_.setBold(s.bold);
    regionFont_.setItalic(s.italic);

    // Measured and drawn at the screen's DPI, so points give the same pixels as on screen.
    QImage probe(1, 1, QImage::Format_RGB32);
    // An inch is 0.0254 metres, so 96 DPI gives 3780 dots per metre. The probe, the layer and the
    // coverage image all carry this value, so their font metrics agree.
    const int dpm = toPixel(dpi_ / 0.0254);
    probe.setDotsPerMeterX(dpm);
    probe.setDotsPerMeterY(dpm);
    const QFontMetricsF metrics(regionFont_, &probe);
    const QSize canvas = picX_.size();
    int w = static_cast<int>(std::ceil(metrics.horizontalAdvance(s.text))) + 10;
    int h = static_cast<int>(std::ceil(metrics.height())) + 10;
    if (w >= canvas.width())
        w = canvas.width();
    if (h >= canvas.height())
        h = canvas.height();
    QImage layer = blank(QSize(std::max(w, 0), std::max(h, 0)), White);
    layer.setDotsPerMeterX(dpm);
    layer.setDotsPerMeterY(dpm);

    // Only the part of a long text that can reach into the layer is drawn, so a
    // very long text costs no more than one that fills the canvas.
    const int d = depthTwips(s.depth);
    const double reach = w + d / twipsPerPixel() + 2;
    QString drawn = s.text;
    if (metrics.horizontalAdvance(drawn) > reach) {
        // Finds the shortest prefix wider than the reach by halving, then keeps one character
        // more, capped at the full length.
        qsizetype lo = 0, hi = drawn.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi) / 2;
            if (metrics.horizontalAdvance(drawn.left(mid)) > reach)
                hi = mid;
            else
                lo = mid + 1;
        }
        drawn = drawn.left(std::min(drawn.size(), lo + 1));
    }

    const QRgb chosen = colourFromText(s.colourText);
    // Offsets are in twips and stay between 2 and d + 2 on both axes, whatever the direction. A
    // step of -1 starts at the far end: with d = 45, direction 3 runs from 47 down to 2, so the
    // last and topmost print lies at the upper left of the others.
    int startX = 2, startY = 2, stepX = 1, stepY = 1;
    switch (s.direction) {
    case 2: startX = d + 2; stepX = -1; break;
    case 3: startX = d + 2; startY = d + 2; stepX = -1; stepY = -1; break;
    case 4: startY = d + 2; stepY = -1; break;
    default: break;
    }
    if (!layer.isNull() && !drawn.isEmpty()) {
        // The glyphs are drawn once with QPainter into a coverage image; each print
        // then lays its colour through that coverage at its whole-pixel offset, the
        // same pixels a fresh drawText would give, without laying out the text
        // d + 1 times.
        const QFontMetricsF layerMetrics(regionFont_, &layer);
        const int reachPx = platform::twipsToPixels(d + 2, dpi_) + 1;
        // The margin catches glyph parts that stick out to the left of or above the text's origin;
        // without it they would be cut off before the offsets are applied.
        const int pad = reachPx + static_cast<int>(std::ceil(layerMetrics.height() / 2)) + 4;
        QImage coverage(layer.width() + 2 * pad, layer.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
        coverage.setDotsPerMeterX(dpm);
        coverage.setDotsPerMeterY(dpm);
        coverage.fill(Qt::transparent);
        {
            QPainter p(&coverage);
            p.setFont(regionFont_);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setPen(Qt::black);
            p.drawText(QPointF(pad, pad + layerMetrics.ascent()), drawn);
        }
        struct Covered {
            int x;
            int y;
            int alpha;
        };
        // Keeps only the pixels the glyphs touch, so each print skips the empty area. Positions
        // are relative to the text's origin and can be negative; the bounds check comes after the
        // offset is added.
        std::vector<Covered> covered;
        for (int y = 0; y < coverage.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
            for (int x = 0; x < coverage.width(); ++x)
                if (const int a = qAlpha(line[x]); a > 0)
                    covered.push_back({x - pad, y - pad, a});
        }
        for (int i = 0; i <= d; ++i) {
            // PrintTextLayer: each print lands on a whole-pixel offset.
            const int ox = platform::twipsToPixels(startX + i * stepX, dpi_);
            const int oy = platform::twipsToPixels(startY + i * stepY, dpi_);
            const QRgb c = printColour(chosen, d, i);
            // Steps are single twips, so several prints can land on the same pixel offset. The
            // later colour covers the earlier one, and partly covered edges grow denser with each
            // pass.
            for (const Covered& px : covered) {
                const int x = px.x + ox;
                const int y = px.y + oy;
                if (x < 0 || y < 0 || x >= layer.width() || y >= layer.height())
                    continue;
                QRgb& out = reinterpret_cast<QRgb*>(layer.scanLine(y))[x];
                if (px.alpha == 255) {
                    out = c;
                } else {
                    const int a = px.alpha;
                    // Adding 127 rounds to the nearest level: 3 over 0 at alpha 128 gives 511 /
                    // 255 = 2, where plain division would give 1.
                    const auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
                    out = qRgb(mix(qRed(c), qRed(out)), mix(qGreen(c), qGreen(out)), mix(qBlue(c), qBlue(out)));
                }
            }
        }
    }
    picRegion_.image = layer;
    picMask_.image = blank(layer.size(), White);
    BitbltPic(picRegion_, picMask_);
    CreateMask(picMask_.image, 0xFF000000);
    // BitbltPic persisted the mask while it was still a plain copy of the layer, so the finished
    // silhouette has to be persisted again.
    picMask_.persist();

    PrepareNewText(0, 0);
    ComposeTextLayer();
}

void TextCanvas::PrepareNewText(double x, double y)
{
    const QSize layer = layerSize();
    const QSize canvas = picX_.size();
    // Lets the layer hang over each edge by 40 pixels, or by its whole size if it is no larger
    // than that. On a canvas 320 wide, a layer 100 wide can move from -40 to 260, leaving 60
    // pixels in view at either end.
    const double minX = layer.width() > 40 ? -40 : -layer.width();
    const double minY = layer.height() > 40 ? -40 : -layer.height();
    minimum_ = QPointF(minX, minY);
    maximum_ = QPointF(canvas.width() - layer.width() - minX, canvas.height() - layer.height() - minY);
    // Both positions start equal, so the first repair in ComposeTextLayer covers the very spot
    // where the text then lands.
    position_ = previous_ = QPointF(x, y);
    grab_ = QPointF(0, 0);
    floating_ = true;
}

// Moves the text in a fixed order: drop the outline, repair the old place from the clean copy,
// draw the text at the new place, persist, and only then draw the outline. The outline thus goes
// on the image alone, and the next clear removes it.
void TextCanvas::ComposeTextLayer()
{
    picX_.clear();
    const QSize layer = layerSize();
    const QPoint previous(toPixel(previous_.x()), toPixel(previous_.y()));
    const QPoint at(toPixel(position_.x()), toPixel(position_.y()));
    {
        QPainter p(&picX_.image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(previous, picCopy_.image, QRect(previous, layer));
    }
    // MERGEPAINT of the mask (destination OR NOT mask), then SRCAND of the layer.
    QImage& canvas = picX_.image;
    // Clipping to the canvas keeps every row and column valid, also when the layer hangs over an
    // edge; subtracting the layer's position then gives the matching mask and layer pixel.
    const QRect target = QRect(at, layer).intersected(canvas.rect());
    for (int y = target.top(); y <= target.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(picMask_.image.constScanLine(y - at.y()));
        const auto* r = reinterpret_cast<const QRgb*>(picRegion_.image.constScanLine(y - at.y()));
        for (int x = target.left(); x <= target.right(); ++x) {
            const int lx = x - at.x();
            // Where the mask is black, the OR turns the picture white and the AND leaves the
            // layer's colour. Where it is white, the OR changes nothing and the AND with a white
            // layer pixel keeps the picture.
            out[x] = ((out[x] | (~m[lx] & 0x00FFFFFF)) & r[lx]) | 0xFF000000;
        }
    }
    picX_.persist();
    DrawLayerFrame();
    // Must come last: the next call repairs the picture at this place.
    previous_ = position_;
}

void TextCanvas::DrawLayerFrame()
{
    // A dotted outline from (x, y) to (x + w, y + h) that inverts what it covers.
    QImage& canvas = picX_.image;
    const QSize layer = layerSize();
    const int x0 = toPixel(position_.x());
    const int y0 = toPixel(position_.y());
    const int x1 = x0 + layer.width();
    const int y1 = y0 + layer.height();
    const auto invert = [&canvas](int x, int y) {
        if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height())
            return;
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        line[x] ^= 0x00FFFFFF;
    };
    // The count runs on around the corners, so the dots stay evenly spaced. Each side starts one
    // pixel past the corner just drawn, since inverting a pixel twice would erase it.
    int n = 0;
    for (int x = x0; x <= x1; ++x, ++n)
        if (n % 2 == 0)
            invert(x, y0);
    for (int y = y0 + 1; y <= y1; ++y, ++n)
        if (n % 2 == 0)
            invert(x1, y);
    for (int x = x1 - 1; x >= x0; --x, ++n)
        if (n % 2 == 0)
            invert(x, y1);
    for (int y = y1 - 1; y > y0; --y, ++n)
        if (n % 2 == 0)
            invert(x0, y);
}

void TextCanvas::NewTextDone()
{
    // Returning to the background removes the outline and leaves the text in the picture.
    picX_.clear();
    picCopy_.background = QImage();
    picRegion_.background = QImage();
    picMask_.background = QImage();
    floating_ = false;
    dragging_ = false;
}

void TextCanvas::mouseDown(QPointF point, bool leftButton)
{
    if (!leftButton || !floating_)
        return;
    const QSize layer = layerSize();
    const double x = position_.x(), y = position_.y();
    // A press outside the layer settles the text; a press exactly on its border still grabs it.
    if (point.x() < x || point.x() > x + layer.width() || point.y() < y || point.y() > y + layer.height()) {
        NewTextDone();
        return;
    }
    dragging_ = true;
    // The distance from pointer to layer corner stays fixed during the drag. With the layer at
    // (10, 10), a press at (25, 18) stores (-15, -8), and moving to (30, 20) puts the layer at
    // (15, 12).
    grab_ = QPointF(x - point.x(), y - point.y());
}

void TextCanvas::mouseMove(QPointF point)
{
    if (!floating_ || !dragging_)
        return;
    QPointF p = grab_ + point;
    if (p.x() < minimum_.x())
        p.setX(minimum_.x());
    if (p.x() > maximum_.x())
        p.setX(maximum_.x());
    if (p.y() < minimum_.y())
        p.setY(minimum_.y());
    if (p.y() > maximum_.y())
        p.setY(maximum_.y());
    position_ = p;
    ComposeTextLayer();
}

void TextCanvas::marginMouseUp()
{
    if (floating_)
        NewTextDone();
}

// The border itself does not count here, although mouseDown accepts a press on it.
bool TextCanvas::showsMovePointer(QPointF point) const
{
    const QSize layer = layerSize();
    return floating_ && point.x() > position_.x() && point.x() < position_.x() + layer.width()
        && point.y() > position_.y() && point.y() < position_.y() + layer.height();
}
