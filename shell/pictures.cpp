#include "shell/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace shell::Pictures {
namespace {

// Pictures are drawn on a 16 x 16 grid and rendered at twice that size so they
// stay sharp on screens that scale.
QPixmap draw(const std::function<void(QPainter&)>& paint, int size = 16)
{
    const int scale = 2;
    QPixmap pixmap(size * scale, size * scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paint(p);
    p.end();
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

void page(QPainter& p, const QColor& fold = QColor(0xd0, 0xd8, 0xe8))
{
    QPainterPath sheet;
    sheet.moveTo(3, 1);
    sheet.lineTo(10, 1);
    sheet.lineTo(13, 4);
    sheet.lineTo(13, 15);
    sheet.lineTo(3, 15);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x50, 0x5a, 0x6e), 0.8));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(fold);
    p.drawPolygon(QPolygonF{QPointF(10, 1), QPointF(10, 4), QPointF(13, 4)});
}

void badge(QPainter& p, const QString& text, const QColor& colour)
{
    page(p);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 8, 14, 6.5), 1.5, 1.5);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(text.size() > 3 ? 4 : 5);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 8, 14, 6.5), Qt::AlignCenter, text);
}

void lines(QPainter& p, int from, int to)
{
    p.setPen(QPen(QColor(0x8a, 0x94, 0xa8), 0.8));
    for (int y = from; y <= to; y += 2)
        p.drawLine(QPointF(5, y), QPointF(11, y));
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

void window(QPainter& p, const QColor& bar)
{
    p.setPen(QPen(QColor(0x40, 0x48, 0x58), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    p.drawRect(QRectF(1.5, 2.5, 13, 3));
}

QPixmap tabPixmap(int number)
{
    switch (number) {
    case 1: // a picture: hills under a sun
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x40, 0x48, 0x58), 0.8));
            p.setBrush(QColor(0xbf, 0xe3, 0xff));
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xff, 0xc8, 0x20));
            p.drawEllipse(QRectF(9.5, 4, 3, 3));
            p.setBrush(QColor(0x3c, 0x9a, 0x3c));
            p.drawPolygon(QPolygonF{QPointF(2, 13), QPointF(6, 7), QPointF(9, 11), QPointF(11, 9), QPointF(14, 13)});
        });
    case 2: // a page in a new browser window
        return draw([](QPainter& p) { globe(p, QColor(0x2e, 0x7d, 0xd2)); });
    case 3: // a document
        return draw([](QPainter& p) {
            page(p);
            lines(p, 5, 13);
        });
    case 4: // a popup window
        return draw([](QPainter& p) {
            window(p, QColor(0xe0, 0x60, 0x20));
            p.setPen(QPen(QColor(0xe0, 0x60, 0x20), 1.4));
            p.drawLine(QPointF(5, 8), QPointF(11, 12));
            p.drawLine(QPointF(11, 8), QPointF(5, 12));
        });
    case 5: // the home page
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x6a, 0x2a, 0x10), 0.9));
            p.setBrush(QColor(0xd8, 0x44, 0x2c));
            p.drawPolygon(QPolygonF{QPointF(8, 1.5), QPointF(15, 8), QPointF(1, 8)});
            p.setBrush(QColor(0xf4, 0xe4, 0xc0));
            p.drawRect(QRectF(3, 8, 10, 6.5));
            p.setBrush(QColor(0x7a, 0x4a, 0x20));
            p.drawRect(QRectF(7, 10.5, 2.5, 4));
        });
    case 8: // a download
        return draw([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x1f, 0x9d, 0x55));
            p.drawPolygon(QPolygonF{QPointF(6, 1.5), QPointF(10, 1.5), QPointF(10, 7), QPointF(13, 7), QPointF(8, 12),
                                    QPointF(3, 7), QPointF(6, 7)});
            p.setBrush(QColor(0x50, 0x5a, 0x6e));
            p.drawRect(QRectF(2, 13, 12, 1.6));
        });
    case 9: // media: a note
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x70, 0x30, 0xa0), 1.3));
            p.drawLine(QPointF(6, 12), QPointF(6, 3));
            p.drawLine(QPointF(13, 10), QPointF(13, 1.5));
            p.drawLine(QPointF(6, 3), QPointF(13, 1.5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x70, 0x30, 0xa0));
            p.drawEllipse(QRectF(2.5, 10.5, 4, 3.5));
            p.drawEllipse(QRectF(9.5, 8.5, 4, 3.5));
        });
    case 10:
        return draw([](QPainter& p) { badge(p, QStringLiteral("RTF"), QColor(0x2b, 0x57, 0x9a)); });
    case 11: // mail
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x50, 0x5a, 0x6e), 0.9));
            p.setBrush(QColor(0xff, 0xf4, 0xd0));
            p.drawRect(QRectF(1.5, 3.5, 13, 9));
            p.drawPolyline(QPolygonF{QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)});
        });
    case 12:
        return draw([](QPainter& p) { badge(p, QStringLiteral("PDF"), QColor(0xc6, 0x28, 0x28)); });
    case 13:
        return draw([](QPainter& p) { badge(p, QStringLiteral("XML"), QColor(0xe6, 0x7e, 0x22)); });
    case 14:
        return draw([](QPainter& p) { badge(p, QStringLiteral("ASP"), QColor(0x5e, 0x35, 0xb1)); });
    case 15: // a sheet
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x1e, 0x71, 0x45), 0.8));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            for (double x = 5.5; x < 14; x += 4)
                p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
            for (double y = 5.5; y < 13; y += 3)
                p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
        });
    case 16: // a stopped page
        return draw([](QPainter& p) {
            QPolygonF octagon;
            for (int i = 0; i < 8; ++i) {
                const double a = (22.5 + 45.0 * i) * 3.14159265 / 180.0;
                octagon << QPointF(8 + 7 * std::cos(a), 8 + 7 * std::sin(a));
            }
            p.setPen(QPen(QColor(0x80, 0x10, 0x10), 0.8));
            p.setBrush(QColor(0xd3, 0x2f, 0x2f));
            p.drawPolygon(octagon);
            p.setPen(QPen(Qt::white, 1.6));
            p.drawLine(QPointF(5, 8), QPointF(11, 8));
        });
    case 17: // search results
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x30, 0x3a, 0x4e), 1.6));
            p.setBrush(QColor(0xdd, 0xee, 0xff));
            p.drawEllipse(QRectF(2, 2, 8, 8));
            p.setPen(QPen(QColor(0x30, 0x3a, 0x4e), 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        });
    case 18: // links, help and update pages
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0x1f, 0x6f, 0xb2), 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(1.5, 5, 8, 5), 2.5, 2.5);
            p.drawRoundedRect(QRectF(6.5, 6, 8, 5), 2.5, 2.5);
        });
    default:
        return QPixmap();
    }
}

} // namespace

