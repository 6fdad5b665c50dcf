/*
 * Builds and shows the suite's about box, with one set of values per program steering a single
 * dialog class. Showing it looks first for a box that is already visible and only otherwise makes
 * a new one. The constructor takes the program's setup, creates the controls and then loads the
 * text, in that order, because loading writes into the list control. Positions are kept in twips
 * and turned into pixels with the window's dpi, both for the controls and for the painted artwork.
 * Staying on top is applied either while loading or after each activation, as the setup says.
 */
#include "about/frmabout.h"

#include "platform/widgets/contentsize.h"

#include "platform/widgets/dpi.h"
#include "platform/core/twips.h"
#include "platform/widgets/windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kDarkGrey(0x40, 0x40, 0x40);

const QStringList& aboutItems()
{
    static const QStringList items = {
        QStringLiteral("Velmora is the quarn way to Work on web, Include:"),
        QStringLiteral(" Quarn Search Engine: 150 Top engine collection"),
        QStringLiteral(" Quarn Web Explorer : Absolute MDI explorer"),
        QStringLiteral(" Quarn Text Editor  : Interactive RTF editor "),
        QStringLiteral(" Quarn Paint tool   : Fast Paint utility"),
        QStringLiteral(" Quarn Notepad      : Interactive notepad"),
        QStringLiteral(" Quarn Capture      : screen capture & JPEG Convert"),
        QStringLiteral(" Quarn Web Edit     : Professional DHTML web editor"),
        QStringLiteral(" Quarn Source Edit  : Professional HTML Source edit"),
        QStringLiteral(" Quarn Calculator   : Multifunctional calculator"),
        QStringLiteral(" Quarn Web FTP      : FTP Client"),
        QStringLiteral(" Quarn Download     : Downloader & Page analyzer"),
        QString(),
        QStringLiteral("Work and communicate with Microsoft Internet Explorer (General compatibility) and with "
                       "Microsoft Office applications and objects."),
        QString(),
        QStringLiteral("Copyright (C) Velmora developers"),
        QStringLiteral("URL:  https://velmora.example/"),
        QStringLiteral("MAIL: https://velmora.example/contact/"),
    };
    return items;
}

