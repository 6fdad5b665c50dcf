// The picture editor bound to the page: its openers in the main window and the
// entries the inspector and the page setup wizard use.
#include "htmleditor/lumbraepicturehost.h"
#include "htmleditor/mainform.h"

#include "picture/form1.h"

#include "platform/core/folders.h"

#include <QAction>
#include <QMenu>

htmleditor::LumbraePictureHost& MainForm::pictureHost()
{
    if (!pictureHost_) {
        const QString root = options_.suiteRoot.isEmpty() ? platform::Folders::suiteRoot() : options_.suiteRoot;
        // The browser factory is read when a preview opens, so a default set
        // later in the window's life is the one used.
        pictureHost_ = new htmleditor::LumbraePictureHost(
            *this, root, [this](QWidget* owner) -> htmleditor::PreviewBrowser* {
                return options_.browsers ? options_.browsers(owner) : nullptr;
            });
        // Closing the picture editor closes the shared help and preview browser too.
        pictureHost_->closeSharedBrowser = [this] {
            if (browserWindow_)
                browserWindow_->close();
        };
    }
    return *pictureHost_;
}

QMainWindow* MainForm::pictureEditor() const
{
    return pictureHost_ ? pictureHost_->existingWindow() : nullptr;
}

void MainForm::wirePictures()
{
    auto wire = [this](QAction* action) {
        if (!action)
            return;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, &MainForm::mnuInsertPictureG_Click);
    };
    for (QAction* action : findChildren<QAction*>()) {
        if (action->text() == QLatin1String("&Internal Picture")) {
            if (action->objectName().isEmpty())
                action->setObjectName(QStringLiteral("mnuInsertPictureG"));
            wire(action);
        }
    }
    wire(findChild<QAction*>(QStringLiteral("mnuTools(2)")));
    wire(toolbarButton(QStringLiteral("Picture")));
}

void MainForm::closePictureEditor()
{
    if (pictureHost_)
        pictureHost_->closeWindow();
}

void MainForm::mnuInsertPictureG_Click()
{
    if (!AskIf_NOTSave())
        return;
    picture::Form1* form = pictureHost().window();
    if (form->isMinimized())
        form->showNormal();
    else
        form->show();
    form->raise();
    form->activateWindow();
}

QString MainForm::openPictureEditor(const QString& path)
{
    picture::Form1* form = pictureHost().window();
    QString error;
    if (!form->openPicture(path, &error))
        return error;
    return {};
}

QString MainForm::inspectPicture(const QString& path, bool animated)
{
    const QString error = openPictureEditor(path);
    if (!error.isEmpty())
        return error;
    picture::Form1* form = pictureHost().window();
    form->Form_Resize();
    if (animated)
        form->mngFocus();
    form->activateWindow();
    return {};
}

void MainForm::backImagePicture()
{
    picture::Form1* form = pictureHost().window();
    if (form->isMinimized())
        form->showNormal();
    else
        form->show();
    // The page background entry of the action list, without changing the list.
    form->Combo1_Click(3);
}
