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

} // namespace

QIcon drawn(const QString& name)
{
    if (name == QLatin1String("velmora-find-bytes"))
        return render(findBytes);
    return QIcon();
}

} // namespace pictures
