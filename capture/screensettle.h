#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

// Waiting for the screen to be free of a window that was just hidden. Under a
// window manager the hide is carried out by the manager, later, and the windows
// beneath repaint later still; until then the screen still shows the window.
namespace ScreenSettle {

// Lets window messages through for about `ms` milliseconds.
void pause(int ms);

// Waits until the X server has unmapped `window` and the window manager has
// let it go (given it back to the root, or unmapped its frame and marked it
// withdrawn), then lets the toolkit hear what the manager told the window on
// the way. False when that took more than `ms` milliseconds (a hang guard: a
// busy manager takes seconds). Returns true at once on other platforms.
bool waitUntilUnmapped(QWidget* window, int ms);

// Once `window` (just shown) is on the screen, placed and decorated by the
// window manager, makes its decoration's top left stand at `outer`, asking
// the server directly when it stands elsewhere: a manager that carried out a
// move late, or a toolkit that still believes the window stands where it was
// asked to, leaves it elsewhere. False when that took more than `ms`
// milliseconds (a hang guard). Returns true at once on other platforms.
bool placeShown(QWidget* window, const QPoint& outer, int ms);

// True on an X server while `window` is not viewable there (hidden, or shown
// and not yet mapped by the window manager): its place is not known then.
[[nodiscard]] bool unplacedOnServer(const QWidget* window);

// Waits (at most `ms` milliseconds) until the screen area `covered`, which showed
// `look` while the window lay there, shows something else and has stopped
// changing: the windows beneath have repainted themselves. `grab` grabs the
// whole screen.
void waitUntilRepainted(const std::function<QImage()>& grab, const QRect& covered, const QImage& look, int ms);

// How far the window manager's decoration reaches around `window` (the frame
// extents it announces on the window), read from the X server rather than from
// the toolkit, which learns of a new decoration late and sometimes not at all.
// Empty when the window is not decorated or there is no X server.
[[nodiscard]] QMargins decoration(const QWidget* window);

// Where the X server has the top left of `window`'s client area on the screen,
// while the window is shown; none otherwise or without an X server. The
// toolkit learns of a place the window manager gave the window from events
// that may still wait in the queue.
[[nodiscard]] std::optional<QPoint> clientPosition(const QWidget* window);

} // namespace ScreenSettle
