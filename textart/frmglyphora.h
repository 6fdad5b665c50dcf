#pragma once

#include "textart/textcanvas.h"

#include <QWidget>

namespace textart {

// The visible canvas `picX`: shows the canvas image and passes the mouse on.
class CanvasPicture : public QWidget {
    Q_OBJECT
public:
    CanvasPicture(TextCanvas& canvas, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void UpdateDragCursor(QPointF point);
    TextCanvas& canvas_;
};

// Glyphora's canvas window: the picture handed over in Temp/default.bmp, with
// the floating text layer over it. It fits itself to the picture.
class frmGlyphora : public QWidget {
    Q_OBJECT
public:
    explicit frmGlyphora(double dpi, QWidget* parent = nullptr);

    // Loads Temp/default.bmp of the suite root (once, when the canvas first opens).
    void Form_Activate();
    void cmd1Color3D(const TextSettings& settings);
    void NewTextDone();
    // After a change of the picture: the window fits it and repaints.
    void pictureChanged();
    // Whether the hand-over file is to be kept as it is: it could not be read,
    // and the canvas still holds the blank picture it opened on instead, so
    // writing would put a picture the user never made over the file.
    [[nodiscard]] bool keepsHandOver() const;

    [[nodiscard]] TextCanvas& canvas() { return canvas_; }
    [[nodiscard]] QWidget* picX() const { return picX_; }

signals:
    void sizeChanged(QSize size);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QSize fittingSize() const;

    TextCanvas canvas_;
    CanvasPicture* picX_ = nullptr;
    bool activated_ = false;
    // Whether the hand-over file could not be read, and the picture the canvas
    // then opened on (its empty one).
    bool handOverUnread_ = false;
    QImage unreadStart_;
};

} // namespace textart
