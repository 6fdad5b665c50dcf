#include "platform/webview/localframes.h"

#include "platform/core/textfile.h"
#include "platform/gui/picturebytes.h"
#include "platform/webview/localdocuments.h"
#include "platform/webview/localfiles.h"
#include "platform/webview/webprofile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QRegularExpression>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::LocalFrames {

namespace {

const char kScheme[] = "velmora-local";

// A local scheme that may load local files: only local pages can show its
// documents, and those documents can show the pictures beside them. Its
// addresses carry a host, the document's own name, which makes the origin.
const bool kRegistered = [] {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

struct Name {
    QString root; // the folder tree the document may show files of
    bool used = false;
};

QMutex namesLock;
QHash<QString, Name> names;
// The trees pages were shown at, by the host named after each.
QHash<QString, QString> trees;

// The host a folder tree's pages are shown at: named after the tree's real
// path, so that a tree is one origin for as long as it stays where it is.
QString treeHost(const QString& root)
{
    return QLatin1Char('t') +
           QString::fromLatin1(QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

// The files shown as the whole window, by the host named after each: the
// folder each lies in.
QHash<QString, QString> wholes;

// The host a file shown as the whole window is shown at: named after its path.
QString wholeHost(const QString& path)
{
    const QByteArray name = QDir::cleanPath(path).toUtf8();
    return QLatin1Char('f') +
           QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(40));
}

// The most of a folder's listing shown: a folder of millions of names is
// shown in part rather than held whole.
constexpr int kListedNames = 20000;

// The listing of a folder shown as the whole window, read from the folder
// opened without waiting (a pipe put under its name is refused, never waited
// on): its names, folders first, each a link relative to the folder's own
// address; empty when the name is no folder by then.
QByteArray folderListing(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return {};
    }
    QStringList folders;
    QStringList files;
    bool cut = false;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (folders.size() + files.size() >= kListedNames) {
            cut = true;
            break;
        }
        struct stat st {};
        const bool folder = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        (folder ? folders : files).append(name);
    }
    ::closedir(dir);
    folders.sort(Qt::CaseInsensitive);
    files.sort(Qt::CaseInsensitive);
    QString shown = QDir::cleanPath(path);
    if (!shown.endsWith(QLatin1Char('/')))
        shown += QLatin1Char('/');
    QString html = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Index of %1</title></head>"
                                  "<body><h1>Index of %1</h1><ul>")
                       .arg(shown.toHtmlEscaped());
    if (shown != QLatin1String("/"))
        html += QStringLiteral("<li><a href=\"../\">[parent folder]</a></li>");
    const auto link = [&html](const QString& name, bool folder) {
        const QString suffix = folder ? QStringLiteral("/") : QString();
        html += QStringLiteral("<li><a href=\"./%1%2\">%3%2</a></li>")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), suffix, name.toHtmlEscaped());
    };
    for (const QString& name : std::as_const(folders))
        link(name, true);
    for (const QString& name : std::as_const(files))
        link(name, false);
    html += QStringLiteral("</ul>");
    if (cut)
        html += QStringLiteral("<p>Only the first %1 names are listed.</p>").arg(kListedNames);
    html += QStringLiteral("</body></html>");
    return html.toUtf8();
}

// What a file shown as the whole window is served as: the kind it is, which
// the engine shows (a text, a picture, a drawing, a sound) or offers to save;
// never a page of HTML, whose scripts a file of another kind is not given
// even when the name tells nothing and what it holds changed since it was
// looked at.
QByteArray wholeType(const QString& path)
{
    const QMimeType type = LocalDocuments::shownKind(path);
    if (type.inherits(QStringLiteral("text/html")))
        return QByteArrayLiteral("text/plain");
    return type.name().toLatin1();
}

void rememberTree(const QString& host, const QString& root)
{
    QMutexLocker lock(&namesLock);
    trees.insert(host, root);
}

// The tree of a local page of HTML at `path`; empty for any other file.
QString treeOfPage(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !LocalDocuments::runsScripts(path))
        return QString();
    return LocalFilesInterceptor::treeOf(QUrl::fromLocalFile(path));
}

