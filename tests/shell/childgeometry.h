#pragma once

// Whether every child window of a frame can be seen whole and worked in: what a
// user needs after any view style and on every new window.

#include "shell/frameclientarea.h"
#include "shell/frmmain.h"

#include <QGroupBox>
#include <QMdiSubWindow>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

namespace childgeometry {

inline std::string text(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// Every shown child lies inside the client area; one that is not minimized is at
// least 300 x 180 pixels, room for its title bar, a toolbar and some content.
inline ::testing::AssertionResult insideTheClientArea(const frmMain& frame)
{
    const QRect area = frame.mdiArea()->viewport()->rect();
    for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList()) {
        if (!sub->isVisible())
            continue;
        const QRect r = sub->geometry();
        const std::string name = sub->windowTitle().toStdString() + " (" + sub->widget()->metaObject()->className() + ")";
        if (!area.contains(r))
            return ::testing::AssertionFailure() << name << " is " << text(r) << ", outside the area " << text(area);
        if (!sub->isMinimized() && (r.width() < 300 || r.height() < 180))
            return ::testing::AssertionFailure() << name << " is only " << text(r);
    }
    return ::testing::AssertionSuccess();
}

// Every shown control of `window` (and of its group boxes) lies inside its
// parent and has at least the room its own content asks for (its minimum size
// hint), so nothing is cut off.
inline ::testing::AssertionResult contentFits(const QWidget& window)
{
    for (const QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisibleTo(&window) || w->isWindow())
            continue;
        const std::string name = w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
        if (!window.rect().contains(w->geometry()))
            return ::testing::AssertionFailure() << name << " is " << text(w->geometry()) << ", outside "
                                                 << window.objectName().toStdString() << " " << text(window.rect());
        const QSize least = w->minimumSizeHint();
        if (least.isValid() && (w->width() < least.width() || w->height() < least.height()))
            return ::testing::AssertionFailure() << name << " is " << text(w->geometry()) << " but needs "
                                                 << least.width() << "x" << least.height();
        if (qobject_cast<const QGroupBox*>(w))
            if (::testing::AssertionResult inner = contentFits(*w); !inner)
                return inner;
    }
    return ::testing::AssertionSuccess();
}

} // namespace childgeometry
