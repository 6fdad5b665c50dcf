#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

// Decisions every browser window of the suite shares and that need no widget.
namespace platform::NavigationRules {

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
// existing local path as a file address, a host name (with its port, too) as a
// web address. An address that is no address, or of a kind refused from
// outside, gives an invalid URL.
[[nodiscard]] QUrl toUrl(const QString& address);

// Why a file address cannot be shown: a pipe, a device or a socket under its path
// (a link followed) would keep the view waiting or reading without end. The
// sentence names the path; empty for every other address (a folder is listed).
[[nodiscard]] QString localRefusal(const QUrl& url);

// The load light's colour for a progress value; `complete` when the progress has
// reached its end, `offline` when the frame works offline.
[[nodiscard]] QColor progressLight(qint64 progress, bool offline, bool complete);

// The home page: the address of the home-page setting, else the suite's start
// page. A setting naming a refused kind of address gives an invalid URL (no
// fallback hides it).
[[nodiscard]] QUrl homePage(const QString& setting, const QString& startPage);

} // namespace platform::NavigationRules
