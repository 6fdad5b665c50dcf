/*
 * Runs a script in a page and rewrites the strings of its answer, down through nested lists and
 * maps, before the caller's callback gets it.
 */
#include "platform/webview/pagescripts.h"

#include "platform/webview/localframes.h"

#include <QVariantList>
#include <QVariantMap>
#include <QWebEnginePage>

namespace platform {

QVariant shownAnswer(const QVariant& answer)
{
    switch (answer.typeId()) {
    case QMetaType::QString:
        return LocalFrames::shownInMarkup(answer.toString());
    case QMetaType::QVariantList: {
        QVariantList items = answer.toList();
        for (QVariant& item : items)
            item = shownAnswer(item);
        return items;
    }
    case QMetaType::QVariantMap: {
        QVariantMap items = answer.toMap();
        // Only values are rewritten; the keys of a map stay as they came.
        for (QVariant& item : items)
            item = shownAnswer(item);
        return items;
    }
    default:
        return answer;
    }
}

void runInPage(QWebEnginePage& page, const QString& code, quint32 world, std::function<void(const QVariant&)> done)
{
    // An empty std::function throws when called, so it is not wrapped in the callback below.
    if (!done) {
        page.runJavaScript(code, world);
        return;
    }
    page.runJavaScript(code, world, [done = std::move(done)](const QVariant& answer) { done(shownAnswer(answer)); });
}

} // namespace platform
