#include "platform/webview/localfiles.h"

#include "platform/webview/localframes.h"

#include <QDir>
#include <QFileInfo>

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

// Loads that make a document of their own inside the page.
bool isSubDocument(Type type)
{
    return type == Type::ResourceTypeSubFrame || type == Type::ResourceTypeObject;
}

} // namespace

QString LocalFilesInterceptor::treeOf(const QUrl& page)
{
    if (!page.isLocalFile())
        return QString();
    return realPath(QFileInfo(page.toLocalFile()).absolutePath());
}

bool LocalFilesInterceptor::inTree(const QString& path, const QString& root)
{
    if (root.isEmpty())
        return false;
    const QString folder = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return realPath(path).startsWith(folder);
}

bool LocalFilesInterceptor::allows(const QUrl& request, const QUrl& page, Type type)
{
    if (LocalFrames::isFrameAddress(request)) {
        // Only a local page's sub-documents and what they load, inside its tree;
        // never a page of its own, never for a page from elsewhere.
        const QString path = LocalFrames::filePath(request);
        return type != Type::ResourceTypeMainFrame && isShownLoad(type) && QFileInfo(path).isFile() &&
               inTree(path, treeOf(page));
    }
    if (!request.isLocalFile())
        return true;
    // The page itself: whatever the user opens.
    if (type == Type::ResourceTypeMainFrame)
        return true;
    if (!isShownLoad(type))
        return false;
    const QString path = request.toLocalFile();
    // A folder shown inside a page would be a listing of its files.
    if (isSubDocument(type) && QFileInfo(path).isDir())
        return false;
    return inTree(path, treeOf(page));
}

void LocalFilesInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    const Type type = info.resourceType();
    if (!allows(url, info.firstPartyUrl(), type)) {
        info.block(true);
        return;
    }
    // A sub-document is shown at an address made for it alone, the first time
    // it is asked for at one; reloads and links inside a frame get a new one.
    if (isSubDocument(type) &&
        (url.isLocalFile() || (LocalFrames::isFrameAddress(url) && !LocalFrames::isFresh(url)))) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : LocalFrames::filePath(url);
        QUrl address = LocalFrames::newAddress(path, treeOf(info.firstPartyUrl()));
        address.setQuery(url.query());
        address.setFragment(url.fragment());
        info.redirect(address);
    }
}

} // namespace platform
