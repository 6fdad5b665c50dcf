#pragma once

#include <QWebEnginePage>

#include <functional>

class QObject;
class QString;
class QWebEngineView;

namespace platform::RendererEnds {

// When the process that draws a page ends before its time (it crashed, was
// killed, or ran out of memory on a page that asks for more than there is),
// the view showing the page says so over the page's place, and offers Reload;
// the next load takes the notice away. Without it the view stays blank, with
// no reason. Call once for each page.
void guard(QWebEnginePage& page);

// Why the process that drew a page ended, as the notice says it.
[[nodiscard]] QString endedWords(QWebEnginePage::RenderProcessTerminationStatus status);

// The notice itself, for a view that says more than guard() would (what was
// lost with it): `text` over the view's place, and a Reload button that runs
// `reload` while `context` lives. One notice a view; hide() takes it away.
void say(QWebEngineView& view, const QString& text, QObject* context, std::function<void()> reload);
void hide(QWebEngineView& view);

} // namespace platform::RendererEnds
