#pragma once

#include <QDeadlineTimer>
#include <QSignalSpy>

#include <algorithm>

namespace testenv {

// Clicks until `taken` reports that the page took a click: a page only just shown
// may drop the first ones. After each click the page's answer is waited for, each
// time a while longer (a busy machine answers late, and a second click into a page
// that was about to answer would count twice); `click` returns false when it could
// not click at all. False when no click was taken by `deadline`.
template <typename Click>
[[nodiscard]] bool clickUntilTaken(QSignalSpy& taken, Click click, QDeadlineTimer deadline = QDeadlineTimer(120000))
{
    const qsizetype before = taken.count();
    int wait = 200;
    while (taken.count() == before && !deadline.hasExpired()) {
        if (!click())
            return false;
        if (taken.wait(int(std::clamp<qint64>(deadline.remainingTime(), 1, wait))))
            return true;
        wait = std::min(wait * 2, 5000);
    }
    return taken.count() > before;
}

} // namespace testenv
