// The C library's handling of large allocations, as this program wants it.
// Converting a file set allocates blocks of tens of megabytes (the lines of
// tens of thousands of records, the import file). By default each block
// above 32 MB is mapped anew and returned to the system when freed, so every
// conversion of a large file set pays again for fresh pages (a fifth of its
// time at 40,000 records), and more per record the larger the set. The
// program keeps such blocks in its heap for the next conversion instead.
#pragma once

namespace tai {

// Called once at program start, before large allocations. Blocks of up to
// kLargeAllocationKeep bytes come from the heap, and up to that much freed
// memory at the heap's top stays with the process.
void KeepLargeAllocationsForReuse();
inline constexpr long kLargeAllocationKeep = 512L * 1024 * 1024;

}  // namespace tai
