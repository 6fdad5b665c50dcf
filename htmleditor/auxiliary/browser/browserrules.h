#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

// Decisions of Lumbrae's browser window that need no widget.
namespace htmleditor::BrowserRules {

// Where a stored window edge lands on a screen of the given size: an edge
// beyond the screen comes back to 2000 twips before its end (all in twips).
[[nodiscard]] QPoint pullOntoScreen(QPoint topLeft, QSize screen);

// What a status text of the page does to the status bar and the window icon.
struct StatusText {
    bool webAddress = false; // begins with "HTTP:": panel 1 and the tooltip take it
    bool mail = false;       // begins with "MAILTO": panel 1 takes it
    int picture = 1;         // the window icon (picture list position)
    bool statusPicture = false; // the status panel's picture becomes the window icon
};
[[nodiscard]] StatusText statusText(const QString& text);

// The load light's colour for the bytes received; `complete` when the progress
// bar stands at its end.
[[nodiscard]] QColor light(qint64 received, bool complete);

// The page-links page: one line per link, CR LF ended, in the page's order.
// `"`, `<` and `>` in an address are written as character references, so a
// link cannot put markup (or a script) into the local page; `&` stays.
[[nodiscard]] QString pageLinksText(const QStringList& links);

// The file a shortcut is written to: a name that does not end in ".url" (in
// any case) gains ".URL", so that the open dialogs, which list "*.URL", find it.
[[nodiscard]] QString shortcutPath(const QString& chosen);

// The title of the failure box of a text size level (0 smallest to 4
// largest); empty for the levels that report nothing.
[[nodiscard]] QString textSizeErrorTitle(int level);

} // namespace htmleditor::BrowserRules
