/*
 * Blocks network requests, for a whole profile or one page, while an atomic offline flag is set.
 */
#include "platform/webview/offlineinterceptor.h"

#include "platform/webview/engineproxy.h"

namespace platform {

void OfflineInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // The base class still judges whatever is not blocked here, offline too.
    if (offline_.load() && needsNetwork(info.requestUrl()) && !EngineProxy::isOwnQuestion(info.requestUrl()))
        info.block(true);
    else
        LocalFilesInterceptor::interceptRequest(info);
}

void PageOfflineInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (offline_.load() && LocalFilesInterceptor::needsNetwork(info.requestUrl()))
        info.block(true);
}

} // namespace platform
