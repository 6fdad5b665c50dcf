#pragma once

#include <QString>

// Decisions of Orbisk's browser window that need no widget (the ones every web
// view of the suite shares are platform::NavigationRules).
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

} // namespace shell::NavigationRules
