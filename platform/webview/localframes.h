#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEnginePage;
class QWebEngineUrlRequestJob;

namespace platform {

// How a local page's frames, objects and embeds show the files of its folder
// tree: not at their file address, where every local file shares one origin
// with the page, but at an address of their own scheme whose host is a name
// made for that one document. So each sub-document is an origin of its own: it
// shows, and its own pictures and style sheets load beside it, but no script of
// the page or of another frame can read it, and it can read no other frame.
//
// The scheme is registered before the application object exists (a static
// initializer of this library does it).
namespace LocalFrames {

// The scheme's name.
[[nodiscard]] QByteArray scheme();

// Whether the address is one of this scheme.
[[nodiscard]] bool isFrameAddress(const QUrl& url);

// The file an address of this scheme names.
[[nodiscard]] QString filePath(const QUrl& url);

// A new address for showing the file as a sub-document of a page whose folder
// tree starts at `root`: its host is a fresh name, so the document gets an
// origin nobody else has.
[[nodiscard]] QUrl newAddress(const QString& path, const QString& root);

// Whether the address is one newAddress made and nothing has been served from
// yet (the first thing served at a name is the document it was made for). A
// sub-document asked for at any other address of the scheme (a frame reloaded,
// a link inside a frame, a frame inside a frame) gets a new address.
[[nodiscard]] bool isFresh(const QUrl& url);

// The file address a frame address stands for, to show it as a page of its own
// (a link inside a frame that targets the whole window); other addresses are
// given back as they are.
[[nodiscard]] QUrl toFileAddress(const QUrl& url);

// For a page's acceptNavigationRequest: a link inside a frame that targets the
// whole window names the frame address; the page shows the file itself instead
// (loaded after the refused navigation). Whether it took the navigation over.
bool showFileInstead(QWebEnginePage& page, const QUrl& url, bool isMainFrame);

// Serves the files of the scheme: only existing regular files inside the
// folder tree their address was made for.
class Handler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

} // namespace LocalFrames

} // namespace platform
