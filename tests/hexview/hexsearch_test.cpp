/*
 * Checks forward search, backward search and replace-all of byte patterns over stores held in
 * memory. A pattern is built by makePattern from hex pairs or text and then run against a store,
 * often with several window sizes, because the answer must not depend on how the data is cut into
 * windows. Positions count from 1 and -1 means no occurrence, so a position is one more than the
 * matching QByteArray index. Two local stores wrap a MemoryStore: one reports runs of zeros as
 * holes and counts the bytes asked for, the other refuses writes after a set number.
 */
#include "hexview/hexsearch.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace hexview;
using namespace hexview::HexSearch;

namespace {

QByteArray hex(const char* pairs)
{
    return parseHexPairs(QString::fromLatin1(pairs));
}

} // namespace

TEST(HexSearch, HexPairText)
{
    EXPECT_EQ(hex("4D 5A 90 "), QByteArray("\x4D\x5A\x90"));
    EXPECT_EQ(hex("4D 5A 90"), QByteArray("\x4D\x5A\x90")); // the last blank may be missing
    // The explicit length is needed: built from the literal alone, the expected array would end at
    // its leading zero byte and be empty.
    EXPECT_EQ(hex("ZZ 41 "), QByteArray("\x00\x41", 2));    // not a byte: 00
    EXPECT_EQ(toHexPairs(QByteArray("\x0D\x0A")), QStringLiteral("0D 0A "));
}

TEST(HexSearch, FindsForwardAndBackwardAcrossSeams)
{
    // The smallest window is exactly as long as the pattern, so nearly every alignment puts a seam
    // inside an occurrence.
    for (const qint64 window : {qint64(4), qint64(5), qint64(7), kWindow}) {
        SCOPED_TRACE(window);
        QByteArray data(100, 'x');
        data.replace(30, 4, "ABCD"); // straddles windows of 4, 5 and 7 bytes
        data.replace(70, 4, "ABCD");
        MemoryStore store(data);
        const Pattern p = makePattern(toHexPairs("ABCD"), HexBytes);
        EXPECT_EQ(findFrom(store, p, 1, window), 31);
        // Index 30 is position 31. A start of 32 lies inside that occurrence but after its first
        // byte, so the search goes on to 71.
        EXPECT_EQ(findFrom(store, p, 32, window), 71);
        EXPECT_EQ(findFrom(store, p, 72, window), -1);
        EXPECT_EQ(findBackFrom(store, p, 100, window), 71);
        // Backward, the start bounds where an occurrence may begin: 70 is one short of the second,
        // leaving 31, and 30 is one short of the first, leaving none.
        EXPECT_EQ(findBackFrom(store, p, 70, window), 31);
        EXPECT_EQ(findBackFrom(store, p, 30, window), -1);
    }
}

TEST(HexSearch, OverlapsAreFoundInTurnAndAllReplaced)
{
    MemoryStore store(QByteArray("\x10\x41\x41\x41\x10"));
    const Pattern p = makePattern(QStringLiteral("41 41 "), HexBytes);
    EXPECT_EQ(findFrom(store, p, 2), 2);
    EXPECT_EQ(findFrom(store, p, 3), 3);
    // Positions 2 and 3 both match and share the middle byte. Each counts, and together the two
    // writes cover all three bytes.
    EXPECT_EQ(replaceAll(store, p, hex("42 42 ")), 2);
    EXPECT_EQ(store.bytes(), QByteArray("\x10\x42\x42\x42\x10"));

    MemoryStore zeros(QByteArray(3, '\0'));
    // Different replacement bytes show the order of the writes: 01 02 00 after the first, then 01
    // 01 02. The second occurrence still counts although the first write has changed its leading
    // byte.
    EXPECT_EQ(replaceAll(zeros, makePattern(QStringLiteral("00 00 "), HexBytes), hex("01 02 ")), 2);
    EXPECT_EQ(zeros.bytes(), QByteArray("\x01\x01\x02"));
}

TEST(HexSearch, ReplaceAllMatchesTheBytesAsTheyWereWhereverWindowsFall)
{
    // "AAB" replaced by "ABA": a write must not create or hide occurrences, also
    // across a seam where the next window re-reads written bytes.
    const QByteArray data("AABAABAAAB AAB");
    QByteArray expected;
    for (const qint64 window : {qint64(1), qint64(3), qint64(4), qint64(6), kWindow}) {
        SCOPED_TRACE(window);
        MemoryStore store(data);
        // The four occurrences start at offsets 0, 3, 7 and 11. The finished text holds AAB again
        // at offsets 2 and 6, made by the writes, so a scan that matched written bytes would count
        // more than four.
        EXPECT_EQ(replaceAll(store, makePattern(QStringLiteral("AAB"), TextExact), "ABA", window), 4);
        if (expected.isEmpty())
            expected = store.bytes();
        EXPECT_EQ(store.bytes(), expected);
    }
    EXPECT_EQ(expected, QByteArray("ABAABAAABA ABA"));
}

