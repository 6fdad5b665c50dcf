#pragma once

#include "platform/widgets/windowplacement.h"

#include <QWidget>

namespace platform {

// Grows a control placed at its designed twips to the room its own content
// needs (the designs were measured with other fonts than this system has), and
// moves it back inside its parent where the extra room would push it out.
inline void growToContent(QWidget* control)
{
    const QRect place(control->pos(), control->size().expandedTo(control->minimumSizeHint()));
    const QWidget* parent = control->parentWidget();
    control->setGeometry(parent ? platform::pullInside(place, parent->rect()) : place);
}

} // namespace platform
