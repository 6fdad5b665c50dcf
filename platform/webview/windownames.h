#pragma once

class QWebEnginePage;

namespace platform::WindowNames {

// A window's name outlives the page that set it, so a page would read what the
// one shown before it in the window left there: a web page what a local page
// wrote, a site what another site wrote. The engine drops the name on the way
// to another site only when it happens to start that site anew. With this, a
// web page of the window starts with no name unless the page it follows is a
// web page of the same site (scheme and host), which is how sites carry it from
// page to page; a page that opens a window with a name still names it. Call
// once for each page, before its first load; its profile must have been made
// safe by secureProfile.
void guard(QWebEnginePage& page);

} // namespace platform::WindowNames
