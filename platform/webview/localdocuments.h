#pragma once

#include <QMimeType>
#include <QString>

class QWebEnginePage;

namespace platform::LocalDocuments {

// A local document the engine reads as XML (a drawing, SVG; a file of XML; a
// page of XHTML) runs its first scripts before the suite's own script world
// can give it the rule that keeps local pages from making workers, and such a
// worker keeps and reads the databases every local page shares. So a page
// shown as a whole window runs its scripts only when it is a page of HTML by
// its file (or a folder's listing); a local file of any other kind shows
// without scripts. The page's own setting holds again for what it shows next.
// Call once for each page, before its first load.
void guard(QWebEnginePage& page);

// Whether the page shows the blank page a window refused its very first load is
// given to draw the reason on: no page of the user's, which a program neither
// saves, scans nor names as where the window is.
[[nodiscard]] bool showsFirstRefusal(const QWebEnginePage& page);

// Whether a local file shown as a whole window may run its scripts: a page of
// HTML, or a folder.
[[nodiscard]] bool runsScripts(const QString& path);

// What a local file shows as: the kind its name gives (as the engine takes a
// local file), or, for a name that tells none, what the file holds.
[[nodiscard]] QMimeType shownKind(const QString& path);

} // namespace platform::LocalDocuments
