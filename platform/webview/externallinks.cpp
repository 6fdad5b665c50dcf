/*
 * Sends navigations the engine cannot show to the desktop's open. A Guard, owned by its page as a
 * child object, hears the page's navigation requests, lets those isShownByEngine accepts go on and
 * rejects the rest. A queued call then opens the rejected address, and a failure goes to the
 * caller's callback or, without one, to a message box.
 */
#include "platform/webview/externallinks.h"

#include "platform/gui/desktopopen.h"
#include "platform/widgets/messagebox.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

namespace platform::ExternalLinks {

bool isShownByEngine(const QUrl& url)
{
    static const QStringList engineSchemes{
        QStringLiteral("http"),  QStringLiteral("https"),       QStringLiteral("ftp"),
        QStringLiteral("file"),  QStringLiteral("data"),        QStringLiteral("blob"),
        QStringLiteral("about"), QStringLiteral("javascript"),  QStringLiteral("qrc"),
        QStringLiteral("ws"),    QStringLiteral("wss"),         QStringLiteral("filesystem"),
        QStringLiteral("chrome"), QStringLiteral("view-source"), QStringLiteral("devtools"),
    };
    const QString scheme = url.scheme().toLower();
    // An address with no scheme stays with the engine. For tel:555 the list has no match and
    // schemeByName gives back a scheme with an empty name, so the answer is false.
    if (scheme.isEmpty() || engineSchemes.contains(scheme))
        return true;
    // A scheme a part of the suite registered with the engine is shown by it.
    return !QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

namespace {

class Guard : public QObject {
public:
    Guard(QWebEnginePage& page, Refusal refused) : QObject(&page), page_(&page), refused_(std::move(refused))
    {
        connect(&page, &QWebEnginePage::navigationRequested, this, &Guard::requested);
    }

private:
    void requested(QWebEngineNavigationRequest& request)
    {
        // Copied out, since the request belongs to the engine's call and the queued lambda runs
        // after it.
        const QUrl url = request.url();
        if (isShownByEngine(url))
            return;
        request.reject();
        // Told after the engine's call has returned: a message box's own event
        // loop must not run inside it.
        QPointer<Guard> self = this;
        QTimer::singleShot(0, this, [self, url] {
            if (self)
                self->handOver(url);
        });
    }

    void handOver(const QUrl& url)
    {
        const LaunchResult opened = openWithDesktop(url.toString(QUrl::FullyEncoded));
        if (opened)
            return;
        if (refused_) {
            refused_(opened.error);
            return;
        }
        // The box has no parent when the page is gone or sits in no view.
        showMessage(page_ ? QWebEngineView::forPage(page_) : nullptr, QGuiApplication::applicationDisplayName(),
                    opened.error, MsgButtons::Ok, MsgIcon::Information);
    }

    QPointer<QWebEnginePage> page_;
    Refusal refused_;
};

} // namespace

void guard(QWebEnginePage& page, Refusal refused)
{
    // A second Guard would open each address twice; a repeated call therefore changes nothing, and
    // the first callback stays.
    if (page.property("velmoraExternalLinksGuarded").toBool())
        return;
    page.setProperty("velmoraExternalLinksGuarded", true);
    new Guard(page, std::move(refused));
}

} // namespace platform::ExternalLinks
