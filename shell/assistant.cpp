/*
 * Shows a drawn figure in a frameless window of its own, with a speech balloon beside it, and
 * keeps the figure at one screen point whatever the balloon does. Calls and the two timers change
 * the pose, the text or the anchor. From these relayout works out the window's size, position and
 * balloon side, then updateShape cuts the window to the drawn outline and paintEvent draws the
 * same picture. A pose does not affect the size, so Play and the pose timer skip relayout and
 * refresh only the outline and the picture.
 */
#include "shell/assistant.h"

#include "platform/widgets/windowowner.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace shell {
namespace {

// The figure's box. paintCharacter draws with fixed coordinates made for 96 by 128, so changing
// these two moves and crops the figure but does not scale it.
constexpr int kCharacterWidth = 96;
constexpr int kCharacterHeight = 128;
constexpr int kBalloonWidth = 220;
constexpr int kBalloonMinWidth = 60;
constexpr int kBalloonPadding = 10;
// The gap between the figure's box and the balloon, which the tail bridges.
constexpr int kBalloonTail = 14;

// How long a text stays in the balloon: long enough to read it.
int readingTimeMs(const QString& text)
{
    // 10 characters give 2200, raised to 2500 ms; 100 give 8500 ms; from 193 on the 15 second cap
    // holds.
    return std::clamp(1500 + 70 * static_cast<int>(text.size()), 2500, 15000);
}

// Angles run counter-clockwise from the right, as in mathematics. The sine is negated because y
// grows downward on the screen: 90 points up, 270 down.
QPointF polar(QPointF from, double degrees, double length)
{
    const double a = degrees * 3.14159265358979 / 180.0;
    return from + QPointF(length * std::cos(a), -length * std::sin(a));
}

} // namespace

Assistant::Assistant(AssistantCharacter character, QWidget* parent)
    // A tool window owned by its parent, never raised by the program itself: the
    // window manager keeps an owned window right above its owner, so it stands
    // over the frame, while a window the user must answer (a modal box owned by
    // the frame) or one brought up after it (the picture editor) stacks above it,
    // and another program's window in front covers it.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      character_(std::move(character)), poseTimer_(new QTimer(this)), speechTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("AssistantCharacter"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Reads the member, since the parameter has been moved from by now.
    setWindowTitle(character_.name);
    poseTimer_->setSingleShot(true);
    speechTimer_->setSingleShot(true);
    // The end of an animation is a return to the default pose; a balloon still open is left to its
    // own timer.
    connect(poseTimer_, &QTimer::timeout, this, [this] {
        pose_ = AssistantPose();
        animation_.clear();
        updateShape();
        update();
    });
    // Closing the balloon shrinks the window and may change the side, hence the full relayout.
    connect(speechTimer_, &QTimer::timeout, this, [this] {
        speech_.clear();
        relayout();
    });
    relayout();
}

void Assistant::MoveTo(int x, int y)
{
    anchor_ = QPoint(x, y);
    relayout();
}

void Assistant::Show()
{
    showWanted_ = true;
    // Hide may be called before the owner's window appears. The flag is therefore tested again
    // inside the callback, or the figure would show up after it was hidden.
    platform::whenOnScreen(parentWidget(), this, [this] {
        if (showWanted_)
            show();
    });
}

void Assistant::Hide()
{
    showWanted_ = false;
    // Ends pose and speech too, so that a later Show starts at rest with no old balloon.
    Stop();
    hide();
}

bool Assistant::Play(const QString& animation)
{
    const auto pose = character_.animation(animation);
    // An unknown name leaves the current pose and its timer running untouched.
    if (!pose)
        return false;
    pose_ = *pose;
    animation_ = animation;
    // Starting a running timer restarts it, so a new animation gets its full time even when it
    // replaces another.
    poseTimer_->start(pose_.durationMs);
    updateShape();
    update();
    return true;
}

void Assistant::Stop()
{
    // Both timers must stop, or an old timeout could cut short a pose or text set later.
    poseTimer_->stop();
    speechTimer_->stop();
    pose_ = AssistantPose();
    animation_.clear();
    speech_.clear();
    relayout();
}

void Assistant::Speak(const QString& text)
{
    // A new text replaces the old one and restarts the reading time. An empty text closes the
    // balloon at once, because balloonRect is then null.
    speech_ = text;
    speechTimer_->start(readingTimeMs(text));
    relayout();
}

void Assistant::setBalloonStyle(int style)
{
    balloonStyle_ = style;
    relayout();
}

