#pragma once

#include <QRect>
#include <QSize>

namespace picture {

// Where the editor window's layout puts the viewport, the scroll bars, the corner
// box, the right panel and the bottom row, in pixels.
struct EditorLayoutInput {
    QSize inner;              // the window's inner (client) size
    int viewportTop = 27;
    QSize viewport;           // the viewport's size before this layout
    QSize canvas;
    bool hBarShown = false;   // the horizontal bar's state before this layout
    int barThickness = 16;
};

struct EditorLayoutResult {
    int bandWidth = 0;
    QSize viewport;
    bool vBarShown = false;
    bool hBarShown = false;
    QRect hBar;               // inside the viewport
    QRect vBar;
    QPoint corner;
    bool cornerShown = false;
    int panelLeft = 0;
    int rowTop = 0;           // buttons, boxes and the link box
    int listTop = 0;          // the action list
    int hMax = 0;
    int vMax = 0;
};

// The layout steps after the minimum-size checks (the window applies those
// itself since they resize it). A size that would be negative keeps the value of
// the input.
[[nodiscard]] EditorLayoutResult layoutEditor(const EditorLayoutInput& in);

// Scroll maximum: canvas - viewport, or that difference + 20 when negative.
[[nodiscard]] int scrollMaximum(int canvas, int viewport);

} // namespace picture
