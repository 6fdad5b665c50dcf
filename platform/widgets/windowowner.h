#pragma once

#include <functional>

class QObject;
class QWidget;
class QWindow;

namespace platform {

// Makes `owner` the owner of the top-level window `owned`, telling the window
// manager at once when `owned` is on the screen, so that it keeps the window
// above its owner without the window being taken off the screen and shown again,
// and puts it right above its owner at once rather than at the owner's next raise.
// (Unmapping and at once mapping a managed window races the window manager's
// withdrawal of it: a busy manager can lose the window for good.)
void setWindowOwner(QWidget* owned, QWindow* owner);

// Runs `then` once the window of `owner` is on the screen, at once when it already
// is; not at all when `context` is destroyed first. A window owned by another is
// first shown only then: mapped before its owner, it names a window the window
// manager does not manage yet, so the manager takes it for a window of no one and
// stacks it by its own first guess (under the owner shown next, or over another
// program); mapped after, the manager puts it right above its owner, whether or
// not the owner is ever activated.
void whenOnScreen(QWidget* owner, QObject* context, std::function<void()> then);

} // namespace platform
