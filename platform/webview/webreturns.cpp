#include "platform/webview/webreturns.h"

#include "platform/webview/localfiles.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <optional>

namespace platform::WebReturns {

namespace {

bool isWeb(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

class Guard : public QObject {
public:
    explicit Guard(QWebEnginePage& page) : QObject(&page), page_(&page)
    {
        connect(&page, &QWebEnginePage::navigationRequested, this, &Guard::requested);
        // Connected as the page is made, before any window's own handlers, so
        // that a load reported finished has already settled the step.
        connect(&page, &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
        connect(&page, &QWebEnginePage::loadFinished, this, &Guard::finished);
        connect(&page, &QWebEnginePage::renderProcessTerminated, this, [this] { loading_ = false; });
    }
    ~Guard() override
    {
        if (step_ != Step::None)
            LocalFilesInterceptor::holdWebForLocalPages(false);
    }

private:
    // Where a step back to the web stands while the page may reach the web.
    enum class Step {
        None,
        Waiting, // refused once; asked for again when the page has no load under way
        Asked, // asked for again; the engine has not yet let it start
        Going, // under way: the next load the page reports finished is its end
    };

    void requested(QWebEngineNavigationRequest& request)
    {
        if (!request.isMainFrame())
            return;
        QWebEngineSettings& settings = *page_->settings();
        const bool inHistory = request.navigationType() == QWebEngineNavigationRequest::BackForwardNavigation;
        if (step_ != Step::None) {
            // Only the return asked for goes while the rule is open; the user
            // asking for it again while it waits changes nothing.
            if (inHistory && request.url() == target_) {
                if (step_ == Step::Waiting) {
                    request.reject();
                } else {
                    step_ = Step::Going;
                }
                return;
            }
            request.reject();
            close();
            return;
        }
        if (!inHistory || !isWeb(request.url()) ||
            settings.testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls))
            return;
        // The engine takes a changed setting a moment later, after the
        // navigation asked for has started: so that navigation is refused and
        // asked for again once the setting holds (a timer of no delay started
        // after the change runs after it).
        request.reject();
        open(page_->history()->currentItem());
    }

public:
    // A step of the window's own to the given page of its history: to the web
    // it opens the rule first and goes once the setting holds, as a refused
    // step is asked for again; anything else goes at once.
    void go(const QWebEngineHistoryItem& item, std::optional<QWebEnginePage::WebAction> action)
    {
        // The user's new step ends one still under way, as another of their
        // navigations would, instead of being refused as a script's would.
        close();
        if (step_ == Step::None && item.isValid() && isWeb(item.url()) &&
            !page_->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls)) {
            open(item);
            return;
        }
        if (action)
            page_->triggerAction(*action);
        else
            page_->history()->goToItem(item);
    }

    // A step refused and not yet asked for again has a load reported failed
    // that is not the step's end.
    [[nodiscard]] bool refused() const { return step_ == Step::Waiting || step_ == Step::Asked; }

private:
    void open(const QWebEngineHistoryItem& item)
    {
        LocalFilesInterceptor::holdWebForLocalPages(true);
        page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        step_ = Step::Waiting;
        target_ = item.url();
        item_ = item;
        askWhenIdle();
    }

    // The engine reports one load at a time: a step started while the page
    // still loads (the local page gone back to, or the refused step itself) is
    // folded into that load, whose end is reported before the step has ended,
    // and the step's own end is then never reported. So the step is asked for
    // again only once the page has no load under way, and its end is the next
    // load the page reports finished.
    void finished()
    {
        loading_ = false;
        if (step_ == Step::Asked || step_ == Step::Going) {
            close();
        } else if (step_ == Step::Waiting) {
            askWhenIdle();
        }
    }

    // On the next turn of the event loop, by when a load the engine has just
    // started (the refused step's own) has been reported, unless a load is
    // then under way: its end asks again.
    void askWhenIdle()
    {
        QPointer<Guard> self = this;
        QTimer::singleShot(0, page_, [self] {
            if (self && !self->loading_)
                self->askAgain();
        });
    }

    void askAgain()
    {
        if (step_ != Step::Waiting)
            return;
        if (!item_ || !item_->isValid() || item_->url() != target_) {
            close();
            return;
        }
        step_ = Step::Asked;
        page_->history()->goToItem(*item_);
    }

    // Ends the step. The engine takes the setting back a moment later (a
    // timer of its own): until then a local page could still reach the web,
    // so the hold ends on a timer of no delay started after the change.
    void close()
    {
        if (step_ == Step::None)
            return;
        step_ = Step::None;
        target_.clear();
        item_.reset();
        page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        auto* release = new QTimer(QCoreApplication::instance());
        release->setSingleShot(true);
        QObject::connect(release, &QTimer::timeout, release, [release] {
            LocalFilesInterceptor::holdWebForLocalPages(false);
            release->deleteLater();
        });
        release->start(0);
    }

    QWebEnginePage* page_;
    Step step_ = Step::None;
    // Whether the page has reported a load started and not yet its end.
    bool loading_ = false;
    QUrl target_;
    // The page of the window's history the step goes to.
    std::optional<QWebEngineHistoryItem> item_;
};

} // namespace

void guard(QWebEnginePage& page)
{
    if (page.property("velmoraReturnsGuarded").toBool())
        return;
    page.setProperty("velmoraReturnsGuarded", true);
    new Guard(page);
}

namespace {

Guard* guardOf(const QWebEnginePage& page)
{
    for (QObject* child : page.children()) {
        if (auto* guard = dynamic_cast<Guard*>(child))
            return guard;
    }
    return nullptr;
}

void step(QWebEnginePage& page, const QWebEngineHistoryItem& item, std::optional<QWebEnginePage::WebAction> action)
{
    if (Guard* guard = guardOf(page))
        guard->go(item, action);
    else if (action)
        page.triggerAction(*action);
    else
        page.history()->goToItem(item);
}

} // namespace

void goBack(QWebEnginePage& page)
{
    if (page.history()->canGoBack())
        step(page, page.history()->backItem(), QWebEnginePage::Back);
}

void goForward(QWebEnginePage& page)
{
    if (page.history()->canGoForward())
        step(page, page.history()->forwardItem(), QWebEnginePage::Forward);
}

void goTo(QWebEnginePage& page, const QWebEngineHistoryItem& item)
{
    if (item.isValid())
        step(page, item, std::nullopt);
}

bool refusedLoad(const QWebEnginePage& page)
{
    const Guard* guard = guardOf(page);
    return guard && guard->refused();
}

} // namespace platform::WebReturns
