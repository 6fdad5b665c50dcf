#pragma once

#include "calculator/clipboardhost.h"

class frmMain;

namespace shell {

class DocumentChild;

// The calculator panel's host in Orbisk: the frame's value box is the data list,
// messages also go to the frame's status line, results and the report go into
// the active document window's text, and the start value is that window's
// selection. The load empties the clipboard.
class FrameCalcHost : public calculator::ClipboardHost {
public:
    explicit FrameCalcHost(frmMain& frame) : frame_(frame) {}

    [[nodiscard]] calculator::PanelKind kind() const override { return calculator::PanelKind::Shell; }
    [[nodiscard]] QString settingsApplication() const override { return QStringLiteral("Velmora"); }
    void showStatus(const QString& text) override;
    void sendToHost(const QString& text) override;
    [[nodiscard]] bool reportAllowed() const override { return IsDocumentWindow(); }
    [[nodiscard]] calculator::ReportShape reportShape() const override;
    [[nodiscard]] QString startValueText() override;
    [[nodiscard]] bool clearsClipboardOnLoad() const override { return true; }
    [[nodiscard]] calculator::DataList* dataList() override;
    [[nodiscard]] std::optional<QPoint> mainWindowTwips() const override;

    // Whether the frame's active child is neither a browser nor a popup window;
    // false with no child open.
    [[nodiscard]] bool IsDocumentWindow() const;

private:
    [[nodiscard]] DocumentChild* activeDocument() const;

    frmMain& frame_;
};

} // namespace shell
