#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// The hex editor's cell grid without its drawing: 16 columns by up to 20 rows of
// short texts, one current cell, and the rules by which keys and the mouse move it.
// When a key would leave the page the grid asks its host to turn the page and then
// lands on the cell the new page offers. Cell (row, col) shows the byte at position
// pointer + 16 × row + col; a cell past `max` holds no byte, reads "-1" once
// assigned, and the cursor never lands on it.
namespace hexview {

class GridEvents {
public:
    virtual ~GridEvents() = default;
    virtual void EnterCell(int row, int col) = 0;
    // The cursor is about to leave the old cell (row lowered to the page's last row).
    virtual void LeaveCell(int& oldRow, int& oldCol) = 0;
    virtual void RequestNextRow() = 0;
    virtual void RequestPreviousRow() = 0;
    virtual void RequestNextPage() = 0;
    virtual void RequestPreviousPage() = 0;
    virtual void RequestBOF() = 0;
    virtual void RequestEOF() = 0;
    // A cell's text changed and wants drawing.
    virtual void CellChanged(int row, int col) {}
};

enum class GridKey { Up, Down, Left, Right, Home, End, PageUp, PageDown };

class GridCursor {
public:
    static constexpr int kColumns = 16;

    explicit GridCursor(GridEvents* events = nullptr) : events_(events) {}
    void setEvents(GridEvents* events) { events_ = events; }

    [[nodiscard]] int Row() const { return row_; }
    [[nodiscard]] int Col() const { return col_; }
    void setRow(int row) { row_ = row; }
    void setCol(int col) { col_ = col; }
    [[nodiscard]] int Rows() const { return rows_; }
    void setRows(int rows);
    [[nodiscard]] qint64 Pointer() const { return pointer_; }
    void setPointer(qint64 pointer) { pointer_ = pointer; }
    [[nodiscard]] qint64 Max() const { return max_; }
    void setMax(qint64 max) { max_ = max; }
    [[nodiscard]] bool HasFocus() const { return hasFocus_; }
    void setHasFocus(bool focus) { hasFocus_ = focus; }

    [[nodiscard]] QString Value(int row, int col) const;
    void setValue(int row, int col, const QString& text);

    // Whether the cell holds a byte.
    [[nodiscard]] bool holdsByte(int row, int col) const { return !isBeyondMax(row, col); }

    // The host's calls.
    void Reset();
    void Refresh();
    void SelectCell(int row, int col);

    // Input. `ctrl` is Ctrl alone; any other combination counts as the plain key.
    void keyDown(GridKey key, bool ctrl);
    // A press at a cell (the caller turns pixels into row and column).
    void mouseDown(int row, int col);

private:
    [[nodiscard]] bool isBeyondMax(int row, int col) const;
    void beginAction();
    void raiseLeave();
    void goToCell(int row, int col);
    bool snapToData(int row, int col);
    template <typename Request>
    void request(Request r);

    GridEvents* events_;
    int row_ = 0;
    int col_ = 0;
    int oldRow_ = 0;
    int oldCol_ = 0;
    int rows_ = 0;
    qint64 pointer_ = 1;
    qint64 max_ = 0;
    bool hasFocus_ = false;
    bool suppressLeave_ = false;
    QVector<QString> cells_;
};

} // namespace hexview
