// "&Debug Code": the source editor window opens the Tidy dialog over its text.
#include "codeview/frmcodeeditor.h"
#include "codeview/sourceeditorhost.h"

#include "pagewizards/tidyinputform.h"

#include "platform/codeedit/codemax.h"
#include "platform/core/folders.h"
#include "platform/core/launcher.h"
#include "platform/gui/desktopopen.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {

// The dialog's view of the editor window; it lives as long as the dialog.
class EditorTidyHost : public QObject, public htmleditor::TidyHost {
public:
    // Keeps references only and owns neither object, so both the editor window and its host must
    // outlive the dialog.
    EditorTidyHost(frmCodeEditor& editor, codeview::SourceEditorHost& host, QObject* parent)
        : QObject(parent), editor_(editor), host_(host)
    {
    }

    QString sourceText() const override { return editor_.CE1->Text(); }
    void setSourceText(const QString& text) override { editor_.CE1->SetText(text); }
    bool fixMark() const override { return editor_.mnuViewFix->isChecked(); }
    void setFixMark(bool on) override { editor_.mnuViewFix->setChecked(on); }
    void saveBackup() override { editor_.saveBackup(); }
    void showAddress(const QString& url) override
    {
        // The window's host gets the address first; the desktop opens it only when the host
        // returns false, and a failure there goes unreported.
        if (!host_.showAddress(url))
            (void)platform::openWithDesktop(url);
    }
    // A minimized editor gives a null rectangle in place of its geometry.
    QRect editorGeometry() const override { return editor_.isMinimized() ? QRect() : editor_.geometry(); }
    quint64 textGeneration() const override { return editor_.textGeneration(); }
    bool saveTextAs(const QString& text) override { return editor_.saveTextAsFile(text); }

private:
    frmCodeEditor& editor_;
    codeview::SourceEditorHost& host_;
};

} // namespace

void frmCodeEditor::mnuViewFix_Click()
{
    // Built on the first click and shared by later ones, so the install folder is read once per
    // run.
    static const platform::Launcher launcher(platform::Folders::installFolder());
    const bool corvello = !profile_.handsBack;
    // The dialog stands on its own, but goes with the editor window it works on.
    auto* holder = new QObject;
    // The dialog takes the host by reference, so the host has to exist first. It hangs on a
    // parentless holder until the dialog can adopt that holder; from then on deleting the dialog
    // deletes both.
    auto* host = new EditorTidyHost(*this, host_, holder);
    auto* dialog = new htmleditor::TidyInputForm(*host, launcher, platform::Folders::suitePath(QStringLiteral("Debug")),
                                                 corvello ? htmleditor::wizards::Build::Corvello
                                                          : htmleditor::wizards::Build::Lumbrae);
    holder->setParent(dialog);
    // Delete-on-close is not set yet at this point, so a dialog closed during its construction is
    // deleted by hand.
    if (dialog->closedDuringFirstPass()) {
        delete dialog;
        return;
    }
    // Qt::Window keeps the dialog a top-level window although the editor owns it. Reparenting
    // hides a widget, so show() comes last.
    dialog->setParent(this, Qt::Window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
