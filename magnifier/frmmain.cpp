/*
 * Runs the magnifier window: a timer polls the cursor, and ZoomAt grabs the screen around it,
 * draws the enlarged picture into the image owned by ZoomPicture and schedules a repaint. The
 * scroll bar and the percent box set the same factor, zoom_, and keep each other in step through
 * hsbZoom_Change and txtZoom_LostFocus. Controls do not draw; they call requestRedraw, which
 * spoils last_ so that the next tick takes the cursor as moved. The buttons b1 and b2 hold the
 * grid and keep-on-top states. Place and factor are loaded in the constructor and saved in
 * closeEvent.
 */
#include "magnifier/frmmain.h"

#include "magnifier/basinitentry.h"
#include "magnifier/zoommath.h"
#include "magnifier/zoomrender.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace {

// A moving cursor is followed at each tick of TickMs; a resting one gets a refresh after
// RestingRedrawMs, which is every fifth tick, so changes on the screen still show.
constexpr int TickMs = 50;
constexpr int RestingRedrawMs = 250;
constexpr int SmallestTwips = 1680;
constexpr int DesignWidthTwips = 5805;
constexpr int DesignHeightTwips = 2850;

// The window's own picture: a magnifying glass, the program's mark rather than a command.
QIcon windowPicture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x20, 0x80), 2));
    p.setBrush(QColor(0xC0, 0xE0, 0xFF));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(QColor(0x60, 0x30, 0x00), 3));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

QIcon commandPicture(const char* slot)
{
    return pictures::icon(pictures::tables::magnifier, QString::fromLatin1(slot));
}

} // namespace

namespace magnifier {

ZoomPicture::ZoomPicture(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // The black background shows wherever the image does not reach, and fills the whole view until
    // the first image is drawn.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    // A click or the Tab key can move the focus here, which takes it from the percent box and so
    // applies the number typed there.
    setFocusPolicy(Qt::StrongFocus);
}

void ZoomPicture::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (image_.isNull())
        return;
    QPainter painter(this);
    // The image can be drawn only inside the frame, so it never covers the border that the base
    // class has just painted.
    painter.setClipRect(contentsRect());
    painter.drawImage(contentsRect().topLeft(), image_);
}

