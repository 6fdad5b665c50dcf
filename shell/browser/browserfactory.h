#pragma once

#include "shell/childwindow.h"

class QWebEngineProfile;

namespace shell {

// Makes Orbisk's child windows: browser windows showing pages through one web
// profile. This program has no document window yet.
class BrowserFactory : public ChildFactory {
public:
    explicit BrowserFactory(QWebEngineProfile* profile) : profile_(profile) {}

    [[nodiscard]] BrowserChild* createBrowser(frmMain& frame, const QString& startingAddress = QString()) override;
    [[nodiscard]] bool makesDocuments() const override { return false; }
    [[nodiscard]] DocumentChild* createDocument(frmMain&) override { return nullptr; }

private:
    QWebEngineProfile* profile_;
};

} // namespace shell
