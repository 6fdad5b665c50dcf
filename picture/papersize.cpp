/*
 * Works out a proposed paper size from the canvas size and an option, a percent or one typed side.
 * The results stay in proposed_, and while keepAspect_ is set each entry point brings them to the
 * canvas's proportions. Options and percents shrink one side to fit, while a typed side stands and
 * the other follows it.
 */
#include "picture/papersize.h"

#include <cfenv>
#include <cmath>

namespace picture {

int PaperSize::roundEven(double value)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    // The limits come before the cast because converting a double outside int's range is
    // undefined.
    const double r = std::nearbyint(value);
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483648.0)
        return -2147483647 - 1;
    return int(r);
}

void PaperSize::setKeepAspect(bool keep)
{
    keepAspect_ = keep;
    if (keep)
        fitToAspect();
}

void PaperSize::fitToAspect()
{
    // Keeps zero out of the divisions below.
    if (canvas_.width() <= 0 || canvas_.height() <= 0 || proposed_.height() == 0)
        return;
    const double r = double(canvas_.width()) / canvas_.height();
    const double q = double(proposed_.width()) / proposed_.height();
    // Only the side that is too long shrinks, so the result fits inside the proposal: a 400 x 400
    // canvas turns 800 x 600 into 600 x 600.
    if (q > r)
        proposed_.setWidth(roundEven(proposed_.height() * r));
    else if (q < r)
        proposed_.setHeight(roundEven(proposed_.width() / r));
}

void PaperSize::choose(int option, QSize screen)
{
    switch (option) {
    case 0:
        proposed_ = QSize(640, 480);
        break;
    case 1:
        proposed_ = QSize(800, 600);
        break;
    case 2:
        proposed_ = QSize(1024, 768);
        break;
    case 3:
        proposed_ = screen;
        break;
    case 4:
        proposed_ = QSize(roundEven(canvas_.width() / 2.0), roundEven(canvas_.height() / 2.0));
        break;
    case 5:
        proposed_ = canvas_ * 2;
        break;
    default:
        return;
    }
    if (keepAspect_)
        fitToAspect();
}

void PaperSize::percent(const QString& text)
{
    bool ok = false;
    const double p = text.trimmed().toDouble(&ok);
    if (!ok)
        return;
    proposed_ = QSize(roundEven(canvas_.width() * p / 100.0), roundEven(canvas_.height() * p / 100.0));
    if (keepAspect_)
        fitToAspect();
}

PaperSize::Edit PaperSize::widthEdited(const QString& text)
{
    Edit edit;
    // An empty box or a lone 0 becomes 1, so the side never reaches zero this way.
    edit.ownText = text.isEmpty() || text == QLatin1String("0") ? QStringLiteral("1") : text;
    bool ok = false;
    const int value = edit.ownText.toInt(&ok);
    if (ok)
        proposed_.setWidth(value);
    if (keepAspect_ && ok && canvas_.width() > 0) {
        // Multiplied as double, so large sides cannot overflow int. A 1000 x 10 canvas at width 20
        // gives 0.2, which rounds to 0 and is raised to 1.
        int height = roundEven(double(canvas_.height()) * proposed_.width() / canvas_.width());
        if (height == 0)
            height = 1;
        proposed_.setHeight(height);
        edit.otherText = QString::number(height);
    }
    return edit;
}

PaperSize::Edit PaperSize::heightEdited(const QString& text)
{
    Edit edit;
    edit.ownText = text.isEmpty() || text == QLatin1String("0") ? QStringLiteral("1") : text;
    bool ok = false;
    const int value = edit.ownText.toInt(&ok);
    if (ok)
        proposed_.setHeight(value);
    // Text that did not convert leaves proposed_ and otherText untouched.
    if (keepAspect_ && ok && canvas_.height() > 0) {
        int width = roundEven(double(canvas_.width()) * proposed_.height() / canvas_.height());
        if (width == 0)
            width = 1;
        proposed_.setWidth(width);
        edit.otherText = QString::number(width);
    }
    return edit;
}

} // namespace picture