frmMain::frmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // The object name is also the key of the position record in the INI file; with another name a
    // stored position would not be found.
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zoom"));
    setWindowIcon(windowPicture());

    // Created back to front, so the toolbar ends up in front of the marker and the view.
    chkOnTop = new QToolButton(this);
    chkOnTop->setObjectName(QStringLiteral("chkOnTop"));
    chkOnTop->setCheckable(true);
    chkOnTop->setIcon(commandPicture("OnTop"));
    chkOnTop->setToolTip(QStringLiteral("Keep me on Top"));
    chkGrid = new QToolButton(this);
    chkGrid->setObjectName(QStringLiteral("chkGrid"));
    chkGrid->setCheckable(true);
    chkGrid->setIcon(commandPicture("Grid"));
    chkGrid->setToolTip(QStringLiteral("GRIDS"));

    picZoom = new ZoomPicture(this);
    picZoom->setObjectName(QStringLiteral("picZoom"));

    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Picture1->setAutoFillBackground(true);
    QPalette red = Picture1->palette();
    red.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    Picture1->setPalette(red);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    // b1 and b2 start checked, so the window opens with the grid on and on top. Neither state is
    // written to the settings.
    b1 = Toolbar1->addAction(commandPicture("Grid"), QString());
    b1->setObjectName(QStringLiteral("b1"));
    b1->setCheckable(true);
    b1->setChecked(true);
    b2 = Toolbar1->addAction(commandPicture("OnTop"), QString());
    b2->setObjectName(QStringLiteral("b2"));
    b2->setCheckable(true);
    b2->setChecked(true);
    b3 = Toolbar1->addAction(commandPicture("Copy"), QString());
    b3->setObjectName(QStringLiteral("b3"));
    for (QAction* a : {b1, b2, b3})
        a->setToolTip(QString());

    // The scroll bar and the percent box are children of the toolbar but not toolbar actions, so
    // layoutControls has to place them by hand.
    hsbZoom = new QScrollBar(Qt::Horizontal, Toolbar1);
    hsbZoom->setObjectName(QStringLiteral("hsbZoom"));
    hsbZoom->setRange(ZoomMath::MinPercent, ZoomMath::MaxPercent);
    hsbZoom->setSingleStep(1);
    hsbZoom->setPageStep(10);
    // The value is set before valueChanged is connected, because hsbZoom_Change uses txtZoom,
    // which does not exist yet.
    hsbZoom->setValue(ZoomMath::MinPercent);
    hsbZoom->setFixedHeight(px(270));

    txtZoom = new QLineEdit(Toolbar1);
    txtZoom->setObjectName(QStringLiteral("txtZoom"));
    // The 4-character limit holds for typing only (the key filter), so "1000%" shows whole.
    txtZoom->setText(QStringLiteral("1000%"));
    // 570 twips were wide enough for the widest text in the font they were set
    // for; with the fonts here the box grows to show it whole.
    txtZoom->setFixedWidth(std::max(px(570), platform::textBoxWidth(txtZoom, ZoomMath::percentText(ZoomMath::MaxPercent))));
    // The filter sees key and focus events before the line edit does, so it can drop a key or
    // change the text first.
    txtZoom->installEventFilter(this);

    tmrZoom = new QTimer(this);
    tmrZoom->setObjectName(QStringLiteral("tmrZoom"));
    tmrZoom->setInterval(TickMs);

    connect(hsbZoom, &QScrollBar::valueChanged, this, &frmMain::hsbZoom_Change);
    connect(Toolbar1, &QToolBar::actionTriggered, this, &frmMain::Toolbar1_ButtonClick);
    connect(chkGrid, &QToolButton::clicked, this, [this] { requestRedraw(); });
    connect(chkOnTop, &QToolButton::clicked, this, [this] { keepOnTopAndFocus(); });
    connect(tmrZoom, &QTimer::timeout, this, &frmMain::tmrZoom_Timer);

    // First start: the design size, centred on the primary screen; a stored position replaces it.
    resize(px(DesignWidthTwips), px(DesignHeightTwips));
    platform::centreOnScreen(this);
    LoadSettings();
    layoutControls();
    // The timer starts last, when the factor is loaded and the view has its size.
    tmrZoom->start();
}

int frmMain::px(double twips) const
{
    // A twip is 1/1440 inch, so at 96 DPI a pixel is 15 twips and 360 twips come to 24 pixels.
    return platform::twipsToPixels(static_cast<int>(ZoomMath::roundHalfEven(twips)), platform::logicalDpi(this));
}

void frmMain::beep()
{
    QApplication::beep();
    emit beeped();
}

void frmMain::tmrZoom_Timer()
{
    // While minimized nothing is captured and elapsed_ stands still.
    if (isMinimized())
        return;
    // elapsed_ adds up the nominal tick length since the last draw, not measured time.
    elapsed_ += TickMs;
    const QPoint p = QCursor::pos();
    if (p != last_ || elapsed_ >= RestingRedrawMs) {
        ZoomAt(p);
        // A moving cursor resets elapsed_ at each tick, so the topmost state is renewed only once
        // the cursor has rested for 250 ms. The attribute is on during the call so that showing
        // the window again would not activate it, and then gets its former value back.
        if (elapsed_ >= RestingRedrawMs && b2->isChecked()) {
            const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
            setAttribute(Qt::WA_ShowWithoutActivating, true);
            platform::setTopmost(this, true);
            setAttribute(Qt::WA_ShowWithoutActivating, quiet);
            if (isVisible())
                raise();
        }
        elapsed_ = 0;
    }
    last_ = p;
}

