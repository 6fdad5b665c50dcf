#pragma once

#include "shell/childwindow.h"

#include <map>
#include <memory>

namespace shell {

class FrameDocumentHost;

// Makes Orbisk's document windows, each hosted by the frame it belongs to.
// Browser windows come from the factory given to it.
class DocumentFactory : public ChildFactory {
public:
    explicit DocumentFactory(ChildFactory& browsers);
    ~DocumentFactory() override;

    [[nodiscard]] BrowserChild* createBrowser(BrowserHost& frame, const QString& startingAddress = QString()) override;
    [[nodiscard]] bool makesDocuments() const override { return true; }
    [[nodiscard]] DocumentChild* createDocument(frmMain& frame) override;
    void setOffline(bool offline) override { browsers_.setOffline(offline); }

private:
    ChildFactory& browsers_;
    std::map<const frmMain*, std::unique_ptr<FrameDocumentHost>> hosts_; // one per frame, outliving its windows
};

} // namespace shell