QIcon tabPicture(int number)
{
    const QPixmap pixmap = tabPixmap(number);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QPixmap statusInformation()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x15, 0x4f, 0x9a), 0.8));
        p.setBrush(QColor(0x2f, 0x80, 0xed));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(7, 3.5, 2, 2));
        p.drawRoundedRect(QRectF(7, 6.5, 2, 6), 0.8, 0.8);
    });
}

QPixmap statusError()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x8a, 0x10, 0x10), 0.8));
        p.setBrush(QColor(0xe5, 0x39, 0x35));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    });
}

QIcon htmlDocument()
{
    return QIcon(draw([](QPainter& p) { badge(p, QStringLiteral("<>"), QColor(0x00, 0x89, 0x7b)); }));
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        icon.addPixmap(draw(
            [size](QPainter& p) {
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
    p.fillRect(pixmap.rect(), sky);
    // A wide globe behind the name.
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    p.setBrush(Qt::NoBrush);
    const QRectF ball(size.width() * 0.55, -size.height() * 0.25, size.height() * 1.2, size.height() * 1.2);
    p.drawEllipse(ball);
    p.drawEllipse(ball.adjusted(ball.width() * 0.25, 0, -ball.width() * 0.25, 0));
    p.drawLine(QPointF(ball.left(), ball.center().y()), QPointF(ball.right(), ball.center().y()));
    p.end();
    return pixmap;
}

QIcon letterBadge(const QString& letter, const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter.left(1).toUpper());
    return QIcon(pixmap);
}

QPixmap connectionLight(Light light)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = light == Light::Green ? QColor(0x00, 0xc0, 0x00) : QColor(0xe0, 0x00, 0x00);
    QRadialGradient shine(QPointF(6, 6), 8);
    shine.setColorAt(0, colour.lighter(170));
    shine.setColorAt(1, colour);
    p.setBrush(shine);
    p.setPen(colour.darker(150));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pixmap;
}

} // namespace shell::Pictures