void frmMain::ZoomAt(QPoint point)
{
    // A view without any inner area is left alone, and viewDrawn is not emitted for it.
    const QSize inner = picZoom->contentsRect().size();
    if (inner.isEmpty())
        return;
    const ZoomMath::ViewGeometry geometry = ZoomMath::ZoomAt(inner, point, zoom_);
    // screenAt gives null for a point that lies on no screen; the primary screen then stands in.
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const ZoomRender::Grab grab = ZoomRender::grabScreen(grabber_, screen, geometry.source);
    const bool grid = b1->isChecked();
    // The area is built from what the grab returned, its origin and image size, and not from the
    // requested source rectangle.
    const QRect area(grab.origin, grab.image.size());
    // This is a reference to the picture's own image, so drawing into it changes what the next
    // paint shows.
    QImage& view = picZoom->image();
    // A resting refresh of an unchanged screen would draw the same picture again.
    const bool same = !view.isNull() && view.size() == inner && shown_.area == area && shown_.view == inner
        && shown_.zoom == zoom_ && shown_.grid == grid && !grab.image.isNull() && shown_.source == grab.image;
    if (!same) {
        // The buffer is kept from one draw to the next and replaced only when its size or format
        // no longer fits.
        if (view.size() != inner || view.format() != QImage::Format_RGB32)
            view = QImage(inner, QImage::Format_RGB32);
        ZoomRender::drawView(view, grab, geometry, zoom_, grid);
        picZoom->update();
        if (shown_.source.size() != grab.image.size() || shown_.source.format() != QImage::Format_RGB32)
            shown_.source = QImage(grab.image.size(), QImage::Format_RGB32);
        // Rows are copied one by one because the two images may differ in bytes per line. Four
        // bytes per pixel means the grab has to be in a 32-bit format. An empty grab has no rows,
        // so nothing is copied.
        for (int y = 0; y < grab.image.height(); ++y)
            std::memcpy(shown_.source.scanLine(y), grab.image.constScanLine(y), size_t(grab.image.width()) * 4);
        shown_.area = area;
        shown_.view = inner;
        shown_.zoom = zoom_;
        shown_.grid = grid;
    }
    // The signal is sent for a skipped drawing too, since the view is then up to date as well.
    emit viewDrawn();
}

void frmMain::hsbZoom_Change(int value)
{
    // The text has to be set before the focus moves. If the percent box has the focus, setFocus
    // below runs txtZoom_LostFocus, which reads the text back; an old text there would return the
    // scroll bar to its old value.
    txtZoom->setText(ZoomMath::percentText(value));
    zoom_ = static_cast<float>(value) / 100.0f;
    if (picZoom->isVisible())
        picZoom->setFocus();
    requestRedraw();
    // The marker grows with the factor: "200%" reads as 200, which gives a side of 33 twips.
    const double percent = ZoomMath::leadingNumber(txtZoom->text());
    const int side = px(ZoomMath::markerSideTwips(percent));
    Picture1->resize(side, side);
}

void frmMain::txtZoom_GotFocus()
{
    // The percent sign goes while the box is edited: "200%" becomes "200", selected whole so that
    // typing replaces it.
    const double number = ZoomMath::leadingNumber(txtZoom->text());
    txtZoom->setText(QLocale::c().toString(number, 'g', 15));
    txtZoom->selectAll();
}

void frmMain::txtZoom_LostFocus()
{
    // The number is limited before it is used: with an upper limit of 1000, an entry of 5000
    // becomes the factor 10. An empty box reads as 0 and gives the lower limit.
    zoom_ = ZoomMath::ClampZoom(static_cast<float>(ZoomMath::leadingNumber(txtZoom->text()) / 100.0));
    // A changed value runs hsbZoom_Change, which also asks for the redraw. The rounding in toInt16
    // matters because a float factor such as 1.1 times 100 is not exactly 110.
    if (const std::optional<int> value = ZoomMath::toInt16(static_cast<double>(zoom_) * 100.0))
        hsbZoom->setValue(*value);
    // Written here as well because an unchanged scroll bar sends no signal, and the percent sign
    // would then stay away.
    txtZoom->setText(ZoomMath::percentText(static_cast<double>(zoom_) * 100.0));
}

