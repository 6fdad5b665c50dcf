#pragma once

#include "shell/document/documenthost.h"
#include "shell/document/frmfind.h"

#include <QPointer>

class frmMain;

namespace shell {

// A document window's host in Orbisk: the frame's caption, its font choice and
// style checks, its tabs, status line, assistant and child windows.
class FrameDocumentHost : public DocumentHost {
public:
    explicit FrameDocumentHost(frmMain& frame);
    ~FrameDocumentHost() override;

    [[nodiscard]] QString frameCaption() const override;
    [[nodiscard]] QString fontNameText() const override;
    [[nodiscard]] QString fontSizeText() const override;
    [[nodiscard]] DocumentLayout::WindowStyleChecks windowStyle() const override;
    void playAssistant(const QString& animation) override;
    void showDocumentBar() override;
    void hideDocumentBar() override;
    void toggleDocumentBar() override;
    void toggleCategoryBar() override;
    void setStatusBarVisible(bool visible) override;
    void selectTab(DocumentChild& document) override;
    void removeTab(DocumentChild& document) override;
    void updateTab(DocumentChild& document, const QString& caption, int defaultPicture) override;
    void newDocument() override;
    void openBrowserWindow(const QString& address, int picture) override;
    platform::LaunchResult openPicture(const QString& path) override;
    void showError(const QString& message, const QString& context) override;
    void clearStatusPanel() override;
    void setStatusPanel(const QString& picture, const QString& text) override;
    void assistantPleased(const QString& text) override;
    void popupFrameMenu(FrameMenu menu, const QPoint& globalPos) override;
    // The frame's find dialog, a window owned by the frame that searches its
    // active document.
    [[nodiscard]] frmFind* findDialog() override;
    // The frame's document band follows the selection: style and alignment
    // buttons, the font boxes, Cut and Copy; and the text colour button.
    void showSelectionFormat(const SelectionFormat& format) override;
    void setTextColourButton(std::int32_t colour) override;

private:
    // The find dialog's view of the frame.
    class FrameFindTarget : public FindTarget {
    public:
        explicit FrameFindTarget(frmMain& frame) : frame_(frame) {}
        [[nodiscard]] frmDocument* activeDocument() override;
        void showError(const QString& message, const QString& context) override;
        void playAssistant(const QString& animation) override;
        void stopAssistant() override;

    private:
        frmMain& frame_;
    };

    frmMain& frame_;
    FrameFindTarget findTarget_;
    QPointer<frmFind> find_;
};

} // namespace shell
