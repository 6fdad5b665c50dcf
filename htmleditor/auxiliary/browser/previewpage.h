#pragma once

#include <QWebEnginePage>

namespace htmleditor {

class frmBrowser;

// The web page of Lumbrae's browser window: addresses the window loads itself
// must be of a kind allowed from outside, new windows come from the window, and
// page scripts show no dialogs once the window has gone silent.
class PreviewPage : public QWebEnginePage {
    Q_OBJECT

public:
    PreviewPage(QWebEngineProfile* profile, frmBrowser& window);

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
};

} // namespace htmleditor
