/*
 * Supplies the shell's pictures in two ways. Tab, status and document pictures are looked up by
 * name in the icon tables, while the program icon, the splash picture and the connection lights
 * are painted here. The program icon goes through draw, which sets up a scaled canvas; the other
 * two paint straight onto their own pixmaps.
 */
#include "shell/pictures.h"

#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

#include <functional>

namespace shell::Pictures {
namespace {

// Pictures are drawn on a 16 x 16 grid and rendered at twice that size so they
// stay sharp on screens that scale.
QPixmap draw(const std::function<void(QPainter&)>& paint, int size = 16)
{
    // Size 16 gives a pixmap of 32 x 32 device pixels, while `paint` still works in coordinates
    // from 0 to 16.
    const int scale = 2;
    QPixmap pixmap(size * scale, size * scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paint(p);
    p.end();
    // The ratio is set only after painting. A painter opened on a pixmap that already has ratio 2
    // scales by itself, and together with p.scale the drawing would come out twice too large.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

void globe(QPainter& p, const QColor& sea)
{
    p.setPen(QPen(sea.darker(150), 0.9));
    QRadialGradient shade(QPointF(6, 6), 9);
    shade.setColorAt(0, sea.lighter(160));
    shade.setColorAt(1, sea);
    p.setBrush(shade);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
    p.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
}

} // namespace

QIcon tabPicture(int number)
{
    // The table is keyed by decimal text, so 3 is looked up as "3"; zero and negative numbers
    // never reach it.
    return number > 0 ? pictures::icon(pictures::tables::orbiskTabs, QString::number(number)) : QIcon();
}

QPixmap statusInformation(int side)
{
    return pictures::pixmap(pictures::icon(pictures::tables::orbiskStatus, QStringLiteral("Image7")), side);
}

QPixmap statusError()
{
    return pictures::pixmap(pictures::icon(pictures::tables::orbiskStatus, QStringLiteral("ImageERR")), 16);
}

QIcon htmlDocument()
{
    return pictures::icon(pictures::tables::orbiskStatus, QStringLiteral("HtmlDocument"));
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        icon.addPixmap(draw(
            [size](QPainter& p) {
                // The shapes below use the 16-unit grid at each size. For 48, s is 3 and draw adds
                // its factor 2, so one grid unit covers 6 device pixels of the 96.
                const double s = size / 16.0;
                p.scale(s, s);
                globe(p, QColor(0x1c, 0x5d, 0xa8));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xff, 0xb3, 0x00));
                p.drawPolygon(QPolygonF{QPointF(10, 9), QPointF(15.5, 15.5), QPointF(9, 13.5)});
            },
            size));
    }
    return icon;
}

QPixmap splash(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(0x0d, 0x2b, 0x52));
    sky.setColorAt(1, QColor(0x1f, 0x6f, 0xb2));
    // The opaque gradient covers the whole pixmap, whose pixels are uninitialised until then.
    p.fillRect(pixmap.rect(), sky);
    // A wide globe behind the name.
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    p.setBrush(Qt::NoBrush);
    // The ball is meant to run off the picture: at 400 x 200 it spans x 220 to 460 and y -50 to
    // 190, so the top and right edges cut it.
    const QRectF ball(size.width() * 0.55, -size.height() * 0.25, size.height() * 1.2, size.height() * 1.2);
    p.drawEllipse(ball);
    p.drawEllipse(ball.adjusted(ball.width() * 0.25, 0, -ball.width() * 0.25, 0));
    p.drawLine(QPointF(ball.left(), ball.center().y()), QPointF(ball.right(), ball.center().y()));
    p.end();
    return pixmap;
}

QPixmap connectionLight(Light light)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = light == Light::Green ? QColor(0x00, 0xc0, 0x00) : QColor(0xe0, 0x00, 0x00);
    // The highlight sits up and left of the disc's centre (8, 8), which makes the light look
    // round.
    QRadialGradient shine(QPointF(6, 6), 8);
    shine.setColorAt(0, colour.lighter(170));
    shine.setColorAt(1, colour);
    p.setBrush(shine);
    p.setPen(colour.darker(150));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pixmap;
}

} // namespace shell::Pictures
