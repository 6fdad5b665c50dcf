#include "shell/document/documentfactory.h"

#include "shell/document/documentdialogs.h"
#include "shell/document/framedocumenthost.h"
#include "shell/document/frmdocument.h"
#include "shell/frmmain.h"

namespace shell {

DocumentFactory::DocumentFactory(ChildFactory& browsers) : browsers_(browsers) {}

DocumentFactory::~DocumentFactory() = default;

BrowserChild* DocumentFactory::createBrowser(frmMain& frame, const QString& startingAddress)
{
    return browsers_.createBrowser(frame, startingAddress);
}

DocumentChild* DocumentFactory::createDocument(frmMain& frame)
{
    auto& host = hosts_[&frame];
    if (!host)
        host = std::make_unique<FrameDocumentHost>(frame);
    auto* document = new frmDocument(*host);
    frame.attachChild(document);
    return document;
}

} // namespace shell
