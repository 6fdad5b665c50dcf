#pragma once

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

} // namespace platform
