#include "platform/webview/copiedaddresses.h"

#include "platform/webview/localframes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QUrl>

#include <memory>

namespace platform::CopiedAddresses {

namespace {

void rewrite(QClipboard* clipboard)
{
    // Another program's clipboard is not read: on X that is a round trip to it,
    // and nothing of the suite's scheme comes from elsewhere.
    if (!clipboard->ownsClipboard() && QGuiApplication::platformName() == QLatin1String("xcb"))
        return;
    const QMimeData* data = clipboard->mimeData();
    if (!data)
        return;
    const QByteArray scheme = QByteArray(LocalFrames::scheme()) + ':';
    bool found = false;
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : data->formats()) {
        QByteArray bytes = data->data(format);
        if (format == QLatin1String("text/uri-list"))
            continue; // given again from the addresses below
        if (bytes.contains(scheme) &&
            (format.startsWith(QLatin1String("text/")) || format.contains(QLatin1String("url")))) {
            bytes = LocalFrames::shownInMarkup(QString::fromUtf8(bytes)).toUtf8();
            found = true;
        }
        copy->setData(format, bytes);
    }
    if (data->hasUrls()) {
        QList<QUrl> urls;
        for (const QUrl& url : data->urls()) {
            const QUrl shown = LocalFrames::shownAddress(url);
            found = found || shown != url;
            urls << shown;
        }
        copy->setUrls(urls);
    }
    if (found)
        clipboard->setMimeData(copy.release());
}

} // namespace

void watch()
{
    static bool watching = false;
    if (watching || !qGuiApp)
        return;
    watching = true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [clipboard] { rewrite(clipboard); });
}

} // namespace platform::CopiedAddresses
