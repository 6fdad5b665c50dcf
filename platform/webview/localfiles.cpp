#include "platform/webview/localfiles.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

// The real path of an existing file or folder (links followed), else the
// cleaned path, so that a link inside the tree cannot lead out of it.
QString realPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool isInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(root);
}

} // namespace

bool LocalFilesInterceptor::allows(const QUrl& request, const QUrl& page, QWebEngineUrlRequestInfo::ResourceType type)
{
    if (!request.isLocalFile())
        return true;
    using Type = QWebEngineUrlRequestInfo::ResourceType;
    // The page itself: whatever the user opens.
    if (type == Type::ResourceTypeMainFrame)
        return true;
    switch (type) {
    case Type::ResourceTypeSubFrame:
    case Type::ResourceTypeStylesheet:
    case Type::ResourceTypeScript:
    case Type::ResourceTypeImage:
    case Type::ResourceTypeFontResource:
    case Type::ResourceTypeObject:
    case Type::ResourceTypeMedia:
    case Type::ResourceTypeFavicon:
        break;
    default:
        // Reads by script (fetch, XMLHttpRequest, workers, beacons) get no file.
        return false;
    }
    if (!page.isLocalFile())
        return false;
    const QString folder = realPath(QFileInfo(page.toLocalFile()).absolutePath());
    return isInside(realPath(request.toLocalFile()), folder);
}

void LocalFilesInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!allows(info.requestUrl(), info.firstPartyUrl(), info.resourceType()))
        info.block(true);
}

} // namespace platform
