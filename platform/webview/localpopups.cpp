#include "platform/webview/localpopups.h"

#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"
#include "platform/webview/locallinksteps.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace platform::LocalPopups {

namespace {

// Set on the real window while the copy of what was written is on its way.
const char kWrittenCopy[] = "velmoraWrittenCopy";

// Takes every navigation the opener's script gives the window and refuses it,
// handing what may be shown to the real window.
class StandIn : public QWebEnginePage {
public:
    StandIn(QWebEnginePage& target, QWebEnginePage& openerPage, const QUrl& opener)
        : QWebEnginePage(target.profile(), &target), target_(&target), openerPage_(&openerPage), opener_(opener)
    {
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        connect(this, &QWebEnginePage::loadFinished, this, &StandIn::showWritten);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.isEmpty() || url == QUrl(QStringLiteral("about:blank")))
            return false;
        // A file is shown as a page of its own, and so is a web page (a link
        // with a target): the real window has no opener, and what its address
        // carries the page could send by following a link anyway; nothing of
        // another file is the page's to put in it.
        QPointer<QWebEnginePage> target = target_;
        const QUrl shown = LocalFrames::toFileAddress(url);
        if (!LocalFilesInterceptor::needsNetwork(shown)) {
            QTimer::singleShot(0, target, [target, shown] {
                if (target)
                    target->load(shown);
            });
            return false;
        }
        // To the web, though, only where the user's own click (or key, or the
        // engine's menu) on a link of the opener leads: a script of the page
        // may open a window on any click or key of the user's, at an address
        // carrying what the page read. Asked of the opener's own record of
        // that link, which no script of the page reaches; a window the script
        // opened for nothing else stays blank.
        if (!openerPage_) {
            sayRefused(target, shown);
            return false;
        }
        openerPage_->runJavaScript(LocalLinkSteps::takeScript(shown), QWebEngineScript::ApplicationWorld,
                                   [target, shown](const QVariant& linked) {
                                       if (!target)
                                           return;
                                       if (linked.toBool())
                                           target->load(shown);
                                       else
                                           sayRefused(target, shown);
                                   });
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    // A window the script opened for a web page the user did not ask for is
    // not left blank without a word: it says what it was opened for and why
    // it shows nothing, at no address.
    static void sayRefused(const QPointer<QWebEnginePage>& target, const QUrl& to)
    {
        if (!target)
            return;
        const QString address = to.toString(QUrl::FullyEncoded).toHtmlEscaped();
        target->setProperty(kWrittenCopy, true);
        target->setHtml(
            QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Not opened: %1</title></head>"
                           "<body><h1>This window shows nothing</h1><p>A script of a local page opened it for "
                           "<code>%1</code>.</p><p>A local page's script opens no web page but where a link of the "
                           "page that you clicked leads, so nothing was asked of the web.</p></body></html>")
                .arg(address));
    }

    // What the opener's script wrote into the blank stand-in is shown by the
    // real window, as a page of the opener's own folder: the same rules hold
    // for it as for the page that wrote it, and its script cannot reach back.
    void showWritten()
    {
        QPointer<QWebEnginePage> target = target_;
        const QUrl base = opener_;
        toHtml([target, base](const QString& html) {
            static const QString blank = QStringLiteral("<html><head></head><body></body></html>");
            if (!target || QString(html).remove(QLatin1Char('\n')) == blank)
                return;
            target->setProperty(kWrittenCopy, true);
            target->setHtml(html, base);
        });
    }

    QPointer<QWebEnginePage> target_;
    QPointer<QWebEnginePage> openerPage_;
    QUrl opener_;
};

} // namespace

bool keptApart(const QUrl& opener)
{
    return opener.isLocalFile() || LocalFrames::isFrameAddress(opener);
}

bool isWrittenCopy(QWebEnginePage& page, const QUrl& url, bool isMainFrame)
{
    if (!isMainFrame || url.scheme() != QLatin1String("data") || !page.property(kWrittenCopy).toBool())
        return false;
    page.setProperty(kWrittenCopy, QVariant());
    return true;
}

QWebEnginePage* standIn(QWebEnginePage& target, QWebEnginePage& opener)
{
    return new StandIn(target, opener, LocalFrames::toFileAddress(opener.url()));
}

} // namespace platform::LocalPopups
