#pragma once

#include <QWebEnginePage>

class frmBrowser;

namespace platform {
class PageDialogs;
}

namespace shell {

// The web page of a browser window: hands the window the navigations it is
// about to start and the new windows pages ask for, and keeps page scripts from
// showing dialogs once the window has gone silent.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT

public:
    BrowserPage(QWebEngineProfile* profile, frmBrowser& window);

    // The boxes the page's scripts show (see PageDialogs: the window waits for them
    // before it goes).
    [[nodiscard]] platform::PageDialogs& boxes() const { return *boxes_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;

private:
    frmBrowser& window_;
    platform::PageDialogs* boxes_;
};

} // namespace shell
