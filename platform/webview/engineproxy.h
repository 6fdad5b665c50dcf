#pragma once

class QWebEngineProfile;

namespace platform::EngineProxy {

// Has the web engine of `profile` take up the program's proxy (QNetworkProxy's
// application proxy, or the system's) at once, so that the next page the user
// asks for goes the way just chosen. The engine looks at the proxy again only
// as a request asks where it goes, and that request still goes the old way; a
// request of its own, to a loopback address (which no proxy is asked for)
// answered here, does the asking. Returns once the engine has asked it and its
// answer is in (asked again when a request of it never came), true then; false
// only when the engine asked nothing within a bound far past a busy machine's.
bool takeUp(QWebEngineProfile& profile);

} // namespace platform::EngineProxy
