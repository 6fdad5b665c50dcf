/*
 * Connects the picture editor to the main window: page operations go to the form's editing
 * control, menus are borrowed from the form by object name, and previews come from the browser
 * factory. window() creates the editor and hands it this object, through which the editor calls
 * back. The editor deletes itself when closed, and the tracked pointer then turns null, so a later
 * window() builds a new one.
 */
#include "htmleditor/lumbraepicturehost.h"

#include "editorutils/declares.h"
#include "htmleditor/mainform.h"

#include "picture/form1.h"

#include "platform/widgets/menupopup.h"
#include "platform/core/registrystore.h"
#include "platform/widgets/messagebox.h"

#include <QDateTime>
#include <QMenu>
#include <QStatusBar>

namespace htmleditor {

LumbraePictureHost::LumbraePictureHost(MainForm& form, QString suiteRoot, PreviewBrowserFactory browsers)
    : QObject(&form),
      form_(form),
      suiteRoot_(std::move(suiteRoot)),
      browsers_(std::move(browsers)),
      generator_(quint32(QDateTime::currentMSecsSinceEpoch()))
{
}

LumbraePictureHost::~LumbraePictureHost()
{
    // The window refers to this host: it goes first.
    delete form1_.data();
}

picture::Form1* LumbraePictureHost::window()
{
    if (!form1_) {
        // Dialogs given through setDialogs are used as they are; the standard ones are made only
        // when there are none.
        if (!dialogs_)
            dialogs_ = std::make_unique<picture::StandardPictureDialogs>();
        form1_ = new picture::Form1(*this, *dialogs_, &form_);
        form1_->setAttribute(Qt::WA_DeleteOnClose);
        Declares::MakeTopmost(form1_);
    }
    return form1_;
}

void LumbraePictureHost::closeWindow()
{
    // Deletion on close waits for the event loop, so existingWindow() may still return the window
    // just after this call.
    if (form1_)
        form1_->close();
}

QString LumbraePictureHost::programTitle() const
{
    return MainForm::kAppName;
}

void LumbraePictureHost::openBrowserWindow(const QString& address, const QString& /*caption*/)
{
    if (!browsers_)
        return;
    PreviewBrowser* browser = browsers_(&form_);
    if (!browser)
        return;
    QWidget* window = browser->window();
    // A browser object apart from its window is kept here; a window is owned by
    // the main window like every other.
    if (dynamic_cast<QObject*>(browser) != window)
        previews_.emplace_back(browser);
    browser->Navigate(address);
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void LumbraePictureHost::popupMenu(const QString& name, const QPoint& globalPos)
{
    // The name must match an object name set in MainForm::buildMenus, such as "mnuPlugs" or
    // "Help".
    platform::popupMenuAt(form_.findChild<QMenu*>(name), globalPos);
}

void LumbraePictureHost::popupPlugs(const QPoint& globalPos)
{
    popupMenu(QStringLiteral("mnuPlugs"), globalPos);
}

void LumbraePictureHost::popupHelp(const QPoint& globalPos)
{
    popupMenu(QStringLiteral("Help"), globalPos);
}

void LumbraePictureHost::editorClosed()
{
    const bool minimized = form1_ && form1_->isMinimized();
    if (closeSharedBrowser)
        closeSharedBrowser();
    if (!minimized)
        form_.activateWindow();
}

QString LumbraePictureHost::pagePath() const
{
    return form_.DHTMLEdit1()->CurrentDocumentPath().value;
}

QString LumbraePictureHost::selectionType() const
{
    // MainForm::UpdateSelectionStatus keeps the active element's tag in this tip, for example
    // "IMG", and empties it when nothing is selected. Using the tip for other words would change
    // what the editor reads here.
    return form_.statusBar()->toolTip();
}

namespace {

bool reportPageError(QWidget* parent, const EditControl::Error& error)
{
    if (!error.failed())
        return true;
    // The cast shows an error code as a signed number: 0x80004005 reads -2147467259.
    platform::showMessage(parent, QStringLiteral("DeActivate UI Objrct error ") + QString::number(static_cast<qint32>(error.number)),
                          QStringLiteral("DeActivate UI Objrct: ") + error.description, platform::MsgButtons::Ok,
                          platform::MsgIcon::Critical);
    return false;
}

} // namespace

bool LumbraePictureHost::insertHtml(const QString& html)
{
    // The editor window is topmost, so while it exists it is the parent of the message box, which
    // could otherwise open behind it.
    return reportPageError(form1_ ? static_cast<QWidget*>(form1_) : &form_, form_.DHTMLEdit1()->PasteHTML(html));
}

bool LumbraePictureHost::replaceSelectionHtml(const QString& html)
{
    return reportPageError(form1_ ? static_cast<QWidget*>(form1_) : &form_,
                           form_.DHTMLEdit1()->ReplaceActiveElement(html));
}

bool LumbraePictureHost::setPageBackground(const QString& name)
{
    // A failure shows no message box, unlike the two insertions above; the caller learns of it
    // from the result alone.
    return !form_.DHTMLEdit1()->SetBodyAttribute(QStringLiteral("background"), name, true).failed();
}

QString LumbraePictureHost::favoritesFolder() const
{
    const platform::RegistryStore store(suiteRoot_);
    return Declares::RegReadString(store, platform::RegRoot::CurrentUser, QString::fromLatin1(platform::kShellFoldersKey),
                                   QStringLiteral("Favorites"));
}

QString LumbraePictureHost::readShortcutUrl(const QString& path)
{
    return Declares::ReadUrlFromShortcut(path, MainForm::kAppName, form1_);
}

double LumbraePictureHost::nextRandom()
{
    // A generator set from outside replaces the built-in one, whose values run from 0 up to but
    // not including 1.
    return random ? random() : generator_.generateDouble();
}

} // namespace htmleditor
