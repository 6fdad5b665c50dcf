#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace platform {

// Lets a local page load the files of its own folder tree as pictures, style
// sheets, scripts, frames and media, and nothing else of the disk: a script of
// the page reads no file by fetch or XMLHttpRequest, no frame shows a file
// outside the tree or a folder listing, and the frames, objects and embeds that
// show files of the tree are each given an origin of their own
// (LocalFrames), so that no script reads what they show. Runs on the engine's
// UI thread.
class LocalFilesInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request for `request`, made for the page at `page`, may load.
    // Requests for anything but local files and local frames are not this
    // rule's business.
    [[nodiscard]] static bool allows(const QUrl& request, const QUrl& page,
                                     QWebEngineUrlRequestInfo::ResourceType type);

    // The file a local address names as the engine reads it: the host
    // "localhost" (in any case) names this machine, as no host does, where
    // QUrl::toLocalFile makes a network share's name of it that no check finds.
    [[nodiscard]] static QString localPath(const QUrl& file);

    // Why the local file at `path` may not be loaded for a load of `type`, or
    // empty when it may. A pipe, device or socket is never read (a pipe nobody
    // writes to would hold the engine's reader, and so the program, for ever; a
    // device reads without end), nor a folder inside a page; the whole window
    // may show a folder's listing. A file larger than the engine may hold
    // (TextFile::shownFileLimit, by what the load or the file's name makes of
    // it) is refused with its size. A name of nothing, or a link loop, is left
    // to the engine, which finds nothing there itself.
    [[nodiscard]] static QString refusal(const QString& path, QWebEngineUrlRequestInfo::ResourceType type);

    // Whether a request for the network address `request` may go out, made for
    // the page at `page` by the document at `initiator`: from a local page only
    // its links and what a page without scripts shows (pictures, style sheets,
    // fonts, media) may; no socket, event stream, beacon, form post, read or
    // frame of the network. Other requests are not this rule's business.
    [[nodiscard]] static bool reachesNetwork(const QUrl& request, const QUrl& page, const QUrl& initiator,
                                             QWebEngineUrlRequestInfo::ResourceType type,
                                             QWebEngineUrlRequestInfo::NavigationType navigation);

    // The address the whole window shows the local file at `file` at: a local page
    // of HTML at its tree address, any other file or a folder (its listing, the
    // address ending in a slash) at its whole-window address.
    [[nodiscard]] static QUrl shownAt(const QUrl& file);

    // The address a main-frame load of the local file `file` is sent on to (the
    // address shownAt gives, with the load's query and fragment), kept as what
    // the window was sent to for that file.
    [[nodiscard]] static QUrl sendOn(const QUrl& file);

    // The page a request of `type` is judged for, given the page the engine names
    // (`firstParty`): a local file's address stands for the address the window
    // shows it at, where the engine still names the page by the file it was sent
    // to after the page came at its own address.
    [[nodiscard]] static QUrl pageOf(const QUrl& firstParty, QWebEngineUrlRequestInfo::ResourceType type);

    // While a window takes a step of its history back to a web page, the engine
    // must let its local page reach the web (it counts the step as the local
    // page's own); meanwhile no local page shows anything of the web, so no
    // script of one can send a word out by a picture's address. Counted: each
    // step opened is closed once.
    static void holdWebForLocalPages(bool held);

    // Whether the rule refused a step of a whole window to `url` that a local
    // page's document took (forgotten once asked): the window's load there
    // fails for the page's script, not for the network.
    [[nodiscard]] static bool takeRefusedStep(const QUrl& url);

    // Whether a request for this address needs the network (a web page, a socket).
    [[nodiscard]] static bool needsNetwork(const QUrl& url);

    // The folder tree a local page may show files of (a page at a file address
    // or at its tree address); empty for other pages.
    [[nodiscard]] static QString treeOf(const QUrl& page);
    // Whether the file or folder at `path` (links followed) lies inside `root`,
    // and in no hidden folder of it.
    [[nodiscard]] static bool inTree(const QString& path, const QString& root);
    // Whether the file at `path` is the tree's own: inside it (inTree), or a
    // link inside it to a file of the system's shared data (/usr/share) that
    // every user may read, as Debian's installed documentation links its
    // scripts. No other link leading out of the tree is.
    [[nodiscard]] static bool ofTree(const QString& path, const QString& root);
};

} // namespace platform