// True when the key is to be dropped.
bool frmMain::txtZoom_KeyPress(const QString& text)
{
    if (text.isEmpty())
        return false; // cursor and function keys are not typed characters
    const QChar c = text.at(0);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        // Committing through a focus round trip: lost focus applies the value,
        // got focus shows it selected.
        if (picZoom->isVisible())
            picZoom->setFocus();
        // Pending events are handled between the two focus changes, so the applied value can be
        // painted before the box is selected again.
        QCoreApplication::processEvents();
        txtZoom->setFocus();
        return true;
    }
    // Backspace and combinations such as Ctrl+C arrive as control characters and go on to the line
    // edit.
    if (c.unicode() < 32)
        return false;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        // Selected characters do not count, as the new digit replaces them: "1000" fully selected
        // accepts a digit, while "1000" without a selection refuses it.
        if (txtZoom->text().size() - txtZoom->selectedText().size() >= 4) {
            beep();
            return true;
        }
        return false;
    }
    // All other characters are refused with the bell, the decimal point and the percent sign
    // included.
    beep();
    return true;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtZoom) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // True ends the event here, so the line edit never gets the dropped key. Focus events
            // go on to the base class and then to the line edit.
            return txtZoom_KeyPress(static_cast<QKeyEvent*>(event)->text());
        case QEvent::FocusIn: {
            txtZoom_GotFocus();
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                QTimer::singleShot(0, txtZoom, &QLineEdit::selectAll); // after the click places the cursor
            break;
        }
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window becoming active is no loss of focus inside this one.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                txtZoom_LostFocus();
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A checkable button has already changed its state when this runs, so keepOnTopAndFocus reads the
// new state of b2. It runs after every button, which also brings the focus back to the view.
void frmMain::Toolbar1_ButtonClick(QAction* button)
{
    if (button == b1)
        requestRedraw();
    else if (button == b3)
        copyView();
    keepOnTopAndFocus();
}

void frmMain::copyView()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Handling events can let a timer tick redraw the view, so the image is looked at only
    // afterwards. With no image yet, the clipboard stays empty.
    QCoreApplication::processEvents();
    if (!picZoom->image().isNull())
        clipboard->setImage(picZoom->image());
    QCoreApplication::processEvents();
}

