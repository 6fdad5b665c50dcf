#pragma once

#include <QUrl>

class QWebEnginePage;

// The windows a local page's script opens. Every local file shares one origin
// with the page in the engine, so a window the script could reach would let it
// read any file or folder it opened the window on. So such a window is kept
// apart: the script gets a blank stand-in it can navigate but never read, and
// what it asks the stand-in to show, a file or a web page, is shown by the real
// window as a page of its own, which has no opener.
namespace platform::LocalPopups {

// Whether the windows a script of the page at `opener` opens are kept apart.
[[nodiscard]] bool keptApart(const QUrl& opener);

// For a page's createWindow, once the window `target` is made: the page to give
// the engine in its place, for the page `opener` (the page whose createWindow it
// is). What the opener's script writes into the stand-in is shown by `target`
// too. A web page is shown only where the user's own activation of a link of
// the opener leads (LocalLinkSteps); a window asked for anything else on the
// web stays blank. The stand-in lives as long as `target`.
[[nodiscard]] QWebEnginePage* standIn(QWebEnginePage& target, QWebEnginePage& opener);

// For the real window's acceptNavigationRequest: whether the navigation to
// `url` is the copy of what the opener wrote, which the window takes though it
// takes no such address from anywhere else.
[[nodiscard]] bool isWrittenCopy(QWebEnginePage& page, const QUrl& url, bool isMainFrame);

} // namespace platform::LocalPopups
