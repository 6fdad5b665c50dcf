#include "platform/webview/webprofile.h"

#include "platform/webview/localfiles.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace platform {

void secureProfile(QWebEngineProfile& profile, LocalFilesInterceptor* interceptor)
{
    static LocalFilesInterceptor shared;
    // The engine's own file access is all or nothing; the interceptor narrows it
    // to the page's folder tree and to loads that are no script reads.
    profile.setUrlRequestInterceptor(interceptor ? interceptor : &shared);
    QWebEngineSettings* settings = profile.settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

} // namespace platform
