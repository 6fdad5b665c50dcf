#include "shell/document/linkpictures.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace shell::LinkPictures {
namespace {

// Drawn on a 16 x 16 grid at twice the size, like the frame's other pictures.
QPixmap draw(const std::function<void(QPainter&)>& paint)
{
    const int scale = 2;
    QPixmap pixmap(16 * scale, 16 * scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paint(p);
    p.end();
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

void envelope(QPainter& p)
{
    p.setPen(QPen(QColor(0x50, 0x5a, 0x6e), 0.9));
    p.setBrush(QColor(0xff, 0xf6, 0xd5));
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)});
}

void download(QPainter& p)
{
    p.setPen(QPen(QColor(0x3a, 0x40, 0x4c), 0.9));
    p.setBrush(QColor(0xc8, 0xcc, 0xd4));
    p.drawRect(QRectF(2, 11, 12, 3.5));
    p.setBrush(QColor(0x2e, 0x9e, 0x3e));
    p.drawPolygon(QPolygonF{QPointF(6, 1.5), QPointF(10, 1.5), QPointF(10, 6), QPointF(13, 6), QPointF(8, 11),
                            QPointF(3, 6), QPointF(6, 6)});
}

void webLink(QPainter& p)
{
    const QColor sea(0x2f, 0x6f, 0xc8);
    p.setPen(QPen(sea.darker(150), 0.9));
    p.setBrush(sea.lighter(150));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
}

void media(QPainter& p)
{
    p.setPen(QPen(QColor(0x6a, 0x2c, 0x91), 1.4));
    p.drawLine(QPointF(6, 12), QPointF(6, 2.5));
    p.drawLine(QPointF(6, 2.5), QPointF(13, 1.5));
    p.drawLine(QPointF(13, 1.5), QPointF(13, 10.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6a, 0x2c, 0x91));
    p.drawEllipse(QRectF(2, 10, 4.5, 3.5));
    p.drawEllipse(QRectF(9, 8.5, 4.5, 3.5));
}

} // namespace

QPixmap picture(const QString& name)
{
    if (name == QLatin1String("Image4"))
        return draw(envelope);
    if (name == QLatin1String("Image5"))
        return draw(download);
    if (name == QLatin1String("Image6"))
        return draw(webLink);
    if (name == QLatin1String("Image8"))
        return draw(media);
    return QPixmap();
}

QCursor hand()
{
    // One colour: black outline, white fill, transparent elsewhere.
    QPainterPath path;
    path.moveTo(11, 4);
    path.cubicTo(11, 1.5, 14, 1.5, 14, 4); // fingertip: hot spot at (12, 4)
    path.lineTo(14, 12);
    path.lineTo(17, 11);
    path.lineTo(20, 12);
    path.lineTo(23, 13);
    path.cubicTo(26, 13, 27, 15, 27, 17);
    path.lineTo(26, 24);
    path.lineTo(23, 29);
    path.lineTo(12, 29);
    path.lineTo(6, 20);
    path.cubicTo(5, 17, 8, 16, 10, 18);
    path.lineTo(11, 19);
    path.closeSubpath();

    QBitmap mask(32, 32);
    mask.fill(Qt::color0);
    QPainter m(&mask);
    m.setPen(QPen(Qt::color1, 1));
    m.setBrush(Qt::color1);
    m.drawPath(path);
    m.end();

    QBitmap shape(32, 32);
    shape.fill(Qt::color0);
    QPainter s(&shape);
    s.setPen(QPen(Qt::color1, 1));
    s.setBrush(Qt::NoBrush);
    s.drawPath(path);
    s.drawLine(QPointF(17, 11), QPointF(17, 17));
    s.drawLine(QPointF(20, 12), QPointF(20, 17));
    s.drawLine(QPointF(23, 13), QPointF(23, 17));
    s.end();
    return QCursor(shape, mask, 12, 4);
}

} // namespace shell::LinkPictures
