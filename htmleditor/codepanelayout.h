#pragma once

#include <QtGlobal>

namespace htmleditor {

// A place and size in twips (1/1440 inch), held as single-precision numbers the
// way the window's layout computes them.
struct TwipsBox {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    friend bool operator==(const TwipsBox&, const TwipsBox&) = default;
};

// The vertical split of Lumbrae's main window between the design area (above)
// and the code pane (below), and the bar between them that the user drags.
// Everything is in twips; vertical positions count from the top of the window's
// client area, whose first band is the tool band.
//
// The two layouts and the bar's three mouse events change only these numbers;
// the window puts its widgets where they say. A value a step would make negative
// is left as it was and the next step still runs.
class CodePaneLayout {
public:
    static constexpr float kBarWidth = 6675;
    static constexpr float kBarHeight = 135;
    static constexpr float kCodePaneHeight = 1395; // the pane's height at every start
    // Mouse buttons as the bar's events give them (the sum while moving).
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kMiddle = 4;

    // The window's own measures, brought up to date before each layout or drag.
    struct Window {
        float clientWidth = 0;
        float clientHeight = 0;
        float outerHeight = 0; // title bar and borders included
        float coolBarHeight = 0;
        float statusBarHeight = 0;
    };

    // The code pane's buttons: one row, same top.
    struct Buttons {
        float top = 0;
        float zoomLeft = 0;   // CommanZoom
        float updateLeft = 0; // CmdUpdate, and CommanSet in the same place
        float copyLeft = 0;   // cmdHtmlCopy
        float pasteLeft = 0;  // cmdHtmlPaste
    };

    CodePaneLayout();

    // The normal layout: the design area fills the window between the tool band
    // and the status bar and lies over the code pane, its buttons and the bar.
    void normalLayout();
    // The code-pane layout: the design area gives the code pane, at its current
    // height, the room below it; the bar sits on the design area's bottom edge.
    void codePaneLayout();

    // The bar's mouse events; `x`, `y` are the pointer's position relative to the bar.
    void mouseDown(int button, float x, float y);
    void mouseMove(int button, float x, float y);
    void mouseUp(int button, float x, float y);

    Window window;
    TwipsBox picture1;  // the design area
    TwipsBox dhtmlEdit; // the editing control, inside the design area
    TwipsBox codePane;
    float barTop = 0;
    qint16 splitterStartY = 0; // where the last press on the bar was, relative to the bar
    Buttons buttons;
};

} // namespace htmleditor
