/*
 * Gives out memory blocks that start on a 2 MiB boundary and asks for huge pages in them, and asks
 * for huge pages over memory that already exists. NewBlock maps one huge page more than it needs,
 * unmaps the unaligned head and the tail past the rounded length, and returns a shared_ptr whose
 * deleter unmaps exactly the range it kept. Advise narrows the range inward to whole huge pages.
 */
#include "platform/hugepages.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace hugepages {
namespace {
constexpr uintptr_t kSmallPage = 4096;

uintptr_t roundUp(uintptr_t value, uintptr_t to)
{
    // Correct only when `to` is a power of two: 5000 rounded up to 4096 gives (5000 + 4095) &
    // ~4095 = 8192.
    return (value + to - 1) & ~(to - 1);
}
} // namespace

std::shared_ptr<char[]> NewBlock(size_t size)
{
    if (size < kHugePage)
        return std::shared_ptr<char[]>(new char[size]);
    // Mapped with room to move its start to a boundary; what lies before and after is returned.
    const size_t length = roundUp(size, kSmallPage);
    // The extra huge page makes sure an aligned start with `length` bytes after it always lies
    // inside the mapping.
    const size_t mapped = length + kHugePage;
    void *const memory =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start)
        munmap(memory, aligned - start);
    if (const size_t after = start + mapped - (aligned + length))
        munmap(reinterpret_cast<void *>(aligned + length), after);
    auto *const block = reinterpret_cast<char *>(aligned);
    madvise(block, length, MADV_HUGEPAGE);
    return std::shared_ptr<char[]>(block, [length](char *p) { munmap(p, length); });
}

void Advise(void *memory, size_t size)
{
    if (size < 2 * kHugePage)
        return;
    const uintptr_t first = roundUp(reinterpret_cast<uintptr_t>(memory), kHugePage);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(memory) + size) & ~uintptr_t(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

} // namespace hugepages
