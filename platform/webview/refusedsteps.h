#pragma once

#include <QObject>
#include <QUrl>

class QWebEnginePage;

namespace platform {

// A step of the whole window to the web that a local page's document took
// without the user's click on a link (a frame's script setting the window's
// address) is refused by the request rule, and the engine would leave its own
// error page standing at the refused address, in the window and its address
// box. The watch takes the window back to the local page and then says where
// the page's script was not let go.
class RefusedSteps : public QObject {
    Q_OBJECT
public:
    // The watch of `page`, made on the first call and kept by the page. Call
    // before anything else connects to the page's loads.
    static RefusedSteps& of(QWebEnginePage& page);

    // Whether the failed load the page reports now, or the load back to the
    // local page that follows it, is such a refused step: a window says
    // nothing of it but what `refused` brings.
    [[nodiscard]] static bool isRefused(const QWebEnginePage& page);

    // What a window says of a refused step to `to`.
    [[nodiscard]] static QString words(const QUrl& to);

signals:
    // The window is back on the local page after a step to `to` was refused.
    void refused(const QUrl& to);

private:
    explicit RefusedSteps(QWebEnginePage& page);
    QWebEnginePage& page_;
    void goBack();
    void finish();
    QUrl to_;
    bool returning_ = false;
    bool backed_ = false;
};

} // namespace platform
