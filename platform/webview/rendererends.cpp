/*
 * Covers a web view with a notice when its page's render process ends early, and hides it when a
 * load starts. guard() connects the page's signals to this, and both sources of words, the
 * termination status and the memory bound, pass through sayOver() to say(). The notice is a child
 * of the view and is looked up among its children each time, so one is reused and the latest text
 * and reload action replace those before.
 */
#include "platform/webview/rendererends.h"

#include "platform/webview/renderermemory.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace platform::RendererEnds {

namespace {

// Gives the end of the sentence in endedWords(), as in "the process that draws it crashed."
QString reason(QWebEnginePage::RenderProcessTerminationStatus status)
{
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("crashed");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("was ended (the system may have run out of memory for it)");
    default:
        return QStringLiteral("ended unexpectedly");
    }
}

// The notice over a view: fills it, and follows its size.
class Notice : public QFrame {
public:
    explicit Notice(QWebEngineView& view) : QFrame(&view)
    {
        setObjectName(QStringLiteral("RendererEnded"));
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("RendererEndedReason"));
        label_->setWordWrap(true);
        label_->setAlignment(Qt::AlignCenter);
        auto* reload = new QPushButton(QStringLiteral("&Reload"), this);
        reload->setObjectName(QStringLiteral("RendererEndedReload"));
        layout->addStretch();
        layout->addWidget(label_);
        layout->addWidget(reload, 0, Qt::AlignHCenter);
        layout->addStretch();
        connect(reload, &QPushButton::clicked, this, [this] {
            // context_ turns null when its object is destroyed; the action may refer to that
            // object, as sayOver()'s does to the page, so it must not run then.
            if (context_ && reload_)
                reload_();
        });
        view.installEventFilter(this);
        // Hidden explicitly, since a child made before its view is first shown would otherwise
        // appear together with it.
        QFrame::hide();
    }

    void say(const QString& text, QObject* context, std::function<void()> reload)
    {
        context_ = context;
        reload_ = std::move(reload);
        label_->setText(text);
        // No layout of the view places the notice, so its size is set here and again at each
        // resize.
        setGeometry(parentWidget()->rect());
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The filter only watches; returning true would keep the resize from the view itself.
        return false;
    }

private:
    QPointer<QObject> context_;
    std::function<void()> reload_;
    QLabel* label_ = nullptr;
};

Notice* noticeOf(QWebEngineView& view, bool make)
{
    // Notice declares no Q_OBJECT, so qobject_cast could not tell it from another QFrame; hence
    // dynamic_cast.
    for (QObject* child : view.children())
        if (auto* notice = dynamic_cast<Notice*>(child))
            return notice;
    return make ? new Notice(view) : nullptr;
}

// What guard() says over the page's view, with a Reload of the page.
void sayOver(QWebEnginePage& page, const QString& why)
{
    if (QWebEngineView* view = QWebEngineView::forPage(&page))
        say(*view, why + QStringLiteral("\nReload shows it again."), &page,
            [&page] { page.triggerAction(QWebEnginePage::Reload); });
}

bool shown(QWebEnginePage& page)
{
    QWebEngineView* view = QWebEngineView::forPage(&page);
    const Notice* notice = view ? noticeOf(*view, false) : nullptr;
    // isHidden() rather than isVisible(): a notice put up in a view that is itself off screen
    // still counts.
    return notice && !notice->isHidden();
}

} // namespace

void guard(QWebEnginePage& page)
{
    // The mark is kept on the page, so a second call does not connect everything twice.
    if (page.property("velmoraRendererGuarded").toBool())
        return;
    page.setProperty("velmoraRendererGuarded", true);
    // Connected before RendererMemory::of() below can make its watcher, so with a new watcher this
    // runs first and the bound's words then replace the text. If the watcher was there earlier,
    // the bound speaks first and shown() keeps its words.
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, &page,
                     [&page](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         if (status == QWebEnginePage::NormalTerminationStatus)
                             return;
                         // The bound of memory may have said why first.
                         if (!shown(page))
                             sayOver(page, endedWords(status));
                     });
    // A page past the bound of memory is ended by the bound, which says so once
    // the engine knows (after the notice above is up).
    QObject::connect(&RendererMemory::of(page), &RendererMemory::stopped, &page, [&page](qint64 resident) {
        sayOver(page, RendererMemory::reason(resident, RendererMemory::of(page).bound()));
    });
    QObject::connect(&page, &QWebEnginePage::loadStarted, &page, [&page] {
        if (QWebEngineView* view = QWebEngineView::forPage(&page))
            hide(*view);
    });
}

QString endedWords(QWebEnginePage::RenderProcessTerminationStatus status)
{
    return QStringLiteral("This page cannot be shown: the process that draws it %1.").arg(reason(status));
}

void say(QWebEngineView& view, const QString& text, QObject* context, std::function<void()> reload)
{
    noticeOf(view, true)->say(text, context, std::move(reload));
}

void hide(QWebEngineView& view)
{
    // Asks without making one, so an ordinary load creates no notice.
    if (Notice* notice = noticeOf(view, false))
        notice->hide();
}

} // namespace platform::RendererEnds
