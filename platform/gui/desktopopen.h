#pragma once

#include "platform/core/launcher.h"

namespace platform {

// The shell's "open" verb: what isOpenableWithDesktop accepts goes to the
// desktop's handler. Anything else is refused with a reason.
[[nodiscard]] LaunchResult openWithDesktop(const QString& urlOrPath);

} // namespace platform
