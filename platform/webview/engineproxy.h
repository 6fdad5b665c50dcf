#pragma once

class QUrl;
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

// Whether `url` is the loopback page takeUp has the engine ask for now: a rule that
// refuses the network (working offline) lets it through, or the engine would never
// take up the proxy while the suite works offline and would go the old way once online.
// Safe from any thread.
[[nodiscard]] bool isOwnQuestion(const QUrl& url);

} // namespace platform::EngineProxy
