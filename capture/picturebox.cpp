/*
 * Setters store the picture and the band's corners and ask for a repaint; paintEvent lays down
 * background, picture and band in that order, so a moving band never alters the image.
 */
#include "capture/picturebox.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage& picture, bool fitSize)
{
    picture_ = picture;
    // Logical size: a 200 x 100 image at device pixel ratio 2 makes the widget 100 x 50.
    if (fitSize)
        resize(picture_.isNull() ? QSize(0, 0) : picture_.deviceIndependentSize().toSize());
    update();
}

void PictureBox::setBand(QPoint start, QPoint end)
{
    start_ = start;
    end_ = end;
    update();
}

void PictureBox::setBandVisible(bool visible)
{
    bandVisible_ = visible;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!picture_.isNull())
        painter.drawImage(QPoint(0, 0), picture_);
    if (bandVisible_) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // Four separate lines, so end may lie left of or above start.
        painter.drawLine(start_.x(), start_.y(), end_.x(), start_.y());
        painter.drawLine(start_.x(), start_.y(), start_.x(), end_.y());
        painter.drawLine(end_.x(), start_.y(), end_.x(), end_.y());
        painter.drawLine(start_.x(), end_.y(), end_.x(), end_.y());
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // The event lives only for this call, so receivers need a direct connection.
    emit mouseDown(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMove(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseUp(event);
}
