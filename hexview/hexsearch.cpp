#include "hexview/hexsearch.h"

#include "hexview/ansi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hexview::HexSearch {
namespace {

// A window holds at least two pattern lengths, so every window moves on by more
// than a pattern length and no byte is read more than about twice.
qint64 windowLength(qint64 window, qint64 length)
{
    return std::max<qint64>({window, 2 * length, 1});
}

void foldInPlace(char* data, qint64 n)
{
    const auto& table = Ansi::foldTable();
    for (qint64 i = 0; i < n; ++i)
        data[i] = char(table[static_cast<unsigned char>(data[i])]);
}

// The first occurrence of `needle` in hay[0, n). Sixteen start positions at a time
// are tested on the pattern's first and last bytes at once, and only those that
// match both are compared in full: real data seldom matches both, so most of it
// passes at the speed of the vector compare, whatever the bytes are (a scan for one
// rare byte is as fast only when the byte is rare in that data).
const char* search(const char* hay, qint64 n, const QByteArray& needle)
{
    const qint64 L = needle.size();
    const char* p = needle.constData();
    if (L == 1)
        return static_cast<const char*>(std::memchr(hay, static_cast<unsigned char>(p[0]), size_t(n)));
    qint64 i = 0;
#if defined(__SSE2__)
    if (L >= 2) {
        const __m128i first = _mm_set1_epi8(p[0]);
        const __m128i last = _mm_set1_epi8(p[L - 1]);
        for (; i + 16 + L - 1 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + L - 1));
            auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            while (mask != 0) {
                const int bit = __builtin_ctz(mask);
                if (std::memcmp(hay + i + bit + 1, p + 1, size_t(L - 2)) == 0)
                    return hay + i + bit;
                mask &= mask - 1;
            }
        }
    }
#endif
    if (n - i < L)
        return nullptr;
    return static_cast<const char*>(::memmem(hay + i, size_t(n - i), p, size_t(L)));
}

// A pattern with a byte other than 0 cannot lie wholly in a hole, so holes are
// skipped rather than read.
bool hasNonZero(const QByteArray& p)
{
    for (const char c : p) {
        if (c != 0)
            return true;
    }
    return false;
}

// Prefix function of the pattern, for walking on through overlapping occurrences.
std::vector<int> prefixFunction(const QByteArray& p)
{
    std::vector<int> pi(size_t(p.size()), 0);
    for (int i = 1; i < p.size(); ++i) {
        int k = pi[size_t(i - 1)];
        while (k > 0 && p[i] != p[k])
            k = pi[size_t(k - 1)];
        if (p[i] == p[k])
            ++k;
        pi[size_t(i)] = k;
    }
    return pi;
}

} // namespace

QByteArray parseHexPairs(const QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); i += 3) {
        bool ok = false;
        const uint v = text.mid(i, 3).trimmed().toUInt(&ok, 16);
        out.append(ok && v <= 0xFF ? char(v) : '\0');
    }
    return out;
}

QString toHexPairs(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char b : bytes) {
        out += QString::number(static_cast<unsigned char>(b), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        out += QLatin1Char(' ');
    }
    return out;
}

Pattern makePattern(const QString& text, int kind)
{
    Pattern p;
    if (kind == HexBytes) {
        p.bytes = parseHexPairs(text);
        return p;
    }
    bool complete = true;
    p.bytes = Ansi::bytesOf(text, &complete);
    p.matchable = complete;
    if (kind == TextInsensitive) {
        p.fold = true;
        foldInPlace(p.bytes.data(), p.bytes.size());
    }
    return p;
}

qint64 findFrom(const ByteStore& data, const Pattern& pattern, qint64 start, qint64 window)
{
    const qint64 L = pattern.length();
    const qint64 size = data.size();
    if (L == 0 || !pattern.matchable)
        return -1;
    start = std::max<qint64>(start, 1);
    const qint64 cap = windowLength(window, L);
    std::vector<char> buffer(size_t(std::min(cap, std::max<qint64>(size, 1))));
    const bool skipHoles = hasNonZero(pattern.bytes);
    for (qint64 s = start; s + L - 1 <= size;) {
        if (skipHoles)
            s = std::max(s, data.dataFrom(s) - (L - 1));
        if (s + L - 1 > size)
            return -1;
        const qint64 want = std::min<qint64>(qint64(buffer.size()), size - s + 1);
        const qint64 n = data.read(s, buffer.data(), want);
        if (n < L)
            return -1;
        if (pattern.fold)
            foldInPlace(buffer.data(), n);
        if (const char* hit = search(buffer.data(), n, pattern.bytes))
            return s + (hit - buffer.data());
        if (s + n - 1 >= size)
            return -1;
        s += n - (L - 1);
    }
    return -1;
}

