/*
 * Paints a grey MDI background with an optional picture in its middle; a null picture leaves the
 * plain grey.
 */
#include "shell/frameclientarea.h"

#include <QPainter>

namespace shell {

FrameClientArea::FrameClientArea(QWidget* parent) : QMdiArea(parent)
{
    setBackground(QColor(0x80, 0x80, 0x80));
}

void FrameClientArea::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    viewport()->update();
}

void FrameClientArea::paintEvent(QPaintEvent* event)
{
    // The base class paints the background, so it has to run before the picture is drawn over it.
    QMdiArea::paintEvent(event);
    if (picture_.isNull())
        return;
    QPainter p(viewport());
    const QSize size = picture_.deviceIndependentSize().toSize();
    const QRect area = viewport()->rect();
    p.drawPixmap(QPoint(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), picture_);
}

} // namespace shell