QRect Assistant::characterRect() const
{
    // In window coordinates: always at the bottom, and at the right end when the balloon is on the
    // left. It depends on the current window size, so within relayout it is right only after
    // setFixedSize.
    return QRect(balloonOnLeft_ ? width() - kCharacterWidth : 0, height() - kCharacterHeight, kCharacterWidth,
                 kCharacterHeight);
}

QPoint Assistant::characterPosition() const
{
    return mapToGlobal(characterRect().topLeft());
}

QRect Assistant::balloonRect() const
{
    if (speech_.isEmpty())
        return QRect();
    const QFontMetrics metrics(font());
    int width = kBalloonWidth;
    // Text 30 pixels wide gives 50, raised to 60; 150 gives 170; 400 is held at 220 and wraps.
    // Without this bit the width is always 220.
    if (balloonStyle_ & BalloonSizeToText) {
        const int natural = metrics.horizontalAdvance(speech_) + 2 * kBalloonPadding;
        width = std::clamp(natural, kBalloonMinWidth, kBalloonWidth);
    }
    // The height of 2000 is only room to measure in; the wrapped text's own height sets the
    // balloon's.
    const QRect text = metrics.boundingRect(QRect(0, 0, width - 2 * kBalloonPadding, 2000),
                                            Qt::TextWordWrap | Qt::AlignLeft, speech_);
    return QRect(balloonOnLeft_ ? 0 : kCharacterWidth + kBalloonTail, 0, width, text.height() + 2 * kBalloonPadding);
}

// The balloon opens on the character's right, unless it would stand out of its owner's
// frame (or the screen) there and fits on the left.
bool Assistant::balloonFitsOnlyOnTheLeft(int balloonWidth) const
{
    QRect bounds;
    if (const QWidget* owner = parentWidget())
        bounds = owner->window()->frameGeometry();
    else if (const QScreen* shown = screen())
        bounds = shown->availableGeometry();
    if (bounds.isEmpty())
        return false;
    // A 220 wide balloon needs 14 + 220 + 2 = 236 pixels beside the figure. In a frame spanning x
    // 0 to 799, an anchor at 500 would reach 832 on the right but starts at 264 on the left, so
    // the left is chosen. If neither side has room, the balloon stays on the right.
    const int aside = kBalloonTail + balloonWidth + 2;
    return anchor_.x() + kCharacterWidth + aside > bounds.right() + 1 && anchor_.x() - aside >= bounds.left();
}

void Assistant::relayout()
{
    // The side is reset first and decided from the balloon's width alone, which does not depend on
    // the side.
    balloonOnLeft_ = false;
    const QRect balloon = balloonRect();
    if (!balloon.isNull())
        balloonOnLeft_ = balloonFitsOnlyOnTheLeft(balloon.width());
    const int aside = balloon.isNull() ? 0 : kBalloonTail + balloon.width() + 2;
    const int height = std::max(kCharacterHeight, balloon.height() + 2);
    // Size, then position, then shape: updateShape builds its mask from the new size. With a
    // balloon 198 high the window is 200 high and moves up by 72, which leaves the figure's top at
    // the anchor.
    setFixedSize(kCharacterWidth + aside, height);
    // The character stays where it was put; the balloon takes the side that fits, and a
    // balloon taller than the character opens upward from it.
    move(balloonOnLeft_ ? anchor_.x() - aside : anchor_.x(), anchor_.y() - (height - kCharacterHeight));
    updateShape();
    update();
}

void Assistant::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCharacter(p, characterRect());
    if (!speech_.isEmpty())
        paintBalloon(p, balloonRect());
}

void Assistant::updateShape()
{
    // Without a compositor a translucent window shows black around the figure:
    // the window takes the shape of what is drawn.
    QPixmap shape(size());
    // A new pixmap's content is undefined; it must start transparent for the mask to hold just
    // what is painted.
    shape.fill(Qt::transparent);
    {
        // The inner block ends the painter before the mask is taken from the pixmap.
        QPainter p(&shape);
        paintCharacter(p, characterRect());
        if (!speech_.isEmpty())
            paintBalloon(p, balloonRect());
    }
    setMask(shape.mask());
}

void Assistant::paintBalloon(QPainter& p, const QRect& area) const
{
    QPainterPath path;
    // The half pixel inset puts the one pixel outline on pixel centres, inside the area.
    path.addRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    // Normally 30 below the figure's top, beside its head. A balloon 36 high ends at 35, so its
    // tail moves up to 23 and stays on its edge.
    const double tailY = std::min<double>(area.bottom() - 12, characterRect().top() + 30);
    // The tail points at the character, on whichever side it stands.
    const double edge = balloonOnLeft_ ? area.right() : area.left() + 1;
    const double tip = balloonOnLeft_ ? area.right() + kBalloonTail - 1 : area.left() - kBalloonTail + 2;
    QPainterPath tail;
    tail.moveTo(edge, tailY - 7);
    tail.lineTo(tip, tailY + 4);
    tail.lineTo(edge, tailY + 3);
    tail.closeSubpath();
    // Uniting the shapes gives one outline, without a line across the tail's root.
    path = path.united(tail);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.setBrush(QColor(0xff, 0xff, 0xe8));
    p.drawPath(path);
    p.setPen(Qt::black);
    p.drawText(area.adjusted(kBalloonPadding, kBalloonPadding, -kBalloonPadding, -kBalloonPadding),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, speech_);
}

