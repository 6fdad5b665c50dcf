#pragma once

#include <QString>

class QUrl;

// The links of a local page the user activated: a window a script of the page
// opens goes to the web only where one of them leads.
namespace platform::LocalLinkSteps {

// The script that keeps, in the suite's own script world of a local page's
// main document, where the link the user last clicked (with any button, or
// Enter, which the engine turns into a click) or opened the engine's menu on
// leads. Only the engine's own events count: none a script makes.
[[nodiscard]] const char* recordScript();

// A script for the suite's own script world of the opener: whether that link
// leads to `to`. Each activation answers yes once; a no leaves it for the
// window its link opens.
[[nodiscard]] QString takeScript(const QUrl& to);

} // namespace platform::LocalLinkSteps