void frmMain::keepOnTopAndFocus()
{
    const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Unlike the timer, which only renews the topmost state, this call also takes it away when b2
    // is not checked.
    platform::setTopmost(this, b2->isChecked());
    setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    if (picZoom->isVisible())
        picZoom->setFocus();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmMain::layoutControls()
{
    // laying_ is set while the controls are being placed, so a resize that arrives in the middle
    // cannot start a second layout.
    if (laying_)
        return;
    if (!isMinimized()) {
        const int smallest = px(SmallestTwips);
        // The toolbar's row holds its buttons and the whole percent box beside
        // them: where the fonts make the two wider than the smallest window, the
        // window stays that much wider rather than lay the box over a button.
        const int smallestWidth = std::max(smallest, Toolbar1->sizeHint().width() + txtZoom->width());
        // Only one dimension is corrected per pass. The resize brings a new resizeEvent, which
        // calls this method again, until both are large enough and the last branch places the
        // controls.
        if (width() < smallestWidth) {
            resize(smallestWidth, height());
        } else if (height() < smallest) {
            resize(width(), smallest);
        } else {
            laying_ = true;
            const int cw = width();
            const int ch = height();
            Toolbar1->setGeometry(0, 0, cw, px(360));
            chkGrid->setGeometry(0, 0, px(360), px(330));
            chkOnTop->setGeometry(chkGrid->width(), 0, px(360), px(330));
            // The scroll bar starts after the check boxes' strip, but never over a toolbar button.
            int left = chkGrid->width() + chkOnTop->width();
            // The button of b3 is not visible before the window is shown or when the toolbar has
            // no room for it; the toolbar's preferred width then gives the start.
            if (QWidget* last = Toolbar1->widgetForAction(b3); last && last->isVisible())
                left = std::max(left, last->geometry().right() + 1);
            else
                left = std::max(left, Toolbar1->sizeHint().width());
            // The width is held at 0 or more, as the space between the buttons and the percent box
            // can be used up.
            hsbZoom->setGeometry(left, px(25), std::max(0, cw - txtZoom->width() - left), hsbZoom->height());
            txtZoom->move(cw - txtZoom->width(), px(20));
            // The view begins below the scroll bar's height of 270 twips, but the toolbar is 360
            // high. The toolbar was created later, so it lies in front and covers the top strip of
            // the view.
            picZoom->setGeometry(0, hsbZoom->height(), cw, ch - hsbZoom->height());
            laying_ = false;
        }
    }
    const QSize outer = frameGeometry().size();
    Picture1->move(outer.width() / 2 - px(100), outer.height() / 2 - px(140));
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The timer stops first, so no tick draws while the settings are saved and the window closes.
    tmrZoom->stop();
    SaveSettings();
    QWidget::closeEvent(event);
}

void frmMain::LoadSettings()
{
    RestoreFormPosition();
    const QString stored = basInitEntry::GetIniEntry(QStringLiteral("Settings"), QStringLiteral("Zoom"), QStringLiteral("200"));
    bool ok = false;
    const double number = QLocale::c().toDouble(stored.trimmed(), &ok);
    // A value that is no number, beyond 16 bits or outside the range is not applied.
    if (ok) {
        // "200" is applied, while "200%" or "abc" fails the conversion and leaves the scroll bar
        // at its minimum.
        if (const std::optional<int> value = ZoomMath::toInt16(number);
            value && *value >= hsbZoom->minimum() && *value <= hsbZoom->maximum()) {
            // The signal is blocked and the handler called once below. Relying on the signal would
            // miss a stored value equal to the current one, and the text, factor and marker would
            // not be set.
            const QSignalBlocker quiet(hsbZoom);
            hsbZoom->setValue(*value);
        }
    }
    hsbZoom_Change(hsbZoom->value());
    requestRedraw();
    keepOnTopAndFocus();
}

void frmMain::SaveSettings()
{
    SaveFormPosition();
    basInitEntry::SetIniEntry(QStringLiteral("Settings"), QStringLiteral("Zoom"), QString::number(hsbZoom->value()));
}

void frmMain::RestoreFormPosition()
{
    const double dpi = platform::logicalDpi(this);
    const QString record = basInitEntry::GetIniEntry(QStringLiteral("Positions"), objectName(), QString());
    // pos() includes the window frame and size() does not, which matches move() and resize() below
    // and the rectangle that SaveFormPosition builds.
    const QRect current = platform::pixelsToTwips(QRect(pos(), size()), dpi);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenTwips = screen ? platform::pixelsToTwips(QRect(QPoint(), screen->geometry().size()), dpi).size()
                                     : current.size();
    const std::optional<basInitEntry::RestoredPosition> restored =
        basInitEntry::restoredPosition(record, current, isMaximized(), screenTwips);
    if (!restored)
        return;
    // kept_ remembers the twips together with their pixels, for use when the position is saved.
    kept_ = platform::TwipsGeometry(restored->twips, dpi);
    move(kept_.pixels().topLeft());
    resize(kept_.pixels().size());
    if (restored->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void frmMain::SaveFormPosition()
{
    basInitEntry::FormState state = basInitEntry::FormState::Normal;
    // Minimized is tested first because a window minimized from the maximized state reports both;
    // it is stored with the flag "False".
    if (isMinimized())
        state = basInitEntry::FormState::Minimized;
    else if (isMaximized())
        state = basInitEntry::FormState::Maximized;
    QString stored;
    // Only a window that is not normal needs the old record, whose numbers positionRecord carries
    // over.
    if (state != basInitEntry::FormState::Normal)
        stored = basInitEntry::GetIniEntry(QStringLiteral("Positions"), objectName(), QString());
    const QRect pixels(pos(), size());
    // Converting back from pixels would lose the remainder: at 96 DPI, 5810 twips show as 387
    // pixels, which give 5805. kept_ is passed over only when it was never filled.
    const QRect twips = kept_.twips().isNull() && kept_.pixels().isNull()
                            ? platform::pixelsToTwips(pixels, platform::logicalDpi(this))
                            : kept_.twipsFor(pixels);
    basInitEntry::SetIniEntry(QStringLiteral("Positions"), objectName(),
                              basInitEntry::positionRecord(stored, state, twips));
}

} // namespace magnifier
