#pragma once

#include "platform/core/launcher.h"

namespace platform {

// The shell's "open" verb: http, https, ftp and mailto addresses, and existing
// local files that are not executable, go to the desktop's handler. Anything
// else is refused with a reason.
[[nodiscard]] LaunchResult openWithDesktop(const QString& urlOrPath);

} // namespace platform
