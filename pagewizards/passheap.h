#pragma once

#include <array>
#include <cstddef>
#include <vector>

// The memory of one cleaning pass. The library builds a big page's document tree
// out of millions of small pieces and frees them one by one at the end; the C heap
// then spends a good part of the pass finding, splitting and merging those pieces,
// and keeps the freed ones for later, so the text boxes filled after the pass would
// stand on top of them. Here small pieces are cut from large chunks of our own and a
// freed piece waits on a list of its size for the next piece of that size; the chunks
// go back to the system all at once when the heap is dropped, and so do the larger
// blocks still held (a pass stopped half way frees nothing itself).
namespace htmleditor {

class PassHeap {
public:
    PassHeap() = default;
    ~PassHeap();
    PassHeap(const PassHeap&) = delete;
    PassHeap& operator=(const PassHeap&) = delete;

    // Blocks are aligned to 8 bytes: the library's structures hold pointers, integers
    // and characters, nothing wider.
    static constexpr std::size_t kAlignment = 8;

    // Null only when the system has no memory left; any size, 0 included, gives a
    // block of its own.
    [[nodiscard]] void* allocate(std::size_t bytes);
    // As realloc: keeps the first bytes of the block; a null block allocates.
    [[nodiscard]] void* resize(void* block, std::size_t bytes);
    // A null block is ignored.
    void release(void* block);

private:
    // Pieces up to this size come from the chunks, in steps of 8 bytes: the tree's
    // nodes and texts, and the buffers of 2 KB that every message is written into
    // and freed from again. Larger ones (the lexer's growing buffer, a long text)
    // come from the C heap.
    static constexpr std::size_t kLargestSmall = 4096;
    static constexpr std::size_t kStep = kAlignment;
    static constexpr std::size_t kClasses = kLargestSmall / kStep;
    static constexpr std::size_t kChunkBytes = std::size_t(32) << 20;

    [[nodiscard]] void* carve(std::size_t sizeClass);
    void link(void* largeBlock);
    void unlinkLarge(void* largeBlock);

    std::array<void*, kClasses + 1> freed_{}; // a freed piece's first word leads to the next
    char* next_ = nullptr;                    // the rest of the newest chunk
    char* end_ = nullptr;
    std::vector<void*> chunks_;
    void* large_ = nullptr; // the newest block of the C heap still held
};

} // namespace htmleditor
