#pragma once

#include <QToolButton>
#include <QWidget>

namespace htmleditor {

// The bar between the design area and the code pane. It reports its mouse
// events with the pointer's position relative to itself in twips, and the
// buttons as 1 left, 2 right, 4 middle (for a move, the sum of those held).
class SplitterBar : public QWidget {
    Q_OBJECT
public:
    explicit SplitterBar(QWidget* parent = nullptr);

signals:
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A button that acts as soon as a mouse button goes down on it and tells which
// (1 left, 2 right, 4 middle).
class PressButton : public QToolButton {
    Q_OBJECT
public:
    explicit PressButton(QWidget* parent = nullptr);

signals:
    void MouseDown(int button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace htmleditor
