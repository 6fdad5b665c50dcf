#include "platform/webview/localframes.h"

#include "platform/core/textfile.h"
#include "platform/webview/localfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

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

// What a file shows as: what it is, when a web view shows that; else its text,
// so that a file of unknown kind is shown rather than offered as a download.
QByteArray shownType(const QString& path)
{
    const QMimeType type = TextFile::typeOf(path);
    const QString name = type.name();
    if (name.startsWith(QLatin1String("text/")) || name.startsWith(QLatin1String("image/")) ||
        name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/")) ||
        type.inherits(QStringLiteral("application/xhtml+xml")) || type.inherits(QStringLiteral("application/xml")))
        return name.toLatin1();
    return QByteArrayLiteral("text/plain");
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

bool isFresh(const QUrl& url)
{
    QMutexLocker lock(&namesLock);
    const auto it = names.constFind(url.host());
    return it != names.cend() && !it->used;
}

QUrl toFileAddress(const QUrl& url)
{
    return isFrameAddress(url) ? QUrl::fromLocalFile(filePath(url)) : url;
}

bool showFileInstead(QWebEnginePage& page, const QUrl& url, bool isMainFrame)
{
    if (!isMainFrame || !isFrameAddress(url))
        return false;
    QPointer<QWebEnginePage> target(&page);
    const QUrl file = toFileAddress(url);
    QTimer::singleShot(0, &page, [target, file] {
        if (target)
            target->load(file);
    });
    return true;
}

void Handler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    QString root;
    {
        QMutexLocker lock(&namesLock);
        const auto it = names.find(url.host());
        if (it != names.end()) {
            root = it->root;
            it->used = true;
        }
    }
    const QString path = filePath(url);
    const QFileInfo info(path);
    if (root.isEmpty() || !info.isFile() || !LocalFilesInterceptor::inTree(path, root)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // A pipe put under the name since it was looked at would stop the window.
    auto* file = new QFile(job);
    if (!TextFile::openRegularFile(path, *file)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    job->reply(shownType(path), file);
}

} // namespace platform::LocalFrames
