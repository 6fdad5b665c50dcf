#pragma once

class QWidget;

namespace platform {

// Readies a top-level window that will hold web views before its native window is
// made. The toolkit draws a window holding a web view through OpenGL, and gives a
// window made for plain drawing a new native window when its first web view comes:
// the window manager, and every window owned by it, then hold a window that is gone.
// Called on a window whose native window exists, or on a platform that draws
// windows without OpenGL (offscreen), it changes nothing and says so.
bool holdWebViews(QWidget* window);

} // namespace platform
