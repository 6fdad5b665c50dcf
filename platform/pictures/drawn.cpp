#include "platform/pictures/drawn.h"

#include <QPainter>
#include <QPixmap>

#include <functional>

namespace pictures {
namespace {

using Painter = std::function<void(QPainter&)>;

// Drawn once on a 16 x 16 grid, rendered at the sizes toolbars and menus ask for,
// in the theme's own greys and blue so they sit among its icons.
QIcon render(const Painter& paint)
{
    QIcon icon;
    for (int size : {16, 22, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        paint(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QColor Ink(0x23, 0x26, 0x29);
const QColor Accent(0x3d, 0xae, 0xe9);

// A row of byte cells under a lens: searching for bytes rather than for words.
void findBytes(QPainter& p)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(0.5 + i * 3.5, 10.5, 3, 4));
    p.setPen(QPen(Accent, 1.5));
    p.drawEllipse(QRectF(6.5, 1, 7, 7));
    p.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5, 7.5), QPointF(5, 10));
}

// A rectangle with clearly round corners, drawn like the theme's rectangle and
// oval tools (an outline in ink, a half-tone fill) so the three read as a set.
void roundedRectangle(QPainter& p)
{
    const QColor halfTone(Ink.red(), Ink.green(), Ink.blue(), 128);
    p.setPen(Qt::NoPen);
    p.setBrush(halfTone);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 3, 3);
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 3, 3);
}

} // namespace

QIcon drawn(const QString& name)
{
    if (name == QLatin1String("velmora-find-bytes"))
        return render(findBytes);
    if (name == QLatin1String("velmora-rounded-rectangle"))
        return render(roundedRectangle);
    return QIcon();
}

} // namespace pictures
