/*
 * Checks the arithmetic that divides a file into pages of at most 20 rows of 16 bytes, 320 bytes
 * in all, with byte positions counted from 1. It covers row counts, captions, moves by line and
 * page, the scroll thumb, and the texts for offsets and single bytes. The Viewer helper chains
 * moves, feeding each one the row count and short-read flag of the page it leaves.
 */
#include "hexview/pagemath.h"

#include <gtest/gtest.h>

#include <optional>

using namespace hexview::PageMath;

namespace {

// Follows a sequence of moves the way the window does: each move reads the page
// it starts from (its rows and whether it read short).
struct Viewer {
    qint64 size;
    qint64 start = 1;
    [[nodiscard]] int rows() const { return rowsFor(size, start); }
    [[nodiscard]] bool shortRead() const { return endReached(size, start, rows()); }
    bool nextPageMove()
    {
        // Rows and the short-read flag come from the current start, so they are worked out before
        // it changes. No value means there is nowhere to go: start stays and the move reports
        // false.
        const auto n = nextPage(size, start, rows(), shortRead());
        if (n)
            start = *n;
        return n.has_value();
    }
    bool nextLineMove()
    {
        const auto n = nextLine(size, start, rows(), shortRead());
        if (n)
            start = *n;
        return n.has_value();
    }
};

} // namespace

