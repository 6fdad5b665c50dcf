/*
 * Draws the tool bar pictures in code instead of loading image files. toolbarIcon asks painterFor
 * for the drawing function of a key, and draw runs it twice, on a 16 and a 32 pixel pixmap, which
 * together make one icon. The drawing functions work in a square of 16 by 16 units and share small
 * helpers for pages, lines and letters. Those helpers leave their pen, brush or font set on the
 * painter, and some pictures draw on with what is left, so the order of calls matters.
 */
#include "codeview/toolbaricons.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace codeview {

namespace {

// Side of the square in drawing units. Most pictures are written with fixed coordinates for 16, so
// another value would resize the pixmap but not those shapes.
constexpr int kSide = 16;

const QColor kInk(0x20, 0x20, 0x20);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kBlue(0x20, 0x50, 0xB0);

// A sheet with its upper right corner cut by 3 units: QRectF(3.5, 1.5, 9, 13) runs along the top
// to (9.5, 1.5), then slants down to (12.5, 4.5). Positions ending in .5 put the 1 unit outline on
// the middle of a pixel, which keeps straight edges sharp at single size.
void page(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(kPaper);
    p.setPen(QPen(kInk, 1));
    p.drawPath(path);
}

void lines(QPainter& p, const QList<QLineF>& list, const QColor& colour = kInk)
{
    p.setPen(QPen(colour, 1.5));
    for (const QLineF& line : list)
        p.drawLine(line);
}

void letter(QPainter& p, const QString& text, bool bold, bool italic, bool underline)
{
    // The application's font is loaded already; naming another would cost a font lookup.
    QFont font = QGuiApplication::font();
    // In pixels, not points, so that the letter takes the same share of the square at any screen
    // resolution.
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, text);
}

// Four text lines, each as long and placed as `align` says (0 left, 1 centre, 2 right).
void alignedLines(QPainter& p, int align)
{
    QList<QLineF> list;
    for (int i = 0; i < 4; ++i) {
        const double length = i % 2 == 0 ? 12 : 8;
        // The long lines start at 2 in each case, as (16 - 12) / 2 and 16 - 2 - 12 are both 2;
        // only the short ones move, to 2, 4 or 6. An align other than 0 and 1 is drawn as right.
        const double left = align == 0 ? 2 : align == 1 ? (kSide - length) / 2 : kSide - 2 - length;
        const double y = 3.5 + i * 3;
        list << QLineF(left, y, left + length, y);
    }
    lines(p, list);
}

using Painter = std::function<void(QPainter&)>;

