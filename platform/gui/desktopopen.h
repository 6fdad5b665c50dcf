#pragma once

#include "platform/core/launcher.h"

namespace platform {

// The shell's "open" verb: what isOpenableWithDesktop accepts goes to the
// desktop's handler. Anything else is refused with a reason.
[[nodiscard]] LaunchResult openWithDesktop(const QString& urlOrPath);

// The web engine hands an address it does not follow itself (a mailto: link the
// user clicks) to the toolkit's open, which starts the desktop's handler as a
// plain child holding every descriptor of this program, the pipes of the
// engine's helper processes among them. After this call such addresses go
// through openWithDesktop instead. Calling it again is harmless.
void openEngineHandOversWithDesktop();

} // namespace platform
