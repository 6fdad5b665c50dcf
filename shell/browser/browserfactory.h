#pragma once

#include "shell/childwindow.h"

#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

class QWebEngineProfile;

namespace shell {

// Refuses network requests while the suite works offline; local files, the
// suite's own pages and blank pages still load. Runs on the engine's IO thread.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    void setOffline(bool offline) { offline_.store(offline); }
    [[nodiscard]] bool offline() const { return offline_.load(); }
    // Whether a request for this address needs the network.
    [[nodiscard]] static bool needsNetwork(const QUrl& url);

private:
    std::atomic<bool> offline_{false};
};

// Makes Orbisk's child windows: browser windows showing pages through one web
// profile. This program has no document window yet.
class BrowserFactory : public ChildFactory {
public:
    // The profile is made safe for outside pages here (see secureProfile).
    explicit BrowserFactory(QWebEngineProfile* profile);

    [[nodiscard]] BrowserChild* createBrowser(frmMain& frame, const QString& startingAddress = QString()) override;
    [[nodiscard]] bool makesDocuments() const override { return false; }
    [[nodiscard]] DocumentChild* createDocument(frmMain&) override { return nullptr; }
    void setOffline(bool offline) override { interceptor_.setOffline(offline); }
    [[nodiscard]] bool offline() const { return interceptor_.offline(); }

private:
    QWebEngineProfile* profile_;
    OfflineInterceptor interceptor_;
};

} // namespace shell