// Compares the key exactly, case included, and returns an empty function for one it does not know.
// The lambdas capture nothing, so the result may outlive the key.
Painter painterFor(const QString& key)
{
    if (key == QLatin1String("New"))
        return [](QPainter& p) { page(p, QRectF(3.5, 1.5, 9, 13)); };
    if (key == QLatin1String("Open"))
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xF0, 0xC8, 0x50));
            p.drawPolygon(QPolygonF({{1.5, 4.5}, {6, 4.5}, {7.5, 6}, {14.5, 6}, {14.5, 13.5}, {1.5, 13.5}}));
        };
    if (key == QLatin1String("Save"))
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(kBlue);
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 2.5, 7, 4));
            p.drawRect(QRectF(5.5, 9.5, 5, 4));
        };
    if (key == QLatin1String("Print"))
        return [](QPainter& p) {
            // page() leaves the ink pen set, and it outlines the two boxes that follow. Later
            // shapes cover earlier ones, so the lower sheet must come last to lie over the grey
            // body.
            page(p, QRectF(4.5, 1.5, 7, 6));
            p.setBrush(QColor(0xB0, 0xB0, 0xB0));
            p.drawRect(QRectF(1.5, 7.5, 13, 5));
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 10.5, 7, 4));
        };
    if (key == QLatin1String("Preview"))
        return [](QPainter& p) {
            p.setPen(QPen(kBlue, 1));
            p.setBrush(QColor(0xA0, 0xC8, 0xF0));
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.drawLine(QLineF(1.5, 8, 14.5, 8));
            p.drawEllipse(QRectF(5, 1.5, 6, 13));
        };
    if (key == QLatin1String("Cut"))
        return [](QPainter& p) {
            // The pen that lines() leaves set, 1.5 wide in ink, also draws the two rings.
            lines(p, {QLineF(4, 2, 10.5, 10), QLineF(12, 2, 5.5, 10)});
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2, 10, 4, 4));
            p.drawEllipse(QRectF(10, 10, 4, 4));
        };
    if (key == QLatin1String("Copy"))
        return [](QPainter& p) {
            page(p, QRectF(1.5, 1.5, 8, 10));
            page(p, QRectF(6.5, 4.5, 8, 10));
        };
    if (key == QLatin1String("Paste"))
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xC0, 0x90, 0x50));
            p.drawRect(QRectF(2.5, 2.5, 9, 12));
            page(p, QRectF(7.5, 6.5, 7, 8));
        };
    if (key == QLatin1String("Bold"))
        return [](QPainter& p) { letter(p, QStringLiteral("B"), true, false, false); };
    if (key == QLatin1String("Italic"))
        return [](QPainter& p) { letter(p, QStringLiteral("I"), false, true, false); };
    if (key == QLatin1String("Underline"))
        return [](QPainter& p) { letter(p, QStringLiteral("U"), false, false, true); };
    if (key == QLatin1String("Left"))
        return [](QPainter& p) { alignedLines(p, 0); };
    if (key == QLatin1String("Center"))
        return [](QPainter& p) { alignedLines(p, 1); };
    if (key == QLatin1String("Right"))
        return [](QPainter& p) { alignedLines(p, 2); };
    if (key == QLatin1String("Bulet"))
        return [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            // The dots are 3 high, so their middles lie at 4, 8.5 and 13, the heights of the three
            // lines drawn next.
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QRectF(1.5, 2.5 + i * 4.5, 3, 3));
            lines(p, {QLineF(6.5, 4, 14.5, 4), QLineF(6.5, 8.5, 14.5, 8.5), QLineF(6.5, 13, 14.5, 13)});
        };
    if (key == QLatin1String("Number"))
        return [](QPainter& p) {
            QFont font = QGuiApplication::font();
            font.setPixelSize(6);
            p.setFont(font);
            p.setPen(kInk);
            for (int i = 0; i < 3; ++i)
                p.drawText(QRectF(0, 1 + i * 4.5, 5, 6), Qt::AlignCenter, QString::number(i + 1));
            lines(p, {QLineF(6.5, 4, 14.5, 4), QLineF(6.5, 8.5, 14.5, 8.5), QLineF(6.5, 13, 14.5, 13)});
        };
    if (key == QLatin1String("Block"))
        return [](QPainter& p) {
            lines(p, {QLineF(1.5, 3, 14.5, 3), QLineF(5.5, 6.5, 14.5, 6.5), QLineF(5.5, 10, 14.5, 10),
                      QLineF(1.5, 13.5, 14.5, 13.5)});
        };
    if (key == QLatin1String("Color"))
        return [](QPainter& p) {
            const QColor colours[] = {QColor(0xE0, 0x30, 0x30), QColor(0x30, 0xB0, 0x30), QColor(0x30, 0x50, 0xE0),
                                      QColor(0xF0, 0xD0, 0x30)};
            p.setPen(QPen(kInk, 1));
            for (int i = 0; i < 4; ++i) {
                p.setBrush(colours[i]);
                // The column is i % 2 and the row i / 2: i = 3 gives (8.5, 8.5). Steps of 7 with
                // sides of 6 let the 1 unit outlines of neighbours meet without overlapping.
                p.drawRect(QRectF(1.5 + (i % 2) * 7, 1.5 + (i / 2) * 7, 6, 6));
            }
        };
    if (key == QLatin1String("Font"))
        return [](QPainter& p) {
            letter(p, QStringLiteral("A"), true, false, false);
            lines(p, {QLineF(2, 15, 14, 15)}, QColor(0xE0, 0x30, 0x30));
        };
    if (key == QLatin1String("Picture"))
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xA0, 0xD0, 0xF0));
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x40, 0x90, 0x40));
            p.drawPolygon(QPolygonF({{2, 13}, {6.5, 7}, {9.5, 10.5}, {11.5, 8.5}, {14, 13}}));
            p.setBrush(QColor(0xF0, 0xD0, 0x30));
            p.drawEllipse(QRectF(10, 4, 3, 3));
        };
    if (key == QLatin1String("Hyperlink"))
        return [](QPainter& p) {
            p.setPen(QPen(kBlue, 2));
            // No fill, so both rings stay visible where they overlap, between 6.5 and 9.5.
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(1.5, 5.5, 8, 5), 2.5, 2.5);
            p.drawRoundedRect(QRectF(6.5, 5.5, 8, 5), 2.5, 2.5);
        };
    if (key == QLatin1String("Table"))
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(kPaper);
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.drawLine(QLineF(1.5, 6.5, 14.5, 6.5));
            p.drawLine(QLineF(1.5, 10, 14.5, 10));
            p.drawLine(QLineF(6, 2.5, 6, 13.5));
            p.drawLine(QLineF(10.5, 2.5, 10.5, 13.5));
        };
    if (key == QLatin1String("Find"))
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(0xD0, 0xE8, 0xFF));
            p.drawEllipse(QRectF(2, 2, 8, 8));
            p.setPen(QPen(kInk, 2.5));
            p.drawLine(QLineF(9, 9, 14, 14));
        };
    return {};
}

// The painter must not be empty, since calling an empty std::function throws; toolbarIcon tests
// for that first.
QPixmap draw(const Painter& painter, int scale)
{
    QPixmap pixmap(kSide * scale, kSide * scale);
    // Set before the QPainter opens, so that it scales: at scale 2 the pixmap has 32 pixels a
    // side, yet the drawing functions still work in 16 units.
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap's content is undefined, so without this the parts not drawn on could show
    // anything.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    painter(p);
    return pixmap;
}

} // namespace

QIcon toolbarIcon(const QString& key)
{
    const Painter painter = painterFor(key);
    if (!painter)
        return {};
    QIcon icon;
    // Both sizes go into one icon, so that QIcon can take the sharper one on a high-resolution
    // screen. QPixmap needs an existing QGuiApplication, so icons cannot be made before it.
    icon.addPixmap(draw(painter, 1));
    icon.addPixmap(draw(painter, 2));
    return icon;
}

} // namespace codeview
