#pragma once

#include <QString>

class QWebEngineProfile;
class QWebEngineSettings;

namespace platform {

class LocalFilesInterceptor;

// The settings every web profile of the suite gets before its first page: a
// local page shows the files of its own folder tree but its scripts read no
// file and reach no remote address, and scripts cannot open windows without a
// user action. `interceptor` (not owned; it must outlive the profile) is the
// profile's request interceptor when the caller needs one of its own; else the
// suite's shared one is installed. A form of a local page that asks by address
// (GET) and that the user sends is followed as the link it makes. Calling it
// again for a profile is harmless.
//
// Linking this function also makes every canvas of the program's web views
// unreadable to scripts (a picture of the page's folder tree drawn into a
// canvas would otherwise hand its pixels to the page's script) and turns off the
// video frames a script could make of such a picture instead, and lets the
// engine send a peer connection's (WebRTC) datagrams only through a proxy; it
// takes effect when the web engine starts, so it is set before the program's
// main runs.
void secureProfile(QWebEngineProfile& profile, LocalFilesInterceptor* interceptor = nullptr);

// For a page that runs none of its own scripts (a kept web note): it shows the
// pictures and style sheets it names on the web, as a browser would, while the
// suite is online. Without scripts nothing can read or send what it shows.
void runNoScripts(QWebEngineSettings& settings);

// The script every document of a local page runs before its own: it takes the
// peer connections (WebRTC) away from the document and from every frame of its
// origin it reaches.
[[nodiscard]] QString noPeerConnectionsScript();

} // namespace platform
