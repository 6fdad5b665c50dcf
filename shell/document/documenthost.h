#pragma once

#include "platform/core/launcher.h"
#include "shell/document/documentlayout.h"
#include "shell/document/selectionformat.h"

#include <cstdint>

#include <QPoint>
#include <QString>

class frmFind;

namespace shell {

class DocumentChild;

// What a document window needs of the frame that holds it: the frame's boxes and
// checks it reads, the bars and tabs it shows and hides, and the frame's windows
// and reports it hands work to. The frame (or an adapter over it) implements this;
// tests give a fake.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // The frame's caption: the title of the save question.
    [[nodiscard]] virtual QString frameCaption() const = 0;

    // The texts of the frame's font-name and font-size boxes (`list1`, `list2`).
    [[nodiscard]] virtual QString fontNameText() const = 0;
    [[nodiscard]] virtual QString fontSizeText() const = 0;

    // The frame's window-style check items.
    [[nodiscard]] virtual DocumentLayout::WindowStyleChecks windowStyle() const = 0;

    // Plays an animation of the assistant character while it is switched on.
    virtual void playAssistant(const QString& animation) = 0;

    // Whether the frame has the document bar and the category bar at all; without
    // them the window offers no items to flip them.
    [[nodiscard]] virtual bool hasBars() const { return true; }

    // Activation: hides the browser bar and its search band, shows the document bar.
    virtual void showDocumentBar() = 0;
    // Close: hides the document bar (the next activated document shows it again).
    virtual void hideDocumentBar() = 0;

    // The bar toggles of the window's View menu: the document bar and the category
    // bar are flipped; the status bar is shown or hidden.
    virtual void toggleDocumentBar() = 0;
    virtual void toggleCategoryBar() = 0;
    virtual void setStatusBarVisible(bool visible) = 0;

    // The window's tab: selected on activation, removed on close, refreshed after
    // Open with the caption and the default picture (Module1::UpdateChildTab). A
    // window without a tab is ignored.
    virtual void selectTab(DocumentChild& document) = 0;
    virtual void removeTab(DocumentChild& document) = 0;
    virtual void updateTab(DocumentChild& document, const QString& caption, int defaultPicture) = 0;

    // The frame's "New" (frmMain.NewDocument): a new empty document window.
    virtual void newDocument() = 0;

    // A new browser window on the address with a tab of the picture number.
    virtual void openBrowserWindow(const QString& address, int picture) = 0;

    // Hands a picture file to the picture editor; the failure when there is none.
    virtual platform::LaunchResult openPicture(const QString& path) = 0;

    // The frame's error line (Module1::ShowError): message and context.
    virtual void showError(const QString& message, const QString& context) = 0;

    // Clears panel 1 of the frame's status line (picture and text).
    virtual void clearStatusPanel() = 0;

    // Panel 1 of the frame's status line: the picture of that name from the
    // options dialog's store ("Image3" is the empty one) and the text.
    virtual void setStatusPanel(const QString& picture, const QString& text) = 0;

    // The assistant stops, plays "Pleased" and speaks the text (Module1::AgentPleased).
    virtual void assistantPleased(const QString& text) = 0;

    // The frame's menus that a document window's top-level items pop up.
    enum class FrameMenu { Plugs, Windows, Help };
    // Pops the frame's menu up at the point (screen pixels); a menu the frame does
    // not have yet shows nothing.
    virtual void popupFrameMenu(FrameMenu menu, const QPoint& globalPos) = 0;

    // The frame's document band follows the selection of the active document:
    // style and alignment buttons, font boxes, Cut and Copy. A frame without the
    // band has nothing to show.
    virtual void showSelectionFormat(const SelectionFormat& format) { (void)format; }
    // The frame's text colour button takes the colour the Text Color dialog gave
    // (a colour number, red in the low byte).
    virtual void setTextColourButton(std::int32_t colour) { (void)colour; }

    // The frame's one find and replace dialog, loaded (hidden) when there is none;
    // it acts on the frame's active document. Null when the frame has no dialog.
    [[nodiscard]] virtual frmFind* findDialog() { return nullptr; }
};

} // namespace shell
