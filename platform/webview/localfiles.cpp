#include "platform/webview/localfiles.h"

#include "platform/webview/localdocuments.h"
#include "platform/webview/localframes.h"

#include "platform/core/textfile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>

namespace platform {

namespace {

using Type = QWebEngineUrlRequestInfo::ResourceType;

// The real path of an existing file or folder (links followed), else the
// cleaned path, so that a link inside the tree cannot lead out of it.
QString realPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Loads that show a file rather than hand its content to a script.
bool isShownLoad(Type type)
{
    switch (type) {
    case Type::ResourceTypeSubFrame:
    case Type::ResourceTypeStylesheet:
    case Type::ResourceTypeScript:
    case Type::ResourceTypeImage:
    case Type::ResourceTypeFontResource:
    case Type::ResourceTypeObject:
    case Type::ResourceTypeMedia:
    case Type::ResourceTypeFavicon:
        return true;
    default:
        // Reads by script (fetch, XMLHttpRequest, workers, beacons) get no file.
        return false;
    }
}

// Workers a page of a tree makes of the tree's script files: they run at the
// tree's own origin, so what they keep and read is the tree's.
bool isWorkerLoad(Type type)
{
    return type == Type::ResourceTypeWorker || type == Type::ResourceTypeSharedWorker;
}

// Loads that make a document of their own inside the page.
bool isSubDocument(Type type)
{
    return type == Type::ResourceTypeSubFrame || type == Type::ResourceTypeObject;
}

// Whether a file is, by its name, a picture of pixels (no drawing, SVG): one
// the engine shows as no more than its pixels.
bool isBitmap(const QString& path)
{
    const QString mime =
        QMimeDatabase().mimeTypeForFile(QFileInfo(realPath(path)).fileName(), QMimeDatabase::MatchExtension).name();
    return mime.startsWith(QLatin1String("image/")) && mime != QLatin1String("image/svg+xml");
}

// Loads shown at an origin of their own (LocalFrames), which no script of the
// page shares: documents inside it, and sounds, films and their subtitles,
// whose samples, frames and cues the engine hands to scripts of the same origin
// (a captured stream, a track's cues). Drawings too, and whatever else is
// asked for as a picture that is no picture of pixels by its name: a document
// of the page's own origin lends its shapes to the page (`<use>`), whose boxes
// a script measures, and the engine takes shapes from any file of XML (a page
// of XHTML that holds a drawing, a drawing under another name); from elsewhere
// a drawing still shows as a picture, and so does a picture of pixels under
// a name of another kind. Style sheets, scripts
// and fonts keep the page's origin: the engine takes those from elsewhere only
// by leave of the server. Other pictures keep it too (the engine counts a
// picture of this scheme as the page's own whatever its address); their pixels
// are kept from scripts by the switches webprofile sets.
bool isShownApart(Type type, const QString& path)
{
    return isSubDocument(type) || type == Type::ResourceTypeMedia ||
           (type == Type::ResourceTypeImage && !isBitmap(path));
}

// Whether a file is, by its name, of the kind a load asks for: a script is
// only ever run from a script file, a style sheet only read from a style sheet
// file, so that no other file's text reaches the page through the errors a
// script throws or the rules a sheet holds, and no module import of data (a
// JSON or CSS module) is a script load. A page saved whole may carry its
// scripts under a name ending in ".download".
bool isOfKind(const QString& path, Type type)
{
    if (isWorkerLoad(type))
        type = Type::ResourceTypeScript;
    if (type != Type::ResourceTypeScript && type != Type::ResourceTypeStylesheet)
        return true;
    // The name of the file itself: a link named as a script may lead to any file.
    QString name = QFileInfo(realPath(path)).fileName();
    if (name.endsWith(QLatin1String(".download"), Qt::CaseInsensitive))
        name.chop(9);
    // By name, not by what the type derives from: JSON derives from script.
    const QString mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    if (type == Type::ResourceTypeStylesheet)
        return mime == QLatin1String("text/css");
    return mime == QLatin1String("application/javascript") || mime == QLatin1String("text/javascript") ||
           mime == QLatin1String("application/x-javascript") || mime == QLatin1String("application/ecmascript");
}

// The kind a data address names for what it holds ("text/plain" by default).
QByteArray dataKind(const QUrl& url)
{
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    QByteArray kind = QByteArray::fromPercentEncoding(path.left(path.indexOf(','))).split(';').first().trimmed();
    return kind.isEmpty() ? QByteArrayLiteral("text/plain") : kind;
}

// Whether the page, or the document that asked, is a local one (a file, one of
// its frames, or a blank document made by one).
bool isLocalOrigin(const QUrl& url)
{
    return url.isLocalFile() || LocalFrames::isFrameAddress(url);
}

// Whether no folder or file on the way to `path` (as named, and as it really
// is) is a hidden one: those hold programs' settings and keys.
bool isOutOfHiding(const QString& path)
{
    for (const QString& way : {QDir::cleanPath(path), realPath(path)}) {
        const QStringList names = way.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (std::any_of(names.cbegin(), names.cend(),
                        [](const QString& name) { return name.startsWith(QLatin1Char('.')); }))
            return false;
    }
    return true;
}

// The local files a text of markup or of a style sheet at `path` names, as
// clean paths resolved against its own address: the values of its src and
// href attributes, and its sheets' url() and @import.
QStringList namesIn(const QString& path)
{
    QByteArray bytes;
    if (!TextFile::readBytes(path, bytes, nullptr, 4 * 1024 * 1024))
        return {};
    const QString text = QString::fromLatin1(bytes);
    static const QRegularExpression named(
        QStringLiteral("(?:\\b(?:src|href)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+)))"
                       "|(?:url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))\\s*\\))"
                       "|(?:@import\\s+(?:\"([^\"]*)\"|'([^']*)'))"),
        QRegularExpression::CaseInsensitiveOption);
    const QUrl base = QUrl::fromLocalFile(path);
    QStringList names;
    for (auto it = named.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString value;
        for (int group = 1; group <= named.captureCount() && value.isEmpty(); ++group)
            value = match.captured(group);
        const QUrl address = base.resolved(QUrl(value.trimmed()));
        if (!value.isEmpty() && address.isLocalFile())
            names.append(QDir::cleanPath(address.toLocalFile()));
    }
    return names;
}

// What the file of a local page names, and what the style sheets it names
// name in turn (their fonts and pictures, the sheets they import, and
// theirs): kept while the page's file is unchanged.
struct Named {
    QDateTime modified;
    qint64 size = -1;
    QSet<QString> paths;
};
QMutex namedLock;
QHash<QString, Named> namedByPages;

bool namedByPage(const QString& page, const QString& path)
{
    const QFileInfo info(page);
    QMutexLocker lock(&namedLock);
    Named& named = namedByPages[page];
    if (named.modified != info.lastModified() || named.size != info.size()) {
        named = Named{info.lastModified(), info.size(), {}};
        QStringList waiting = namesIn(page);
        // Sheets three deep at most: imports of imports of a page's sheet.
        for (int depth = 0; depth < 3 && !waiting.isEmpty(); ++depth) {
            QStringList next;
            for (const QString& name : std::as_const(waiting)) {
                if (named.paths.contains(name))
                    continue;
                named.paths.insert(name);
                if (name.endsWith(QLatin1String(".css"), Qt::CaseInsensitive) && TextFile::isRegularFile(name))
                    next += namesIn(name);
            }
            waiting = next;
        }
        for (const QString& name : std::as_const(waiting))
            named.paths.insert(name);
    }
    return named.paths.contains(QDir::cleanPath(path));
}

// Whether a load of a file outside the page's tree is one the page's own
// markup asks for, as a browser loads it for a local page: a style sheet,
// script, picture or font its file names (or a sheet it names names), that is
// a regular file and in no hidden folder. A script's own read is none of these,
// nor is a name only a script made up.
bool isNamedLoad(const QString& path, const QUrl& page, Type type)
{
    switch (type) {
    case Type::ResourceTypeStylesheet:
    case Type::ResourceTypeScript:
    case Type::ResourceTypeImage:
    case Type::ResourceTypeFontResource:
    case Type::ResourceTypeFavicon:
        break;
    default:
        return false;
    }
    QString pageFile;
    if (page.isLocalFile())
        pageFile = page.toLocalFile();
    else if (LocalFrames::isTreeAddress(page) || LocalFrames::isWholeAddress(page))
        pageFile = LocalFrames::filePath(page);
    return !pageFile.isEmpty() && TextFile::isRegularFile(path) && isOutOfHiding(path) &&
           namedByPage(pageFile, path);
}

} // namespace

namespace {

// Steps back to the web under way, in every window of the process.
std::atomic<int> webHolds{0};

} // namespace

void LocalFilesInterceptor::holdWebForLocalPages(bool held)
{
    webHolds += held ? 1 : -1;
}

bool LocalFilesInterceptor::needsNetwork(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp") ||
           scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

QString LocalFilesInterceptor::treeOf(const QUrl& page)
{
    if (LocalFrames::isWholeAddress(page))
        return LocalFrames::wholeFolder(page);
    if (LocalFrames::isFrameAddress(page))
        return LocalFrames::treeRoot(page);
    if (!page.isLocalFile())
        return QString();
    return realPath(QFileInfo(localPath(page)).absolutePath());
}

bool LocalFilesInterceptor::inTree(const QString& path, const QString& root)
{
    if (root.isEmpty())
        return false;
    const QString folder = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    const QString real = realPath(path);
    if (!real.startsWith(folder))
        return false;
    // Hidden files and folders are no part of a page: they hold programs'
    // settings and keys, which a page in the home folder would otherwise run
    // as its scripts and style sheets.
    const QStringList below = real.mid(folder.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::none_of(below.cbegin(), below.cend(),
                        [](const QString& name) { return name.startsWith(QLatin1Char('.')); });
}

bool LocalFilesInterceptor::ofTree(const QString& path, const QString& root)
{
    if (inTree(path, root))
        return true;
    // The link itself must lie in the tree, in a folder of it that is really
    // there (no link of a folder leads out), and lead to a regular file of the
    // shared data that others than its owner may read.
    const QFileInfo link(path);
    if (root.isEmpty() || !link.isSymLink())
        return false;
    const QString folder = realPath(link.absolutePath());
    if (folder != root && !inTree(folder, root))
        return false;
    if (link.fileName().startsWith(QLatin1Char('.')))
        return false;
    const QFileInfo target(link.canonicalFilePath());
    static const QString shared = QStringLiteral("/usr/share/");
    return target.exists() && target.isFile() && target.filePath().startsWith(shared) &&
           target.permissions().testFlag(QFileDevice::ReadOther);
}

QString LocalFilesInterceptor::localPath(const QUrl& file)
{
    if (file.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return file.toLocalFile();
    QUrl here(file);
    here.setHost(QString());
    return here.toLocalFile();
}

QString LocalFilesInterceptor::refusal(const QString& path, Type type)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (S_ISDIR(st.st_mode) && type == Type::ResourceTypeMainFrame)
        return QString();
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file (a folder, a device, a pipe or a socket).");
    // A file the system makes up as it is read may have nothing to give until
    // something happens, which may be never (the kernel's log waits for its next
    // line): the engine's reader would wait on it as on a pipe nobody writes to.
    if (TextFile::isMadeAsRead(path))
        return QStringLiteral("it is a file the system makes up as it is read, which may never answer.");
    qint64 limit = TextFile::kShownTextLimit;
    if (type == Type::ResourceTypeMedia)
        limit = -1;
    else if (type == Type::ResourceTypeImage || type == Type::ResourceTypeFavicon)
        limit = TextFile::kShownPictureLimit;
    else if (type == Type::ResourceTypeMainFrame || isSubDocument(type))
        // The whole window or a frame shows a file as what its name says it is.
        limit = TextFile::shownFileLimit(
            QMimeDatabase().mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension).name());
    if (limit < 0 || st.st_size <= limit)
        return QString();
    return QStringLiteral("it holds %1 bytes, more than the %2 bytes a page of the suite is given of a file.")
        .arg(qint64(st.st_size))
        .arg(limit);
}

bool LocalFilesInterceptor::allows(const QUrl& request, const QUrl& page, Type type)
{
    if (LocalFrames::isFrameAddress(request)) {
        // A local page of HTML shown whole at its tree address, any other
        // file at its whole-window address.
        if (type == Type::ResourceTypeMainFrame)
            return (LocalFrames::isTreeAddress(request) || LocalFrames::isWholeAddress(request)) &&
                   refusal(LocalFrames::filePath(request), type).isEmpty();
        // Otherwise only a local page's sub-documents and what they load,
        // inside its tree (and the workers a page at its tree address makes of
        // the tree's scripts); never for a page from elsewhere.
        const QString path = LocalFrames::filePath(request);
        const bool worker = isWorkerLoad(type) && LocalFrames::isTreeAddress(page) &&
                            request.host() == page.host();
        return (isShownLoad(type) || worker) && TextFile::isRegularFile(path) && refusal(path, type).isEmpty() &&
               isOfKind(path, type) && (ofTree(path, treeOf(page)) || isNamedLoad(path, page, type));
    }
    // A document of a data address that the engine reads as XML, inside a
    // local page, runs its first script before any of the suite's, which
    // cannot be put in front of it as in a file of the tree (LocalFrames).
    if (request.scheme() == QLatin1String("data") && isSubDocument(type) && isLocalOrigin(page) &&
        LocalFrames::isXmlKind(dataKind(request)))
        return false;
    if (!request.isLocalFile())
        return true;
    const QString path = localPath(request);
    // The page itself: whatever the user opens, typed, followed, refreshed or
    // reloaded, that the engine can read and hold.
    if (type == Type::ResourceTypeMainFrame)
        return refusal(path, type).isEmpty();
    if (!isShownLoad(type))
        return false;
    // A folder shown inside a page would be a listing of its files. A pipe, device
    // or socket the page names would hold the engine's reader for ever (a pipe
    // nobody writes to), or read without end: only a regular file is read (a name
    // of nothing the engine finds missing by itself).
    if (!TextFile::isRegularFileOrMissing(path) || !refusal(path, type).isEmpty())
        return false;
    if (!isOfKind(path, type))
        return false;
    return ofTree(path, treeOf(page)) || isNamedLoad(path, page, type);
}

bool LocalFilesInterceptor::reachesNetwork(const QUrl& request, const QUrl& page, const QUrl& initiator,
                                           Type type, QWebEngineUrlRequestInfo::NavigationType navigation)
{
    if (!needsNetwork(request) || !(isLocalOrigin(page) || isLocalOrigin(initiator)))
        return true;
    switch (type) {
    case Type::ResourceTypeMainFrame:
        // A link followed replaces the local page; a form it posts carries
        // what the page put in it. A document shown apart inside a local page
        // (a frame, an object) takes the window nowhere on the web: the page's
        // watch on where its window goes, which lets only the user's own click
        // on a link through, sees no step that another origin makes of it,
        // and such a document's script may make one on any click or key of
        // the user's in it.
        if (LocalFrames::isApartOrigin(initiator))
            return false;
        return navigation != QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted;
    case Type::ResourceTypeImage:
    case Type::ResourceTypeStylesheet:
    case Type::ResourceTypeFontResource:
    case Type::ResourceTypeMedia:
    case Type::ResourceTypeFavicon:
        // What a page without scripts shows (a kept note); a page with scripts
        // is refused these by its settings, except while a window steps back
        // to the web, when no local page gets them.
        return webHolds.load() <= 0;
    default:
        // Sockets, event streams, beacons, reads, workers, frames and the rest.
        return false;
    }
}

QUrl LocalFilesInterceptor::shownAt(const QUrl& file)
{
    const QString path = localPath(file);
    const QFileInfo named(path);
    QUrl address = named.isFile() && LocalDocuments::runsScripts(path) ? LocalFrames::treeAddress(path)
                                                                        : LocalFrames::wholeAddress(path);
    if (named.isDir() && !address.path().endsWith(QLatin1Char('/')))
        address.setPath(address.path() + QLatin1Char('/'));
    return address;
}

namespace {

// The address each local file's main-frame load was last sent on to, by the
// file's address (no query, no fragment): a link may be pointed elsewhere while
// the page it led to loads. Let go of as a whole once many are kept.
QMutex sentLock;
QHash<QUrl, QUrl> sentTo;
constexpr qsizetype kSentKept = 1024;

QUrl sentKey(const QUrl& file)
{
    return file.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

QUrl LocalFilesInterceptor::sendOn(const QUrl& file)
{
    QUrl address = shownAt(file);
    {
        QMutexLocker lock(&sentLock);
        if (sentTo.size() >= kSentKept)
            sentTo.clear();
        sentTo.insert(sentKey(file), address);
    }
    address.setQuery(file.query(QUrl::FullyEncoded), QUrl::StrictMode);
    address.setFragment(file.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return address;
}

QUrl LocalFilesInterceptor::pageOf(const QUrl& firstParty, Type type)
{
    // The whole window never shows a local file at its file address: the load is
    // sent on to the address it is shown at (below). Until the engine has taken in
    // that the page came there, it names the page by the file's address, while the
    // page that came is already asking for its pictures, sheets and scripts (on a
    // busy machine): those are the page's own at the address it is shown at, and
    // judged so (a page opened by a link from another folder shows the files beside
    // the page the link leads to, not those of the link's folder).
    // A link pointed elsewhere since leads the judgement no further than where
    // the window was sent.
    if (type == Type::ResourceTypeMainFrame || !firstParty.isLocalFile())
        return firstParty;
    {
        QMutexLocker lock(&sentLock);
        if (const auto it = sentTo.constFind(sentKey(firstParty)); it != sentTo.cend())
            return *it;
    }
    return shownAt(firstParty);
}

namespace {

// The addresses of the whole windows' steps the rule refused, until the
// windows ask; let go of as a whole once many are kept.
QMutex refusedLock;
QSet<QUrl> refusedSteps;

void noteRefusedStep(const QUrl& url)
{
    const QMutexLocker locker(&refusedLock);
    if (refusedSteps.size() > 64)
        refusedSteps.clear();
    refusedSteps.insert(url);
}

} // namespace

bool LocalFilesInterceptor::takeRefusedStep(const QUrl& url)
{
    const QMutexLocker locker(&refusedLock);
    return refusedSteps.remove(url);
}

void LocalFilesInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    const Type type = info.resourceType();
    const QUrl page = pageOf(info.firstPartyUrl(), type);
    if (!allows(url, page, type)) {
        info.block(true);
        return;
    }
    if (!reachesNetwork(url, page, info.initiator(), type, info.navigationType())) {
        if (type == Type::ResourceTypeMainFrame)
            noteRefusedStep(url);
        info.block(true);
        return;
    }
    // A file shown as the whole window is served by the scheme, from what it
    // opens without waiting and looks at, never opened by its name by the
    // engine (which would wait for ever on a pipe another program put under
    // the name since the look above): a local page of HTML at its tree's own
    // origin, any other file or a folder's listing at an address of its own
    // (a folder's ends in a slash, so that its names lead into it).
    if (type == Type::ResourceTypeMainFrame && url.isLocalFile()) {
        info.redirect(sendOn(url));
        return;
    }
    // A sub-document, sound or drawing is shown at an address made for it alone, the
    // first time it is asked for at one; reloads, links inside a frame and a
    // frame's own sounds get a new one.
    const bool mayMove = url.isLocalFile() || (LocalFrames::isFrameAddress(url) && !LocalFrames::isFresh(url));
    const QString path = url.isLocalFile() ? localPath(url) : LocalFrames::filePath(url);
    if (mayMove && isShownApart(type, path)) {
        QUrl address = LocalFrames::newAddress(path, treeOf(page));
        address.setQuery(url.query());
        address.setFragment(url.fragment());
        info.redirect(address);
        return;
    }
    // A file a local page names by its full file address (a picture, a style
    // sheet, a script, a font) is served by the scheme too, at the page's own
    // host, which keeps it the page's own as a file beside it is: the engine
    // would open the name again after the look above, and wait for ever on a
    // pipe another program put under it since.
    if (url.isLocalFile() && LocalFrames::isFrameAddress(page)) {
        QUrl address = page.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
        address.setPath(path);
        info.redirect(address);
        return;
    }
    // What the rule lets through to the scheme carries the pass it is served
    // by; the scheme serves nothing else.
    if (LocalFrames::isFrameAddress(url))
        info.setHttpHeader(LocalFrames::passHeader(), LocalFrames::issuePass(url));
}

} // namespace platform
