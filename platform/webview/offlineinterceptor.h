#pragma once

#include "platform/webview/localfiles.h"

#include <atomic>

namespace platform {

// Refuses network requests while the suite works offline; local files, the
// suite's own pages and blank pages still load, under the local-files rule.
// Runs on the engine's IO thread.
class OfflineInterceptor : public LocalFilesInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    void setOffline(bool offline) { offline_.store(offline); }
    [[nodiscard]] bool offline() const { return offline_.load(); }

private:
    std::atomic<bool> offline_{false};
};

// Refuses the network requests of one page while that page works offline,
// whatever the rest of the program does; for a page whose profile already
// holds the local-files rule. Runs on the engine's IO thread.
class PageOfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    void setOffline(bool offline) { offline_.store(offline); }
    [[nodiscard]] bool offline() const { return offline_.load(); }

private:
    std::atomic<bool> offline_{false};
};

} // namespace platform
