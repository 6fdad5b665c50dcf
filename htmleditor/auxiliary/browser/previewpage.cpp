/*
 * Decides, for the page in a browser window, which loads go ahead, where new windows come from and
 * which script dialogs appear. Each request is first offered to the platform's helpers for local
 * files and popups, and the engine's default follows only if they leave it alone. The window
 * supplies popups and the silent state.
 */
#include "htmleditor/auxiliary/browser/previewpage.h"

#include "htmleditor/auxiliary/browser/frmbrowser.h"

#include "platform/webview/externallinks.h"
#include "platform/webview/localdocuments.h"
#include "platform/webview/localframes.h"
#include "platform/webview/locallinksteps.h"
#include "platform/webview/localpopups.h"
#include "platform/webview/navigationrules.h"
#include "platform/webview/webreturns.h"

namespace htmleditor {

// The window is also the Qt parent, which deletes the page along with itself.
PreviewPage::PreviewPage(QWebEngineProfile* profile, frmBrowser& window)
    : QWebEnginePage(profile, &window), window_(window)
{
    platform::LocalDocuments::guard(*this);
    platform::WebReturns::guard(*this);
    platform::ExternalLinks::guard(*this);
}

bool PreviewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // True means the helper has taken the load over, so the request itself is refused.
    if (platform::LocalFrames::showFileInstead(*this, url, isMainFrame))
        return false;
    if (platform::LocalPopups::isWrittenCopy(*this, url, isMainFrame))
        return true;
    // The engine gives this type to loads started by the program; clicked links and frames skip
    // the check.
    if (isMainFrame && type == NavigationTypeTyped)
        return platform::NavigationRules::isAllowedFromOutside(url);
    return true;
}

QWebEnginePage* PreviewPage::createWindow(WebWindowType)
{
    QWebEnginePage* popup = window_.NewWindow2();
    // A null popup is returned as it is, which denies the page its new window.
    if (popup && platform::LocalPopups::keptApart(url()))
        return platform::LocalPopups::standIn(*popup, *this);
    return popup;
}

// A frame's word of the user's click on a link to the web takes the window there.
void PreviewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source)
{
    if (!platform::LocalLinkSteps::pageMessage(*this, message))
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

void PreviewPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    if (!window_.Silent())
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool PreviewPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    // When silent, the page gets false at once, as if the user had cancelled.
    return !window_.Silent() && QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool PreviewPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                   QString* result)
{
    return !window_.Silent() && QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

} // namespace htmleditor
