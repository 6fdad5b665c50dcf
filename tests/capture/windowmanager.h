#pragma once

// A window manager on the tests' X server.

#include <QProcess>
#include <QStringList>

#include <memory>

namespace capturetest {

// True when a window manager that follows the desktop conventions has taken the
// X server (its check window is set on the root window, and it holds the
// screen's manager selection).
bool windowManagerRunning();

// Starts openbox on the tests' X server and waits (bounded) until it manages
// windows (a window shown now gets its decoration); null when it is not
// installed or does not come up. `arguments` are added to its command line (a
// configuration file of the test's own).
std::unique_ptr<QProcess> startOpenbox(const QStringList& arguments = {});

} // namespace capturetest
