#pragma once

#include <QAbstractScrollArea>

namespace platform {

// While it lives, a text view's vertical scroll bar stands where it would come
// only as needed; at its end the view's own policy is back. A bar that comes
// once a long text is in narrows the view and every line is laid out again for
// the new width; standing from the start, the text is laid out once for the
// width it keeps. A text that turns out to fit gives the bar back, and is
// cheap to lay out again.
class VerticalBarStands {
public:
    explicit VerticalBarStands(QAbstractScrollArea* view) : view_(view), policy_(view->verticalScrollBarPolicy())
    {
        if (policy_ == Qt::ScrollBarAsNeeded)
            view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    ~VerticalBarStands() { view_->setVerticalScrollBarPolicy(policy_); }
    VerticalBarStands(const VerticalBarStands&) = delete;
    VerticalBarStands& operator=(const VerticalBarStands&) = delete;

private:
    QAbstractScrollArea* view_;
    Qt::ScrollBarPolicy policy_;
};

} // namespace platform
