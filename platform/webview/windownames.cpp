#include "platform/webview/windownames.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QWebEngineHistory>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace platform::WindowNames {

namespace {

const char kScriptName[] = "velmora-name-arrivals";

// The origins, by profile, a page of the suite is on its way to from a page of
// another site (or from a local page): a document of such an origin drops the
// window's name as it is made, before any script of it runs. Each origin is
// counted once for each page on its way there. Only touched on the thread of
// the windows.
QHash<QWebEngineProfile*, QHash<QString, int>>& arrivals()
{
    static QHash<QWebEngineProfile*, QHash<QString, int>> byProfile;
    return byProfile;
}

bool isWeb(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// An address's origin as a document's script reads it (location.origin).
QString originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const int port = url.port();
    const int usual = scheme == QLatin1String("https") ? 443 : 80;
    QString origin = scheme + QLatin1String("://") + host;
    if (port >= 0 && port != usual)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

bool sameSite(const QUrl& a, const QUrl& b)
{
    return isWeb(a) && isWeb(b) && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host(QUrl::FullyEncoded).compare(b.host(QUrl::FullyEncoded), Qt::CaseInsensitive) == 0;
}

// Puts the profile's start script in step with its arrivals. The engine hands
// a changed script of the profile to every page process over the same channel
// as the navigations it sends them later, so a document that commits after
// this call runs the script as it stands now.
void publish(QWebEngineProfile& profile)
{
    QWebEngineScriptCollection& scripts = *profile.scripts();
    for (const QWebEngineScript& old : scripts.find(QLatin1String(kScriptName)))
        scripts.remove(old);
    const QHash<QString, int> origins = arrivals().value(&profile);
    if (origins.isEmpty())
        return;
    QJsonArray list;
    for (auto it = origins.cbegin(); it != origins.cend(); ++it)
        list.append(it.key());
    QWebEngineScript script;
    script.setName(QLatin1String(kScriptName));
    script.setSourceCode(QStringLiteral("(() => {\n  const arrivals = %1;\n"
                                        "  if (arrivals.includes(location.origin))\n    window.name = '';\n})();")
                             .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

// What one page holds of its profile's arrivals.
class Guard : public QObject {
public:
    explicit Guard(QWebEnginePage& page) : QObject(&page), page_(&page), profile_(page.profile())
    {
        connect(&page, &QWebEnginePage::navigationRequested, this, &Guard::requested);
        connect(&page, &QWebEnginePage::loadFinished, this, &Guard::finished);
    }
    ~Guard() override { release(); }

private:
    void requested(QWebEngineNavigationRequest& request)
    {
        if (!request.isMainFrame())
            return;
        release();
        const QUrl target = request.url();
        // The page shown is the history's current one, except on the way Back
        // or Forward, which has moved the history already: then it is the one
        // whose load ended last, unless another was asked for since (the user
        // went on before it ended, or that load was given up), so the name goes
        // on only when both are of the target's site.
        const bool fromSameSite = request.navigationType() == QWebEngineNavigationRequest::BackForwardNavigation
                                      ? sameSite(shown_, target) && sameSite(asked_, target)
                                      : sameSite(page_->history()->currentItem().url(), target);
        asked_ = target;
        // A window a page opened has the name its opener gave it; a local
        // page's script opens none that shows its page (see LocalPopups).
        if (!isWeb(target) || page_->history()->count() == 0 || fromSameSite)
            return;
        held_ = originOf(target);
        ++arrivals()[profile_][held_];
        if (profile_)
            publish(*profile_);
    }

    // Once the page shown is of the origin held, its document has been made.
    void finished()
    {
        shown_ = page_->history()->currentItem().url();
        if (!held_.isEmpty() && isWeb(shown_) && originOf(shown_) == held_)
            release();
    }

    void release()
    {
        if (held_.isEmpty())
            return;
        auto profile = arrivals().find(profile_);
        if (profile != arrivals().end()) {
            auto it = profile->find(held_);
            if (it != profile->end() && --it.value() <= 0)
                profile->erase(it);
            if (profile->isEmpty())
                arrivals().erase(profile);
        }
        held_.clear();
        if (profile_)
            publish(*profile_);
    }

    QWebEnginePage* page_;
    QPointer<QWebEngineProfile> profile_;
    QString held_;
    QUrl shown_;
    QUrl asked_;
};

} // namespace

void guard(QWebEnginePage& page)
{
    if (page.property("velmoraNameGuarded").toBool())
        return;
    page.setProperty("velmoraNameGuarded", true);
    new Guard(page);
}

} // namespace platform::WindowNames
