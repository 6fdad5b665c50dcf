#include "pagewizards/passheap.h"

#include <QFile>

#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using htmleditor::PassHeap;

namespace {

void fill(void* block, std::size_t bytes, unsigned char seed)
{
    auto* p = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(seed + i * 7);
}

bool holds(const void* block, std::size_t bytes, unsigned char seed)
{
    const auto* p = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (p[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    }
    return true;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

// A resized block keeps its first bytes whichever way it moves: within its piece,
// to a bigger piece, between the chunks and the C heap, and back.
TEST(PassHeapTest, ResizingKeepsTheBytesThatStillFit)
{
    struct Case {
        std::size_t from;
        std::size_t to;
    };
    const Case cases[] = {{0, 5},      {1, 8},       {5, 7},       {8, 9},      {24, 1000},
                          {100, 3},    {4000, 4096}, {4096, 4097}, {4097, 4096}, {600, 5000},
                          {5000, 70000}, {70000, 16}, {3000, 2000}, {4096, 0},   {17, 0}};
    PassHeap heap;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Neighbours on both sides: a resize that wrote past its piece would show there.
        void* before = heap.allocate(c.from);
        void* block = heap.allocate(c.from);
        void* after = heap.allocate(c.from);
        ASSERT_TRUE(before && block && after);
        fill(before, c.from, 1);
        fill(block, c.from, 2);
        fill(after, c.from, 3);
        void* resized = heap.resize(block, c.to);
        ASSERT_NE(resized, nullptr);
        EXPECT_TRUE(holds(resized, std::min(c.from, c.to), 2));
        fill(resized, c.to, 4); // the whole new size is the block's own
        EXPECT_TRUE(holds(before, c.from, 1));
        EXPECT_TRUE(holds(after, c.from, 3));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(resized) % PassHeap::kAlignment, 0u);
        heap.release(before);
        heap.release(resized);
        heap.release(after);
    }
    heap.release(nullptr);
    void* fresh = heap.resize(nullptr, 40);
    ASSERT_NE(fresh, nullptr);
    heap.release(fresh);
}

// Live blocks never overlap, however many are freed and taken again in between.
TEST(PassHeapTest, LiveBlocksNeverShareBytes)
{
    PassHeap heap;
    std::vector<std::pair<void*, std::size_t>> live;
    std::uint32_t state = 12345;
    auto random = [&] { return state = state * 1103515245u + 12345u, (state >> 8); };
    for (int step = 0; step < 200000; ++step) {
        if (!live.empty() && random() % 3 == 0) {
            const std::size_t at = random() % live.size();
            ASSERT_TRUE(holds(live[at].first, live[at].second, static_cast<unsigned char>(live[at].second)));
            heap.release(live[at].first);
            live[at] = live.back();
            live.pop_back();
        } else {
            const std::size_t bytes = random() % 4 == 0 ? random() % 9000 : random() % 200;
            void* block = heap.allocate(bytes);
            ASSERT_NE(block, nullptr);
            fill(block, bytes, static_cast<unsigned char>(bytes));
            live.emplace_back(block, bytes);
        }
    }
    for (const auto& [block, bytes] : live) {
        ASSERT_TRUE(holds(block, bytes, static_cast<unsigned char>(bytes)));
        heap.release(block);
    }
}

// Dropping the heap hands its memory straight back to the system: nothing of a big
// pass is left resident for the windows filled after it.
TEST(PassHeapTest, DroppedHeapLeavesNothingResident)
{
    const double before = residentMb();
    {
        PassHeap heap;
        for (int i = 0; i < 1500000; ++i)
            fill(heap.allocate(40 + i % 80), 8, 0); // about 150 MB of small pieces
        EXPECT_GT(residentMb() - before, 100.0) << "the pieces were not made";
    }
    EXPECT_LT(residentMb() - before, 10.0);

    // Blocks too big for the chunks, never released (as when a pass is stopped half
    // way), some of them grown and some released again: the heap's drop frees them.
    {
        PassHeap heap;
        constexpr std::size_t kMb = std::size_t(1) << 20;
        std::vector<void*> blocks;
        for (int i = 0; i < 150; ++i) {
            void* block = heap.allocate(kMb);
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, kMb);
            blocks.push_back(block);
        }
        for (int i = 0; i < 150; i += 3) {
            blocks[i] = heap.resize(blocks[i], 2 * kMb);
            ASSERT_NE(blocks[i], nullptr);
            std::memset(blocks[i], 2, 2 * kMb);
        }
        for (int i = 1; i < 150; i += 3)
            heap.release(blocks[i]);
        EXPECT_GT(residentMb() - before, 100.0) << "the blocks were not made";
    }
    malloc_trim(0); // the C heap may keep freed blocks for later, never held ones
    EXPECT_LT(residentMb() - before, 10.0) << "blocks left held when the heap went stayed resident";
}
