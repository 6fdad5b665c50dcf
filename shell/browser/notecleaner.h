#pragma once

#include <QString>

namespace shell::NoteCleaner {

// A script for the suite's own script world of a page: gives the markup of the
// page's body as a web note keeps it. The body's markup is parsed again in a
// document that runs nothing and shows nothing, and that tree is walked: every
// element that runs or shows another document (script, template and its
// content, frame, object, embed, base, meta, link, SVG script and animation)
// goes, and every attribute that runs or shows something of its own (event
// handlers, srcdoc, declarative shadow roots, script addresses). What is left
// is parsed and walked again until it no longer changes, so that markup which
// reads differently the second time cannot bring anything back. Link and
// picture addresses are made absolute against the page's address (a link
// within the copy, "#name", stays as it is), since the note lives elsewhere.
[[nodiscard]] QString script();

} // namespace shell::NoteCleaner
