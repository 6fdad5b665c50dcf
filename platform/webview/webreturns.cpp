#include "platform/webview/webreturns.h"

#include "platform/webview/localfiles.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace platform::WebReturns {

namespace {

bool isWeb(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

class Guard : public QObject {
public:
    explicit Guard(QWebEnginePage& page) : QObject(&page), page_(&page)
    {
        connect(&page, &QWebEnginePage::navigationRequested, this, &Guard::requested);
        connect(&page, &QWebEnginePage::loadingChanged, this, &Guard::loading);
    }
    ~Guard() override
    {
        if (opened_)
            LocalFilesInterceptor::holdWebForLocalPages(false);
    }

private:
    void requested(QWebEngineNavigationRequest& request)
    {
        if (!request.isMainFrame())
            return;
        QWebEngineSettings& settings = *page_->settings();
        const bool inHistory = request.navigationType() == QWebEngineNavigationRequest::BackForwardNavigation;
        if (opened_) {
            // Only the return asked for goes while the rule is open.
            if (!(inHistory && request.url() == target_)) {
                request.reject();
                close();
            }
            return;
        }
        if (!inHistory || !isWeb(request.url()) ||
            settings.testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls))
            return;
        // The engine takes a changed setting a moment later, after the
        // navigation asked for has started: so that navigation is refused and
        // asked for again once the setting holds (a timer of no delay started
        // after the change runs after it).
        request.reject();
        LocalFilesInterceptor::holdWebForLocalPages(true);
        settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        opened_ = true;
        target_ = request.url();
        const QWebEngineHistoryItem item = page_->history()->currentItem();
        QPointer<QWebEnginePage> page = page_;
        QTimer::singleShot(0, page_, [this, page, item] {
            if (!page || !opened_)
                return;
            if (item.isValid() && item.url() == target_) {
                retried_ = true;
                page->history()->goToItem(item);
            } else {
                close();
            }
        });
    }

    // The step asked for again ends however it ends: shown, failed (no
    // server, an error page) or stopped by the user, who is left on the
    // local page, which must not keep its leave to reach the web.
    void loading(const QWebEngineLoadingInfo& info)
    {
        if (!opened_ || info.url() != target_)
            return;
        if (retried_ && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            close();
    }

    void close()
    {
        if (!opened_)
            return;
        opened_ = false;
        retried_ = false;
        target_.clear();
        page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        LocalFilesInterceptor::holdWebForLocalPages(false);
    }

    QWebEnginePage* page_;
    bool opened_ = false;
    // The step has been asked for again (a failed one may report no start).
    bool retried_ = false;
    QUrl target_;
};

} // namespace

void guard(QWebEnginePage& page)
{
    if (page.property("velmoraReturnsGuarded").toBool())
        return;
    page.setProperty("velmoraReturnsGuarded", true);
    new Guard(page);
}

} // namespace platform::WebReturns
