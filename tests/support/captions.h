#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QStyle>
#include <QString>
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

} // namespace testenv
