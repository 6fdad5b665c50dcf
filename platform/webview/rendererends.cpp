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
    Notice(QWebEngineView& view, QWebEnginePage& page) : QFrame(&view), page_(&page)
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
            if (page_)
                page_->triggerAction(QWebEnginePage::Reload);
        });
        view.installEventFilter(this);
        hide();
    }

    void say(QWebEnginePage::RenderProcessTerminationStatus status)
    {
        say(QStringLiteral("This page cannot be shown: the process that draws it %1.").arg(reason(status)));
    }

    void say(const QString& why)
    {
        label_->setText(why + QStringLiteral("\nReload shows it again."));
        setGeometry(parentWidget()->rect());
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

private:
    QPointer<QWebEnginePage> page_;
    QLabel* label_ = nullptr;
};

Notice* noticeOf(QWebEnginePage& page, bool make)
{
    QWebEngineView* view = QWebEngineView::forPage(&page);
    if (!view)
        return nullptr;
    for (QObject* child : view->children())
        if (auto* notice = dynamic_cast<Notice*>(child))
            return notice;
    return make ? new Notice(*view, page) : nullptr;
}

} // namespace

void guard(QWebEnginePage& page)
{
    if (page.property("velmoraRendererGuarded").toBool())
        return;
    page.setProperty("velmoraRendererGuarded", true);
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, &page,
                     [&page](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         if (status == QWebEnginePage::NormalTerminationStatus)
                             return;
                         // The bound of memory may have said why first.
                         if (Notice* notice = noticeOf(page, true); notice && notice->isHidden())
                             notice->say(status);
                     });
    // A page past the bound of memory is ended by the bound, which says so once
    // the engine knows (after the notice above is up).
    QObject::connect(&RendererMemory::of(page), &RendererMemory::stopped, &page, [&page](qint64 resident) {
        if (Notice* notice = noticeOf(page, true))
            notice->say(RendererMemory::reason(resident));
    });
    QObject::connect(&page, &QWebEnginePage::loadStarted, &page, [&page] {
        if (Notice* notice = noticeOf(page, false))
            notice->hide();
    });
}

} // namespace platform::RendererEnds
