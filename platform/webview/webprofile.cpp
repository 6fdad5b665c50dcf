#include "platform/webview/webprofile.h"

#include "platform/gui/desktopopen.h"
#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"

#include <QByteArray>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace platform {

namespace {

// The engine reads its switches once, when it starts: before main, so that no
// web view of the program is made without it.
const bool kCanvasUnreadable = [] {
    const QByteArray name("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray flag("--disable-reading-from-canvas");
    QByteArray flags = qgetenv(name.constData());
    if (!flags.split(' ').contains(flag))
        qputenv(name.constData(), flags.isEmpty() ? flag : flags + ' ' + flag);
    return true;
}();

} // namespace

void secureProfile(QWebEngineProfile& profile, LocalFilesInterceptor* interceptor)
{
    (void)kCanvasUnreadable;
    // A mailto: link clicked in a page starts the mail program clean.
    openEngineHandOversWithDesktop();
    static LocalFilesInterceptor shared;
    static LocalFrames::Handler frames;
    // The engine's own file access is all or nothing; the interceptor narrows it
    // to the page's folder tree and to loads that are no script reads, and shows
    // the tree's sub-documents through the local-frames scheme.
    profile.setUrlRequestInterceptor(interceptor ? interceptor : &shared);
    if (!profile.urlSchemeHandler(LocalFrames::scheme()))
        profile.installUrlSchemeHandler(LocalFrames::scheme(), &frames);
    QWebEngineSettings* settings = profile.settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

void runNoScripts(QWebEngineSettings& settings)
{
    settings.setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

} // namespace platform
