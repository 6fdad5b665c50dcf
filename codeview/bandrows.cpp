#include "codeview/bandrows.h"

#include <QActionEvent>
#include <QBoxLayout>

namespace codeview {

BandRows::BandRows(QBoxLayout* stack, QWidget* parent) : QToolBar(parent), stack_(stack)
{
}

void BandRows::layOwn(QAction* action, bool add)
{
    // The band's own row lays out a button as the toolbar does when it is added
    // or taken away; the band's list of commands stays as it is.
    QActionEvent event(add ? QEvent::ActionAdded : QEvent::ActionRemoved, action);
    QToolBar::actionEvent(&event);
}

QToolBar* BandRows::row(qsizetype index)
{
    while (rows_.size() <= index) {
        auto* next = new QToolBar(parentWidget());
        next->setObjectName(objectName() + QStringLiteral("Row%1").arg(rows_.size() + 2));
        next->setMovable(false);
        next->setIconSize(iconSize());
        next->setToolButtonStyle(toolButtonStyle());
        stack_->insertWidget(stack_->indexOf(this) + 1 + int(rows_.size()), next);
        rows_.append(next);
    }
    return rows_[index];
}

void BandRows::gather()
{
    QList<QAction*> moved;
    for (QToolBar* next : std::as_const(rows_)) {
        const QList<QAction*> held = next->actions();
        for (QAction* action : held) {
            next->removeAction(action);
            moved.append(action);
        }
        next->hide();
    }
    const QList<QAction*> own = actions();
    for (QAction* action : std::as_const(moved)) {
        if (own.contains(action))
            layOwn(action, true);
    }
}

void BandRows::flow(int width)
{
    if (flowing_ || width <= 0 || (width == width_ && !stale_))
        return;
    flowing_ = true;
    stale_ = false;
    width_ = width;
    gather();
    visible_.clear();
    for (QAction* action : actions()) {
        if (action->isVisible())
            visible_.insert(action);
    }
    // The band's own row first, then each further row: the tail that does not
    // fit goes on to the next row, keeping the order of the commands.
    QList<QAction*> rest;
    const QList<QAction*> own = actions();
    for (qsizetype n = own.size(); n > 1 && sizeHint().width() > width; --n) {
        layOwn(own[n - 1], false);
        rest.prepend(own[n - 1]);
    }
    for (qsizetype index = 0; !rest.isEmpty(); ++index) {
        QToolBar* next = row(index);
        next->addActions(rest);
        QList<QAction*> further;
        while (next->actions().size() > 1 && next->sizeHint().width() > width) {
            QAction* last = next->actions().last();
            next->removeAction(last);
            further.prepend(last);
        }
        next->setVisible(isVisibleTo(parentWidget()));
        rest = further;
    }
    flowing_ = false;
}

void BandRows::reflowLater()
{
    stale_ = true;
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            flow(width_);
        },
        Qt::QueuedConnection);
}

void BandRows::actionEvent(QActionEvent* event)
{
    if (flowing_ || width_ <= 0) {
        QToolBar::actionEvent(event);
        return;
    }
    if (event->type() == QEvent::ActionChanged) {
        QToolBar::actionEvent(event);
        // A button shown or hidden changes what fits ("Store" and "Go" take turns).
        QAction* action = event->action();
        if (actions().contains(action) && visible_.contains(action) != action->isVisible())
            reflowLater();
        return;
    }
    if (event->type() != QEvent::ActionAdded && event->type() != QEvent::ActionRemoved) {
        QToolBar::actionEvent(event);
        return;
    }
    // A command joins or leaves the band: all of it back on its own row, then
    // laid out anew once the change is done.
    gather();
    QToolBar::actionEvent(event);
    reflowLater();
}

} // namespace codeview