TEST(HexSearch, TextKindsAndTheCharacterTable)
{
    // Positions: ABC at 2 to 4, the blank at 6, then C9, t and E9 at 7 to 9.
    MemoryStore store(QByteArray("xABCx \xC9t\xE9"));
    EXPECT_EQ(findFrom(store, makePattern(QStringLiteral("abc"), TextInsensitive), 1), 2);
    EXPECT_EQ(findFrom(store, makePattern(QStringLiteral("abc"), TextExact), 1), -1);
    EXPECT_EQ(findFrom(store, makePattern(QStringLiteral("abc"), 7), 1), -1); // other kinds are exact
    // Folding covers the table's upper half: É (C9) and é (E9).
    EXPECT_EQ(findFrom(store, makePattern(QString::fromUtf8("été"), TextInsensitive), 1), 7);
    EXPECT_EQ(findBackFrom(store, makePattern(QString::fromUtf8("Été"), TextExact), 9), 7);
    // A character the table lacks can occur nowhere.
    EXPECT_EQ(findFrom(store, makePattern(QString::fromUtf8("x\u03A9"), TextExact), 1), -1);
    // Dropping the unknown character would leave an empty pattern here, and a bare x in the check
    // above, which does occur at position 1.
    EXPECT_EQ(replaceAll(store, makePattern(QString::fromUtf8("\u03A9"), TextExact), "Z"), 0);
    // An occurrence at one place, as Replace checks it before writing there.
    EXPECT_TRUE(occursAt(store, makePattern(QStringLiteral("abc"), TextInsensitive), 2));
    EXPECT_FALSE(occursAt(store, makePattern(QStringLiteral("abc"), TextExact), 2));
    EXPECT_TRUE(occursAt(store, makePattern(QStringLiteral("41 42 "), HexBytes), 2));
    // Only the last byte differs from the data, which has 43 there, so the whole pattern must be
    // compared.
    EXPECT_FALSE(occursAt(store, makePattern(QStringLiteral("41 42 44 "), HexBytes), 2));
    // Positions start at 1, so 0 must give false and not reach before the data.
    EXPECT_FALSE(occursAt(store, makePattern(QStringLiteral("41 "), HexBytes), 0));
    EXPECT_FALSE(occursAt(store, makePattern(QString::fromUtf8("t\u00E9x"), TextExact), 8)); // past the end
}

