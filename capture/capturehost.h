#pragma once

#include "capture/areahost.h"
#include "capture/capturecontext.h"

#include <QSize>
#include <QString>

class QAction;
class QMdiSubWindow;
class QWidget;

// What capture's picture window needs of the frame that holds it. The frame
// (MDIForm1) implements it and includes the picture window; the picture window
// includes only this. The area selection the picture window opens gets the same
// frame as its AreaHost.
class CaptureHost : public AreaHost {
public:
    // The frame as a window: the parent of messages and dialogs, moved, hidden and
    // shown again around a grab, kept on top, closed by Exit.
    [[nodiscard]] virtual QWidget* frameWindow() = 0;
    [[nodiscard]] virtual CaptureContext& context() = 0;
    // The frame's sub-window around the picture window; none while it is being made.
    [[nodiscard]] virtual QMdiSubWindow* pictureSubWindow() const = 0;
    // A toolbar button by its key ("Crop" is pressed while cropping).
    [[nodiscard]] virtual QAction* button(const QString& key) const = 0;
    [[nodiscard]] virtual QSize screenPixels() const = 0;
    virtual void setMessageLine(const QString& text) = 0;
    // Left, top, width and height from the settings.
    virtual void setGeometryFromSettings() = 0;
    // Shown again at the place from the settings: where the user sees it once
    // the window manager has placed it, however late the manager is.
    virtual void showAtSettingsPlace() = 0;
    virtual void MDIForm_Resize() = 0;
    // The JPEG quality slider, in per cent.
    [[nodiscard]] virtual int jpegQuality() const = 0;
    virtual void setJpegQuality(int quality) = 0;
    // The delay box's text as typed.
    [[nodiscard]] virtual QString delayText() const = 0;
    // The area selection just opened: the frame closes it when it closes itself.
    virtual void setAreaWindow(QWidget* window) = 0;
};
