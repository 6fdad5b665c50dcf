#include "shell/browser/browserpage.h"

#include "shell/browser/frmbrowser.h"
#include "platform/webview/externallinks.h"
#include "platform/webview/localdocuments.h"
#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"
#include "platform/webview/locallinksteps.h"
#include "platform/webview/localpopups.h"
#include "platform/webview/navigationrules.h"
#include "platform/webview/pagedialogs.h"
#include "platform/webview/refusedsteps.h"
#include "platform/webview/webreturns.h"

namespace shell {

BrowserPage::BrowserPage(QWebEngineProfile* profile, frmBrowser& window)
    : QWebEnginePage(profile, &window), window_(window), boxes_(new platform::PageDialogs(*this, window))
{
    platform::RefusedSteps::of(*this);
    platform::LocalDocuments::guard(*this);
    platform::WebReturns::guard(*this);
    platform::ExternalLinks::guard(*this);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (platform::LocalFrames::showFileInstead(*this, url, isMainFrame))
        return false;
    if (platform::LocalPopups::isWrittenCopy(*this, url, isMainFrame))
        return true;
    // A server's redirect is the same navigation going on, not a new one.
    if (!isMainFrame || type == NavigationTypeRedirect)
        return true;
    // What the window loads itself comes from outside the page: refused kinds of
    // address never get here through it, and do not get through here either.
    if (type == NavigationTypeTyped && !platform::NavigationRules::isAllowedFromOutside(url))
        return false;
    // Typing in a note is not left behind unasked.
    if (!window_.mayLeaveNote(url, type))
        return false;
    const bool userStarted =
        type == NavigationTypeTyped ||
        window_.takeNavigationAction(type == NavigationTypeBackForward || type == NavigationTypeReload);
    // A local page's script that sends the window to the web is refused here,
    // before the engine's own refusal would leave its error page standing at
    // the script's address (and what that carries) in the address box.
    if (!userStarted && platform::LocalFrames::shownUrl(*this).isLocalFile() &&
        platform::LocalFilesInterceptor::needsNetwork(url))
        return false;
    return !window_.BeforeNavigate2(url, userStarted);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType)
{
    QWebEnginePage* popup = window_.NewWindow2();
    if (popup && platform::LocalPopups::keptApart(url()))
        return platform::LocalPopups::standIn(*popup, *this);
    return popup;
}

// A frame's word of the user's click on a link to the web takes the window there.
void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source)
{
    if (!platform::LocalLinkSteps::pageMessage(*this, message))
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    if (!window_.Silent())
        boxes_->alert(msg);
}

bool BrowserPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    // The question as the user leaves a page: a box not shown lets the user go, where a
    // refusal would hold the window on the page.
    if (platform::PageDialogs::isLeaveQuestion(msg))
        return window_.Silent() || boxes_->leave(msg);
    return !window_.Silent() && boxes_->confirm(msg);
}

bool BrowserPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue, QString* result)
{
    return !window_.Silent() && boxes_->prompt(msg, defaultValue, result);
}

} // namespace shell
