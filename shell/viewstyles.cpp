/*
 * Works out how a view style changes the bars and the active child, without touching a window
 * itself. A child's tag gives its kind, and apply starts from the current bars and overwrites just
 * those the style governs. Fitting a child's rectangle into the client area is a separate
 * calculation.
 */
#include "shell/viewstyles.h"

#include "platform/widgets/windowplacement.h"

#include <QString>

namespace shell::ViewStyles {

ChildKind kindOf(const QString& tag)
{
    if (tag == QLatin1String("Browser") || tag == QLatin1String("Popup"))
        return ChildKind::Browser;
    if (tag == QLatin1String("Document"))
        return ChildKind::Document;
    return ChildKind::None;
}

std::array<bool, 4> checks(Style style)
{
    std::array<bool, 4> marks{};
    // The enum value is the index, so the order of Style must match the order of the flags:
    // Explorer sets mark 1.
    marks[static_cast<std::size_t>(style)] = true;
    return marks;
}

Outcome apply(Style style, ChildKind kind, const Bars& current, bool tabsBar)
{
    Outcome out;
    out.bars = current;
    out.maximized = style != Style::NormalMDI;
    if (kind == ChildKind::None) {
        out.maximized = false;
        return out;
    }
    if (kind == ChildKind::Document)
        return out; // only the window state changes
    Bars& b = out.bars;
    switch (style) {
    case Style::NormalMDI:
        // The category bar is left as the child's own bar commands set it.
        b.browserBar = true;
        b.statusBar = true;
        b.tabs = tabsBar;
        break;
    case Style::Explorer:
        b.browserBar = true;
        b.categoryBar = false;
        b.statusBar = true;
        b.tabs = tabsBar;
        break;
    case Style::FullScreen:
        // The search band stays hidden in every style after this, until the user shows it.
        b.searchBand = false;
        b.browserBar = false;
        b.categoryBar = false;
        b.tabs = tabsBar;
        b.statusBar = false;
        out.releaseSearch = true;
        break;
    case Style::FullScreenMDI:
        b.browserBar = true;
        b.categoryBar = false;
        b.tabs = tabsBar;
        b.statusBar = false;
        break;
    }
    out.callState = true;
    out.flags = checks(style);
    return out;
}

QRect fitInside(const QRect& child, const QRect& area, const QSize& minimum)
{
    if (area.isEmpty())
        return child;
    // Capping the minimum at the area keeps it reachable in a small window.
    const QSize least = minimum.boundedTo(area.size());
    QRect sized = child;
    // One short side replaces both: in an area of 800 by 600 with a minimum of 200 by 100, a child
    // of 160 by 30 becomes 600 by 450.
    if (sized.width() < least.width() || sized.height() < least.height())
        sized.setSize((area.size() * 3 / 4).expandedTo(least));
    return platform::pullInside(sized, area);
}

} // namespace shell::ViewStyles
