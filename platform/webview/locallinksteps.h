#pragma once

#include <QString>

class QUrl;
class QWebEnginePage;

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

// The script, for the suite's own script world of every frame, that takes the
// user's click (or Enter) on a link to the web inside a frame, object or embed
// of a local page to the whole window. Such a document is of an origin of its
// own, and the engine lets none of its steps take the window to the web, not
// even the user's: it cannot tell the user's click from the frame's script. So
// the click's own step is stopped in the frame, and the window is told where
// the link leads (pageMessage), in words no script of the page can say.
[[nodiscard]] QString frameLinkScript();

// For a page's javaScriptConsoleMessage: whether `message` is a frame's word
// of the user's click on a link to the web (it is then no message of the page's
// to show). While the page shows a local page, the window goes where the link
// leads, as the window's own load: nothing of the frame or the page goes with
// it, no address of theirs as the referrer.
bool pageMessage(QWebEnginePage& page, const QString& message);

} // namespace platform::LocalLinkSteps
