#include "platform/widgets/captionfit.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

// The border a window manager draws on either side of a window's frame, about.
constexpr int kFrameBorder = 4;

} // namespace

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

int titleBarWidth(const QWidget* window, const QString& title)
{
    QFont bold = window ? window->font() : QApplication::font();
    bold.setBold(true);
    // Window managers draw titles at about the desktop's own size; never less
    // than the toolkit's title-bar face, which may be the larger.
    QFont bar = QApplication::font("QMdiSubWindowTitleBar");
    bar.setBold(true);
    const QFontMetrics metrics(QFontMetrics(bar).height() > QFontMetrics(bold).height() ? bar : bold);
    // Icon and three buttons, each a square of the bar's height (the text's
    // height and the bar's padding); the gaps between the five items and the
    // frame's borders; a little room so that the manager need not shorten the
    // text to a whole glyph.
    const int square = metrics.height() + 8;
    return metrics.horizontalAdvance(title) + 4 * square + 6 * 4 + 2 * kFrameBorder + metrics.averageCharWidth();
}

int widestOnScreen(const QWidget* window)
{
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QWIDGETSIZE_MAX;
    const int frame = window && window->isVisible() ? window->frameGeometry().width() - window->width() : 0;
    return screen->availableGeometry().width() - std::max(frame, 2 * kFrameBorder);
}

QString wholeTitle(const QString& title)
{
    const QString trimmed = title.trimmed();
    if (!trimmed.startsWith(QLatin1Char(':')))
        return title;
    const QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        return title;
    return name + QLatin1Char(' ') + title.mid(title.indexOf(QLatin1Char(':')));
}

int fitTitle(QWidget* window)
{
    const int needed = std::min(titleBarWidth(window, window->windowTitle()), widestOnScreen(window));
    if (window->width() >= needed)
        return window->width();
    if (window->minimumWidth() == window->maximumWidth())
        window->setFixedWidth(needed);
    else
        window->resize(needed, window->height());
    return window->width();
}

} // namespace platform
