#pragma once

#include "platform/core/twips.h"

#include <QFrame>
#include "platform/screengrab/screengrabber.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class QAction;
class QLineEdit;
class QScrollBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace magnifier {

// The view: shows the off-screen image that each refresh draws into.
class ZoomPicture : public QFrame {
    Q_OBJECT
public:
    explicit ZoomPicture(QWidget* parent = nullptr);
    [[nodiscard]] QImage& image() { return image_; }
    [[nodiscard]] const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// Zoom's one window: follows the cursor every 50 ms and shows the screen around
// it at 25 % to 1000 %, with a pixel grid and a keep-on-top button. Its place
// and factor are kept in Zoom.ini.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);

    // Captures the screen around `point` and draws the view.
    void ZoomAt(QPoint point);
    [[nodiscard]] float zoomFactor() const { return zoom_; }

public slots:
    void tmrZoom_Timer();

signals:
    // A refused key; the window also sounds the bell.
    void beeped();
    // The view was drawn afresh.
    void viewDrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSettings();
    void SaveSettings();
    void RestoreFormPosition();
    void SaveFormPosition();
    void hsbZoom_Change(int value);
    void txtZoom_GotFocus();
    void txtZoom_LostFocus();
    bool txtZoom_KeyPress(const QString& text);
    void Toolbar1_ButtonClick(QAction* button);
    void keepOnTopAndFocus();
    void copyView();
    void layoutControls();
    void beep();
    void requestRedraw() { last_.setX(-100); }
    [[nodiscard]] int px(double twips) const;

    QToolBar* Toolbar1 = nullptr;
    QAction* b1 = nullptr;
    QAction* b2 = nullptr;
    QAction* b3 = nullptr;
    QScrollBar* hsbZoom = nullptr;
    QLineEdit* txtZoom = nullptr;
    ZoomPicture* picZoom = nullptr;
    QFrame* Picture1 = nullptr;
    QToolButton* chkGrid = nullptr;
    QToolButton* chkOnTop = nullptr;
    QTimer* tmrZoom = nullptr;

    platform::ScreenGrabber grabber_;
    // What the view shows now, so a refresh that would draw the same picture is skipped.
    struct Shown {
        QImage source; // a copy of the grabbed screen area
        QRect area;
        QSize view;
        float zoom = 0;
        bool grid = false;
    } shown_;

    float zoom_ = 0.25f;
    QPoint last_;
    int elapsed_ = 0;
    bool laying_ = false;
    platform::TwipsGeometry kept_; // the position as read, so an unmoved window stores the same twips
};

} // namespace magnifier
