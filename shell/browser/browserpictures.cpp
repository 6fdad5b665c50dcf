#include "shell/browser/browserpictures.h"

#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "shell/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <functional>

namespace shell::BrowserPictures {
namespace {

QPixmap draw(const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    paint(p);
    p.end();
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

void disc(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour.darker(160), 0.8));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}

} // namespace

QPixmap status(int number)
{
    switch (number) {
    case 1:
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x50, 0x5a, 0x6e), 0.8));
            p.setBrush(QColor(0xee, 0xf2, 0xf8));
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setBrush(QColor(0x2e, 0x7d, 0xd2));
            p.drawRect(QRectF(1.5, 2.5, 13, 3));
        });
    case 2:
        return draw([](QPainter& p) {
            disc(p, QColor(0x2e, 0x7d, 0xd2));
            p.setPen(QPen(Qt::white, 0.9));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(5, 1.5, 6, 13));
            p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        });
    case 3: // the same arrow as the frame's downloads tab
        return Pictures::tabPicture(8).pixmap(QSize(16, 16), 2.0);
    case 4:
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.8));
            p.setBrush(QColor(0x30, 0x30, 0x30));
            p.drawRect(QRectF(1.5, 3, 13, 10));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF{QPointF(6.5, 5.5), QPointF(11, 8), QPointF(6.5, 10.5)});
        });
    case 5:
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x50, 0x5a, 0x6e), 0.8));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3, 1.5, 10, 13));
            for (double y = 4.5; y < 13; y += 2)
                p.drawLine(QPointF(5, y), QPointF(11, y));
        });
    case 6:
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x40, 0x48, 0x58), 0.8));
            p.setBrush(QColor(0xbf, 0xe3, 0xff));
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x3c, 0x9a, 0x3c));
            p.drawPolygon(QPolygonF{QPointF(2, 13), QPointF(6, 7), QPointF(9, 11), QPointF(11, 9), QPointF(14, 13)});
        });
    case 7: // the same envelope as the frame's mail tab
        return Pictures::tabPicture(11).pixmap(QSize(16, 16), 2.0);
    case 8:
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x8a, 0x60, 0x00), 0.8));
            p.setBrush(QColor(0xff, 0xc1, 0x07));
            p.drawPolygon(QPolygonF{QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)});
            p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 6), QPointF(8, 10));
            p.drawPoint(QPointF(8, 12.5));
        });
    default:
        return QPixmap();
    }
}

QIcon toolbar(const QString& key)
{
    return pictures::icon(pictures::tables::orbiskBrowser, key);
}

} // namespace shell::BrowserPictures
