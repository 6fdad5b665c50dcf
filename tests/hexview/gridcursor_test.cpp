#include "hexview/gridcursor.h"
#include "hexview/pagemath.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace hexview;

namespace {

// A host that turns pages the way the editor does and records every event.
class Host : public GridEvents {
public:
    explicit Host(qint64 size) : size_(size)
    {
        grid.setEvents(this);
        grid.setMax(size);
        grid.setHasFocus(true);
        fill(1);
    }
    void fill(qint64 start)
    {
        start_ = start;
        grid.setPointer(start);
        grid.setRows(PageMath::rowsFor(size_, start));
        for (int r = 0; r < grid.Rows(); ++r)
            for (int c = 0; c < 16; ++c)
                grid.setValue(r, c, QStringLiteral("00"));
    }
    void EnterCell(int row, int col) override { log << QStringLiteral("enter %1,%2").arg(row).arg(col); }
    void LeaveCell(int& row, int& col) override { log << QStringLiteral("leave %1,%2").arg(row).arg(col); }
    void RequestNextRow() override
    {
        log << QStringLiteral("next row");
        if (auto n = PageMath::nextLine(size_, start_, grid.Rows(), PageMath::endReached(size_, start_, grid.Rows())))
            fill(*n);
    }
    void RequestPreviousRow() override
    {
        log << QStringLiteral("previous row");
        fill(PageMath::previousLine(start_));
    }
    void RequestNextPage() override
    {
        log << QStringLiteral("next page");
        if (auto n = PageMath::nextPage(size_, start_, grid.Rows(), PageMath::endReached(size_, start_, grid.Rows())))
            fill(*n);
    }
    void RequestPreviousPage() override
    {
        log << QStringLiteral("previous page");
        if (auto n = PageMath::previousPage(start_))
            fill(*n);
    }
    void RequestBOF() override
    {
        log << QStringLiteral("bof");
        fill(1);
    }
    void RequestEOF() override
    {
        log << QStringLiteral("eof");
        fill(PageMath::lastPage(size_));
    }
    QStringList take()
    {
        QStringList l = log;
        log.clear();
        return l;
    }

    GridCursor grid;
    QStringList log;

private:
    qint64 size_;
    qint64 start_ = 1;
};

QStringList L(std::initializer_list<const char*> items)
{
    QStringList l;
    for (const char* i : items)
        l << QString::fromLatin1(i);
    return l;
}

} // namespace

TEST(GridCursor, CellsBeyondTheDataReadMinusOne)
{
    Host h(10);
    EXPECT_EQ(h.grid.Value(0, 9), QStringLiteral("00"));
    EXPECT_EQ(h.grid.Value(0, 10), QStringLiteral("-1"));
    EXPECT_EQ(h.grid.Value(1, 0), QStringLiteral("-1"));
}

TEST(GridCursor, EdgesOfTheDataDoNothing)
{
    Host h(10);
    h.grid.SelectCell(0, 9);
    h.take();
    h.grid.keyDown(GridKey::Right, false); // last byte, page ends there
    h.grid.keyDown(GridKey::Down, false);  // row 1 holds nothing
    h.grid.keyDown(GridKey::End, false);   // column 15 of a short row is empty
    EXPECT_EQ(h.take(), QStringList());
    EXPECT_EQ(h.grid.Col(), 9);
    h.grid.SelectCell(0, 0);
    h.take();
    h.grid.keyDown(GridKey::Up, false);
    h.grid.keyDown(GridKey::Left, false);
    EXPECT_EQ(h.take(), QStringList());
    h.grid.keyDown(GridKey::Home, true); // Ctrl+Home still asks for the first page
    EXPECT_EQ(h.take(), L({"leave 0,0", "bof", "enter 0,0"}));
}

TEST(GridCursor, RightOnTheLastCellOfAFullPageTurnsOneRow)
{
    Host h(321);
    h.grid.SelectCell(19, 15);
    h.take();
    h.grid.keyDown(GridKey::Right, false);
    // The byte after the page shows on the new last row, column 0, reported once.
    EXPECT_EQ(h.take(), L({"leave 19,15", "next row", "enter 19,0"}));
    EXPECT_EQ(h.grid.Pointer(), 17);
}