void Assistant::paintCharacter(QPainter& p, const QRect& area) const
{
    using Arms = AssistantPose::Arms;
    using Face = AssistantPose::Face;
    // The translation and the sign's font must not leak into the balloon, which is painted next
    // with the same painter.
    p.save();
    p.translate(area.topLeft());
    const bool bowing = pose_.arms == Arms::Bow;
    // Beard, face, hat and sign are placed relative to this point, so a bow lowers them together
    // by 6.
    const QPointF head(48, bowing ? 50 : 44);

    // Robe.
    QPainterPath robe;
    robe.moveTo(34, 58);
    robe.lineTo(62, 58);
    robe.lineTo(78, 124);
    robe.lineTo(18, 124);
    robe.closeSubpath();
    p.setPen(QPen(character_.robe.darker(160), 1.2));
    QLinearGradient cloth(0, 58, 0, 124);
    cloth.setColorAt(0, character_.robe.lighter(125));
    cloth.setColorAt(1, character_.robe.darker(115));
    p.setBrush(cloth);
    p.drawPath(robe);
    p.setPen(Qt::NoPen);
    p.setBrush(character_.trim);
    p.drawRect(QRectF(18, 118, 60, 6));
    for (const QPointF star : {QPointF(40, 90), QPointF(58, 104), QPointF(30, 110)})
        p.drawEllipse(star, 2, 2);

    // Arms: shoulder, elbow angle and hand, by pose.
    const QPointF left(37, 64);
    const QPointF right(59, 64);
    // The rest pose: upper arms slightly outward, forearms straight down. Each case below
    // overrides only the angles that differ.
    double leftAngle = 250;
    double rightAngle = 290;
    double leftFore = 270;
    double rightFore = 270;
    switch (pose_.arms) {
    case Arms::Rest: break;
    case Arms::BothUp: leftAngle = 150; leftFore = 110; rightAngle = 30; rightFore = 70; break;
    case Arms::PointRight: rightAngle = 10; rightFore = 5; break;
    case Arms::Wave: rightAngle = 30; rightFore = 85; break;
    case Arms::ChinHand: rightAngle = 250; rightFore = 120; break;
    case Arms::HeadScratch: rightAngle = 40; rightFore = 130; break;
    case Arms::Book: leftAngle = 290; leftFore = 10; rightAngle = 250; rightFore = 170; break;
    case Arms::Pen: leftAngle = 290; leftFore = 10; rightAngle = 280; rightFore = 200; break;
    case Arms::Staff: rightAngle = 20; rightFore = 60; leftAngle = 160; leftFore = 100; break;
    case Arms::Bow: leftAngle = 280; leftFore = 330; rightAngle = 260; rightFore = 210; break;
    }
    p.setPen(QPen(character_.robe.darker(130), 7, Qt::SolidLine, Qt::RoundCap));
    // Each arm is chained from the shoulder: 14 to the elbow, 12 more to the hand. For Wave the
    // right elbow lands near (71, 57) and the hand near (72, 45), level with the head.
    const QPointF leftElbow = polar(left, leftAngle, 14);
    const QPointF rightElbow = polar(right, rightAngle, 14);
    const QPointF leftHand = polar(leftElbow, leftFore, 12);
    const QPointF rightHand = polar(rightElbow, rightFore, 12);
    p.drawPolyline(QPolygonF{left, leftElbow, leftHand});
    p.drawPolyline(QPolygonF{right, rightElbow, rightHand});
    p.setPen(QPen(QColor(0xb0, 0x80, 0x60), 1));
    p.setBrush(QColor(0xf5, 0xd0, 0xb0));
    p.drawEllipse(leftHand, 3.5, 3.5);
    p.drawEllipse(rightHand, 3.5, 3.5);

    // What the hands hold.
    if (pose_.arms == Arms::Staff || pose_.arms == Arms::BothUp) {
        p.setPen(QPen(QColor(0x8d, 0x5a, 0x2b), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(rightHand + QPointF(0, 20), rightHand + QPointF(0, -14));
        p.setPen(Qt::NoPen);
        p.setBrush(character_.trim);
        p.drawEllipse(rightHand + QPointF(0, -16), 4, 4);
    } else if (pose_.arms == Arms::Book) {
        p.setPen(QPen(QColor(0x50, 0x20, 0x10), 1));
        p.setBrush(QColor(0xa0, 0x30, 0x20));
        // Centred between the hands, with its top 8 above the higher one; the Book angles put the
        // centre at x 48, the middle of the figure.
        p.drawRect(QRectF((leftHand.x() + rightHand.x()) / 2 - 10, std::min(leftHand.y(), rightHand.y()) - 8, 20, 14));
    } else if (pose_.arms == Arms::Pen) {
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
        p.drawLine(rightHand, rightHand + QPointF(6, -10));
    }

    // Beard and face.
    p.setPen(QPen(QColor(0xb0, 0x80, 0x60), 1));
    // Later shapes cover earlier ones, so the head comes before the beard, and the mouth and hat
    // after it.
    p.setBrush(QColor(0xf5, 0xd0, 0xb0));
    p.drawEllipse(head, 12, 13);
    p.setPen(QPen(character_.beard.darker(130), 1));
    p.setBrush(character_.beard);
    QPainterPath beard;
    beard.moveTo(head + QPointF(-11, 3));
    beard.quadTo(head + QPointF(0, 38), head + QPointF(11, 3));
    beard.quadTo(head + QPointF(0, 12), head + QPointF(-11, 3));
    p.drawPath(beard);
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
    const double eyeY = head.y() - 2;
    if (pose_.face == Face::Surprise) {
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(head.x() - 5, eyeY), 2.2, 2.2);
        p.drawEllipse(QPointF(head.x() + 5, eyeY), 2.2, 2.2);
    } else {
        p.drawPoint(QPointF(head.x() - 5, eyeY));
        p.drawPoint(QPointF(head.x() + 5, eyeY));
    }
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::NoBrush);
    switch (pose_.face) {
    case Face::Smile:
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from the right: 200 to
        // 340 is the lower part of the ellipse, a smile, while 20 to 160 below is the upper part,
        // a frown.
        p.drawArc(QRectF(head.x() - 5, head.y() + 1, 10, 6), 200 * 16, 140 * 16);
        break;
    case Face::Frown:
        p.drawArc(QRectF(head.x() - 5, head.y() + 5, 10, 6), 20 * 16, 140 * 16);
        p.drawLine(QPointF(head.x() - 8, eyeY - 6), QPointF(head.x() - 3, eyeY - 4));
        p.drawLine(QPointF(head.x() + 8, eyeY - 6), QPointF(head.x() + 3, eyeY - 4));
        break;
    case Face::Surprise:
        p.drawEllipse(QPointF(head.x(), head.y() + 6), 2, 2.5);
        break;
    case Face::Calm:
        p.drawLine(QPointF(head.x() - 3, head.y() + 5), QPointF(head.x() + 3, head.y() + 5));
        break;
    }

    // Hat.
    QPainterPath hat;
    // Only the tip shifts; the brim stays on the head.
    const double tilt = pose_.arms == Arms::HeadScratch ? 8 : 0;
    hat.moveTo(head + QPointF(-18, -8));
    hat.lineTo(head + QPointF(18, -8));
    hat.lineTo(head + QPointF(4 + tilt, -42));
    hat.closeSubpath();
    p.setPen(QPen(character_.hat.darker(150), 1.2));
    p.setBrush(character_.hat);
    p.drawPath(hat);
    p.setPen(Qt::NoPen);
    p.setBrush(character_.trim);
    p.drawEllipse(head + QPointF(1, -22), 2.5, 2.5);
    p.drawEllipse(head + QPointF(-6, -13), 1.8, 1.8);
    p.drawEllipse(head + QPointF(8, -14), 1.8, 1.8);

    // The pose's sign beside the head.
    if (!pose_.sign.isEmpty()) {
        QFont big = font();
        big.setBold(true);
        big.setPixelSize(18);
        p.setFont(big);
        p.setPen(QColor(0xd0, 0x40, 0x10));
        // With the head at x 48 this field ends at 96, exactly the edge of the figure's box.
        p.drawText(QRectF(head.x() + 14, head.y() - 40, 34, 24), Qt::AlignCenter, pose_.sign);
    }
    p.restore();
}

void Assistant::mousePressEvent(QMouseEvent* event)
{
    // A press on the balloon emits no Click; the test uses window coordinates, the signal carries
    // screen ones.
    if (characterRect().contains(event->position().toPoint()))
        emit Click(event->button(), event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

} // namespace shell
