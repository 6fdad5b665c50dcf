#include "textart/frmglyphora.h"

#include "textart/module1.h"
#include "platform/core/folders.h"
#include "platform/widgets/messagebox.h"

#include <algorithm>

#include <QFileInfo>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace textart {

CanvasPicture::CanvasPicture(TextCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas)
{
    setObjectName(QStringLiteral("picX"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CanvasPicture::focusNextPrevChild(bool next)
{
    // The canvas's sub-window would keep Tab going round the canvas alone: the
    // keyboard goes on through the frame's controls, in the frame's own order.
    QWidget* frame = this;
    while (frame->parentWidget())
        frame = frame->parentWidget();
    QWidget* w = this;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy()
            && w->windowType() != Qt::SubWindow;
        if (w != this && takesTab && frame->isAncestorOf(w) && w->isVisibleTo(frame) && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != this);
    return false;
}

void CanvasPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, canvas_.image());
}

void CanvasPicture::mousePressEvent(QMouseEvent* event)
{
    canvas_.mouseDown(event->position(), event->button() == Qt::LeftButton);
    update();
}

void CanvasPicture::mouseMoveEvent(QMouseEvent* event)
{
    UpdateDragCursor(event->position());
    if (canvas_.floating() && canvas_.dragging()) {
        canvas_.mouseMove(event->position());
        update();
    }
}

void CanvasPicture::mouseReleaseEvent(QMouseEvent*)
{
    canvas_.mouseUp();
}

void CanvasPicture::UpdateDragCursor(QPointF point)
{
    if (!canvas_.floating())
        return;
    if (canvas_.showsMovePointer(point))
        setCursor(Qt::SizeAllCursor);
    else
        unsetCursor();
}

frmGlyphora::frmGlyphora(double dpi, QWidget* parent) : QWidget(parent), canvas_(dpi)
{
    setObjectName(QStringLiteral("frmGlyphora"));
    setWindowTitle(QStringLiteral("Image Texter"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark)); // the application-workspace colour
    setPalette(pal);
    picX_ = new CanvasPicture(canvas_, this);
    picX_->move(0, 0);
    canvas_.onError = [this](const QString& place, int number, const QString& description) {
        Module1::ShowErrorBox(this, place, number, description);
    };
    pictureChanged();
}

QSize frmGlyphora::fittingSize() const
{
    // 15.2 twips per picture pixel rather than 15: a thin margin at the right and
    // bottom. Thin it stays: on a large picture that share would be a wide grey
    // band past the picture when the frame is scrolled to its far corner.
    static constexpr int kMostMargin = 6;
    const double factor = 15.2 / canvas_.twipsPerPixel();
    const QSize picture = canvas_.canvasSize();
    const auto fit = [factor](int side) {
        return side + std::min(kMostMargin, static_cast<int>(std::nearbyint(side * factor)) - side);
    };
    return QSize(fit(picture.width()), fit(picture.height()));
}

void frmGlyphora::pictureChanged()
{
    picX_->resize(canvas_.canvasSize());
    if (size() != fittingSize())
        resize(fittingSize());
    picX_->update();
}

void frmGlyphora::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (size() != fittingSize())
        resize(fittingSize());
    emit sizeChanged(size());
}

void frmGlyphora::Form_Activate()
{
    if (activated_)
        return;
    activated_ = true;
    QCoreApplication::processEvents();
    QString error;
    const QString handOver = platform::Folders::suitePath(QStringLiteral("Temp/default.bmp"));
    // Started on its own, nothing was handed over: the blank canvas is all there
    // is to show, and nothing is wrong. A file that is there but cannot be read
    // is refused with its reason.
    const bool handedOver = QFileInfo::exists(handOver) || QFileInfo(handOver).isSymLink();
    const QImage picture = handedOver ? Module1::readPicture(handOver, &error) : QImage();
    if (!picture.isNull())
        canvas_.load(picture);
    handOverUnread_ = picture.isNull();
    if (handOverUnread_)
        unreadStart_ = canvas_.picture().copy();
    QCoreApplication::processEvents();
    pictureChanged();
    if (picture.isNull() && handedOver)
        platform::showMessage(this, Module1::AppTitle, error, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

bool frmGlyphora::keepsHandOver() const
{
    return handOverUnread_ && !canvas_.floating() && canvas_.picture() == unreadStart_;
}

void frmGlyphora::cmd1Color3D(const TextSettings& settings)
{
    QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    canvas_.cmd1Color3D(settings);
    picX_->update();
    picX_->setFocus();
    if (app)
        QGuiApplication::restoreOverrideCursor();
}

void frmGlyphora::NewTextDone()
{
    canvas_.NewTextDone();
    picX_->update();
}

void frmGlyphora::mouseReleaseEvent(QMouseEvent* event)
{
    // The thin margin outside the picture.
    if (!picX_->geometry().contains(event->position().toPoint())) {
        canvas_.marginMouseUp();
        picX_->update();
    }
}

} // namespace textart
