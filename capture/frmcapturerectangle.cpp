/*
 * Lets the user drag a band over a grab of the screen and hands on the pixels beneath it.
 * ShowPicture puts the grab into Picture1 and shows the window; press, move and release there then
 * set the start, stretch the band and cut the area out. The release gives the cut to the frame and
 * closes the window, and closing runs Form_Unload, which restores the frame.
 */
#include "capture/frmcapturerectangle.h"

#include "capture/areahost.h"
#include "capture/capturelogic.h"
#include "capture/picturebox.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

frmCaptureRectangle::frmCaptureRectangle(AreaHost* frame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint), frame_(frame)
{
    setObjectName(QStringLiteral("frmCaptureRectangle"));
    // Closing also deletes the window, so a pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setCursor(Qt::CrossCursor);
    connect(Picture1, &PictureBox::mouseDown, this, &frmCaptureRectangle::Picture1_MouseDown);
    connect(Picture1, &PictureBox::mouseMove, this, &frmCaptureRectangle::Picture1_MouseMove);
    connect(Picture1, &PictureBox::mouseUp, this, &frmCaptureRectangle::Picture1_MouseUp);
    Form_Load();
}

void frmCaptureRectangle::Form_Load()
{
    // Exactly over the primary screen, so a point of Picture1 is the same pixel of
    // the grabbed picture.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(area);
    Picture1->setGeometry(QRect(QPoint(0, 0), area.size()));
}

void frmCaptureRectangle::ShowPicture(const QImage& picture)
{
    QCoreApplication::processEvents();
    QImage shown = picture;
    // One device pixel per pixel of the grab.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        shown.setDevicePixelRatio(screen->devicePixelRatio());
    Picture1->setPicture(shown, false);
    show();
    raise();
    activateWindow();
    dragging_ = false;
}

QPoint frmCaptureRectangle::pixelAt(QMouseEvent* event) const
{
    // Mouse positions come in widget units: at a ratio of 1.5, (100, 40) is pixel (150, 60).
    const qreal ratio = Picture1->picture().devicePixelRatio();
    return (event->position() * ratio).toPoint();
}

void frmCaptureRectangle::Picture1_MouseDown(QMouseEvent* event)
{
    dragging_ = event->button() == Qt::LeftButton;
    start_ = pixelAt(event);
    Picture1->setBand(event->position().toPoint(), event->position().toPoint());
    Picture1->setBandVisible(true);
}

void frmCaptureRectangle::Picture1_MouseMove(QMouseEvent* event)
{
    if (!dragging_)
        return;
    Picture1->setBand(Picture1->bandStart(), event->position().toPoint());
}

void frmCaptureRectangle::Picture1_MouseUp(QMouseEvent*)
{
    const qreal ratio = Picture1->picture().devicePixelRatio();
    // Without a visible band both corners are start_.
    const QPoint end = Picture1->bandVisible() ? (QPointF(Picture1->bandEnd()) * ratio).toPoint() : start_;
    const QRect area = CaptureLogic::bandRect(start_, end);
    QImage grab = Picture1->picture();
    // Work in plain pixels from here: with a ratio of 2, drawImage would paint the part at half
    // size.
    grab.setDevicePixelRatio(1.0);
    QImage cut(area.size(), QImage::Format_RGB32);
    cut.fill(Qt::black);
    // An area starting at x = -5 overlaps the grab from 0, is drawn at x = 5 and keeps five black
    // columns on its left.
    const QRect inside = area.intersected(grab.rect());
    if (!inside.isEmpty()) {
        QPainter painter(&cut);
        painter.drawImage(inside.topLeft() - area.topLeft(), grab, inside);
    }
    QCoreApplication::processEvents();
    dragging_ = false;
    frame_->takeAreaPicture(cut);
    close();
}

void frmCaptureRectangle::Form_Unload()
{
    // A second close event must not restore the frame again.
    if (unloaded_)
        return;
    unloaded_ = true;
    frame_->restoreFrame();
}

void frmCaptureRectangle::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}
