#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
#include <optional>

namespace testenv {

// Runs `code` in script world `world` of `page` and waits up to `waitMs` for its
// answer; nothing when none came. The answer's state is shared with the call
// back, so an answer arriving after the wait gave up lands nowhere harmful.
inline std::optional<QVariant> runPageScript(QWebEnginePage* page, const QString& code, quint32 world, int waitMs)
{
    struct Answer {
        QVariant value;
        bool done = false;
        QEventLoop loop;
    };
    auto answer = std::make_shared<Answer>();
    QTimer::singleShot(waitMs, &answer->loop, &QEventLoop::quit);
    page->runJavaScript(code, world, [answer](const QVariant& v) {
        answer->value = v;
        answer->done = true;
        answer->loop.quit();
    });
    if (!answer->done)
        answer->loop.exec();
    if (!answer->done)
        return std::nullopt;
    return answer->value;
}

} // namespace testenv
