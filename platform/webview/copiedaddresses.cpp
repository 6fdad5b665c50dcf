#include "platform/webview/copiedaddresses.h"

#include "platform/webview/localframes.h"

#include <QClipboard>
#include <QDrag>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QWebEngineView>

#include <memory>

namespace platform::CopiedAddresses {

namespace {

bool isOfScheme(const QUrl& url)
{
    return url.scheme().compare(QLatin1String(LocalFrames::scheme()), Qt::CaseInsensitive) == 0;
}

// The picture a dragged piece of markup shows, when it is one of a local page:
// the engine hands a dragged picture over as a copy of its bytes in a temporary
// folder of its own, which goes with the view.
QUrl draggedPicture(const QString& markup)
{
    static const QRegularExpression picture(QStringLiteral("^\\s*<img\\b[^>]*\\bsrc=\"([^\"]*)\""),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = picture.match(markup);
    if (!match.hasMatch())
        return QUrl();
    const QUrl source(match.captured(1).replace(QLatin1String("&amp;"), QLatin1String("&")));
    return isOfScheme(source) ? source : QUrl();
}

// `data` as it must leave the program: every address of the scheme in it as
// the file address it stands for. Nothing when it holds none.
std::unique_ptr<QMimeData> shownData(const QMimeData& data)
{
    const QByteArray scheme = QByteArray(LocalFrames::scheme()) + ':';
    bool found = false;
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : data.formats()) {
        QByteArray bytes = data.data(format);
        if (format == QLatin1String("text/uri-list"))
            continue; // given again from the addresses below
        if (bytes.contains(scheme) &&
            (format.startsWith(QLatin1String("text/")) || format.contains(QLatin1String("url")))) {
            bytes = LocalFrames::shownInMarkup(QString::fromUtf8(bytes)).toUtf8();
            found = true;
        }
        copy->setData(format, bytes);
    }
    if (data.hasUrls()) {
        const QUrl picture = data.hasHtml() ? draggedPicture(data.html()) : QUrl();
        const QString pictureName = QFileInfo(LocalFrames::toFileAddress(picture).toLocalFile()).fileName();
        QList<QUrl> urls;
        for (const QUrl& url : data.urls()) {
            QUrl shown = LocalFrames::shownAddress(url);
            // The engine's copy of the picture's bytes stands for the picture's own file.
            if (picture.isValid() && url.isLocalFile() && QFileInfo(url.toLocalFile()).fileName() == pictureName)
                shown = LocalFrames::toFileAddress(picture);
            found = found || shown != url;
            urls << shown;
        }
        copy->setUrls(urls);
    }
    return found ? std::move(copy) : nullptr;
}

void rewrite(QClipboard* clipboard)
{
    // Another program's clipboard is not read: on X that is a round trip to it,
    // and nothing of the suite's scheme comes from elsewhere.
    if (!clipboard->ownsClipboard() && QGuiApplication::platformName() == QLatin1String("xcb"))
        return;
    const QMimeData* data = clipboard->mimeData();
    if (!data)
        return;
    if (std::unique_ptr<QMimeData> shown = shownData(*data))
        clipboard->setMimeData(shown.release());
}

// A drag a web view starts carries the engine's data to whatever window it is
// dropped on, in this program or another. The view makes the drag (a child of
// its own) and runs it at once, so its data is mended from the drag's own
// event loop, before any window can ask for it; the data is the view's, so it
// is mended in place.
void mendDrags(QObject* view)
{
    for (QDrag* drag : view->findChildren<QDrag*>(Qt::FindDirectChildrenOnly)) {
        QMimeData* data = drag->mimeData();
        if (!data)
            continue;
        if (std::unique_ptr<QMimeData> shown = shownData(*data))
            for (const QString& format : shown->formats())
                data->setData(format, shown->data(format));
    }
}

class DragWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && qobject_cast<QWebEngineView*>(watched)) {
            QPointer<QObject> view(watched);
            QMetaObject::invokeMethod(
                watched,
                [view] {
                    if (view)
                        mendDrags(view);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

void watch()
{
    static bool watching = false;
    if (watching || !qGuiApp)
        return;
    watching = true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [clipboard] { rewrite(clipboard); });
    qGuiApp->installEventFilter(new DragWatch(qGuiApp));
}

} // namespace platform::CopiedAddresses
