#pragma once

#include <QList>
#include <QRect>

class QObject;
class QWidget;

namespace platform {

// Keeps the window above all windows that are not topmost (or takes that away),
// without moving or resizing it and without hiding a visible window.
void setTopmost(QWidget* window, bool topmost = true);
[[nodiscard]] bool isTopmost(const QWidget* window);

// Shows a window the user asked for in front, with the keyboard in it. A window
// manager may give a new tool window no focus of its own (it keeps the focus in the
// program's main window), so the window is activated, not left to the manager.
void showInFront(QWidget* window);

void centreOnScreen(QWidget* window);
void centreOnOwner(QWidget* window, const QWidget* owner);

// A rectangle moved (not resized, unless larger than the area) so that it lies
// inside `available`.
[[nodiscard]] QRect pullInside(const QRect& rect, const QRect& available);
// Pulls an off-screen window back onto the screen nearest to it.
void pullOntoScreen(QWidget* window);

// A stored window rectangle as it may be shown: unchanged while `screens` show
// all of it (also across two of them); otherwise pulled (and if need be shrunk)
// inside the screen that shows most of it, or inside `primary` (the primary
// screen's available area) when none shows any. A position saved on a larger
// screen, on a screen that is gone, or a damaged value does not leave the window
// where the user cannot see or reach all of it.
[[nodiscard]] QRect keepOnAScreen(const QRect& rect, const QList<QRect>& screens, const QRect& primary);
// The same against the screens there are now.
[[nodiscard]] QRect keepOnAScreen(const QRect& rect);

// Fits a window about to be shown to the screens, its window manager's frame
// included: one larger than the screen's free area is made as small as its
// minimum size lets it, and one that reaches past an edge moves in. A window the
// screens already show whole is left exactly where and as large as it is. A
// frameless window (a grab's overlay, a pop-up) and one shown maximized, full
// screen or minimized are left alone.
void keepWholeOnScreen(QWidget* window);

// Has every window of the program kept whole on its screen when it is first
// shown: designs given in twips, and a desktop whose fonts are set larger, make
// windows that no longer fit a small screen. Returns the watcher, which the
// application owns (deleting it ends the rule).
QObject* keepWindowsWholeOnScreen();

} // namespace platform
