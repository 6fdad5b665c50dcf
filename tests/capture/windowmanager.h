#pragma once

// A window manager on the tests' X server.

#include <QPoint>
#include <QProcess>

#include <memory>
#include <optional>

class QWidget;

namespace capturetest {

// True when a window manager that follows the desktop conventions has taken the
// X server (its check window is set on the root window, and it holds the
// screen's manager selection).
bool windowManagerRunning();

// Starts openbox on the tests' X server and waits (bounded) until it manages
// windows (a window shown now gets its decoration); null when it is not
// installed or does not come up.
std::unique_ptr<QProcess> startOpenbox();

// Where the X server has the corner of the window manager's decoration around
// `window`, asked of the server alone (no event reaches the toolkit); none
// while the window is not mapped and decorated.
std::optional<QPoint> decoratedCorner(const QWidget* window);

} // namespace capturetest
