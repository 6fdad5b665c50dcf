#pragma once

class QWidget;

namespace platform {

// The logical DPI the widget is shown at (96 when there is no screen).
[[nodiscard]] double logicalDpi(const QWidget* widget = nullptr);

} // namespace platform
