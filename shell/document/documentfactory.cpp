#include "shell/document/documentfactory.h"

#include "documentdialogs/documentdialogs.h"
#include "shell/document/framedocumenthost.h"
#include "shell/document/frmdocument.h"
#include "shell/frmmain.h"

#include <QMdiSubWindow>

namespace shell {

DocumentFactory::DocumentFactory(ChildFactory& browsers) : browsers_(browsers) {}

DocumentFactory::~DocumentFactory() = default;

BrowserChild* DocumentFactory::createBrowser(BrowserHost& frame, const QString& startingAddress)
{
    return browsers_.createBrowser(frame, startingAddress);
}

DocumentChild* DocumentFactory::createDocument(frmMain& frame)
{
    auto& host = hosts_[&frame];
    if (!host)
        host = std::make_unique<FrameDocumentHost>(frame);
    auto* document = new frmDocument(*host);
    // The window set its outer size while it was still a window of its own; the
    // sub-window that now holds it takes that size.
    const QSize outerSize = document->size();
    frame.attachChild(document);
    if (QMdiSubWindow* sub = frame.subWindow(document))
        sub->resize(outerSize);
    return document;
}

} // namespace shell
