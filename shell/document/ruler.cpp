/*
 * Lets the user drag paragraph indents and the text width on a ruler. RulerGeometry holds the
 * positions in twips and knows no widgets; Ruler shows them in pixels and feeds it the mouse
 * events its event filter catches on the markers and the sizer. A press records the grab point,
 * each move shifts the geometry and then the widgets, and a release reports the result by signal.
 * Nothing here writes to the text: the new values leave through the signals, and indents come back
 * in through place().
 */
#include "shell/document/ruler.h"

#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace shell {

// ---- RulerGeometry ----

RulerGeometry::RulerGeometry(int textWidth)
{
    load(textWidth);
}

// Leaves the indent markers alone, the right one included. As place() measures the right indent
// from the text width, a new width has to be loaded before the indents are placed.
void RulerGeometry::load(int textWidth)
{
    textWidth_ = textWidth;
    size_ = textWidth;
}

int& RulerGeometry::leftRef(Control control)
{
    switch (control) {
    case Control::Size:
        return size_;
    case Control::Lindent2:
        return lindent2_;
    case Control::Lindent:
        return lindent_;
    case Control::Hindent:
        return hindent_;
    case Control::Rindent:
        break;
    }
    return rindent_;
}

int RulerGeometry::left(Control control) const
{
    // The cast only allows one switch to serve reading and writing; the value is copied out and
    // nothing is changed.
    return const_cast<RulerGeometry*>(this)->leftRef(control);
}

int RulerGeometry::grab(Control control) const
{
    return grabs_[static_cast<int>(control)];
}

void RulerGeometry::mouseDown(Control control, double x)
{
    // std::nearbyint rounds halves to the even number.
    grabs_[static_cast<int>(control)] = static_cast<int>(std::nearbyint(x));
}

bool RulerGeometry::mouseMove(Control control, Qt::MouseButtons buttons, double x)
{
    if (buttons != Qt::LeftButton)
        return false;
    // Positive when the pointer went left of the grab point, hence the subtractions below. Grabbed
    // at 60 and now at 100, d is -40 and the control moves 40 to the right.
    const int d = grab(control) - static_cast<int>(std::nearbyint(x));
    switch (control) {
    case Control::Size: {
        size_ = std::max(size_ - d, kMinSizerLeft);
        const int width = std::max(size_ - d - kSizerOffset, kMinTextWidth);
        // A right marker that is further left than this keeps its place while the text width
        // changes.
        if (size_ - kSizerOffset < rindent_)
            rindent_ = width;
        textWidth_ = width;
        break;
    }
    case Control::Lindent2:
        // The whole paragraph moves, so the three left markers shift by the same step, each held
        // at 125 on its own: from 225, a step of 200 to the left gives 25, which is raised to 125.
        for (int* marker : {&lindent2_, &lindent_, &hindent_})
            *marker = std::max(*marker - d, kMinLeftMarker);
        break;
    case Control::Lindent:
        // The left box follows the hanging marker, while the first-line marker stays, so this drag
        // changes the hanging indent and not the first line's.
        lindent2_ -= d;
        lindent_ -= d;
        break;
    case Control::Hindent:
        hindent_ -= d;
        break;
    case Control::Rindent:
        // The right marker can't pass the text width; towards the left it has no limit here.
        rindent_ = std::min(rindent_ - d, textWidth_);
        break;
    }
    return true;
}

// The inverse of place(). With the first-line marker at 605 and the hanging one at 905, the indent
// is 605 - 105 = 500 and the hanging indent 300. With a text width of 10400 and the right marker
// at 9400, the right indent is 880.
RulerGeometry::Indents RulerGeometry::drop(Control control) const
{
    Indents indents;
    switch (control) {
    case Control::Size:
        break;
    case Control::Lindent2:
        // The terms cancel to the first-line marker less 105. The hanging indent stays empty, so a
        // drag of the whole paragraph doesn't write it.
        indents.indent = lindent_ - (lindent_ - hindent_) - kMarkerOffset;
        break;
    case Control::Lindent:
    case Control::Hindent:
        indents.indent = lindent_ - (lindent_ - hindent_) - kMarkerOffset;
        indents.hanging = lindent_ - hindent_;
        break;
    case Control::Rindent:
        indents.right = textWidth_ - rindent_ - kRightOffset;
        break;
    }
    return indents;
}

void RulerGeometry::place(std::optional<int> indent, std::optional<int> hanging, std::optional<int> right)
{
    // These two markers stand at the sum of both indents, so one of them alone can't place them;
    // the first-line marker below needs only the indent.
    if (indent && hanging) {
        lindent_ = *indent + *hanging + kMarkerOffset;
        lindent2_ = lindent_;
    }
    if (indent)
        hindent_ = *indent + kMarkerOffset;
    if (right)
        rindent_ = textWidth_ - *right - kRightOffset;
}

// ---- Ruler ----