TEST(HexSearch, PatternsLongerThanTheWindow)
{
    QByteArray data(5000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    // 1500 random bytes are practically certain to occur once only, so the forward and backward
    // searches must agree on 3001, even though the needle spans many windows of 8 bytes.
    const QByteArray needle = data.mid(3000, 1500);
    MemoryStore store(data);
    const Pattern p = makePattern(toHexPairs(needle), HexBytes);
    EXPECT_EQ(findFrom(store, p, 1, 8), 3001);
    EXPECT_EQ(findBackFrom(store, p, 5000, 8), 3001);
    EXPECT_EQ(replaceAll(store, p, QByteArray(1500, 'z'), 8), 1);
    EXPECT_EQ(store.bytes().mid(3000, 1500), QByteArray(1500, 'z'));
}

TEST(HexSearch, EmptyDataAndPatterns)
{
    MemoryStore empty;
    const Pattern p = makePattern(QStringLiteral("41 "), HexBytes);
    EXPECT_EQ(findFrom(empty, p, 1), -1);
    EXPECT_EQ(findBackFrom(empty, p, 0), -1);
    EXPECT_EQ(replaceAll(empty, p, "B"), 0);
    MemoryStore one(QByteArray("A"));
    // An empty pattern matches nowhere, not everywhere.
    EXPECT_EQ(findFrom(one, makePattern(QString(), HexBytes), 1), -1);
    EXPECT_EQ(findFrom(one, p, 1), 1);
    EXPECT_EQ(findFrom(one, p, 2), -1);
}

namespace {

// Claims every run of zero bytes as a hole, as far as a store may.
class HoleyStore final : public ByteStore {
public:
    explicit HoleyStore(QByteArray b) : inner_(std::move(b)) {}
    qint64 size() const override { return inner_.size(); }
    qint64 read(qint64 p, char* b, qint64 n) const override
    {
        // Counts the bytes asked for, not those returned, so a test can tell a skipped hole from
        // one that was read.
        reads += n;
        return inner_.read(p, b, n);
    }
    bool write(qint64 p, const char* d, qint64 n) override { return inner_.write(p, d, n); }
    // Gives the first position at or after p whose byte is not zero, or size + 1 if there is none:
    // for 00 00 41 a start of 1 gives 3. A p below 1 is raised to 1 because the loop indexes b[i -
    // 1].
    qint64 dataFrom(qint64 p) const override
    {
        const QByteArray& b = inner_.bytes();
        for (qint64 i = std::max<qint64>(p, 1); i <= b.size(); ++i) {
            if (b[i - 1] != 0)
                return i;
        }
        return b.size() + 1;
    }
    const QByteArray& bytes() const { return inner_.bytes(); }
    // Mutable because read() is const and still has to count.
    mutable qint64 reads = 0;

private:
    MemoryStore inner_;
};

} // namespace

TEST(HexSearch, HolesAreSkippedOnlyWhenThePatternCannotLieInThem)
{
    const int size = 8 << 20; // several default windows
    QByteArray data(size, '\0');
    data.replace(100, 3, "A\0\0", 3); // an occurrence that reaches into a hole
    data.replace(size - 10, 4, "\x01\x02\x03\x04");
    for (const qint64 window : {qint64(7), kWindow}) {
        SCOPED_TRACE(window);
        // Made afresh for each window size, since the replacement at the end changes the data and
        // the read count must start at 0.
        HoleyStore store(data);
        EXPECT_EQ(findFrom(store, makePattern(QStringLiteral("01 02 03 04 "), HexBytes), 1, window), size - 9);
        EXPECT_LT(store.reads, data.size() / 4); // the zeros between were not read
        // The pattern's tail lies in the hole, so the skip must not jump past the A that begins
        // it.
        EXPECT_EQ(findFrom(store, makePattern(QStringLiteral("41 00 00 00 "), HexBytes), 1, window), 101);
        // A pattern made of zeros can lie wholly inside a hole. Skipping would miss it, so the
        // answer is the start position itself.
        EXPECT_EQ(findFrom(store, makePattern(QStringLiteral("00 00 "), HexBytes), size / 2, window), size / 2);
        EXPECT_EQ(replaceAll(store, makePattern(QStringLiteral("41 00 00 "), HexBytes), "BCD", window), 1);
        EXPECT_EQ(store.bytes().mid(100, 3), QByteArray("BCD"));
    }
}

// Replace All over data that refuses a write stops there and says so; the count is of
// the occurrences actually written.
TEST(HexSearch, ReplaceAllStopsAtAWriteTheDataRefuses)
{
    class RefusingStore final : public ByteStore {
    public:
        explicit RefusingStore(QByteArray b, int allowed) : inner_(std::move(b)), allowed_(allowed) {}
        qint64 size() const override { return inner_.size(); }
        qint64 read(qint64 p, char* b, qint64 n) const override { return inner_.read(p, b, n); }
        // The count is tested before the inner write, so a refused call leaves the bytes
        // untouched. It drops on refused calls too, so no later write gets through.
        bool write(qint64 p, const char* d, qint64 n) override { return allowed_-- > 0 && inner_.write(p, d, n); }
        const QByteArray& bytes() const { return inner_.bytes(); }

    private:
        MemoryStore inner_;
        int allowed_;
    };
    // Refusal at the first write, refusal halfway, and more writes allowed than the four X bytes
    // need.
    for (const int allowed : {0, 2, 5}) {
        SCOPED_TRACE(allowed);
        RefusingStore store(QByteArray("aXbXcXdX"), allowed);
        bool refused = false;
        const qint64 count = replaceAll(store, makePattern(QStringLiteral("58 "), HexBytes), "Y", kWindow, &refused);
        EXPECT_EQ(count, std::min(allowed, 4));
        EXPECT_EQ(refused, allowed < 4);
        EXPECT_EQ(store.bytes().count('Y'), std::min(allowed, 4));
    }
}

// The first occurrence wherever it falls against the sixteen-byte steps of the scan,
// after decoys that share the pattern's first and last bytes.
TEST(HexSearch, FindsTheFirstOccurrenceAtEveryPlace)
{
    // Lengths 2, 3, 5 and 17; the last is longer than one sixteen-byte step.
    for (const QByteArray& needle : {QByteArray("AZ"), QByteArray("AbZ"), QByteArray("AbcdZ"),
                                     QByteArray("Abcdefghijklmnopq")}) {
        for (int at = 0; at < 40; ++at) {
            SCOPED_TRACE(needle.toStdString() + " at " + std::to_string(at));
            QByteArray data(at + needle.size() + 40, 'x');
            // A two-byte needle gets no decoys, because its first and last bytes are the whole
            // needle. The others are set before `at` with one x between them: for length 5 and at
            // = 12 they start at 0 and 6, and 12 would no longer fit.
            for (int d = 0; needle.size() > 2 && d + needle.size() <= at; d += needle.size() + 1) {
                data[d] = needle.front(); // a decoy: first and last bytes only
                data[d + needle.size() - 1] = needle.back();
            }
            data.replace(at, needle.size(), needle);
            // Ends on the last byte and starts 40 after the first occurrence, so the two never
            // overlap and the backward search has its own answer.
            data.replace(data.size() - needle.size(), needle.size(), needle); // a later one
            MemoryStore store(data);
            const Pattern p = makePattern(toHexPairs(needle), HexBytes);
            EXPECT_EQ(findFrom(store, p, 1), at + 1);
            EXPECT_EQ(findBackFrom(store, p, data.size()), data.size() - needle.size() + 1);
        }
    }
}
