#include "hexview/hexsession.h"


#include <gtest/gtest.h>

using namespace hexview;

TEST(UndoList, KeepsThe31NewestWrites)
{
    UndoList list;
    EXPECT_EQ(list.newest(), std::nullopt);
    for (int i = 0; i < 32; ++i)
        list.push({1, i / 16, i % 16, std::uint8_t(i)});
    EXPECT_EQ(list.count(), 31);
    for (int i = 31; i >= 1; --i) {
        const auto e = list.newest();
        ASSERT_TRUE(e) << i;
        EXPECT_EQ(e->OldByte, i);
        EXPECT_EQ(e->position(), 1 + i);
        list.pop();
    }
    EXPECT_EQ(list.newest(), std::nullopt); // the 32nd undo does nothing
}

TEST(UndoList, PositionsPast2GiB)
{
    UndoList list;
    const qint64 start = (qint64(3) << 30) + 5;
    list.push({start, 19, 15, 0xAB});
    EXPECT_EQ(list.newest()->position(), start + 16 * 19 + 15);
}

TEST(Bookmarks, StepInTheOrderAddedAndStopAtTheEnds)
{
    Bookmarks b;
    EXPECT_EQ(b.previous(), std::nullopt);
    b.add(301);
    b.add(101);
    b.add(201);
    EXPECT_EQ(b.previous(), 101);
    EXPECT_EQ(b.previous(), 301);
    EXPECT_EQ(b.previous(), 301);
    EXPECT_EQ(b.next(), 101);
    EXPECT_EQ(b.next(), 201);
    EXPECT_EQ(b.next(), 201);
    b.add(201); // the same byte twice is kept twice
    EXPECT_EQ(b.count(), 4);
    b.clear(true);
    EXPECT_EQ(b.next(), std::nullopt);
    EXPECT_EQ(b.index(), 0);
    b.add(qint64(5) << 30);
    EXPECT_EQ(b.next(), qint64(5) << 30);
}

TEST(GoTo, LineValues)
{
    struct Row {
        const char* text;
        qint64 size;
        std::optional<qint64> start;
    };
    const Row rows[] = {
        {"100", 4096, 101},
        {"&H1F", 4096, 32},
        {"999999", 1000, 1000},          // past the end: the page of the last byte
        {"&HFFFFFFFF", 1000, 1000},      // read unsigned: the last byte, not page 1
        {"&HFFFFFFFF", qint64(5) << 30, qint64(0xFFFFFFFF) + 1}, // past 4 GiB
        {"3000000000", qint64(5) << 30, 3000000001},
        {"1E3", 4096, 1001},
        {"0E2147483647", 4096, 1}, // a long exponent reads at once
        {"5E-2147483647", 4096, 1},
        {"0", 10, 1},
        {"0", 0, 1},
        {"99999999999999999999999", 4096, std::nullopt}, // too large: the page stays
        {"1F", 4096, std::nullopt},
        {"", 4096, std::nullopt},
    };
    // (A loop over an exponent's value would run two thousand million times; the
    // time of a long exponent beside a short one is in complexity_bench.)
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(GoTo::lineStart(QString::fromLatin1(r.text), r.size), r.start);
    }
    EXPECT_TRUE(GoTo::readsAsNumber(QStringLiteral("&H1F")));
    EXPECT_TRUE(GoTo::readsAsNumber(QStringLiteral("1E5")));
    EXPECT_FALSE(GoTo::readsAsNumber(QStringLiteral("1F")));
    EXPECT_FALSE(GoTo::readsAsNumber(QString()));
}

TEST(GoTo, SpinnerAndPageNumbers)
{
    EXPECT_EQ(GoTo::spinDown(QStringLiteral("4090"), 4096), QStringLiteral("4094"));
    EXPECT_EQ(GoTo::spinDown(QStringLiteral("4094"), 4096), QStringLiteral("4094"));
    EXPECT_EQ(GoTo::spinUp(QStringLiteral("10")), QStringLiteral("0"));
    EXPECT_EQ(GoTo::spinUp(QStringLiteral("&H20")), QStringLiteral("16"));
    EXPECT_EQ(GoTo::pageNumber(QStringLiteral("0"), 3), 1);
    EXPECT_EQ(GoTo::pageNumber(QStringLiteral("999"), 3), 3);
    EXPECT_EQ(GoTo::pageNumber(QStringLiteral("99999999999999999999999"), 3), 3);
    EXPECT_EQ(GoTo::pageNumber(QStringLiteral("2"), 3), 2);
}
