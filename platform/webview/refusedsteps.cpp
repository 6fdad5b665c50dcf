#include "platform/webview/refusedsteps.h"

#include "platform/webview/localfiles.h"

#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

namespace platform {

RefusedSteps::RefusedSteps(QWebEnginePage& page) : QObject(&page), page_(page)
{
    connect(&page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        const bool ended = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                           info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !returning_ &&
            LocalFilesInterceptor::takeRefusedStep(info.url())) {
            to_ = info.url();
            returning_ = true;
            // Once the window has heard of the failed load.
            QTimer::singleShot(0, this, [this] { goBack(); });
        } else if (returning_ && backed_ && ended && info.url() != to_) {
            finish();
        }
    });
    // The engine's error page may take its place in the history after the
    // failure is reported.
    connect(&page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (returning_ && !backed_ && url == to_)
            QTimer::singleShot(0, this, [this] { goBack(); });
    });
}

void RefusedSteps::goBack()
{
    if (!returning_ || backed_)
        return;
    QWebEngineHistory* history = page_.history();
    if (page_.url() != to_ && history->currentItem().url() != to_) {
        // No error page stands at the refused address: the window is still on the page.
        if (page_.url().isEmpty() || !page_.isLoading())
            finish();
        return;
    }
    if (!history->canGoBack()) {
        finish();
        return;
    }
    backed_ = true;
    history->back();
}

void RefusedSteps::finish()
{
    returning_ = false;
    backed_ = false;
    const QUrl to = std::exchange(to_, QUrl());
    // Said after the window has said the local page is shown.
    QTimer::singleShot(0, this, [this, to] { emit refused(to); });
}

RefusedSteps& RefusedSteps::of(QWebEnginePage& page)
{
    if (auto* watch = page.findChild<RefusedSteps*>(QString(), Qt::FindDirectChildrenOnly))
        return *watch;
    return *new RefusedSteps(page);
}

bool RefusedSteps::isRefused(const QWebEnginePage& page)
{
    const auto* watch = page.findChild<RefusedSteps*>(QString(), Qt::FindDirectChildrenOnly);
    return watch && watch->returning_;
}

QString RefusedSteps::words(const QUrl& to)
{
    return QStringLiteral("The page's script was not let go to %1 without a click.")
        .arg(to.toString(QUrl::FullyEncoded));
}

} // namespace platform
