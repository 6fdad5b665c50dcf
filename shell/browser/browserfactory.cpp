#include "shell/browser/browserfactory.h"

#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"

namespace shell {

BrowserChild* BrowserFactory::createBrowser(frmMain& frame, const QString& startingAddress)
{
    auto* browser = new frmBrowser(frame, profile_);
    browser->setStartingAddress(startingAddress);
    frame.attachChild(browser);
    browser->Form_Load();
    return browser;
}

} // namespace shell
