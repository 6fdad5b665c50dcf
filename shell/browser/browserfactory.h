#pragma once

#include "shell/childwindow.h"

#include "platform/webview/offlineinterceptor.h"

class QWebEngineProfile;

namespace shell {

// Makes Orbisk's child windows: browser windows showing pages through one web
// profile. This program has no document window yet.
class BrowserFactory : public ChildFactory {
public:
    // The profile is made safe for outside pages here (see secureProfile).
    explicit BrowserFactory(QWebEngineProfile* profile);

    [[nodiscard]] BrowserChild* createBrowser(BrowserHost& frame, const QString& startingAddress = QString()) override;
    [[nodiscard]] bool makesDocuments() const override { return false; }
    [[nodiscard]] DocumentChild* createDocument(frmMain&) override { return nullptr; }
    void setOffline(bool offline) override { interceptor_.setOffline(offline); }
    [[nodiscard]] bool offline() const { return interceptor_.offline(); }

private:
    QWebEngineProfile* profile_;
    platform::OfflineInterceptor interceptor_;
};

} // namespace shell
