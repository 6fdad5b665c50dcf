#include "platform/webview/webprofile.h"

#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"

#include <QByteArray>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace platform {

namespace {

// The engine reads its switches once, when it starts: before main, so that no
// web view of the program is made without it.
// The video frames a script may make of a picture hand over its pixels without
// a canvas, so the interfaces that make them are off too; a page saved from the
// web has no need of them.
const bool kCanvasUnreadable = [] {
    const QByteArray name("QTWEBENGINE_CHROMIUM_FLAGS");
    QByteArray flags = qgetenv(name.constData());
    for (const QByteArray& flag :
         {QByteArray("--disable-reading-from-canvas"), QByteArray("--disable-blink-features=WebCodecs")}) {
        if (!flags.split(' ').contains(flag))
            flags = flags.isEmpty() ? flag : flags + ' ' + flag;
    }
    qputenv(name.constData(), flags);
    return true;
}();

} // namespace

void secureProfile(QWebEngineProfile& profile, LocalFilesInterceptor* interceptor)
{
    (void)kCanvasUnreadable;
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