TEST(GridCursor, PageDownReportsTheOldCellOnce)
{
    Host h(1000);
    h.grid.SelectCell(19, 15);
    h.take();
    h.grid.keyDown(GridKey::PageDown, false);
    EXPECT_EQ(h.take(), L({"leave 19,15", "next page", "enter 19,15"}));
    h.grid.keyDown(GridKey::PageDown, false);
    EXPECT_EQ(h.grid.Pointer(), 641);
    EXPECT_EQ(h.take(), L({"leave 19,15", "next page", "enter 19,15"}));
    h.grid.keyDown(GridKey::PageDown, false); // 961: three rows left
    EXPECT_EQ(h.grid.Pointer(), 961);
    // The cursor lands on the last byte at or before the old cell.
    EXPECT_EQ(h.grid.Row(), 2);
    EXPECT_EQ(h.grid.Col(), 7);
    EXPECT_EQ(h.take(), L({"leave 19,15", "next page", "enter 2,7"}));
}

TEST(GridCursor, CtrlEndLandsOnTheLastByte)
{
    Host h(1000);
    h.grid.keyDown(GridKey::End, true);
    EXPECT_EQ(h.grid.Pointer(), 689);
    EXPECT_EQ(h.grid.Row(), 19);
    EXPECT_EQ(h.grid.Col(), 7); // 689 + 16*19 + 7 = 1000
    EXPECT_EQ(h.take(), L({"leave 0,0", "eof", "enter 19,7"}));
}

TEST(GridCursor, SelectCellIsTheNextMovesOldCell)
{
    Host h(1000);
    h.grid.SelectCell(5, 5);
    h.take();
    h.grid.keyDown(GridKey::Right, false);
    EXPECT_EQ(h.take(), L({"leave 5,5", "enter 5,6"}));
    h.grid.mouseDown(2, 3);
    EXPECT_EQ(h.take(), L({"leave 5,6", "enter 2,3"}));
    h.grid.mouseDown(2, 3); // the current cell: nothing
    EXPECT_EQ(h.take(), QStringList());
    // After a page turn the next mouse press still reports its old cell.
    h.grid.keyDown(GridKey::PageDown, false);
    h.take();
    h.grid.mouseDown(0, 0);
    EXPECT_EQ(h.take(), L({"leave 2,3", "enter 0,0"}));
}

TEST(GridCursor, RefusedMovesAndSnapping)
{
    Host h(20);
    h.grid.SelectCell(0, 3);
    h.take();
    h.grid.SelectCell(1, 10); // no byte there
    EXPECT_EQ(h.take(), QStringList());
    EXPECT_EQ(h.grid.Col(), 3);
    h.grid.mouseDown(1, 12); // snaps to the last byte at or before it, never a later column
    EXPECT_EQ(h.grid.Row(), 1);
    EXPECT_EQ(h.grid.Col(), 3);
    h.grid.mouseDown(1, 40); // past the right edge counts as column 15
    EXPECT_EQ(h.grid.Col(), 3);
    h.grid.Refresh(); // on data: nothing
    EXPECT_EQ(h.grid.Col(), 3);
}

TEST(GridCursor, CtrlWithShiftIsThePlainKey)
{
    Host h(1000);
    h.grid.SelectCell(3, 4);
    h.grid.keyDown(GridKey::PageUp, true); // Ctrl+Page Up: top row of this page
    EXPECT_EQ(h.grid.Row(), 0);
    h.grid.keyDown(GridKey::PageDown, true); // Ctrl+Page Down: bottom row
    EXPECT_EQ(h.grid.Row(), 19);
    EXPECT_EQ(h.grid.Pointer(), 1);
}

TEST(GridCursor, RequestsNeedFocus)
{
    Host h(1000);
    h.grid.setHasFocus(false);
    h.grid.SelectCell(19, 0);
    h.take();
    h.grid.keyDown(GridKey::Down, false);
    EXPECT_EQ(h.take(), L({"leave 19,0", "enter 19,0"}));
    EXPECT_EQ(h.grid.Pointer(), 1);
}