TEST(PageMath, RowsAndCaptionsOfSmallFiles)
{
    struct Row {
        qint64 size, start;
        int rows;
        const char* caption;
    };
    // The row counts are the bytes left divided by 16, rounded up and kept between 2 and 20: 33
    // bytes give 3, and 1000 from 689 leaves 312, which gives 20. That last view is captioned page
    // 4, although 688 / 320 + 1 is 3, as it already takes in the last byte.
    const Row rows[] = {
        {0, 1, 2, "1  of  1"},        // an empty file still reads one page
        {10, 1, 2, "1  of  1"},       // one row of data and an empty one
        {16, 1, 2, "1  of  1"},
        {17, 1, 2, "1  of  1"},
        {33, 1, 3, "1  of  1"},
        {320, 1, 20, "1  of  1"},
        {320, 17, 19, "1  of  1"},
        {321, 1, 20, "1  of  2"},
        {650, 321, 20, "2  of  3"},
        {650, 641, 2, "3  of  3"},
        {1000, 689, 20, "4  of  4"},
        {1000, 1, 20, "1  of  4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.size << " bytes from " << r.start);
        EXPECT_EQ(rowsFor(r.size, r.start), r.rows);
        EXPECT_EQ(pageCaption(r.size, r.start), QString::fromLatin1(r.caption));
    }
}

TEST(PageMath, MovesThroughA650ByteFile)
{
    Viewer v{650};
    ASSERT_TRUE(v.nextPageMove());
    EXPECT_EQ(v.start, 321);
    EXPECT_EQ(v.rows(), 20);
    ASSERT_TRUE(v.nextPageMove());
    EXPECT_EQ(v.start, 641);
    EXPECT_EQ(v.rows(), 2);
    // Ten bytes are left from 641, so the page read short and both kinds of move are refused.
    EXPECT_FALSE(v.nextPageMove());
    EXPECT_FALSE(v.nextLineMove());
    EXPECT_EQ(v.start, 641);
}

TEST(PageMath, MovesThroughA320ByteFile)
{
    Viewer v{320};
    // A file that exactly fills one page still moves on by one line. That leaves 304 bytes,
    // nineteen rows, and the next move is refused.
    ASSERT_TRUE(v.nextLineMove());
    EXPECT_EQ(v.start, 17);
    EXPECT_EQ(v.rows(), 19);
    EXPECT_FALSE(v.nextLineMove());
    EXPECT_EQ(lastPage(320), 17);
    EXPECT_FALSE(thumbVisible(320));
    EXPECT_TRUE(thumbVisible(321));
}

TEST(PageMath, FirstPreviousAndLastMoves)
{
    EXPECT_EQ(previousLine(1), 1); // redraws the same page
    EXPECT_EQ(previousLine(20), 4);
    EXPECT_EQ(previousPage(1), std::nullopt);
    // 100 - 320 would fall before the file, so the result is held at 1.
    EXPECT_EQ(previousPage(100), 1);
    EXPECT_EQ(previousPage(641), 321);
    EXPECT_EQ(lastPage(10), 1);
    // 1000 rounds down to 992, a whole number of rows; going back 304 bytes, or nineteen rows,
    // gives 992 + 1 - 304 = 689. The tenth-byte file above would go negative and is held at 1.
    EXPECT_EQ(lastPage(1000), 689);
    EXPECT_EQ(lastPage(650), 337);
    // Next Page on a full page that already reaches the end: the last aligned full page.
    EXPECT_EQ(nextPage(1000, 689, 20, false), 1000 / 16 * 16 - 320 + 1);
    // Past 2 GiB nothing wraps.
    const qint64 big = (qint64(5) << 30) + 7;
    EXPECT_EQ(lastPage(big), big / 16 * 16 + 1 - 304);
    EXPECT_EQ(nextPage(big, (qint64(3) << 30) + 1, 20, false), (qint64(3) << 30) + 321);
    EXPECT_EQ(pageCaption(big, 1), QStringLiteral("1  of  %1").arg((big - 1) / 320 + 1));
}

TEST(PageMath, ScrollThumbOfA1000ByteFile)
{
    const double range = 100;
    EXPECT_EQ(pageStartForThumb(1000, range, range), 689); // bottom: the page Last Page shows
    EXPECT_EQ(pageStartForThumb(1000, 0, range), 1);
    EXPECT_EQ(pageStartForThumb(1024, range, range), 1024 - 320 + 1); // a multiple of 16: last full page
    // 672 is 992 - 320, the whole rows beyond the first page.
    EXPECT_DOUBLE_EQ(thumbForPageStart(1000, 1, range), 1.0 / 672 * 100);
    EXPECT_DOUBLE_EQ(thumbForPageStart(1000, 5000, range), range);
    // For these sizes the whole rows come to 320, so the divisor used above would be 0; the result
    // must be a plain 0.0.
    for (qint64 size = 321; size <= 335; ++size)
        EXPECT_EQ(thumbForPageStart(size, 17, range), 0.0) << size; // stays at the top
}

TEST(PageMath, OffsetsAndCellTexts)
{
    EXPECT_EQ(formatOffset(320, true), QStringLiteral("0000000140"));
    EXPECT_EQ(formatOffset(320, false), QStringLiteral("0000000320"));
    EXPECT_EQ(formatOffset(qint64(0x123456789A), true), QStringLiteral("123456789A"));
    // Ten digits is the least width, not a limit: an eleven-digit offset is kept whole.
    EXPECT_EQ(formatOffset(qint64(12345678901), false), QStringLiteral("12345678901"));
    // -1 is no byte value: it gives a single 0 here instead of two digits, an empty text from
    // byteToChar and 0 from hexToByte.
    EXPECT_EQ(byteToHex(QStringLiteral("-1")), QStringLiteral("0"));
    EXPECT_EQ(byteToHex(QStringLiteral("10")), QStringLiteral("0A"));
    EXPECT_EQ(byteToHex(255), QStringLiteral("FF"));
    EXPECT_EQ(byteToChar(QStringLiteral("-1")), QString());
    EXPECT_EQ(byteToChar(32), QStringLiteral("."));
    EXPECT_EQ(byteToChar(33), QStringLiteral("!"));
    EXPECT_EQ(byteToChar(0x80), QString(QChar(0x20AC))); // the euro sign, not a Greek letter
    EXPECT_EQ(byteToChar(0xE9), QString(QChar(0xE9)));
    EXPECT_EQ(hexToByte(QStringLiteral("-1")), 0);
    EXPECT_EQ(hexToByte(QStringLiteral("4")), 4);
    EXPECT_EQ(hexToByte(QStringLiteral(" bc ")), 0xBC);
    EXPECT_EQ(hexToByte(QStringLiteral("G1")), 0);
}

TEST(PageMath, PageCountAndStarts)
{
    // An empty file still counts as one page.
    EXPECT_EQ(pageCount(0), 1);
    EXPECT_EQ(pageCount(640), 2);
    EXPECT_EQ(pageCount(641), 3);
    EXPECT_EQ(pageStartOf(2), 321);
    EXPECT_EQ(pageStartOf(3), 641);
}
