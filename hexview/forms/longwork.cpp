/*
 * Runs a piece of work on a worker thread while a nested event loop keeps the window answering.
 * The two sides meet in three atomics: the work stores its percentage and its end, a 40 ms timer
 * on the window's thread shows the one and quits the loop on the other, and the cancel flag
 * travels back as the report's answer.
 */
#include "hexview/forms/longwork.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace LongWork {

// A total of zero counts as finished; otherwise the result is rounded down, so 2 of 3 gives 66.
int percentOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    return int(std::clamp<qint64>(done * 100 / total, 0, 100));
}

bool run(QWidget* owner, const QString& label, const std::function<void(const Report&)>& work,
         const std::function<bool()>& stopAsked)
{
    std::atomic<int> percent{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    const Report report = [&](int p) {
        percent.store(p);
        return !cancel.load();
    };

    // Over the dialog the work was asked from, where one is open, so its Cancel can be reached.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : owner;
    QProgressDialog box(label, QStringLiteral("Cancel"), 0, 100, parent);
    box.setObjectName(QStringLiteral("LongWork"));
    box.setWindowModality(Qt::WindowModal);
    box.setMinimumDuration(0);
    // Otherwise the box would hide itself at 100 while the work may still be running.
    box.setAutoClose(false);
    box.setAutoReset(false);
    QEventLoop loop;
    QObject::connect(&box, &QProgressDialog::canceled, &box, [&] { cancel.store(true); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &box, [&] {
        box.setValue(percent.load());
        if (box.wasCanceled() || (stopAsked && stopAsked()))
            cancel.store(true);
        if (done.load())
            loop.quit();
    });

    std::thread worker;
    try {
        worker = std::thread([&] {
            work(report);
            done.store(true);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the work runs here, the window held meanwhile.
        work(report);
        done.store(true);
    }
    if (!done.load()) {
        box.show();
        tick.start(40);
        loop.exec();
    }
    // The thread uses the locals above by reference, so it must have ended before they go.
    if (worker.joinable())
        worker.join();
    return !cancel.load() && !box.wasCanceled();
}

} // namespace LongWork
