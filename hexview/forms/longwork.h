#pragma once

#include <QString>

#include <functional>

class QWidget;

// Long work of the editor (Replace All over a big file, a big block to the clipboard
// or filled) runs on a thread of its own while the window keeps answering: a progress
// box with Cancel stands over the window until the work ends. The work must touch
// nothing of the window's; it is told the percentage done and answers whether to go on.
namespace LongWork {

using Report = std::function<bool(int percent)>;

// Runs `work` and returns once it has ended: true when it ran to its end, false when
// Cancel (or `stopAsked`, polled on the window's thread: a close of the window)
// stopped it at its next report.
bool run(QWidget* owner, const QString& label, const std::function<void(const Report&)>& work,
         const std::function<bool()>& stopAsked = {});

// done of total as a whole percentage, 0 to 100.
[[nodiscard]] int percentOf(qint64 done, qint64 total);

} // namespace LongWork
