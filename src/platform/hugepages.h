#pragma once

// Memory of many megabytes that is written once, whole: a lesson read from its file, a long text
// decoded. Each 4 KiB page costs a fault on its first touch, and on a virtual machine whose page
// tables are shadowed each first touch by the program costs again after the system wrote the
// page: reading 128 MB into fresh memory and passing over it once took 0.72 s in small pages,
// 0.04 s in pages of 2 MiB, which take one fault for 512 small ones where the system gives them.

#include <cstddef>
#include <memory>

namespace hugepages {

// Below this a block has small pages only.
constexpr size_t kHugePage = size_t(2) << 20;

// A block of `size` bytes, not zero-filled; throws std::bad_alloc. One of kHugePage bytes or
// more starts at a kHugePage boundary and asks for huge pages; its tail past the last boundary
// keeps small pages, so it holds no memory beyond its size.
std::shared_ptr<char[]> NewBlock(size_t size);

// Asks for huge pages in the whole 2 MiB pages inside `memory`, about to be written: a hint, and
// nothing for less than two of them.
void Advise(void *memory, size_t size);

} // namespace hugepages
