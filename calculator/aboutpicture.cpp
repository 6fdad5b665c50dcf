/*
 * Paints a small banner in memory: a vertical blue gradient, a keypad built from rectangles on the
 * left and three lines of text on the right. Later shapes cover earlier ones, so the order of the
 * calls matters.
 */
#include "calculator/aboutpicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace calculator {

QImage aboutPicture()
{
    QImage picture(195, 92, QImage::Format_RGB888);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 92);
    sky.setColorAt(0.0, QColor(0, 40, 110));
    sky.setColorAt(1.0, QColor(40, 120, 200));
    p.fillRect(picture.rect(), sky);

    // A small keypad on the left.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    p.drawRoundedRect(QRectF(10, 10, 50, 72), 5, 5);
    p.setBrush(QColor(200, 230, 200));
    p.drawRect(QRectF(15, 15, 40, 14));
    p.setBrush(QColor(90, 90, 110));
    // Keys step 13 pixels across and 11 down from (16, 34), so the last one ends at (52, 75),
    // inside the body that ends at (60, 82).
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(16 + col * 13, 34 + row * 11, 10, 8));

    p.setPen(Qt::white);
    QFont title(QStringLiteral("Serif"), 15, QFont::Bold);
    title.setPixelSize(22);
    p.setFont(title);
    p.drawText(QRectF(66, 12, 125, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora"));
    QFont sub(QStringLiteral("Sans Serif"));
    sub.setPixelSize(13);
    p.setFont(sub);
    p.drawText(QRectF(66, 44, 125, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Calculator"));
    p.setPen(QColor(255, 220, 120));
    p.drawText(QRectF(66, 62, 125, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1.04 Vantix"));
    // Painting ends before the image is returned, so no active painter still refers to it.
    p.end();
    return picture;
}

} // namespace calculator
