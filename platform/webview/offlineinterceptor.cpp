#include "platform/webview/offlineinterceptor.h"

namespace platform {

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
    else
        LocalFilesInterceptor::interceptRequest(info);
}

} // namespace platform
