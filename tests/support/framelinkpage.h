#pragma once

#include "tests/support/pagescript.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <functional>

namespace testenv {

// A local page whose frame, 300 pixels high at the top of the page, is a link
// to a web address (the frame's script names its window after its own file),
// for the user to click in any web view of the suite.
class FrameLinkPage {
public:
    // Writes page.html and its frame inner.html into `folder`; `target` is the
    // link's target attribute, or none.
    FrameLinkPage(const QString& folder, const QString& to, const char* target = "_top")
        : path_(QDir(folder).filePath(QStringLiteral("page.html")))
    {
        const QByteArray named = target ? QByteArray(" target=\"") + target + "\"" : QByteArray();
        valid_ = write(path_, "<!DOCTYPE html>\n<html><body style=\"margin: 0\">\n<iframe src=\"inner.html\" "
                              "style=\"border: 0; width: 100%; height: 300px\"></iframe>\n</body></html>\n") &&
                 write(QDir(folder).filePath(QStringLiteral("inner.html")),
                       "<!DOCTYPE html>\n<html><body style=\"margin: 0\">\n<a href=\"" + to.toUtf8() + "\"" + named +
                           " style=\"display: block; height: 250px\">Away</a>\n"
                           "<script>window.name = 'frame-' + location.pathname;</script>\n</body></html>\n");
    }

    [[nodiscard]] bool valid() const { return valid_; }
    [[nodiscard]] const QString& path() const { return path_; }

    // Whether the page's frame is laid out in `page` within a generous wait.
    static bool frameShown(QWebEnginePage* page)
    {
        return QTest::qWaitFor(
            [page] {
                return runPageScript(page,
                                     QStringLiteral("document.querySelector('iframe') ? "
                                                    "document.querySelector('iframe').getBoundingClientRect().height : 0"),
                                     QWebEngineScript::ApplicationWorld, 20000)
                           .value_or(QVariant())
                           .toInt() == 300;
            },
            60000);
    }

    // Clicks the frame's link in `view` until `done` (the frame takes input
    // once it is drawn; on a busy machine a click may come before that).
    static bool clickUntil(QWebEngineView& view, const std::function<bool()>& done)
    {
        QWidget* target = view.focusProxy();
        if (!target)
            return false;
        for (int tries = 0; tries < 10 && !done(); ++tries) {
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(60, 120));
            QTest::qWaitFor(done, 5000);
        }
        return done();
    }

private:
    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    QString path_;
    bool valid_ = false;
};

} // namespace testenv
