#pragma once

#include <QString>

namespace platform {

// A tool tip that shows `text` exactly as it is: a text that Qt would take for
// rich text (a page title such as "<img src=...>") is escaped, so no markup of
// outside content is ever interpreted. Other text is returned unchanged.
[[nodiscard]] QString plainToolTip(const QString& text);

} // namespace platform
