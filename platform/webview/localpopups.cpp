#include "platform/webview/localpopups.h"

#include "platform/webview/localframes.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace platform::LocalPopups {

namespace {

// Takes every navigation the opener's script gives the window and refuses it,
// handing what may be shown to the real window.
class StandIn : public QWebEnginePage {
public:
    explicit StandIn(QWebEnginePage& target) : QWebEnginePage(target.profile(), &target), target_(&target)
    {
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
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
        QTimer::singleShot(0, target, [target, shown] {
            if (target)
                target->load(shown);
        });
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QPointer<QWebEnginePage> target_;
};

} // namespace

bool keptApart(const QUrl& opener)
{
    return opener.isLocalFile() || LocalFrames::isFrameAddress(opener);
}

QWebEnginePage* standIn(QWebEnginePage& target)
{
    return new StandIn(target);
}

} // namespace platform::LocalPopups
