/*
 * Keeps the current cell of a page of bytes and moves it for keys, presses and host calls. A move
 * notes the old cell in beginAction, then goToCell reports LeaveCell, moves and reports EnterCell.
 * When a key runs off the page, request reports the leave itself and calls the host, which can
 * change pointer, max and rows before it returns; the landing cell is then judged by the new
 * values.
 */
#include "hexview/gridcursor.h"

#include <algorithm>

namespace hexview {

void GridCursor::setRows(int rows)
{
    rows_ = rows;
    // one spare row, as hosts may write the row after the last
    cells_ = QVector<QString>((rows + 1) * kColumns);
}

QString GridCursor::Value(int row, int col) const
{
    const int i = row * kColumns + col;
    // The column is checked apart from the index, since (0, 16) would otherwise read cell (1, 0).
    return i >= 0 && i < cells_.size() && col >= 0 && col < kColumns ? cells_.at(i) : QString();
}

void GridCursor::setValue(int row, int col, const QString& text)
{
    const int i = row * kColumns + col;
    if (i < 0 || i >= cells_.size() || col < 0 || col >= kColumns)
        return;
    // Decided at assignment, so pointer and max must be set before a page's texts are.
    cells_[i] = isBeyondMax(row, col) ? QStringLiteral("-1") : text;
    if (events_)
        events_->CellChanged(row, col);
}

bool GridCursor::isBeyondMax(int row, int col) const
{
    // With pointer 1 and max 20, cell (1, 3) is byte 20 and holds data, while (1, 4) would be byte
    // 21.
    return pointer_ + qint64(kColumns) * row + col > max_;
}

void GridCursor::beginAction()
{
    oldRow_ = row_;
    oldCol_ = col_;
}

void GridCursor::raiseLeave()
{
    int r = std::min(oldRow_, rows_ - 1);
    int c = oldCol_;
    if (events_)
        events_->LeaveCell(r, c);
}

void GridCursor::goToCell(int row, int col)
{
    if (isBeyondMax(row, col))
        return; // refused: the cursor stays on the cell it is on
    if (!suppressLeave_)
        raiseLeave();
    row_ = std::min(row, rows_ - 1);
    col_ = col;
    if (events_)
        events_->EnterCell(row_, col_);
}

// False means the cell holds a byte and the caller still has to move. Otherwise the search goes
// left, then up, never right of col: with pointer 1 and max 20, (1, 15) lands on (1, 3) and (2, 1)
// on (1, 1). If no byte is found, the cursor stays and the answer is still true.
bool GridCursor::snapToData(int row, int col)
{
    if (!isBeyondMax(row, col))
        return false;
    for (int r = row; r >= 0; --r) {
        for (int c = col; c >= 0; --c) {
            if (!isBeyondMax(r, c)) {
                goToCell(r, c);
                return true;
            }
        }
    }
    return true;
}

template <typename Request>
void GridCursor::request(Request r)
{
    // Raised while the old page still stands; the flag set below keeps goToCell from raising it a
    // second time.
    raiseLeave();
    if (hasFocus_ && events_)
        (events_->*r)();
    suppressLeave_ = true;
}

void GridCursor::Reset()
{
    col_ = 0;
    row_ = 0;
    oldRow_ = 0;
    oldCol_ = 0;
    goToCell(0, 0);
}

void GridCursor::Refresh()
{
    beginAction();
    snapToData(row_, col_);
}

void GridCursor::SelectCell(int row, int col)
{
    beginAction();
    goToCell(row, col);
}

void GridCursor::keyDown(GridKey key, bool ctrl)
{
    suppressLeave_ = false;
    beginAction();
    // Worked out before a request can change pointer. With pointer 1 and 20 rows the page ends at
    // byte 320, so max must be at least 321.
    const bool pageFollows = pointer_ + qint64(kColumns) * rows_ <= max_;
    switch (key) {
    case GridKey::Up:
        if (row_ > 0)
            goToCell(row_ - 1, col_);
        else if (pointer_ > 1) {
            request(&GridEvents::RequestPreviousRow);
            goToCell(row_, col_);
        }
        break;
    case GridKey::Down:
        if (row_ + 1 < rows_)
            goToCell(row_ + 1, col_);
        else if (pageFollows) {
            request(&GridEvents::RequestNextRow);
            if (!snapToData(row_, col_))
                goToCell(row_, col_);
        }
        break;
    case GridKey::Left:
        if (col_ >= 1)
            goToCell(row_, col_ - 1);
        else if (row_ > 0)
            goToCell(row_ - 1, 15);
        else if (pointer_ > 1) {
            request(&GridEvents::RequestPreviousRow);
            goToCell(0, 15);
        }
        break;
    case GridKey::Right:
        if (col_ <= 14)
            goToCell(row_, col_ + 1);
        else if (row_ + 1 < rows_)
            goToCell(row_ + 1, 0);
        else if (pageFollows) {
            request(&GridEvents::RequestNextRow);
            if (!snapToData(row_, 0))
                goToCell(row_, 0);
        }
        break;
    case GridKey::Home:
        if (ctrl) {
            request(&GridEvents::RequestBOF);
            goToCell(0, 0);
        } else {
            goToCell(row_, 0);
        }
        break;
    case GridKey::End:
        if (ctrl) {
            // Taken before the request; if the last page has fewer rows, the target lies past max
            // and snapToData walks back from it.
            const int targetRow = rows_ - 1;
            request(&GridEvents::RequestEOF);
            if (!snapToData(targetRow, 15))
                goToCell(targetRow, 15);
        } else {
            goToCell(row_, 15);
        }
        break;
    case GridKey::PageUp:
        if (ctrl) {
            goToCell(0, col_);
        } else {
            request(&GridEvents::RequestPreviousPage);
            goToCell(row_, col_);
        }
        break;
    case GridKey::PageDown:
        if (ctrl) {
            goToCell(rows_ - 1, col_);
        } else {
            request(&GridEvents::RequestNextPage);
            if (!snapToData(row_, col_))
                goToCell(row_, col_);
        }
        break;
    }
    // The page-turn move is done; later mouse presses and host calls report their
    // old cell again, so a half-typed byte is always completed.
    suppressLeave_ = false;
}

void GridCursor::mouseDown(int row, int col)
{
    beginAction();
    hasFocus_ = true;
    row = std::clamp(row, 0, std::max(rows_ - 1, 0));
    col = std::clamp(col, 0, 15);
    if (snapToData(row, col))
        return;
    // A press on the current cell raises no events.
    if (row != row_ || col != col_)
        goToCell(row, col);
}

} // namespace hexview
