#pragma once

#include "platform/widgets/captionfit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRect>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace testenv {

// Checks that every word of a one-line label can be read where the label is
// drawn: each run of non-blank characters lies inside the label and under no
// visible sibling stacked above it. Blanks may be covered on purpose (a caption
// padded so that a text box sits inside it).
inline void expectCaptionReadable(const QLabel* label)
{
    ASSERT_NE(label, nullptr);
    SCOPED_TRACE(label->objectName().toStdString() + ": \"" + label->text().toStdString() + "\"");
    const QFontMetrics metrics(label->font());
    const QString text = label->text();
    const QRect inside = label->contentsRect();
    const int full = metrics.horizontalAdvance(text);
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    int start = inside.left();
    if (align & Qt::AlignRight)
        start = inside.right() + 1 - full;
    else if (align & Qt::AlignHCenter)
        start = inside.left() + (inside.width() - full) / 2;
    int top = inside.top() + (inside.height() - metrics.height()) / 2;
    if (align & Qt::AlignTop)
        top = inside.top();
    else if (align & Qt::AlignBottom)
        top = inside.bottom() + 1 - metrics.height();
    QWidget* parent = label->parentWidget();
    ASSERT_NE(parent, nullptr);
    const QObjectList& siblings = parent->children();
    const qsizetype own = siblings.indexOf(const_cast<QLabel*>(label));
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const int left = start + metrics.horizontalAdvance(text.left(i));
        const int right = start + metrics.horizontalAdvance(text.left(end));
        const QString word = text.mid(i, end - i);
        EXPECT_GE(left, inside.left()) << "\"" << word.toStdString() << "\" starts before the label";
        EXPECT_LE(right, inside.right() + 1) << "\"" << word.toStdString() << "\" is cut at the label's edge ("
                                             << right << " > " << inside.right() + 1 << ")";
        const QRect wordRect = QRect(label->mapToParent(QPoint(left, top)), QSize(right - left, metrics.height()));
        EXPECT_TRUE(parent->rect().contains(wordRect)) << "\"" << word.toStdString() << "\" lies outside the window";
        for (qsizetype s = own + 1; s < siblings.size(); ++s) {
            const auto* above = qobject_cast<const QWidget*>(siblings[s]);
            if (!above || above->isHidden())
                continue;
            EXPECT_FALSE(above->geometry().intersects(wordRect))
                << "\"" << word.toStdString() << "\" lies under " << above->objectName().toStdString();
        }
        i = end;
    }
}

// What cutCaptions reads besides the captions of buttons and one-line labels:
// with AllText also the text shown in one-line text boxes and spin boxes, and
// labels that wrap their text (cut when their lines need more height than they
// have). Off by default: a box the user types a long address into scrolls it on
// purpose; a box or a message line that shows what the program sets must show
// each text whole.
enum class TextBoxes { Skipped, Checked };

