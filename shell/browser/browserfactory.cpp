#include "shell/browser/browserfactory.h"

#include "shell/browser/frmbrowser.h"
#include "shell/browser/webprofile.h"
#include "shell/frmmain.h"

#include <QWebEngineProfile>

namespace shell {

bool OfflineInterceptor::needsNetwork(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp") ||
           scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

void OfflineInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (offline_.load() && needsNetwork(info.requestUrl()))
        info.block(true);
}

BrowserFactory::BrowserFactory(QWebEngineProfile* profile) : profile_(profile)
{
    if (profile_) {
        profile_->setUrlRequestInterceptor(&interceptor_);
        secureProfile(*profile_);
    }
}

BrowserChild* BrowserFactory::createBrowser(frmMain& frame, const QString& startingAddress)
{
    auto* browser = new frmBrowser(frame, profile_);
    browser->setStartingAddress(startingAddress);
    frame.attachChild(browser);
    browser->Form_Load();
    return browser;
}

} // namespace shell
