#include "platform/webview/localdocuments.h"

#include "platform/core/textfile.h"
#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"
#include "platform/webview/rendererends.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineNavigationRequest>
#include <QWebEngineScript>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace platform::LocalDocuments {

namespace {

// Set on a page while it shows the blank page given for a refused first load.
const char kFirstRefusal[] = "velmoraFirstRefusal";

bool isWeb(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

// The ways a page without scripts goes on that only the user takes.
bool isUsers(QWebEngineNavigationRequest::NavigationType type)
{
    switch (type) {
    case QWebEngineNavigationRequest::LinkClickedNavigation:
    case QWebEngineNavigationRequest::TypedNavigation:
    case QWebEngineNavigationRequest::FormSubmittedNavigation:
    case QWebEngineNavigationRequest::BackForwardNavigation:
    case QWebEngineNavigationRequest::ReloadNavigation:
        return true;
    default:
        return false;
    }
}

// Turns the page's scripts off for the local files that may not run them, and
// back on when it goes on to anything else, unless something else turned
// them off meanwhile (a kept note's window runs none). The engine takes a
// changed setting a moment later, after the navigation asked for has started:
// so that navigation is refused and asked for again once the setting holds.
class Guard : public QObject {
public:
    explicit Guard(QWebEnginePage& page) : QObject(&page), page_(&page)
    {
        connect(&page, &QWebEnginePage::navigationRequested, this, &Guard::requested);
        connect(&page, &QWebEnginePage::loadFinished, this, &Guard::finished);
    }

private:
    void requested(QWebEngineNavigationRequest& request)
    {
        if (!request.isMainFrame())
            return;
        QWebEngineSettings& settings = *page_->settings();
        const QUrl url = request.url();
        // A local page may be asked for at an address of the suite's local scheme.
        const QUrl file = LocalFrames::toFileAddress(url);
        // A file the engine may not read or hold (a pipe, a device, a file of
        // gigabytes), however the window was sent to it: the window says why.
        if (file.isLocalFile()) {
            const QString path = LocalFilesInterceptor::localPath(file);
            const QString why =
                LocalFilesInterceptor::refusal(path, QWebEngineUrlRequestInfo::ResourceTypeMainFrame);
            if (!why.isEmpty()) {
                request.reject();
                const QString text =
                    QStringLiteral("The file %1 is not shown: %2").arg(QDir::toNativeSeparators(path), why);
                say(text);
                // A window that has shown nothing yet draws nothing of the empty
                // document it starts with, whatever is written into it: the engine
                // draws a window's page only once a load was made there. So the
                // window is given a blank page, and the reason is said there too.
                if (page_->history()->count() == 0) {
                    pendingReason_ = text;
                    blankReason_ = text;
                    page_->setProperty(kFirstRefusal, true);
                    QPointer<QWebEnginePage> page = page_;
                    QTimer::singleShot(0, page_, [page] {
                        if (page)
                            page->load(QUrl(QStringLiteral("about:blank")));
                    });
                }
                return;
            }
        }
        // Any other page asked for takes the place of a reason still to be said.
        if (url != QUrl(QStringLiteral("about:blank")))
            pendingReason_.clear();
        const bool scriptless = file.isLocalFile() && !runsScripts(LocalFilesInterceptor::localPath(file));
        // Asked for again, a navigation is the window's own, which the engine
        // lets reach the web: a document without scripts that sends itself to
        // the web (a refresh of its own) goes nowhere, as a local page's
        // script would not; the user's click, typed address, Back and Forward
        // go on.
        if (!scriptless && turnedOff_ && isWeb(url) && !isUsers(request.navigationType())) {
            request.reject();
            return;
        }
        if (scriptless && settings.testAttribute(QWebEngineSettings::JavascriptEnabled)) {
            settings.setAttribute(QWebEngineSettings::JavascriptEnabled, false);
            turnedOff_ = true;
        } else if (!scriptless && turnedOff_) {
            settings.setAttribute(QWebEngineSettings::JavascriptEnabled, true);
            turnedOff_ = false;
        } else {
            return;
        }
        request.reject();
        // The settings take effect on a timer of no delay started by the
        // change; one started after it runs after it.
        const bool inHistory = request.navigationType() == QWebEngineNavigationRequest::BackForwardNavigation;
        const QWebEngineHistoryItem item = page_->history()->currentItem();
        QPointer<QWebEnginePage> page = page_;
        QTimer::singleShot(0, page_, [page, url, inHistory, item] {
            if (!page)
                return;
            if (inHistory && item.isValid() && item.url() == url)
                page->history()->goToItem(item);
            else
                page->load(url);
        });
    }

    // Said in the page shown, by a script of the suite's own (a window takes no
    // page of its own making from outside): the page the user left gives way to
    // the reason.
    void say(const QString& text)
    {
        const QByteArray literal = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        page_->runJavaScript(
            QStringLiteral("(() => { const b = document.createElement('body');"
                           " const p = document.createElement('p'); p.textContent = %1[0];"
                           " b.appendChild(p); if (document.body) document.body.replaceWith(b);"
                           " else document.documentElement.appendChild(b); document.title = 'Not shown'; })()")
                .arg(QString::fromUtf8(literal)),
            QWebEngineScript::ApplicationWorld);
    }

    // The blank page given to a window refused its first load is there: the
    // reason is said where the view draws it.
    void finished(bool)
    {
        const bool blank = page_->url() == QUrl(QStringLiteral("about:blank"));
        if (blank && !pendingReason_.isEmpty()) {
            say(pendingReason_);
            pendingReason_.clear();
            return;
        }
        if (blankReason_.isEmpty())
            return;
        QWebEngineHistory& history = *page_->history();
        // The blank page reloaded: it still stands for the page refused.
        if (blank && history.currentItemIndex() == 0) {
            say(blankReason_);
            return;
        }
        // A page of the user's is shown: the blank page was none, and no step
        // Back leads to it (the window had shown nothing before).
        blankReason_.clear();
        page_->setProperty(kFirstRefusal, QVariant());
        if (history.count() == 2 && history.currentItemIndex() == 1 &&
            history.itemAt(0).url() == QUrl(QStringLiteral("about:blank")))
            history.clear();
    }

    QWebEnginePage* page_;
    bool turnedOff_ = false;
    QString pendingReason_;
    // The reason the blank page given to a window refused its first load stands
    // for, while that page is the only one the window has shown.
    QString blankReason_;
};

} // namespace

bool showsFirstRefusal(const QWebEnginePage& page)
{
    return page.property(kFirstRefusal).toBool() &&
           (page.url().isEmpty() || page.url() == QUrl(QStringLiteral("about:blank")));
}

bool runsScripts(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    return shownKind(path).inherits(QStringLiteral("text/html"));
}

QMimeType shownKind(const QString& path)
{
    // By the name, as the engine takes a local file: a page of HTML written
    // as XHTML (its first line says so) is still a page of HTML by its name,
    // and shows as one. Only a name that tells nothing leaves it to what the
    // file holds.
    const QMimeType byName = platform::TextFile::typeOf(path, QMimeDatabase::MatchExtension);
    return byName.isDefault() ? platform::TextFile::typeOf(path) : byName;
}

void guard(QWebEnginePage& page)
{
    if (page.property("velmoraScriptsGuarded").toBool())
        return;
    page.setProperty("velmoraScriptsGuarded", true);
    new Guard(page);
    // Every window's page gets this guard: a renderer's end is said there too.
    RendererEnds::guard(page);
    // The engine's own saving of a link, a picture or the page fetches it again
    // at the address the view shows a local page's file at, which nothing but
    // the view may read, and fails: the view's menu offers none of them for a
    // local page (the window's own Save As saves the page). Its view of the
    // page's source opens a window at the engine's source address of that same
    // address, which the window shows as the page itself again: not offered
    // either.
    QObject::connect(&page, &QWebEnginePage::urlChanged, &page, [&page](const QUrl& url) {
        const bool local = LocalFrames::shownAddress(url).isLocalFile();
        for (const QWebEnginePage::WebAction action :
             {QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::SavePage, QWebEnginePage::DownloadImageToDisk,
              QWebEnginePage::DownloadMediaToDisk, QWebEnginePage::ViewSource}) {
            if (QAction* item = page.action(action))
                item->setVisible(!local);
        }
    });
}

} // namespace platform::LocalDocuments
