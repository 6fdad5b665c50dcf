#include "platform/widgets/updown.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace platform {

UpDown::UpDown(QWidget* parent) : QSpinBox(parent)
{
    // The number is the buddy's to show and to type: the arrows, the mouse wheel
    // and the arrow keys step it, and no key types into a field nobody sees.
    lineEdit()->hide();
    lineEdit()->setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

QSize UpDown::sizeHint() const
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    return {up.width() + 2 * style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, &option, this),
            QSpinBox::sizeHint().height()};
}

QSize UpDown::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace platform