namespace {

// All these measures are twips and pass through toPixels() before they reach a widget.
constexpr int kBandHeight = 360;
constexpr int kRulerTop = 30;
constexpr int kRulerHeight = 195;
constexpr int kRulerLeft = 120;
constexpr int kSizerWidth = 255;
constexpr int kSizerHeight = 33615;

// Vertical place and side length of a square marker. The horizontal place is not here, as it
// changes with the geometry.
struct MarkerPlace {
    int top;
    int size;
};
constexpr MarkerPlace kHindent{0, 120};
constexpr MarkerPlace kLindent{115, 120};
constexpr MarkerPlace kLindent2{240, 120};
constexpr MarkerPlace kRindent{130, 180};

// A marker picture: a small triangle pointing down (first line) or up (the
// others), or a box (the left marker).
QPixmap markerPicture(int side, int shape)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(224, 224, 224));
    // The last pixel's index, so that the one-pixel outline at the right and bottom stays inside
    // the picture.
    const qreal s = side - 1;
    if (shape == 0)
        p.drawPolygon(QPolygonF{{0, 0}, {s, 0}, {s / 2, s}});
    else if (shape == 1)
        p.drawPolygon(QPolygonF{{s / 2, 0}, {s, s}, {0, s}});
    else
        p.drawRect(QRectF(0, 0, s, s));
    return picture;
}

} // namespace

Ruler::Ruler(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("ruler"));
    const auto marker = [this](const char* name, int shape, int side) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setPixmap(markerPicture(toPixels(side), shape));
        // The labels have no mouse handling of their own; their events reach eventFilter() through
        // this.
        label->installEventFilter(this);
        return label;
    };
    imgRuler_ = new QLabel(this);
    imgRuler_->setObjectName(QStringLiteral("imgRuler"));
    imgRuler_->setAutoFillBackground(true);
    imgRuler_->setFrameShape(QFrame::Box);
    QPalette paper = imgRuler_->palette();
    paper.setColor(QPalette::Window, Qt::white);
    imgRuler_->setPalette(paper);
    imgHindent_ = marker("imgHindent", 0, kHindent.size);
    ImgLindent_ = marker("ImgLindent", 1, kLindent.size);
    ImgLindent2_ = marker("ImgLindent2", 2, kLindent2.size);
    ImgRindent_ = marker("ImgRindent", 1, kRindent.size);

    // The window owns the sizer, but its events are still filtered here.
    imgSize_ = new QWidget(window);
    imgSize_->setObjectName(QStringLiteral("imgSize"));
    imgSize_->setCursor(Qt::SizeHorCursor);
    imgSize_->installEventFilter(this);

    // Has to come last, because sync() uses all the widgets created above.
    sync();
}

int Ruler::toPixels(int twips) const
{
    return platform::twipsToPixels(twips, platform::logicalDpi(this));
}

double Ruler::toTwips(double pixels) const
{
    // There are 1440 twips to the inch, so at 96 dpi a pixel is 15 twips. The fraction is kept,
    // and the geometry does the rounding.
    return pixels * 1440.0 / platform::logicalDpi(this);
}

void Ruler::load(int textWidth)
{
    geometry_.load(textWidth);
    sync();
}

void Ruler::place(std::optional<int> indent, std::optional<int> hanging, std::optional<int> right)
{
    geometry_.place(indent, hanging, right);
    sync();
}

void Ruler::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // sync() may resize this widget and so come back here once more; the second pass sets the same
    // size, which sends no further resize event.
    sync();
}

void Ruler::sync()
{
    using C = RulerGeometry::Control;
    if (parentWidget())
        setGeometry(0, 0, parentWidget()->width(), toPixels(kBandHeight));
    imgRuler_->setGeometry(toPixels(kRulerLeft), toPixels(kRulerTop), toPixels(geometry_.textWidth()),
                           toPixels(kRulerHeight));
    const auto put = [this](QLabel* label, C control, MarkerPlace at) {
        label->setGeometry(toPixels(geometry_.left(control)), toPixels(at.top), toPixels(at.size), toPixels(at.size));
        // Later calls end up on top, so the right marker covers a left one where they meet.
        label->raise();
    };
    put(imgHindent_, C::Hindent, kHindent);
    put(ImgLindent_, C::Lindent, kLindent);
    put(ImgLindent2_, C::Lindent2, kLindent2);
    put(ImgRindent_, C::Rindent, kRindent);
    imgSize_->setGeometry(toPixels(geometry_.left(C::Size)), 0, toPixels(kSizerWidth), toPixels(kSizerHeight));
}

std::optional<RulerGeometry::Control> Ruler::controlOf(const QObject* watched) const
{
    using C = RulerGeometry::Control;
    if (watched == imgSize_)
        return C::Size;
    if (watched == ImgLindent2_)
        return C::Lindent2;
    if (watched == ImgLindent_)
        return C::Lindent;
    if (watched == imgHindent_)
        return C::Hindent;
    if (watched == ImgRindent_)
        return C::Rindent;
    return std::nullopt;
}

bool Ruler::eventFilter(QObject* watched, QEvent* event)
{
    const std::optional<RulerGeometry::Control> control = controlOf(watched);
    // Events of other watched objects go on to the base class untouched.
    if (!control)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        geometry_.mouseDown(*control, toTwips(mouse->position().x()));
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (geometry_.mouseMove(*control, mouse->buttons(), toTwips(mouse->position().x()))) {
            // The position in a mouse event is relative to the control, so the control has to
            // follow at once or the next move would add the same distance again. At 96 dpi,
            // grabbed at pixel 4 with the pointer now at pixel 10, it moves 6 pixels and the
            // pointer is back at pixel 4.
            sync();
            if (*control == RulerGeometry::Control::Size)
                emit textWidthDragged(geometry_.textWidth());
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The width has been reported during the drag, so the sizer only tells that it ended;
        // indents are reported here alone. This also happens after a press without a move.
        if (*control == RulerGeometry::Control::Size)
            emit sizerDropped();
        else
            emit indentsDropped(geometry_.drop(*control));
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace shell
