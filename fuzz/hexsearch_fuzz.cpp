// Fuzzes the hex editor's search engine against a naive reference: random data,
// pattern, kind and a tiny window, so that seams and overlaps come up constantly.
#include "hexview/ansi.h"
#include "hexview/hexsearch.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace hexview;

namespace {

QByteArray folded(QByteArray b)
{
    const auto& table = Ansi::foldTable();
    for (char& c : b)
        c = char(table[static_cast<unsigned char>(c)]);
    return b;
}

bool matchesAt(const QByteArray& hay, const QByteArray& needle, qsizetype i)
{
    return i >= 0 && i + needle.size() <= hay.size() && hay.mid(i, needle.size()) == needle;
}

// A store whose "holes" are every run of zero bytes, as far as a store may claim.
class HoleyStore final : public ByteStore {
public:
    explicit HoleyStore(QByteArray b) : inner_(std::move(b)) {}
    qint64 size() const override { return inner_.size(); }
    qint64 read(qint64 p, char* b, qint64 n) const override { return inner_.read(p, b, n); }
    bool write(qint64 p, const char* d, qint64 n) override { return inner_.write(p, d, n); }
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

private:
    HexSearch::MemoryStore inner_;
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int kind = data[0] % 3;
    const qint64 window = 1 + data[1] % 24;
    const int length = 1 + data[2] % 12;
    const qint64 from = data[3];
    if (size < std::size_t(4 + length))
        return 0;
    const QByteArray needle(reinterpret_cast<const char*>(data + 4), length);
    const QByteArray hay(reinterpret_cast<const char*>(data + 4 + length), qsizetype(size - 4 - length));

    const QString text = kind == 0 ? HexSearch::toHexPairs(needle) : Ansi::textOf(needle);
    const HexSearch::Pattern pattern = HexSearch::makePattern(text, kind);
    const bool fold = kind == 1;
    const QByteArray h = fold ? folded(hay) : hay;
    const QByteArray n = fold ? folded(needle) : needle;

    HexSearch::MemoryStore store(hay);
    HoleyStore holey(hay);
    // Forward: the first occurrence starting at or after `from`.
    qint64 expectDown = -1;
    for (qint64 i = std::max<qint64>(from, 1) - 1; i + n.size() <= h.size(); ++i) {
        if (matchesAt(h, n, i)) {
            expectDown = i + 1;
            break;
        }
    }
    check(HexSearch::findFrom(store, pattern, from, window) == expectDown);
    check(HexSearch::findFrom(holey, pattern, from, window) == expectDown);
    // Backward: the last occurrence starting at or before `from`.
    qint64 expectUp = -1;
    for (qint64 i = std::min<qint64>(from, h.size()) - 1; i >= 0; --i) {
        if (matchesAt(h, n, i)) {
            expectUp = i + 1;
            break;
        }
    }
    check(HexSearch::findBackFrom(store, pattern, from, window) == expectUp);
    // Replace all: every occurrence of the data as it was, written in ascending order.
    const QByteArray replacement = needle.left(1 + data[3] % length).toUpper();
    QByteArray expected = hay;
    qint64 count = 0;
    for (qsizetype i = 0; i + n.size() <= h.size(); ++i) {
        if (matchesAt(h, n, i)) {
            ++count;
            expected.replace(i, replacement.size(), replacement);
        }
    }
    check(HexSearch::replaceAll(store, pattern, replacement, window) == count);
    check(store.bytes() == expected);
    check(HexSearch::replaceAll(holey, pattern, replacement, window) == count);
    check(holey.bytes() == expected);
    check(store.bytes().size() == hay.size());
    return 0;
}
