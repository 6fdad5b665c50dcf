/*
 * Draws a frameless splash window and, while being constructed, records the install folder and
 * version in the settings store. The background, icon, title and loading line come from
 * paintEvent, with two child labels lying over them. The first paint emits painted(), and main
 * waits for that signal before it builds the frame.
 */
#include "shell/frmsplash.h"

#include "platform/core/folders.h"
#include "platform/widgets/windowplacement.h"
#include "shell/pictures.h"
#include "shell/version.h"

#include <QLabel>
#include <QPainter>

frmSplash::frmSplash(platform::SettingsStore& settings, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // main closes the splash before it shows the frame. If the splash counted as a last window,
    // closing it could end the program at that point.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    // The label positions and the painted rectangles are fixed pixel values laid out for this
    // size.
    setFixedSize(480, 270);

    auto* seven = new QLabel(QStringLiteral(".7"), this);
    seven->setObjectName(QStringLiteral("lblVersion"));
    auto* professional = new QLabel(QStringLiteral(" Professional"), this);
    professional->setObjectName(QStringLiteral("lblProductName"));
    QFont big = font();
    big.setPixelSize(40);
    big.setBold(true);
    seven->setFont(big);
    seven->setStyleSheet(QStringLiteral("color: #ffd54f;"));
    seven->setGeometry(300, 60, 80, 48);
    QFont line = font();
    line.setPixelSize(20);
    line.setItalic(true);
    professional->setFont(line);
    professional->setStyleSheet(QStringLiteral("color: white;"));
    professional->setGeometry(40, 120, 300, 30);

    platform::centreOnScreen(this);
    Form_Load(settings);
}

void frmSplash::Form_Load(platform::SettingsStore& settings)
{
    settings.setValue(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("apppath"),
                      platform::Folders::installFolder());
    settings.setValue(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("Version"),
                      shell::Version::text());
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Covers the whole window, so it has to be drawn before everything else.
    p.drawPixmap(0, 0, shell::Pictures::splash(size()));
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(QRect(40, 40, 64, 64), shell::Pictures::programIcon().pixmap(64, 64));
    QFont title = font();
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(120, 56, 240, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora"));
    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 200));
    // Of the 480 by 270 window this leaves a 420 by 246 area starting at x 40, so the text ends 24
    // pixels above the lower edge.
    p.drawText(rect().adjusted(40, 0, -20, -24), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Version %1    Loading...").arg(shell::Version::text()));
    p.setPen(QColor(255, 255, 255, 90));
    // An outline extends one pixel beyond the rectangle's width and height, hence the reduction by
    // 1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Repaints come here too, so the flag limits the signal to the first one. It is set before the
    // emit so that a repaint caused by a receiver cannot signal again.
    if (!painted_) {
        painted_ = true;
        emit painted();
    }
}
