/*
 * Draws a percentage bar, settles a key shared by a button and a menu title, and switches windows
 * topmost. A new percentage is stored by setProgress, whose update() leads to a later paintEvent
 * that reads it. The topmost functions in mDialogHook pass through tick() as well, so the main
 * window's tick follows the state.
 */
#include "downloader/windowtools.h"

#include "downloader/frmmain.h"

#include "platform/widgets/windowplacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QPainter>

namespace downloader {

ProgressPicture::ProgressPicture(QWidget* parent) : QWidget(parent), fore_(0, 0, 192)
{
    // paintEvent combines the bar with what is already there, so the background has to be filled
    // in first.
    setAutoFillBackground(true);
}

QColor ProgressPicture::fillColour() const
{
    const QColor back = palette().color(QPalette::Window);
    // Matches the raster operation in paintEvent: fore 0x0000C0 on back 0xFFFFFF gives XOR
    // 0xFFFF3F, inverted 0x0000C0. The masks keep alpha out.
    const QRgb x = (fore_.rgb() ^ back.rgb()) & 0xffffff;
    return QColor::fromRgb(~x & 0xffffff);
}

void ProgressPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Whole pixels, rounded down: 33 percent of 250 gives 82.
    const int width = rect().width() * qBound(0, percent_, 100) / 100;
    if (showText_) {
        p.setPen(fore_);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(percent_));
    }
    // Drawn after the text so that covered figures stay readable: fore XOR fore is 0, inverted
    // white.
    if (width > 0) {
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.fillRect(QRect(0, 0, width, rect().height()), fore_);
    }
}

void ProgressPicture::setProgress(int percent, bool showText)
{
    percent_ = percent;
    showText_ = showText;
    update();
}

ButtonMnemonicsFirst::ButtonMnemonicsFirst(QMenuBar* bar, QList<QAbstractButton*> buttons) : QObject(bar)
{
    bar->installEventFilter(this);
    for (QAbstractButton* b : buttons) {
        buttons_ << b;
        b->installEventFilter(this);
    }
}

bool ButtonMnemonicsFirst::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return false;
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (!shortcut->isAmbiguous())
        return false;
    // The first enabled, visible match wins, and returning true keeps the toolkit from handling
    // the key too. A button deleted meanwhile reads as null and is passed over.
    for (QAbstractButton* b : buttons_) {
        if (b && b->isEnabled() && b->isVisible() && QKeySequence::mnemonic(b->text()) == shortcut->key()) {
            b->animateClick();
            return true;
        }
    }
    return false;
}

} // namespace downloader

namespace PROBas {

void DrawProgressBar(downloader::ProgressPicture* box, int percent, bool showText)
{
    if (box)
        box->setProgress(percent, showText);
}

void SetWindowTopMost(QWidget* form, bool topmost)
{
    if (form)
        platform::setTopmost(form, topmost);
}

} // namespace PROBas

namespace mDialogHook {

namespace {

void tick(QWidget* form, bool on)
{
    auto* main = qobject_cast<downloader::frmMain*>(form);
    if (!main) {
        // With no main window open, the last cast leaves null and no tick is set.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if ((main = qobject_cast<downloader::frmMain*>(w)))
                break;
        }
    }
    if (main)
        main->setAlwaysOnTopTick(on);
}

} // namespace

void SetFormTopMost(QWidget* form)
{
    if (!form)
        return;
    platform::setTopmost(form, true);
    tick(form, true);
}

void SetFormNotTopMost(QWidget* form)
{
    if (!form)
        return;
    platform::setTopmost(form, false);
    tick(form, false);
}

} // namespace mDialogHook


