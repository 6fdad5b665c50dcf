#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QFile;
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
// A local page of HTML itself is shown the same way, at an address of the
// scheme whose host is named after its folder tree (a tree address): each tree
// is an origin of its own, whose storage, broadcast channels and workers are
// its own, as a site's are, while every local page shown at a file address
// would share one origin with all the others. Every address the user is shown
// is the file's (shownUrl, shownTitle).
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

// The tree address of a local page of HTML at `path`: its host is named after
// the folder tree the page may show files of (the same name each time, so
// what the tree keeps is there when it is shown again). A link to a page that
// is not its folder's own gives the address of the page it leads to.
[[nodiscard]] QUrl treeAddress(const QString& path);

// The address a local file of any other kind than a page of HTML is shown at
// as the whole window (a text, a picture, a drawing, a document), so that the
// engine is handed what the scheme opened and looked at rather than opening
// the name itself: its host is named after the file (the same name each
// time, so a step back or a reload finds it). Shown without scripts
// (LocalDocuments), and served as no page of HTML whatever it holds by then.
// A folder is shown at such an address too (ending in a slash), as the
// listing of its names the scheme reads from the folder it opened.
[[nodiscard]] QUrl wholeAddress(const QString& path);

// Whether the address is the whole-window address of the file it names.
[[nodiscard]] bool isWholeAddress(const QUrl& url);

// The folder a file shown at a whole-window address lies in, for an address
// at that file's host (the file's own, or what it names beside it); empty
// for other addresses.
[[nodiscard]] QString wholeFolder(const QUrl& url);

// Whether the address is the tree address of the page it names: a local page
// of HTML (an existing regular file) at the host of its own tree.
[[nodiscard]] bool isTreeAddress(const QUrl& url);

// Whether the origin (or address) is that of a tree a page was shown at.
[[nodiscard]] bool isTreeOrigin(const QUrl& origin);

// Whether the origin (or address) is one newAddress made: of a document, a
// drawing or a sound shown apart inside a local page.
[[nodiscard]] bool isApartOrigin(const QUrl& origin);

// The folder tree of the tree address `url` was made for; empty for other
// addresses.
[[nodiscard]] QString treeRoot(const QUrl& url);

// Whether the address is one newAddress made and nothing has been served from
// yet (the first thing served at a name is the document it was made for). A
// sub-document asked for at any other address of the scheme (a frame reloaded,
// a link inside a frame, a frame inside a frame) gets a new address.
[[nodiscard]] bool isFresh(const QUrl& url);

// The file address a frame address stands for, to show it as a page of its own
// (a link inside a frame that targets the whole window); other addresses are
// given back as they are.
[[nodiscard]] QUrl toFileAddress(const QUrl& url);

// The address the user is shown for the address of a page: the file address
// of a local page or document shown at an address of the scheme, other
// addresses as they are. Every window's caption, address box, history, save
// and properties take a page's address through this (or shownUrl).
[[nodiscard]] QUrl shownAddress(const QUrl& url);
// The page's address as the user is shown it.
[[nodiscard]] QUrl shownUrl(const QWebEnginePage& page);
// A text the engine gives that may be an address (a title, a link hovered):
// an address of the scheme as shownAddress gives it, any other text as it is.
[[nodiscard]] QString shownText(const QString& text);
// A page's markup or text as read from the page (a body to copy or scan): each
// address of the scheme in it becomes the file address it stands for.
[[nodiscard]] QString shownInMarkup(const QString& markup);
// The page's title as the user is shown it: while a page has no title of its
// own the engine gives its address, which is shown as shownUrl gives it.
[[nodiscard]] QString shownTitle(const QWebEnginePage& page);

// For a page's acceptNavigationRequest: a link inside a frame that targets the
// whole window names the frame address; the page shows the file itself instead
// (loaded after the refused navigation), which is shown at its tree address
// when it is a page of HTML. A tree or whole-window address that is the
// file's own is let through. Whether it took the navigation over.
bool showFileInstead(QWebEnginePage& page, const QUrl& url, bool isMainFrame);

// A pass for one request of the scheme, which the request rule gives each
// request it lets through, in the request's header passHeader(). The engine
// does not ask the rule about every request (a context may make its own
// requests unasked), so the scheme serves only a request that holds a pass
// given for its address, and each pass once. No script sees it.
[[nodiscard]] QByteArray passHeader();
[[nodiscard]] QByteArray issuePass(const QUrl& url);
// Whether `pass` was given for `url` and not used yet; it is used up.
[[nodiscard]] bool takePass(const QByteArray& pass, const QUrl& url);

// Answers `job` with the local file opened in `file` (a regular file, owned by
// the job) as a `type`: refused when it is larger than the engine may hold of
// its kind, or when it is a picture the suite's one rule for pictures refuses;
// a picture the rule turned into other bytes is answered with those. Every
// handler of local files answers through it, so no engine is handed a file
// the suite would not show. Where the document runs scripts (`runsScripts`: a
// document shown inside a page whose scripts run), one the engine reads as XML
// is answered with the suite's own script first (see withPeerGuard), or
// refused when that cannot be put there.
void replyWithFile(QWebEngineUrlRequestJob* job, QFile* file, const QByteArray& type, bool runsScripts = false);

// Whether the engine reads a document of this kind as XML (a drawing, XHTML,
// XML), whose first script it runs as the parser meets it.
[[nodiscard]] bool isXmlKind(const QByteArray& type);

// The document `bytes`, read as XML, with a script of the suite's own put in
// as the first thing inside its root element, where the parser meets it before
// any script, event attribute or frame of the document: it takes the peer
// connections (WebRTC) away from the document and every frame it holds, and
// then removes itself. The engine's own scripts of the suite come too late for
// a document read as XML (it parses and runs its first script before them), and
// a peer connection still reaches any address over TCP. Empty when the root
// element cannot be found in bytes of an encoding that keeps ASCII as it is.
[[nodiscard]] QByteArray withPeerGuard(const QByteArray& bytes);

// Serves the files of the scheme: only existing regular files, at a host made
// for a page's tree or document, and only to a request the request rule let
// through (takePass): the rule says which files a page may load.
class Handler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

} // namespace LocalFrames

} // namespace platform
