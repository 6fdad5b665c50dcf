#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

// Decisions of the browser window that need no widget.
namespace shell::NavigationRules {

// Whether the address's last four characters, lower-cased, name a download
// (".exe", ".zip", ".cab", ".rar", ".arj", ".mp3", ".avi", ".mpg", ".jpg", ".arc",
// ".tar", ".taz", ".tgz", ".msi").
[[nodiscard]] bool isDownloadAddress(const QString& address);

// What happens to a navigation the web view is about to start. The pass state
// lets the first two navigations of a window opened on a download address through.
struct BeforeNavigate {
    bool intercept = false;     // hand the address to the Downloader and cancel
    bool updateCaption = false; // the caption takes the title of the page being left
    QString passState;          // the pass state afterwards
};
[[nodiscard]] BeforeNavigate beforeNavigate(const QString& address, const QString& passState, bool useDownloader);

// The address box's text for a start address: line breaks as blanks, trimmed,
// local-file addresses as paths.
[[nodiscard]] QString addressBoxText(const QString& startingAddress);

// A text dropped on the address box made into an address; empty when nothing is
// left. "www." gains "http://", a text with "@" that is no web or mail address
// gains "mailto:"; the result is given as a path when it is a local-file address.
[[nodiscard]] QString droppedAddress(const QString& text);

// The address history after a completed navigation: the address at the top, once.
void addToHistory(QStringList& history, const QString& address);

// Whether a navigation from outside the page (address box, drops, Internet
// shortcuts, favourites, the command line, the home-page setting) may go to
// `url`: http, https, ftp, file and about:blank only. Script, data, source-view,
// browser-internal, resource and unknown addresses are refused.
[[nodiscard]] bool isAllowedFromOutside(const QUrl& url);

// Whether the text names an address of a kind isAllowedFromOutside refuses.
[[nodiscard]] bool namesRefusedScheme(const QString& address);

// What the web view is given for an address: a web address as it is, an
// existing local path as a file address, a host name as a web address. An
// address that is no address, or of a kind refused from outside, gives an
// invalid URL.
[[nodiscard]] QUrl toUrl(const QString& address);

// The load light's colour for a progress value; `complete` when the progress has
// reached its end, `offline` when the frame works offline.
[[nodiscard]] QColor progressLight(qint64 progress, bool offline, bool complete);

} // namespace shell::NavigationRules
