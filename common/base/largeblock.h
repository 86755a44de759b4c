// Raw memory for large tables. Blocks of 2 MB and more are mapped on their
// own and asked to be backed by huge pages where the system offers them,
// so that filling a table of a few hundred thousand rows takes a handful
// of page faults instead of thousands; smaller blocks come from the heap.
#pragma once

#include <cstddef>

namespace tai {

// At least `bytes` bytes aligned for any object; std::bad_alloc when the
// memory cannot be had.
void* AllocateLargeBlock(size_t bytes);
// Returns a block of AllocateLargeBlock with the same size.
void FreeLargeBlock(void* block, size_t bytes) noexcept;

}  // namespace tai
