/*
 * Carries out a document window's requests on the frame. Mostly it forwards them, to frmMain or to
 * Module1 functions that take the frame, and it identifies a window's tab by the handle text the
 * frame gives for that window. The find dialog is the one object made and tracked here: it is
 * created at the first request, has the frame as parent and works through findTarget_, a member of
 * this host, so it must not outlive the host.
 */
#include "shell/document/framedocumenthost.h"

#include "shell/assistant.h"
#include "shell/childtabtext.h"
#include "shell/childwindow.h"
#include "shell/document/frmdocument.h"
#include "shell/document/linkpictures.h"
#include "shell/framesettings.h"
#include "shell/frmmain.h"
#include "shell/searchbar.h"
#include "shell/module1status.h"
#include "shell/module1windows.h"
#include "shell/tabstrip.h"
#include "platform/widgets/menupopup.h"

#include <QComboBox>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>

namespace shell {

FrameDocumentHost::FrameDocumentHost(frmMain& frame) : frame_(frame), findTarget_(frame) {}

// The dialog belongs to the frame (its parent); a host that goes first leaves
// none behind that would reach it.
FrameDocumentHost::~FrameDocumentHost()
{
    // The pointer is null if the frame has already deleted the dialog, and the delete then does
    // nothing. Otherwise the dialog goes while findTarget_ still exists, since members are
    // destroyed after this body.
    delete find_.data();
}

QString FrameDocumentHost::frameCaption() const
{
    return frame_.windowTitle();
}

QString FrameDocumentHost::fontNameText() const
{
    return frame_.list1()->currentText();
}

// Free text, not a checked number: Form_Load parses it and uses it only when it is above 0 and
// below 13.
QString FrameDocumentHost::fontSizeText() const
{
    return frame_.list2()->currentText();
}

DocumentLayout::WindowStyleChecks FrameDocumentHost::windowStyle() const
{
    const FrameSettings& s = frame_.frameSettings();
    // Filled by position, in the order fullScreenMdi, normalMdi, explorer, fullScreen. All four
    // are bools, so a swapped pair would still compile and give the wrong window state.
    return DocumentLayout::WindowStyleChecks{s.maximizdMDI, s.mdi, s.microsoft, s.maximizd};
}

void FrameDocumentHost::playAssistant(const QString& animation)
{
    frame_.playAssistant(animation);
}

// Activation shows the document band and closing hides it.
void FrameDocumentHost::showDocumentBar()
{
    frame_.setDocumentBandVisible(true);
}

void FrameDocumentHost::hideDocumentBar()
{
    frame_.setDocumentBandVisible(false);
}

void FrameDocumentHost::toggleDocumentBar()
{
    // isHidden asks about the bar's own state; isVisible would also be false while the frame
    // itself is not shown, and the flip would then go wrong.
    frame_.setDocumentBandVisible(frame_.cbrDocument()->isHidden());
}

void FrameDocumentHost::toggleCategoryBar()
{
    frame_.cbrCategory()->setVisible(frame_.cbrCategory()->isHidden());
}

void FrameDocumentHost::setStatusBarVisible(bool visible)
{
    frame_.statusBar()->setVisible(visible);
}

void FrameDocumentHost::selectTab(DocumentChild& document)
{
    const QString handle = frame_.handleText(&document);
    // Without a handle text there is no key to look up; a key without a tab gives a negative index
    // below, and the current tab stays.
    if (handle.isEmpty())
        return;
    const int index = frame_.tabMain()->indexOfKey(ChildTabText::key(handle));
    if (index >= 0)
        frame_.tabMain()->setCurrentIndex(index);
}

void FrameDocumentHost::removeTab(DocumentChild& document)
{
    Module1::RemoveChildTab(frame_, frame_.handleText(&document));
}

void FrameDocumentHost::updateTab(DocumentChild& document, const QString& caption, int defaultPicture)
{
    Module1::UpdateChildTab(frame_, caption, frame_.handleText(&document), defaultPicture);
}

void FrameDocumentHost::newDocument()
{
    frame_.NewDocument();
}

void FrameDocumentHost::openBrowserWindow(const QString& address, int picture)
{
    Module1::OpenBrowserWindow(frame_, address, picture);
}

// The failure is returned, not shown: openFile in frmDocument reports it through showError with
// its own context.
platform::LaunchResult FrameDocumentHost::openPicture(const QString& path)
{
    return frame_.showPictureEditor(path);
}

void FrameDocumentHost::showError(const QString& message, const QString& context)
{
    Module1::ShowError(frame_, message, context);
}

void FrameDocumentHost::clearStatusPanel()
{
    frame_.setStatusPicture(QPixmap(), QStringLiteral("Image3"));
    frame_.setStatusText(QString());
}

void FrameDocumentHost::setStatusPanel(const QString& picture, const QString& text)
{
    // The frame gets both the picture and its name, as in clearStatusPanel, where an empty pixmap
    // goes with "Image3".
    frame_.setStatusPicture(LinkPictures::picture(picture), picture);
    frame_.setStatusText(text);
}

void FrameDocumentHost::assistantPleased(const QString& text)
{
    Module1::AgentPleased(frame_, text);
}

void FrameDocumentHost::popupFrameMenu(FrameMenu menu, const QPoint& globalPos)
{
    QMenu* shown = nullptr;
    switch (menu) {
    // Looked up by name at each call, so a menu added later is found; null until then. Only direct
    // children count, so a menu of that name inside a child window is not taken.
    case FrameMenu::Plugs:
        // The frame's Plugs menu, once it has one.
        shown = frame_.findChild<QMenu*>(QStringLiteral("mnuPlugs"), Qt::FindDirectChildrenOnly);
        break;
    case FrameMenu::Windows:
        shown = frame_.mnuWindow();
        break;
    case FrameMenu::Help:
        shown = frame_.mnuHelp();
        break;
    }
    platform::popupMenuAt(shown, globalPos);
}

frmFind* FrameDocumentHost::findDialog()
{
    // find_ becomes null by itself when the dialog is destroyed, and the next call makes a new
    // one. Otherwise the same dialog comes back, which Find Next relies on: it reads the search
    // text and options from it.
    if (!find_)
        find_ = new frmFind(findTarget_, &frame_);
    return find_;
}

frmDocument* FrameDocumentHost::FrameFindTarget::activeDocument()
{
    // Null when the active child is another kind of window, such as a browser, or when there is
    // none.
    return dynamic_cast<frmDocument*>(frame_.activeChild());
}

void FrameDocumentHost::FrameFindTarget::showError(const QString& message, const QString& context)
{
    Module1::ShowError(frame_, message, context);
}

void FrameDocumentHost::FrameFindTarget::playAssistant(const QString& animation)
{
    frame_.playAssistant(animation);
}

void FrameDocumentHost::FrameFindTarget::stopAssistant()
{
    // The character can be missing even while the assistant is switched on, so both are tested
    // before Stop.
    if (frame_.wizardOn() && frame_.AssistantCharacter())
        frame_.AssistantCharacter()->Stop();
}

void FrameDocumentHost::showSelectionFormat(const SelectionFormat& format)
{
    // The strings are the keys the frame knows its buttons by, so "Bulet" cannot be respelled here
    // alone.
    const std::pair<const char*, bool> pressed[] = {
        {"Bold", format.bold},           {"Italic", format.italic}, {"Underline", format.underline},
        {"Bulet", format.bullet},        {"Align Left", format.alignLeft}, {"Center", format.center},
        {"Align Right", format.alignRight},
    };
    for (const auto& [key, on] : pressed)
        frame_.setDocumentButtonPressed(QString::fromLatin1(key), on);
    // rtfText_SelChange sets the window's own Cut and Copy items from the same flag, which keeps
    // menu and band in step.
    frame_.setDocumentButtonEnabled(QStringLiteral("Cut"), format.hasSelection);
    frame_.setDocumentButtonEnabled(QStringLiteral("Copy"), format.hasSelection);
    frame_.setDocumentFontTexts(format.fontName, format.fontSize);
}

void FrameDocumentHost::setTextColourButton(std::int32_t colour)
{
    frame_.setTextColour(colour);
}

} // namespace shell
