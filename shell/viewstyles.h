#pragma once

#include <QRect>

#include <array>

class QString;

namespace shell {

// The frame's four view styles: which bars each shows and how it sizes the
// active child. A plain decision table beside the frame.
namespace ViewStyles {

enum class Style { NormalMDI, Explorer, FullScreen, FullScreenMDI };

// The visibility of the frame's bars a style may change.
struct Bars {
    bool browserBar = true;  // cbrBrowser
    bool searchBand = true;  // band 3 of cbrBrowser (the search bar)
    bool categoryBar = false; // cbrCategory
    bool statusBar = true;   // sbStatusBar
    bool tabs = true;        // picTabs
    friend bool operator==(const Bars&, const Bars&) = default;
};

// What applying a style to the active child does.
struct Outcome {
    Bars bars;                // the bars afterwards
    bool maximized = false;   // the child's window state
    bool callState = false;   // whether the child's `state` is called (browser windows)
    std::array<bool, 4> flags{}; // `state`'s flags: normal, explorer, full screen, full screen MDI
    bool releaseSearch = false;  // the child's "Search" button is released
};

// The child's kind by its Tag: "Browser", "Popup", "Document"; anything else is
// treated as no child (only the check marks change).
enum class ChildKind { None, Browser, Document };
[[nodiscard]] ChildKind kindOf(const QString& tag);

// Applies `style` to a child of `kind`, the bars being `current` and the Tabs Bar
// check `tabsBar`. With no child nothing but the check marks change: the outcome
// keeps `current` and calls nothing.
[[nodiscard]] Outcome apply(Style style, ChildKind kind, const Bars& current, bool tabsBar);

// The four check marks of the Start menu for a style (exactly one set).
[[nodiscard]] std::array<bool, 4> checks(Style style);

// Where a child window in its normal state goes so that it lies wholly inside
// the client area `area` with at least `minimum` size (no more than the area).
// A child smaller than that, such as one first shown maximized whose restored
// geometry is a bare title bar, takes three quarters of the area; one larger
// than the area shrinks to it; then it moves in from any edge it crosses.
[[nodiscard]] QRect fitInside(const QRect& child, const QRect& area, const QSize& minimum);

} // namespace ViewStyles
} // namespace shell
