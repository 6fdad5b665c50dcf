#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace platform {

// Lets a local page load the files of its own folder tree as pictures, style
// sheets, scripts, frames and media, and nothing else of the disk: a script of
// the page reads no file by fetch or XMLHttpRequest, and no frame shows a file
// outside the tree. Runs on the engine's IO thread.
class LocalFilesInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request for `request`, made for the page at `page`, may load.
    // Requests for anything but local files are not this rule's business.
    [[nodiscard]] static bool allows(const QUrl& request, const QUrl& page,
                                     QWebEngineUrlRequestInfo::ResourceType type);
};

} // namespace platform