// What a file shows as: what it is, when a web view shows that; else its text,
// so that a file of unknown kind is shown rather than offered as a download.
QByteArray shownType(const QString& path)
{
    const QMimeType type = LocalDocuments::shownKind(path);
    const QString name = type.name();
    // A page at its tree's address runs the tree's scripts, as modules too,
    // which the engine takes only under a script's type.
    if (type.inherits(QStringLiteral("application/javascript")) || name == QLatin1String("text/javascript"))
        return QByteArrayLiteral("text/javascript");
    if (name.startsWith(QLatin1String("text/")) || name.startsWith(QLatin1String("image/")) ||
        name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/")) ||
        type.inherits(QStringLiteral("application/xhtml+xml")) || type.inherits(QStringLiteral("application/xml")))
        return name.toLatin1();
    return QByteArrayLiteral("text/plain");
}

// The passes given and not yet used, by pass, in the order given: the
// address each was given for. A pass the engine never used (a request refused
// after the rule let it through) is let go once many newer ones are waiting.
QHash<QByteArray, QUrl> passes;
QList<QByteArray> passOrder;
constexpr qsizetype kPassesKept = 4096;

// The address a pass stands for: what names the file, not the fragment.
QUrl passAddress(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

} // namespace

QByteArray scheme()
{
    (void)kRegistered;
    return QByteArray(kScheme);
}

bool isFrameAddress(const QUrl& url)
{
    return url.scheme() == QLatin1String(kScheme);
}

QString filePath(const QUrl& url)
{
    return url.path();
}

QUrl newAddress(const QString& path, const QString& root)
{
    const QString host = QLatin1Char('d') + QUuid::createUuid().toString(QUuid::Id128);
    {
        QMutexLocker lock(&namesLock);
        names.insert(host, Name{root, false});
    }
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setHost(host);
    url.setPath(path);
    return url;
}

QUrl treeAddress(const QString& path)
{
    QString page = path;
    QString root = LocalFilesInterceptor::treeOf(QUrl::fromLocalFile(page));
    // A page the user opens by a link from another folder is no file of that
    // folder's tree, which would serve nothing (or, linked into the shared
    // data, run without the scripts and pictures beside it): it is shown as
    // the page it leads to, at its own folder's origin, its files beside it.
    // Served at the link's folder it would be that folder's to read, whatever
    // the link leads to.
    if (const QString real = QFileInfo(page).canonicalFilePath();
        !real.isEmpty() && !LocalFilesInterceptor::inTree(page, root)) {
        page = real;
        root = LocalFilesInterceptor::treeOf(QUrl::fromLocalFile(page));
    }
    const QString host = treeHost(root);
    rememberTree(host, root);
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setHost(host);
    url.setPath(page);
    return url;
}

QUrl wholeAddress(const QString& path)
{
    const QString file = QDir::cleanPath(path);
    const QString host = wholeHost(file);
    {
        QMutexLocker lock(&namesLock);
        wholes.insert(host, LocalFilesInterceptor::treeOf(QUrl::fromLocalFile(file)));
    }
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setHost(host);
    url.setPath(file);
    return url;
}

bool isWholeAddress(const QUrl& url)
{
    return isFrameAddress(url) && url.host() == wholeHost(filePath(url));
}

QString wholeFolder(const QUrl& url)
{
    if (!isFrameAddress(url))
        return QString();
    QMutexLocker lock(&namesLock);
    return wholes.value(url.host());
}

bool isTreeAddress(const QUrl& url)
{
    return !treeRoot(url).isEmpty();
}

bool isTreeOrigin(const QUrl& origin)
{
    if (!isFrameAddress(origin))
        return false;
    QMutexLocker lock(&namesLock);
    return trees.contains(origin.host());
}

bool isApartOrigin(const QUrl& origin)
{
    if (!isFrameAddress(origin))
        return false;
    QMutexLocker lock(&namesLock);
    return names.contains(origin.host());
}

QString treeRoot(const QUrl& url)
{
    if (!isFrameAddress(url))
        return QString();
    const QString path = filePath(url);
    const QString root = treeOfPage(path);
    if (root.isEmpty())
        return QString();
    if (url.host() == treeHost(root)) {
        rememberTree(url.host(), root);
        return root;
    }
    // A page of a sub-folder reached at the address of a tree it lies in (by
    // a link of the tree's own pages, as documentation's search results lead
    // into its sub-folders) is a page of that tree, sharing what its pages
    // keep, such as the words searched that the result page highlights.
    // Opened by itself it stays a tree of its own folder.
    QString reached;
    {
        QMutexLocker lock(&namesLock);
        reached = trees.value(url.host());
    }
    if (!reached.isEmpty() && url.host() == treeHost(reached) && LocalFilesInterceptor::inTree(path, reached))
        return reached;
    return QString();
}

