/*
 * Ties browser windows to one main form: `mainFormBrowsers` puts the settings, the suite root and
 * a host object into a `BrowserEnvironment` and builds the factory from it. The host looks things
 * up in the form at the moment it is asked and caches nothing. Once the form is destroyed, its
 * requests yield null or an empty path, or do nothing.
 */
#include "htmleditor/mainformbrowsers.h"

#include "htmleditor/auxiliary/browser/frmbrowser.h"
#include "htmleditor/mainform.h"

#include "codeview/frmcodeeditor.h"
#include "platform/codeedit/codemax.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace htmleditor {

namespace {

class MainFormBrowserHost : public BrowserHost {
public:
    explicit MainFormBrowserHost(MainForm& form) : form_(&form) {}

    QMenu* lentMenu(Menu which) override
    {
        if (!form_)
            return nullptr;
        // Looked up by object name, not by caption, so renaming either menu object makes this
        // return null.
        return form_->menuBar()->findChild<QMenu*>(which == Menu::Plugs ? QStringLiteral("mnuPlugs")
                                                                         : QStringLiteral("Help"));
    }

    QString documentPath() override
    {
        if (!form_)
            return QString();
        const EditControl::Result<QString> path = form_->DHTMLEdit1()->CurrentDocumentPath();
        // A failed query gives the same empty string as a missing form, so the two cannot be told
        // apart by the result.
        return path.ok() ? path.value : QString();
    }

    void showPageSource(QWidget*, const QIcon& icon, const std::optional<QString>& markup) override
    {
        // Tested before the mode word is set, so a refusal leaves both `Tag` and the source window
        // as they were.
        if (!form_ || !form_->sourceWindowMayBeFilledAnew())
            return;
        // The source editor window reads the mode word when it is activated.
        form_->Tag = QStringLiteral("Edit");
        frmCodeEditor* editor = form_->codeEditor();
        editor->fillAnew(QString());
        editor->show();
        editor->raise();
        // The page's source as shown is no typing of the user's: it goes unasked.
        if (markup) {
            // Skipped when there is no markup; the window is still shown, titled and marked as
            // holding another page.
            editor->CE1->SetText(*markup);
            editor->CE1->ResetEditState();
        }
        editor->setHoldsOtherPage(true);
        editor->setWindowTitle(QStringLiteral("Source.html"));
        editor->setWindowIcon(icon);
    }

private:
    // Does not own the form. The host is held by a shared pointer and may outlive the form;
    // QPointer then turns null, which is what the checks above rely on.
    QPointer<MainForm> form_;
};

} // namespace

PreviewBrowserFactory mainFormBrowsers(MainForm& form, const platform::SettingsStore& settings,
                                       const QString& suiteRoot)
{
    BrowserEnvironment environment;
    environment.settings = settings;
    environment.suiteRoot = suiteRoot;
    environment.host = std::make_shared<MainFormBrowserHost>(form);
    return browserFactory(std::move(environment));
}

} // namespace htmleditor
