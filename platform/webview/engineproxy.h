#pragma once

class QWebEngineProfile;

namespace platform::EngineProxy {

// Has the web engine of `profile` take up the program's proxy (QNetworkProxy's
// application proxy, or the system's) at once, so that the next page the user
// asks for goes the way just chosen. The engine looks at the proxy again only
// as a request asks where it goes, and that request still goes the old way; a
// request of its own, to a loopback address (which no proxy is asked for)
// answered here, does the asking. Returns once it is answered, after a few
// seconds at most.
void takeUp(QWebEngineProfile& profile);

} // namespace platform::EngineProxy
