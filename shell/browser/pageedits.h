#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWebEnginePage;

namespace shell::PageEdits {

// What the user changed in a browser window's page while editing it, kept apart
// from what the page's own scripts change at any moment (after the load or
// before it ends): each edit is the page's markup just before and just after
// one input of the user's (a key, a paste, a drop, an undo), as the engine
// tells of it with an event no script can make. Runs in the suite's own script
// world, so no script of the page reads or changes what is kept.
//
// Watches every main document `page` shows from the moment it is made.
void watch(QWebEnginePage& page);

// The script that turns the window's editing on or off in the page (design
// mode, and whether the user's input counts as an edit); it answers the
// page's design mode.
[[nodiscard]] QString editingScript(bool on);

// A script answering [character set, [before, after, before, after, ...]] for
// a web page (HTML or XHTML), false for another document shown (a picture, a
// style sheet), null for none. The edits it hands out are no longer added to:
// what the user types after it goes into new ones.
[[nodiscard]] QString takeScript();

// A script that forgets the first `count` edits (they are in the file now).
[[nodiscard]] QString forgetScript(int count);

// The file's text with the edits put in, in order; nothing when an edit
// cannot be told apart from the rest of the page line by line.
[[nodiscard]] std::optional<QString> apply(const QString& file, const QStringList& beforeAfter);

} // namespace shell::PageEdits
