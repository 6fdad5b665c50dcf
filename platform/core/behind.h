#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace platform {

// Runs `work` on the shared thread pool and then `done(owner)` on the window's
// thread, unless `work` answered false (the job was dropped) or `owner` has gone
// by then. The application, which outlives every window, carries the result
// back, so a window closed meanwhile simply never hears of it.
template <typename Owner, typename Work, typename Done>
void runBehind(Owner* owner, Work work, Done done)
{
    QPointer<Owner> self(owner);
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)]() mutable {
        if (!work())
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, done = std::move(done)]() mutable {
                    if (self)
                        done(*self);
                },
                Qt::QueuedConnection);
    });
}

} // namespace platform
