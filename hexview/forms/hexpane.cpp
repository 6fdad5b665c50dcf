/*
 * Paints the cells of a grid and passes keys and presses to the GridCursor it holds, which decides
 * where the current cell goes. A key is first announced through KeyDown, then either moves the
 * grid or, when it carries text, goes out as KeyPress. Moves and focus changes end in update(),
 * and paintEvent reads the texts and the current cell back from the grid.
 */
#include "hexview/forms/hexpane.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <optional>

HexPane::HexPane(const QString& objectName, const QColor& textColour, QWidget* parent)
    : QWidget(parent), textColour_(textColour)
{
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(9);
    setFont(f);
}

void HexPane::setCursorShown(bool shown)
{
    cursorShown_ = shown;
    update();
}

void HexPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int cw = CellWidth();
    const int ch = CellHeight();
    const QColor back = palette().color(QPalette::Base);
    for (int r = 0; r < grid_.Rows() && r < 20; ++r) {
        for (int c = 0; c < 16; ++c) {
            const QString text = grid_.Value(r, c);
            const QRect cell(c * cw, r * ch, cw, ch);
            const bool current = cursorShown_ && r == grid_.Row() && c == grid_.Col();
            QColor fore = textColour_;
            if (current) {
                if (hasFocus()) {
                    // inverse colours under the cursor while the pane has the focus
                    p.fillRect(cell, QColor(255 - back.red(), 255 - back.green(), 255 - back.blue()));
                    fore = QColor(255 - textColour_.red(), 255 - textColour_.green(), 255 - textColour_.blue());
                } else {
                    // shaded: the grey-text colour laid over the cell
                    p.fillRect(cell, QColor(192, 192, 192));
                }
            }
            // Tested only after the fill, so the cursor mark also shows on a cell without text.
            if (text.isEmpty() || text == QLatin1String("-1"))
                continue;
            p.setPen(fore);
            p.drawText(cell, Qt::AlignCenter, text);
        }
    }
    if (cursorShown_ && grid_.Rows() == 0) {
        const QRect cell(0, 0, cw, ch);
        p.fillRect(cell, QColor(192, 192, 192));
    }
}

void HexPane::keyPressEvent(QKeyEvent* event)
{
    // Ctrl counts only without Shift and Alt, so Ctrl+Shift+Home moves like plain Home. Other
    // modifiers, such as the keypad's, are masked out.
    const bool ctrl = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
                      == Qt::ControlModifier;
    // Sent before the grid moves, so a handler still finds the cursor on the cell where the key
    // was pressed.
    emit KeyDown(event->key(), event->modifiers());
    std::optional<hexview::GridKey> move;
    switch (event->key()) {
    case Qt::Key_Up: move = hexview::GridKey::Up; break;
    case Qt::Key_Down: move = hexview::GridKey::Down; break;
    case Qt::Key_Left: move = hexview::GridKey::Left; break;
    case Qt::Key_Right: move = hexview::GridKey::Right; break;
    case Qt::Key_Home: move = hexview::GridKey::Home; break;
    case Qt::Key_End: move = hexview::GridKey::End; break;
    case Qt::Key_PageUp: move = hexview::GridKey::PageUp; break;
    case Qt::Key_PageDown: move = hexview::GridKey::PageDown; break;
    default: break;
    }
    if (move) {
        grid_.keyDown(*move, ctrl);
        update();
        return;
    }
    QString text = event->text();
    // Keys that give control characters Qt does not put into the text.
    if (text.isEmpty()) {
        if (event->key() == Qt::Key_Backspace)
            text = QString(QChar(8));
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            text = QString(QChar(13));
        else if (event->key() == Qt::Key_Escape)
            text = QString(QChar(27));
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return; // the window switches panes on its release
    // Delete can carry character 127 as its text, so it is kept out here and reported by KeyDown
    // alone.
    if (!text.isEmpty() && event->key() != Qt::Key_Delete)
        emit KeyPress(text, event->key());
    update();
}

void HexPane::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    // At least 1, as a pane under 20 pixels high or 16 wide has cells of size 0. At 487 pixels
    // wide a cell is 30, so x = 485 gives column 16, which mouseDown lowers to 15.
    const int ch = std::max(CellHeight(), 1);
    const int cw = std::max(CellWidth(), 1);
    grid_.mouseDown(pos.y() / ch, pos.x() / cw);
    update();
}

void HexPane::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(event->button(), event->position().toPoint());
}

void HexPane::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // A notch is 15 degrees, 120 eighths; finer wheels send parts of one.
    wheelAngle_ += event->angleDelta().y();
    // Division drops toward zero, so the remainder keeps its sign: three events of 50 make one
    // notch and leave 30, while -150 gives -1 and leaves -30.
    const int notches = wheelAngle_ / 120;
    wheelAngle_ -= notches * 120;
    if (notches != 0)
        emit WheelNotches(notches);
}

void HexPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Set before the signal, because the grid asks its host for another page only while this flag
    // is on.
    grid_.setHasFocus(true);
    emit GotFocus();
    update();
}

void HexPane::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    grid_.setHasFocus(false);
    emit LostFocus();
    update();
}

// Returning false makes QWidget hand Tab on to keyPressEvent instead of moving the focus itself.
bool HexPane::focusNextPrevChild(bool)
{
    return false; // Tab reaches the window, which switches panes
}
