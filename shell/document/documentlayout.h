#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

// The document window's geometry rules, in twips: the page and line width taken
// from the printer, where the text control goes on each size change, and the
// window state an activation gives.
namespace shell::DocumentLayout {

constexpr int kPageLeftMargin = 541;
constexpr int kPageRightMargin = 900;

// The text control's place at load; the ruler lies above it.
constexpr QPoint kTextOrigin{120, 360};

struct PageGeometry {
    int pageWidth = 11800; // the page less the left margin
    int textWidth = 10400; // the page less both margins: the printed line width
};

// From the printer's page width in twips; without a printer, or for a page too
// narrow to be real, the defaults of PageGeometry.
[[nodiscard]] PageGeometry pageGeometry(std::optional<int> printerPageWidth);

// The View menu's line layouts.
enum class WrapMode {
    NoWrap,   // "&No Warp"
    WordWrap, // "&Word Warp": at the control's width
    Wysiwyg,  // "&WYSIWYG": at the printer's line width
};

// What a size change does to the text control; an empty member stays as it was.
struct TextLayout {
    std::optional<QPoint> position;
    std::optional<QSize> size;
    std::optional<int> rightMargin;
    friend bool operator==(const TextLayout&, const TextLayout&) = default;
};

// `window` is the window's outer size, `client` its client area. In WYSIWYG a
// window at least a line wide keeps the control exactly a line wide and 860 less
// high than the window; a narrower window in normal state makes the control 240
// narrower and 850 less high than the window (its lines keep the printer's width).
// The other layouts fill the client area from 120, 340, less 160 in width and 340
// in height, with the right margin 400 inside the control's width. Sizes below
// zero are refused: the control stays as it was, in place and size.
[[nodiscard]] TextLayout layoutText(WrapMode mode, QSize window, QSize client, int textWidth, bool normalState);

// The frame's window-style check items.
struct WindowStyleChecks {
    bool fullScreenMdi = false; // "Full Screen &MDI"
    bool normalMdi = false;     // "&Normal MDI Style"
    bool explorer = false;      // "&Ms  Explorer Style"
    bool fullScreen = false;    // "&Full Screen Style"
};

enum class ActivationState {
    Maximized,      // maximized, nothing more
    Normal,         // normal state, nothing more
    MaximizedShown, // maximized, then made visible
    Shown,          // made visible in the state it has
};

// The checks are tested in the order full-screen MDI, normal MDI, explorer style,
// full-screen style.
[[nodiscard]] ActivationState activationState(const WindowStyleChecks& checks);

} // namespace shell::DocumentLayout
