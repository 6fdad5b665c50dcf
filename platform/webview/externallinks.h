#pragma once

#include <QString>

#include <functional>

class QUrl;
class QWebEnginePage;

namespace platform::ExternalLinks {

// An address the engine does not show itself (tel:, irc:, a program's own
// scheme) goes, when a page follows it, to the toolkit's open, which starts
// the desktop's handler as a plain child holding every descriptor of this
// program, the pipes of the engine's helpers among them: the handler then
// keeps those helpers alive after the program ends. A page guarded here hands
// such an address to the suite's own open verb instead, which starts the
// handler clean and opens only the kinds of address the suite opens; any
// other is refused, and `refused` is told why (by default a message box over
// the page's view). Call once for each page, before its first load.
using Refusal = std::function<void(const QString& why)>;
void guard(QWebEnginePage& page, Refusal refused = {});

// Whether the engine shows the address itself (the web, files, data and the
// schemes registered with it) rather than handing it to another program.
[[nodiscard]] bool isShownByEngine(const QUrl& url);

} // namespace platform::ExternalLinks
