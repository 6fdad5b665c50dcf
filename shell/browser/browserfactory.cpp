/*
 * Prepares one web profile when constructed, then builds each browser window on it in a fixed
 * order: address, frame, load.
 */
#include "shell/browser/browserfactory.h"

#include "shell/browser/frmbrowser.h"
#include "platform/webview/webprofile.h"
#include "shell/browser/browserhost.h"

#include <QWebEngineProfile>

namespace shell {

BrowserFactory::BrowserFactory(QWebEngineProfile* profile) : profile_(profile)
{
    if (profile_) {
        platform::secureProfile(*profile_, &interceptor_);
    }
}

BrowserChild* BrowserFactory::createBrowser(BrowserHost& frame, const QString& startingAddress)
{
    auto* browser = new frmBrowser(frame, profile_);
    browser->setStartingAddress(startingAddress);
    frame.attachChild(browser);
    // Loading navigates to the starting address, so that must be set first.
    browser->Form_Load();
    return browser;
}

} // namespace shell
