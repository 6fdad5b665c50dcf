#include "platform/widgets/captionfit.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>

namespace platform {

int captionWidth(const QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const int text = metrics.horizontalAdvance(label->text());
    const QMargins margins = label->contentsMargins();
    // Two pixels beyond the advance: the last glyph's overhang (italic, serif feet).
    return text + margins.left() + margins.right() + 2 * label->margin() + 2;
}

QRect textBoxRoom(const QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins margins = box->textMargins();
    constexpr int kClear = 2;
    return box->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, box)
        .adjusted(margins.left() + kClear, margins.top(), -margins.right() - kClear, -margins.bottom());
}

int textBoxWidth(const QLineEdit* box, const QString& text)
{
    return QFontMetrics(box->font()).horizontalAdvance(text) + box->width() - textBoxRoom(box).width();
}

int comboBoxWidth(const QComboBox* box, const QString& text)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.currentText = text;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // The text is drawn inside the field less a pixel on either side.
    return QFontMetrics(box->font()).horizontalAdvance(text) + 2 + box->width() - field.width();
}

void fitCaption(QLabel* label, QWidget* right)
{
    if (!label)
        return;
    const int needed = captionWidth(label);
    if (needed > label->width())
        label->resize(needed, label->height());
    // A caption at the window's right edge grows to the left instead of out of the window.
    if (const QWidget* parent = label->parentWidget()) {
        const int overhang = label->geometry().right() + 1 - parent->width();
        if (overhang > 0)
            label->move(std::max(0, label->x() - overhang), label->y());
    }
    if (right && right->x() < label->geometry().right() + 1 && right->geometry().right() > label->geometry().right()) {
        QRect r = right->geometry();
        r.setLeft(label->geometry().right() + 1);
        right->setGeometry(r);
    }
}

} // namespace platform