qint64 findBackFrom(const ByteStore& data, const Pattern& pattern, qint64 last, qint64 window)
{
    const qint64 L = pattern.length();
    const qint64 size = data.size();
    if (L == 0 || !pattern.matchable)
        return -1;
    qint64 e = std::min(last, size - L + 1);
    if (e < 1)
        return -1;
    const qint64 cap = windowLength(window, L);
    const qint64 starts = cap - L + 1; // start positions one window covers
    QByteArray reversed = pattern.bytes;
    std::reverse(reversed.begin(), reversed.end());
    std::vector<char> buffer(size_t(std::min(cap, size)));
    while (e >= 1) {
        const qint64 lo = std::max<qint64>(1, e - starts + 1);
        const qint64 want = e - lo + L;
        const qint64 n = data.read(lo, buffer.data(), want);
        if (n < want)
            return -1;
        if (pattern.fold)
            foldInPlace(buffer.data(), n);
        // The last occurrence is the first one of the reversed window.
        std::reverse(buffer.begin(), buffer.begin() + n);
        if (const char* hit = search(buffer.data(), n, reversed))
            return lo + (n - (hit - buffer.data()) - L);
        e = lo - 1;
    }
    return -1;
}

bool occursAt(const ByteStore& data, const Pattern& pattern, qint64 position)
{
    const qint64 L = pattern.length();
    if (L == 0 || !pattern.matchable || position < 1 || position - 1 + L > data.size())
        return false;
    QByteArray here(int(L), '\0');
    if (data.read(position, here.data(), L) != L)
        return false;
    if (pattern.fold)
        foldInPlace(here.data(), L);
    return here == pattern.bytes;
}

qint64 replaceAll(ByteStore& data, const Pattern& pattern, const QByteArray& replacement, qint64 window,
                  bool* refused, const Progress& progress)
{
    if (refused)
        *refused = false;
    const qint64 L = pattern.length();
    const qint64 size = data.size();
    if (L == 0 || !pattern.matchable || size < L)
        return 0;
    const QByteArray repl = replacement.left(L);
    const std::vector<int> pi = prefixFunction(pattern.bytes);
    const char* p = pattern.bytes.constData();
    const qint64 cap = windowLength(window, L);
    std::vector<char> buffer(size_t(std::min(cap, size)));
    qint64 count = 0;
    qint64 carried = 0; // bytes at the buffer's start kept from the last window, as they were
    const bool skipHoles = hasNonZero(pattern.bytes);
    for (qint64 s = 1; s + L - 1 <= size;) {
        qint64 length = qint64(buffer.size());
        qint64 jumpTo = 0;
        if (skipHoles && carried == 0) {
            s = std::max(s, data.dataFrom(s) - (L - 1));
            if (s + L - 1 > size)
                break;
        } else if (skipHoles) {
            // A hole after the carried bytes: read only as far as an occurrence that
            // starts in them can reach, then go on where the data resumes.
            const qint64 d = data.dataFrom(s + carried);
            if (d > s + carried + (L - 1)) {
                length = carried + (L - 1);
                jumpTo = d - (L - 1);
            }
        }
        const qint64 want = std::min<qint64>(length, size - s + 1);
        const qint64 got = data.read(s + carried, buffer.data() + carried, want - carried);
        if (got != want - carried)
            return count;
        if (pattern.fold)
            foldInPlace(buffer.data() + carried, got);
        const qint64 n = want;
        const char* b = buffer.data();
        const auto hitAt = [&](qint64 index) {
            if (!data.write(s + index, repl.constData(), repl.size())) {
                if (refused)
                    *refused = true;
                return false;
            }
            ++count;
            return true;
        };
        qint64 pos = 0;
        while (pos + L <= n) {
            const char* hit = search(b + pos, n - pos, pattern.bytes);
            if (!hit)
                break;
            qint64 i = hit - b;
            if (!hitAt(i))
                return count;
            // Walk on byte by byte while a further, overlapping occurrence may be under way.
            int state = pi[size_t(L - 1)];
            i += L;
            while (i < n && state > 0) {
                while (state > 0 && b[i] != p[state])
                    state = pi[size_t(state - 1)];
                if (b[i] == p[state])
                    ++state;
                ++i;
                if (state == L) {
                    if (!hitAt(i - L))
                        return count;
                    state = pi[size_t(L - 1)];
                }
            }
            pos = i;
        }
        if (progress && !progress(std::min(s + n - 1, size), size))
            return count;
        if (jumpTo > 0) {
            carried = 0;
            s = jumpTo;
            continue;
        }
        if (s + n - 1 >= size)
            break;
        // The next window starts L − 1 bytes before this one's end; those bytes are
        // taken over as they were read, so earlier writes do not change what matches.
        carried = L - 1;
        std::memmove(buffer.data(), buffer.data() + n - carried, size_t(carried));
        s += n - carried;
    }
    return count;
}

qint64 MemoryStore::read(qint64 position, char* buffer, qint64 count) const
{
    if (position < 1 || count < 0)
        return -1;
    if (position > bytes_.size())
        return 0;
    const qint64 n = std::min<qint64>(count, bytes_.size() - position + 1);
    std::memcpy(buffer, bytes_.constData() + position - 1, size_t(n));
    return n;
}

bool MemoryStore::write(qint64 position, const char* data, qint64 count)
{
    if (position < 1 || count < 0 || position - 1 + count > bytes_.size())
        return false;
    std::memcpy(bytes_.data() + position - 1, data, size_t(count));
    return true;
}

} // namespace hexview::HexSearch
