#include "pagewizards/passheap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace htmleditor {

namespace {

// Every block starts with a word that says where it comes from: the size class of a
// piece of the chunks, or 0 for a block of the C heap. A large block's size is never
// needed: it moves into a piece only when shrinking, and then the new size is copied.
struct Header {
    std::uint32_t sizeClass;
    std::uint32_t unused;
};
static_assert(sizeof(Header) == PassHeap::kAlignment, "blocks stay aligned");

constexpr std::uint32_t kLarge = 0;

Header* headerOf(void* block)
{
    return static_cast<Header*>(block) - 1;
}

// A block of the C heap stands on a list of the heap's own, ahead of its header: a
// pass stopped half way has no chance to give its blocks back one by one, and its
// heap then drops them all.
struct LargeLinks {
    LargeLinks* previous;
    LargeLinks* next;
};
static_assert(sizeof(LargeLinks) % PassHeap::kAlignment == 0, "blocks stay aligned");

LargeLinks* linksOf(Header* header)
{
    return reinterpret_cast<LargeLinks*>(header) - 1;
}

Header* headerAfter(LargeLinks* links)
{
    return reinterpret_cast<Header*>(links + 1);
}

} // namespace

PassHeap::~PassHeap()
{
    for (void* chunk : chunks_)
        munmap(chunk, kChunkBytes);
    for (auto* links = static_cast<LargeLinks*>(large_); links;) {
        LargeLinks* next = links->next;
        std::free(links);
        links = next;
    }
}

void PassHeap::link(void* largeBlock)
{
    auto* links = static_cast<LargeLinks*>(largeBlock);
    links->previous = nullptr;
    links->next = static_cast<LargeLinks*>(large_);
    if (links->next)
        links->next->previous = links;
    large_ = links;
}

void PassHeap::unlinkLarge(void* largeBlock)
{
    auto* links = static_cast<LargeLinks*>(largeBlock);
    if (links->previous)
        links->previous->next = links->next;
    else
        large_ = links->next;
    if (links->next)
        links->next->previous = links->previous;
}

void* PassHeap::carve(std::size_t sizeClass)
{
    const std::size_t bytes = sizeof(Header) + sizeClass * kStep;
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
        void* chunk = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (chunk == MAP_FAILED)
            return nullptr;
        // Large pages where the system offers them: the tree is walked over and over,
        // and touching a fresh page of it is a fault of its own with small pages.
        madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
        chunks_.push_back(chunk);
        next_ = static_cast<char*>(chunk);
        end_ = next_ + kChunkBytes;
    }
    auto* header = reinterpret_cast<Header*>(next_);
    next_ += bytes;
    header->sizeClass = static_cast<std::uint32_t>(sizeClass);
    return header + 1;
}

void* PassHeap::allocate(std::size_t bytes)
{
    if (bytes <= kLargestSmall) {
        const std::size_t sizeClass = bytes == 0 ? 1 : (bytes + kStep - 1) / kStep;
        if (void* block = freed_[sizeClass]) {
            std::memcpy(&freed_[sizeClass], block, sizeof(void*));
            return block;
        }
        return carve(sizeClass);
    }
    if (bytes > SIZE_MAX - sizeof(LargeLinks) - sizeof(Header))
        return nullptr;
    auto* links = static_cast<LargeLinks*>(std::malloc(sizeof(LargeLinks) + sizeof(Header) + bytes));
    if (!links)
        return nullptr;
    link(links);
    Header* header = headerAfter(links);
    header->sizeClass = kLarge;
    return header + 1;
}

void* PassHeap::resize(void* block, std::size_t bytes)
{
    if (!block)
        return allocate(bytes);
    Header* header = headerOf(block);
    if (header->sizeClass == kLarge) {
        if (bytes > kLargestSmall) {
            if (bytes > SIZE_MAX - sizeof(LargeLinks) - sizeof(Header))
                return nullptr;
            LargeLinks* links = linksOf(header);
            unlinkLarge(links);
            auto* grown = static_cast<LargeLinks*>(std::realloc(links, sizeof(LargeLinks) + sizeof(Header) + bytes));
            link(grown ? grown : links); // a failed realloc leaves the block where it was
            return grown ? headerAfter(grown) + 1 : nullptr;
        }
    } else if (bytes <= header->sizeClass * kStep && bytes > 0) {
        return block; // still fits its piece
    }
    // A large block moves here only into a smaller piece.
    const std::size_t kept = header->sizeClass == kLarge ? bytes : header->sizeClass * kStep;
    void* moved = allocate(bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, kept < bytes ? kept : bytes);
    release(block);
    return moved;
}

void PassHeap::release(void* block)
{
    if (!block)
        return;
    Header* header = headerOf(block);
    if (header->sizeClass == kLarge) {
        LargeLinks* links = linksOf(header);
        unlinkLarge(links);
        std::free(links);
        return;
    }
    std::memcpy(block, &freed_[header->sizeClass], sizeof(void*));
    freed_[header->sizeClass] = block;
}

} // namespace htmleditor