// The captions of a shown window's buttons and labels that are drawn narrower than
// their text needs, reach past the window's edge or lie under a sibling (each as "name: text"), so a test
// can list every cut one at once. A tool button that shows only its picture has no
// caption to cut. With TextBoxes::Checked the texts of text boxes, spin boxes and
// wrapping labels count too (a spin box is named by its own name).
inline QStringList cutCaptions(const QWidget* window, TextBoxes boxes = TextBoxes::Skipped)
{
    QStringList cut;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString text;
        int needed = 0;
        QString boxName;
        QRect boxRoom;
        if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            if (boxes == TextBoxes::Skipped)
                continue;
            text = e->displayText();
            boxRoom = platform::textBoxRoom(e);
            needed = e->fontMetrics().horizontalAdvance(text) + (e->width() - boxRoom.width());
            const auto* spin = qobject_cast<const QAbstractSpinBox*>(e->parentWidget());
            boxName = spin ? spin->objectName() : e->objectName();
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            const auto* tool = qobject_cast<const QToolButton*>(w);
            if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            text = b->text();
            if (tool || qobject_cast<const QPushButton*>(w)) {
                // A push or tool button draws its caption centred over its whole face.
                QString shown = text;
                shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
                needed = w->fontMetrics().horizontalAdvance(shown);
                if (!b->icon().isNull() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly))
                    needed += b->iconSize().width() + 4;
            } else {
                needed = w->sizeHint().width();
            }
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->wordWrap()) {
                const int high = l->heightForWidth(l->width());
                if (boxes == TextBoxes::Checked && !l->text().isEmpty() && high > l->height())
                    cut << l->objectName() + QStringLiteral(": \"") + l->text()
                            + QStringLiteral("\" is %1 px high, its lines need %2").arg(l->height()).arg(high);
                continue;
            }
            text = l->text();
            needed = w->sizeHint().width();
        }
        if (text.isEmpty())
            continue;
        // A cell scrolled wholly out of its box is not shown at all.
        if (w->visibleRegion().isEmpty())
            continue;
        const QRect onWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        // Where the caption's letters are drawn, in the parent's coordinates: a sibling
        // stacked above that covers them hides the caption.
        QString shown = text;
        if (boxRoom.isNull())
            shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        const int advance = w->fontMetrics().horizontalAdvance(shown);
        const int height = w->fontMetrics().height();
        QRect letters((w->width() - advance) / 2, (w->height() - height) / 2, advance, height);
        if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            const Qt::Alignment align = QStyle::visualAlignment(e->layoutDirection(), e->alignment());
            letters.moveLeft(align & Qt::AlignRight     ? boxRoom.right() + 1 - advance
                             : align & Qt::AlignHCenter ? boxRoom.left() + (boxRoom.width() - advance) / 2
                                                        : boxRoom.left());
            letters.moveTop(boxRoom.top() + (boxRoom.height() - height) / 2);
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            const QRect inside = l->contentsRect();
            const Qt::Alignment align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
            letters.moveLeft(align & Qt::AlignRight     ? inside.right() + 1 - advance
                             : align & Qt::AlignHCenter ? inside.left() + (inside.width() - advance) / 2
                                                        : inside.left());
            letters.moveTop(align & Qt::AlignTop      ? inside.top()
                            : align & Qt::AlignBottom ? inside.bottom() + 1 - height
                                                      : inside.top() + (inside.height() - height) / 2);
        }
        // Only the ink counts: a sibling may overlap the blank part of a line's height.
        const QRect ink = w->fontMetrics().tightBoundingRect(shown);
        letters = QRect(letters.left() + ink.left(), letters.top() + w->fontMetrics().ascent() + ink.top(), ink.width(),
                        ink.height())
                      .translated(w->pos());
        QString under;
        if (const QWidget* parent = w->parentWidget()) {
            const QObjectList& siblings = parent->children();
            for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size() && under.isEmpty(); ++i) {
                const auto* above = qobject_cast<const QWidget*>(siblings[i]);
                if (above && above->isVisible() && above->geometry().intersects(letters))
                    under = above->objectName();
            }
        }
        const QString name = (boxName.isEmpty() ? w->objectName() : boxName) + QStringLiteral(": \"") + text
            + QStringLiteral("\"");
        if (w->width() < needed)
            cut << name + QStringLiteral(" is %1 px wide, needs %2").arg(w->width()).arg(needed);
        else if (!window->rect().contains(onWindow))
            cut << name + QStringLiteral(" reaches past the window's edge");
        else if (!under.isEmpty())
            cut << name + QStringLiteral(" lies under ") + under;
    }
    return cut;
}

// A combo box's current text as drawn: empty when it fits the box's text field as the
// style lays the field out, else what it needs and what it gets ("name: text ...").
inline QString cutComboText(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.currentText = box->currentText();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // The text is drawn inside the field less a pixel each side (an editable box's line
    // edit keeps its own margins of the same size).
    const int room = field.width() - 2;
    const int needed = box->fontMetrics().horizontalAdvance(box->currentText());
    if (needed <= room)
        return {};
    return box->objectName() + QStringLiteral(": \"") + box->currentText() +
           QStringLiteral("\" needs %1 px, its field gives %2").arg(needed).arg(room);
}

// The text boxes and code boxes of a shown window that a sibling stacked above them
// covers (each as "box under sibling"): what stands over a box's text area hides the
// text the user reads and types there.
inline QStringList coveredBoxes(const QWidget* window)
{
    QStringList covered;
    for (const QAbstractScrollArea* box : window->findChildren<QAbstractScrollArea*>()) {
        if (!box->isVisible() || !box->parentWidget())
            continue;
        const QWidget* parent = box->parentWidget();
        const QRect area(box->viewport()->mapTo(parent, QPoint(0, 0)), box->viewport()->size());
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QAbstractScrollArea*>(box)) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings[i]);
            if (above && above->isVisible() && !above->isWindow() && above->geometry().intersects(area))
                covered << box->objectName() + QStringLiteral(" under ") + above->objectName();
        }
    }
    return covered;
}

} // namespace testenv
