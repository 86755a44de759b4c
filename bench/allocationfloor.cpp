#include "bench/allocationfloor.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// While recording: an allocation as its size (>= 0), a release as
// -(number + 1). Reserved up front, so that recording allocates nothing
// through operator new itself.
std::atomic<bool> recording{false};
std::vector<int64_t>* events = nullptr;
int64_t allocations = 0;

// The numbers of the blocks recorded and not yet released, by address: an
// open-addressing table made with calloc for the recording. Blocks stay
// plain malloc blocks, so that a block made or released by another module
// (a DLL's operator new or delete) is still released correctly.
struct Slot {
  uintptr_t address;  // 0: empty; 1: released
  int64_t number;
};
constexpr size_t kSlots = size_t{1} << 23;
Slot* slots = nullptr;

size_t Home(uintptr_t address) { return (address >> 4) * 0x9E3779B97F4A7C15ull >> (64 - 23); }

void Remember(uintptr_t address, int64_t number) {
  for (size_t i = Home(address), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
    if (slots[i].address <= 1) {
      slots[i] = {address, number};
      return;
    }
  }
}

int64_t Forget(uintptr_t address) {
  for (size_t i = Home(address), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
    if (slots[i].address == 0) return -1;
    if (slots[i].address == address) {
      slots[i].address = 1;
      return slots[i].number;
    }
  }
  return -1;
}

bool Recording() { return recording.load(std::memory_order_relaxed) && events->size() < events->capacity(); }

void* Allocate(size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  if (Recording()) {
    Remember(reinterpret_cast<uintptr_t>(block), allocations++);
    events->push_back(static_cast<int64_t>(size));
  }
  return block;
}

void Release(void* block) noexcept {
  if (block && Recording()) {
    const int64_t number = Forget(reinterpret_cast<uintptr_t>(block));
    if (number >= 0) events->push_back(-(number + 1));
  }
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace tai::bench {

std::vector<int64_t> RecordAllocations(const std::function<void()>& work) {
  std::vector<int64_t> recorded;
  recorded.reserve(size_t{1} << 25);
  slots = static_cast<Slot*>(std::calloc(kSlots, sizeof(Slot)));
  if (!slots) throw std::bad_alloc();
  events = &recorded;
  allocations = 0;
  recording = true;
  work();
  recording = false;
  events = nullptr;
  std::free(slots);
  slots = nullptr;
  return recorded;
}

void RunAllocationFloor(benchmark::State& state, const std::vector<int64_t>& recorded) {
  size_t count = 0;
  for (const int64_t e : recorded) count += e >= 0 ? 1 : 0;
  std::vector<void*> blocks(count, nullptr);
  for (auto _ : state) {
    size_t next = 0;
    for (const int64_t e : recorded) {
      if (e >= 0) {
        const size_t size = e ? static_cast<size_t>(e) : 1;
        auto* block = static_cast<volatile unsigned char*>(std::malloc(size));
        // A byte in each page: the work writes its blocks, and memory fresh
        // from the system costs its page faults.
        for (size_t at = 0; at < size; at += 4096) block[at] = 0;
        blocks[next++] = const_cast<unsigned char*>(block);
      } else {
        void*& block = blocks[static_cast<size_t>(-e - 1)];
        std::free(block);
        block = nullptr;
      }
    }
    benchmark::DoNotOptimize(blocks.data());
    for (void*& block : blocks) {
      std::free(block);
      block = nullptr;
    }
  }
  state.counters["allocations"] = static_cast<double>(count);
}

}  // namespace tai::bench
