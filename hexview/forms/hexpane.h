#pragma once

#include "hexview/gridcursor.h"

#include <QColor>
#include <QWidget>

// A pane of the hex editor: draws a grid's cells (16 columns, 20 rows of cell
// height derived from its size), marks the current cell inverted while it has the
// focus and shaded without, and turns keys and presses into the grid's moves.
// Keys the grid does not move by go to the window through the signals.
class HexPane : public QWidget {
    Q_OBJECT
public:
    HexPane(const QString& objectName, const QColor& textColour, QWidget* parent = nullptr);

    [[nodiscard]] hexview::GridCursor& grid() { return grid_; }
    [[nodiscard]] int CellWidth() const { return width() / 16; }
    [[nodiscard]] int CellHeight() const { return height() / 20; }
    // The cursor shape is shown only while a file is loaded.
    void setCursorShown(bool shown);
    [[nodiscard]] bool cursorShown() const { return cursorShown_; }

signals:
    void GotFocus();
    void LostFocus();
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A typed character; the handler takes it.
    void KeyPress(const QString& text, int key);
    void MouseUp(Qt::MouseButton button, const QPoint& position);
    // The wheel turned by whole notches: positive away from the user.
    void WheelNotches(int notches);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    hexview::GridCursor grid_;
    QColor textColour_;
    bool cursorShown_ = false;
    int wheelAngle_ = 0; // eighths of a degree not yet a whole notch (fine-grained wheels)
};