bool isFresh(const QUrl& url)
{
    QMutexLocker lock(&namesLock);
    const auto it = names.constFind(url.host());
    return it != names.cend() && !it->used;
}

QUrl toFileAddress(const QUrl& url)
{
    if (!isFrameAddress(url))
        return url;
    QUrl file = QUrl::fromLocalFile(filePath(url));
    file.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    file.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return file;
}

QUrl shownAddress(const QUrl& url)
{
    return toFileAddress(url);
}

QUrl shownUrl(const QWebEnginePage& page)
{
    return shownAddress(page.url());
}

QString shownText(const QString& text)
{
    const QString prefix = QLatin1String(kScheme) + QLatin1Char(':');
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return text;
    const QUrl address(text);
    return address.isValid() ? shownAddress(address).toString() : text;
}

QString shownInMarkup(const QString& markup)
{
    static const QRegularExpression address(QStringLiteral("%1://[^/\\s\"'<>]*/").arg(QLatin1String(kScheme)),
                                            QRegularExpression::CaseInsensitiveOption);
    return QString(markup).replace(address, QStringLiteral("file:///"));
}

QString shownTitle(const QWebEnginePage& page)
{
    // A file shown whole that gives no title of its own is named by its file's
    // name, as the engine names a file it shows at its file address.
    const QString title = shownText(page.title());
    if (isWholeAddress(page.url()) && title == shownUrl(page).toString())
        return QFileInfo(filePath(page.url())).fileName();
    return title;
}

bool showFileInstead(QWebEnginePage& page, const QUrl& url, bool isMainFrame)
{
    if (!isMainFrame || !isFrameAddress(url) || isTreeAddress(url) || isWholeAddress(url))
        return false;
    QPointer<QWebEnginePage> target(&page);
    const QUrl file = toFileAddress(url);
    QTimer::singleShot(0, &page, [target, file] {
        if (target)
            target->load(file);
    });
    return true;
}

QByteArray passHeader()
{
    return QByteArrayLiteral("X-Velmora-Pass");
}

QByteArray issuePass(const QUrl& url)
{
    const QByteArray pass = QUuid::createUuid().toByteArray(QUuid::Id128);
    QMutexLocker lock(&namesLock);
    passes.insert(pass, passAddress(url));
    passOrder.append(pass);
    while (passOrder.size() > kPassesKept)
        passes.remove(passOrder.takeFirst());
    return pass;
}

bool takePass(const QByteArray& pass, const QUrl& url)
{
    QMutexLocker lock(&namesLock);
    const auto it = passes.find(pass);
    if (pass.isEmpty() || it == passes.end())
        return false;
    const bool matches = *it == passAddress(url);
    if (matches) {
        passes.erase(it);
        passOrder.removeOne(pass);
    }
    return matches;
}

