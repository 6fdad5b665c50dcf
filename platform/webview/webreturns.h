#pragma once

class QWebEngineHistoryItem;
class QWebEnginePage;

namespace platform::WebReturns {

// The engine remembers, with each page of a window's history, the page it was
// reached from, and judges Back and Forward as asked by that page: a web page
// first reached from a local page (a link or form the user followed) is then
// refused as a local page's own way to the network, and the window shows an
// error instead of asking the server again. Back and Forward are the user's
// own, so for the moment one of them goes to a web page, the page lets local
// content reach the network, and refuses every other navigation of its main
// frame meanwhile (a script of the page shown cannot use the moment); the rule
// holds again once that load has ended, however it ends: set back before the
// page reports the load finished, while other local pages stay off the web
// until the engine has taken it (the next turn of the event loop). The engine
// reports one load of a page at a time, so the step waits for a load still
// under way (the local page gone back to) to end first: folded into it, its
// own end would never be reported. Call once for each page, before its first
// load and before anything else connects to it.
void guard(QWebEnginePage& page);

// Back and Forward of a window's own commands. On a guarded page a step to a
// web page opens the rule before it is asked for, so the engine never refuses
// it: the window hears of one load, the step's own, instead of a refused load
// reported failed before it. Elsewhere, and to any other page, the page's own
// Back and Forward.
void goBack(QWebEnginePage& page);
void goForward(QWebEnginePage& page);
// The same for a step to a given page of the window's history.
void goTo(QWebEnginePage& page, const QWebEngineHistoryItem& item);

// Whether a load the page reports failed is a step to the web the guard
// refused so as to ask for it again (Back or Forward taken by the engine's
// own ways: the context menu, the mouse's side buttons): the step's own load
// follows, so a window says nothing of this one and keeps waiting.
[[nodiscard]] bool refusedLoad(const QWebEnginePage& page);

} // namespace platform::WebReturns
