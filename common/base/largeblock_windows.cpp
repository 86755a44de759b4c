#include "common/base/largeblock.h"

#include <windows.h>

#include <new>

namespace tai {

namespace {

// Blocks from this size on are reserved and committed on their own; large
// pages would need a privilege that users do not have, and are not asked for.
constexpr size_t kLargeBlock = size_t{2} << 20;

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
  if (bytes < kLargeBlock) return ::operator new(bytes);
  void* block = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!block) throw std::bad_alloc();
  return block;
}

void FreeLargeBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kLargeBlock) {
    ::operator delete(block);
    return;
  }
  ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace tai
