#pragma once

#include "picture/picturehost.h"

class frmMain;

namespace shell {

// The picture editor's host in Orbisk: the frame's active child, background,
// browser windows, Plugs and Help menus and tabs.
class FramePictureHost : public picture::PictureHost {
public:
    explicit FramePictureHost(frmMain& frame) : frame_(frame) {}

    [[nodiscard]] QString programTitle() const override;
    [[nodiscard]] ActiveChild activeChild() const override;
    void pasteIntoDocument(const QImage& picture) override;
    void embedIntoDocument(const QString& path, const QImage& picture) override;
    void setBackground(const QImage& picture) override;
    void openBrowserWindow(const QString& address, const QString& caption) override;
    void popupPlugs(const QPoint& globalPos) override;
    void popupHelp(const QPoint& globalPos) override;
    void editorClosed() override;

private:
    frmMain& frame_;
};

} // namespace shell