void Handler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    // A request the rule was never asked about (a worker's or a worklet's own,
    // say) gets nothing, whoever makes it.
    if (!takePass(job->requestHeaders().value(passHeader()), url)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    QString root;
    {
        QMutexLocker lock(&namesLock);
        const auto it = names.find(url.host());
        if (it != names.end()) {
            root = it->root;
            it->used = true;
        } else {
            root = trees.value(url.host(), wholes.value(url.host()));
        }
    }
    const QString path = filePath(url);
    const bool whole = isWholeAddress(url);
    // The rule let it through (the pass says so): a file of the tree, one the
    // page's own markup names, or a file the user opened as the whole window.
    if (root.isEmpty() && !whole) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Opened without waiting and looked at as opened: a pipe put under the name
    // since it was looked at would stop the window. A folder the user opened
    // is shown as the listing of its names, read the same way.
    auto* file = new QFile(job);
    if (whole && !TextFile::openRegularFile(path, *file)) {
        const QByteArray listing = folderListing(path);
        if (listing.isEmpty()) {
            job->fail(QFileInfo::exists(path) ? QWebEngineUrlRequestJob::RequestDenied
                                              : QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* listed = new QBuffer(job);
        listed->setData(listing);
        listed->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), listed);
        return;
    }
    if (!file->isOpen() && !TextFile::openRegularFile(path, *file)) {
        job->fail(QFileInfo::exists(path) ? QWebEngineUrlRequestJob::RequestDenied
                                          : QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // A file shown whole runs no scripts (LocalDocuments).
    replyWithFile(job, file, whole ? wholeType(path) : shownType(path), !whole);
}

bool isXmlKind(const QByteArray& type)
{
    const QByteArray name = type.trimmed().toLower();
    return name == "text/xml" || name == "application/xml" || name == "text/xsl" || name.endsWith("+xml");
}

namespace {

// Where the markup at `at` that starts with `open` ends (just past `close`),
// skipping quoted text; -1 when it does not end.
qsizetype pastMarkup(const QByteArray& bytes, qsizetype at, char close)
{
    char quote = 0;
    int depth = 0; // brackets of a document type's own declarations
    for (qsizetype i = at; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == close && depth <= 0) {
            return i + 1;
        }
    }
    return -1;
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (static_cast<unsigned char>(c) >= 0x80);
}

} // namespace

QByteArray withPeerGuard(const QByteArray& bytes)
{
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // What comes before the root element: the declaration, instructions,
    // comments, the document type, white space. Nothing else may.
    while (at < bytes.size()) {
        const char c = bytes.at(at);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (bytes.mid(at, 4) == "<!--") {
            const qsizetype end = bytes.indexOf("-->", at + 4);
            if (end < 0)
                return {};
            at = end + 3;
        } else if (bytes.mid(at, 2) == "<?") {
            const qsizetype end = bytes.indexOf("?>", at + 2);
            if (end < 0)
                return {};
            at = end + 2;
        } else if (bytes.mid(at, 9).toUpper() == "<!DOCTYPE") {
            at = pastMarkup(bytes, at + 9, '>');
            if (at < 0)
                return {};
        } else {
            break;
        }
    }
    if (at + 1 >= bytes.size() || bytes.at(at) != '<' || !isNameStart(bytes.at(at + 1)))
        return {};
    qsizetype nameEnd = at + 1;
    while (nameEnd < bytes.size() && !QByteArrayView(" \t\r\n/>").contains(bytes.at(nameEnd)))
        ++nameEnd;
    const QByteArray name = bytes.mid(at + 1, nameEnd - at - 1);
    const qsizetype tagEnd = pastMarkup(bytes, nameEnd, '>');
    if (tagEnd < 0)
        return {};
    // The root's own attributes run nothing before its children are parsed
    // (its load event comes once they are), so the script goes first inside it.
    QString code = noPeerConnectionsScript() + QStringLiteral("\ndocument.currentScript.remove();\n");
    code.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    const QByteArray guard = "<script xmlns=\"http://www.w3.org/1999/xhtml\"><![CDATA[\n" + code.toUtf8() +
                             "]]></script>";
    QByteArray guarded = bytes;
    if (bytes.at(tagEnd - 2) == '/') // an empty root: it is given the script to hold
        return guarded.replace(tagEnd - 2, 2, ">" + guard + "</" + name + ">");
    return guarded.insert(tagEnd, guard);
}

void replyWithFile(QWebEngineUrlRequestJob* job, QFile* file, const QByteArray& type, bool runsScripts)
{
    // A file larger than the engine may hold (a sparse file of gigabytes) would
    // grow the program without end while the page waits for it.
    const qint64 limit = TextFile::shownFileLimit(QString::fromLatin1(type));
    if (limit >= 0 && file->size() > limit) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // A picture is judged by the suite's one rule for pictures before the engine
    // is handed it: a few bytes whose header states a huge frame, or that cannot
    // fill the frame they state, would have the renderer fill gigabytes.
    QByteArray served;
    if (refusesShownFile(*file, served)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (runsScripts && isXmlKind(type)) {
        file->seek(0);
        served = withPeerGuard(served.isEmpty() ? file->readAll() : served);
        if (served.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
    }
    if (!served.isEmpty()) {
        auto* judged = new QBuffer(job);
        judged->setData(served);
        judged->open(QIODevice::ReadOnly);
        delete file;
        job->reply(type, judged);
        return;
    }
    file->seek(0);
    job->reply(type, file);
}

} // namespace platform::LocalFrames
