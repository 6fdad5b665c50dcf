#pragma once

#include <QImage>
#include <QLine>
#include <QWidget>

// A picture shown one to one at the widget's top left, with the four dotted lines
// of a rubber band drawn over it (never into it). Mouse events go to the owner.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    [[nodiscard]] const QImage& picture() const { return picture_; }
    // Shows `picture` and takes its size when `fitSize` is set.
    void setPicture(const QImage& picture, bool fitSize = true);

    // The lines Line1 (top), Line2 (left), Line3 (right), Line4 (bottom).
    void setBand(QPoint start, QPoint end);
    void setBandVisible(bool visible);
    [[nodiscard]] bool bandVisible() const { return bandVisible_; }
    [[nodiscard]] QPoint bandStart() const { return start_; }
    [[nodiscard]] QPoint bandEnd() const { return end_; }

signals:
    void mouseDown(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool bandVisible_ = false;
    QPoint start_;
    QPoint end_;
};
