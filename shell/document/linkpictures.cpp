/*
 * Supplies the small pictures and the pointer that go with links. One function turns a name into a
 * pixmap by way of the icon set; the other needs no stored picture and draws its cursor from a
 * single outline, used once filled and once as lines.
 */
#include "shell/document/linkpictures.h"

#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

namespace shell::LinkPictures {

QPixmap picture(const QString& name)
{
    // "Image3" is the empty picture: no link under the pointer.
    if (name == QLatin1String("Image3"))
        return QPixmap();
    const QIcon icon = pictures::icon(pictures::tables::orbiskStatus, name);
    return icon.isNull() ? QPixmap() : pictures::pixmap(icon, 16);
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

    // In a bitmap cursor, mask 1 with shape 1 is black, mask 1 with shape 0 is white, and 0 in
    // both is transparent. The mask is filled and also stroked with the same pen, so it covers the
    // outline's pixels too.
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
