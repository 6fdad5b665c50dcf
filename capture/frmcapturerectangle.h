#pragma once

#include <QImage>
#include <QWidget>

class AreaHost;
class PictureBox;
class QMouseEvent;

// The area selection of an area capture: a frameless window covering the primary
// screen exactly, showing the grabbed screen one to one. The first release of a
// mouse button copies the dragged rectangle (at least 1 × 1) into the picture
// window and onto the clipboard, puts the frame back and closes the window.
class frmCaptureRectangle : public QWidget {
    Q_OBJECT
public:
    explicit frmCaptureRectangle(AreaHost* frame);

    void ShowPicture(const QImage& picture);

    PictureBox* Picture1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void Picture1_MouseDown(QMouseEvent* event);
    void Picture1_MouseMove(QMouseEvent* event);
    void Picture1_MouseUp(QMouseEvent* event);
    [[nodiscard]] QPoint pixelAt(QMouseEvent* event) const;

    AreaHost* frame_;
    bool dragging_ = false;
    bool unloaded_ = false;
    QPoint start_;
};
