#include "platform/webview/webprofile.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace platform {

void secureProfile(QWebEngineProfile& profile)
{
    QWebEngineSettings* settings = profile.settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

} // namespace platform