// Sizes are set with setPointSizeF because several of them are fractional, such as 9.75 and 14.25,
// which the integer setter could not hold.
QFont fontOf(const QString& family, double points, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// A fixed border with a close box only; a window of its own, or a dialog.
Qt::WindowFlags windowFlagsFor(const AboutSetup& setup)
{
    return (setup.ownWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

} // namespace

// Starts from the shared values and then changes what the program needs, so a field not set here
// keeps the default from the struct. At 96 dpi a pixel is 15 twips, so a box of 7230 by 3420 twips
// has an inner size of 482 by 228 pixels.
AboutSetup AboutSetup::of(AboutProgram program)
{
    AboutSetup setup;
    setup.caption = QStringLiteral("Quarn Web Info");
    setup.fontFamily = QStringLiteral("MS Sans Serif");
    setup.fontPoints = 9.75;
    // This program has its own measurements and returns early, so nothing below applies to it; its
    // case in the switch only completes the list of enum values.
    if (program == AboutProgram::Orbisk) {
        setup.sizeTwips = QSize(7230, 3555);
        setup.text1Twips = QRect(75, 2160, 6030, 1335);
        setup.okTwips = QRect(6165, 3150, 945, 345);
        setup.ownWindow = true;
        setup.topmost = AboutTopmost::AtLoad;
        return setup;
    }
    setup.sizeTwips = QSize(7230, 3420);
    setup.text1Twips = QRect(120, 1950, 5895, 1335);
    setup.okTwips = QRect(6105, 2940, 945, 345);
    switch (program) {
    case AboutProgram::Orbisk:
        break;
    case AboutProgram::Lumbrae:
        setup.fontFamily = QStringLiteral("Tahoma");
        setup.fontPoints = 11.25;
        setup.owned = true;
        setup.modal = true;
        setup.topmost = AboutTopmost::AtLoad;
        // Has an effect only together with owned, since the constructor remembers the owner for
        // owned boxes alone.
        setup.okFocusesOwner = true;
        break;
    case AboutProgram::Corvello:
        setup.topmost = AboutTopmost::AtLoad;
        break;
    case AboutProgram::Downloader:
        setup.topmost = AboutTopmost::AtEveryActivation;
        break;
    case AboutProgram::Tamboret:
        // The hex editor shows the box over its editor window, titled like its menu
        // item as the menu shows it: the title bar draws an access key's "&" as it stands.
        setup.caption = QStringLiteral("About");
        setup.owned = true;
        setup.modal = true;
        break;
    case AboutProgram::Scrivane:
        setup.lastItem = 16;
        break;
    case AboutProgram::Capture:
        setup.owned = true;
        setup.topmost = AboutTopmost::AtEveryActivation;
        setup.lastItem = 16;
        break;
    case AboutProgram::Stylumen:
        setup.owned = true;
        setup.lastItem = 16;
        break;
    }
    return setup;
}

// Takes the line count from the setup, so the text can be had without creating a window. lastItem
// is an exclusive bound and must not exceed the number of entries in aboutItems().
QString aboutText(AboutProgram program)
{
    const int lastItem = AboutSetup::of(program).lastItem;
    QString text;
    for (int i = 0; i < lastItem; ++i)
        text += aboutItems().at(i) + QStringLiteral("\r\n");
    return text;
}

// The base class is initialised before setup_, so its arguments have to ask AboutSetup::of again
// instead of reading the member. A program whose box is not owned gets no parent, even if the
// caller passed one.
frmAbout::frmAbout(AboutProgram program, QWidget* owner)
    : QDialog(AboutSetup::of(program).owned ? owner : nullptr, windowFlagsFor(AboutSetup::of(program))),
      program_(program), setup_(AboutSetup::of(program))
{
    if (setup_.owned)
        owner_ = owner;
    setWindowModality(setup_.modal ? Qt::ApplicationModal : Qt::NonModal);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(setup_.caption);
    setFont(fontOf(setup_.fontFamily, setup_.fontPoints));
    buildControls();
    Form_Load();
}

// Runs once, from the constructor; a second call would create a second set of controls.
void frmAbout::buildControls()
{
    const double dpi = platform::logicalDpi(this);
    setFixedSize(platform::twipsToPixels(setup_.sizeTwips.width(), dpi),
                 platform::twipsToPixels(setup_.sizeTwips.height(), dpi));

    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, kYellow);
    setPalette(black);
    setAutoFillBackground(true);

    Label5 = new QLabel(QStringLiteral(".7"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(fontOf(QStringLiteral("Times New Roman"), 14.25, true, true));
    Label5->setGeometry(platform::twipsToPixels(QRect(6630, 300, 375, 315), dpi));

    Label4 = new QLabel(QStringLiteral(" Professional"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(fontOf(QStringLiteral("Times New Roman"), 9.75, true, true));
    Label4->setGeometry(platform::twipsToPixels(QRect(5700, 630, 1425, 315), dpi));

    for (QLabel* label : {Label5, Label4}) {
        label->setPalette(black);
        label->setAutoFillBackground(true);
    }

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    QFont fixed = fontOf(QStringLiteral("Lucida Console"), 9);
    // The feature lines are padded so their colons line up: keep a fixed-width face.
    fixed.setStyleHint(QFont::TypeWriter);
    // Together with the style hint this steers font matching to another fixed-width face where
    // Lucida Console is not installed.
    fixed.setFixedPitch(true);
    Text1->setFont(fixed);
    QPalette text = Text1->palette();
    text.setColor(QPalette::Base, kDarkGrey);
    text.setColor(QPalette::Text, kYellow);
    Text1->setPalette(text);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setGeometry(platform::twipsToPixels(setup_.text1Twips, dpi));

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFont(fontOf(QStringLiteral("MS Sans Serif"), 8.25));
    cmdOK->setDefault(true);
    cmdOK->setGeometry(platform::twipsToPixels(setup_.okTwips, dpi));
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    // The casts give the braced list one element type, which the loop needs. This comes before the
    // margin step below, which works with the grown sizes.
    for (QWidget* control : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(Label4), static_cast<QWidget*>(cmdOK)})
        platform::growToContent(control);

    // The button, grown to its text, keeps clear of the box's edges, and the
    // feature list ends before it: the list's scroll bar stays whole.
    const int margin = platform::twipsToPixels(90, dpi);
    // Example at 96 dpi with the 7230 by 3420 box: the button starts at x 407 and the margin is 6.
    // If it grew to 80 pixels wide, its x becomes min(407, 482 - 6 - 80) = 396. The list reaches
    // to x 400 and now overlaps, so its right edge moves to 396 - 6 = 390 while its left edge
    // stays.
    QRect ok = cmdOK->geometry();
    ok.moveTo(std::min(ok.x(), width() - margin - ok.width()), std::min(ok.y(), height() - margin - ok.height()));
    cmdOK->setGeometry(ok);
    QRect list = Text1->geometry();
    if (list.intersects(ok))
        list.setRight(ok.left() - margin);
    Text1->setGeometry(list);
}

// setPlainText replaces the old content, so calling this again does not double the list. Programs
// that go topmost on activation are handled in event() instead.
void frmAbout::Form_Load()
{
    QString text = aboutText(program_);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text1->setPlainText(text);
    if (setup_.topmost == AboutTopmost::AtLoad)
        platform::setTopmost(this, true);
}

// A visible box is returned whatever program and owner are passed, so both arguments count only
// when a new box is made. Hidden boxes are passed over, including one that is closed and still
// waiting for deletion. The call returns without waiting, even for a modal box, and the pointer is
// valid only until the box is closed.
frmAbout* frmAbout::showFor(AboutProgram program, QWidget* owner)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* open = qobject_cast<frmAbout*>(window);
        if (open && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* box = new frmAbout(program, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const auto place = [box] {
        if (box->setup().ownWindow || !box->parentWidget())
            platform::centreOnScreen(box);
        else
            platform::centreOnOwner(box, box->parentWidget());
    };
    // Placed before showing, and again once shown, when the frame's size is known.
    place();
    box->show();
    place();
    box->raise();
    box->activateWindow();
    return box;
}

// The owner is activated before close(), as closing schedules the deletion of a box made by
// showFor. owner_ is a QPointer, so it reads as null if the owner has been destroyed meanwhile.
void frmAbout::cmdOK_Click()
{
    if (setup_.okFocusesOwner && owner_) {
        owner_->activateWindow();
        owner_->setFocus(Qt::OtherFocusReason);
    }
    close();
}

// Only queues the topmost step; the event itself still goes on to QDialog. A queued call is
// dropped if the box is destroyed before it runs.
bool frmAbout::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && setup_.topmost == AboutTopmost::AtEveryActivation) {
        // Changing the topmost state re-creates the native window: not inside its own activation.
        QMetaObject::invokeMethod(this, &frmAbout::Form_Activate, Qt::QueuedConnection);
    }
    return QDialog::event(event);
}

void frmAbout::Form_Activate()
{
    platform::setTopmost(this, true);
    emit madeTopmost();
}

// Paints beneath the child controls. The rings reach down to 950 + 700 = 1650 twips at most, above
// the list, which starts at 1950 or 2160.
void frmAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double dpi = platform::logicalDpi(this);
    const auto px = [dpi](int twips) { return platform::twipsToPixels(twips, dpi); };

    // An orbit of three rings around a small sun, left of the wordmark.
    const QPointF centre(px(900), px(950));
    // The rings get fainter, with alpha 200, 140 and 80, and are turned by -20, 10 and 40 degrees.
    // Save and restore keep each turn from adding to the one before.
    for (int ring = 0; ring < 3; ++ring) {
        QColor colour = kYellow;
        colour.setAlpha(200 - ring * 60);
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.save();
        painter.translate(centre);
        painter.rotate(-20 + ring * 30);
        painter.drawEllipse(QPointF(0, 0), px(700 - ring * 90), px(260 + ring * 40));
        painter.restore();
    }
    // The gradient is slightly wider than the disc, 220 against 200 twips, so the rim stops just
    // short of the darkest orange.
    QRadialGradient sun(centre, px(220));
    sun.setColorAt(0, QColor(0xFF, 0xF4, 0xA0));
    sun.setColorAt(1, QColor(0xE0, 0x80, 0x00));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(centre, px(200), px(200));

    // The suite's name, in gold, left of the ".7" and " Professional" labels.
    QFont mark(QStringLiteral("Times New Roman"));
    // A pixel size taken from twips makes the lettering scale with the rest of the artwork: 720
    // twips are 48 pixels at 96 dpi.
    mark.setPixelSize(px(720));
    mark.setBold(true);
    mark.setItalic(true);
    painter.setFont(mark);
    const QRect markRect(px(1750), px(250), px(4000), px(900));
    QLinearGradient gold(markRect.topLeft(), markRect.bottomLeft());
    gold.setColorAt(0, QColor(0xFF, 0xF0, 0x80));
    gold.setColorAt(1, QColor(0xC0, 0x80, 0x00));
    // The gradient serves as the pen's brush because drawText colours its letters with the pen. It
    // runs from top to bottom, so all letters share the same shading.
    painter.setPen(QPen(QBrush(gold), 1));
    painter.drawText(markRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Velmora"));

    // A thin rule under the name.
    painter.setPen(QPen(kYellow, 1));
    painter.drawLine(px(1750), px(1300), px(7000), px(1300));
}
