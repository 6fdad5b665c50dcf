#pragma once

#include "capture/capturehost.h"

#include "platform/core/twips.h"

#include <QMainWindow>
#include <QMargins>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTimer;
class QToolBar;
class frmScreenCapture;

// capture's frame: the toolbar with the delay box and the JPEG quality slider,
// the status bar, the place kept in the settings, and the picture window as its
// only child, whose menus fill the frame's menu bar.
class MDIForm1 : public QMainWindow, public CaptureHost {
    Q_OBJECT
public:
    explicit MDIForm1(CaptureContext context, QWidget* parent = nullptr);
    ~MDIForm1() override;

    [[nodiscard]] QWidget* frameWindow() override { return this; }
    [[nodiscard]] CaptureContext& context() override { return context_; }
    // The picture window, loaded (and shown in the frame) when it is not.
    frmScreenCapture* pictureWindow();
    [[nodiscard]] frmScreenCapture* loadedPictureWindow() const;
    [[nodiscard]] QMdiSubWindow* pictureSubWindow() const override;
    void setAreaWindow(QWidget* window) override;
    void takeAreaPicture(const QImage& area) override;
    void restoreFrame() override;

    [[nodiscard]] QAction* button(const QString& key) const override;
    [[nodiscard]] QString messageLine() const;
    void setMessageLine(const QString& text) override;

    [[nodiscard]] double dpi() const;
    [[nodiscard]] QSize screenPixels() const override;
    // The frame's left, top, width and height in twips.
    [[nodiscard]] QRect geometryTwips() const;
    // Left, top, width and height from the settings (defaults, non-numbers keep
    // the coordinate), without the pull-back of an activation.
    void setGeometryFromSettings() override;
    void showAtSettingsPlace() override;

    void MDIForm_Load();
    void MDIForm_Activate();
    void MDIForm_Resize() override;
    [[nodiscard]] int jpegQuality() const override;
    void setJpegQuality(int quality) override;
    [[nodiscard]] QString delayText() const override;

    // Controls other parts of the program use.
    QToolBar* Toolbar1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QSlider* Slider1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMdiArea* mdiArea = nullptr;

public slots:
    void Toolbar1_ButtonClick(const QString& key);
    void Text2_LostFocus();
    void UpDown1_Change();
    void Slider1_Change();
    void cmdOK_Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createToolbar();
    void createStatusBar();
    void refreshKeyPanels();
    void placeFromTwips(const QRect& twips);
    // Remembers how far the window manager's decoration reaches around the frame.
    void noteDecoration();
    // The decoration's corner: the frame's place as the user sees it.
    [[nodiscard]] QPoint outerPosition() const;

    CaptureContext context_;
    platform::TwipsGeometry placed_;
    bool placedOnce_ = false;
    mutable QMargins decoration_;
    QPointer<QMdiSubWindow> pictureSub_;
    QPointer<QWidget> areaWindow_;
    QLabel* panels_[4] = {};
    QTimer* keyTimer_ = nullptr;
};
