#pragma once

// Where the window manager put a window, asked of the X server alone.

#include <QPoint>
#include <QSize>

#include <optional>

class QWidget;

namespace capturetest {

// Where the X server has the corner of the window manager's decoration around
// `window`, asked of the server alone (no event reaches the toolkit); none
// while the window is not mapped and decorated.
std::optional<QPoint> decoratedCorner(const QWidget* window);

// The size the X server has for `window`'s client area, asked of the server
// alone; none while the window is not mapped.
std::optional<QSize> clientSizeOnServer(const QWidget* window);

} // namespace capturetest
