#include "bench/allocationfloor.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Every block carries a header with its number in the recording (-1 when
// made outside one), so that its release is recorded as well.
constexpr size_t kHeader = 16;

std::atomic<bool> recording{false};
// Reserved up front, so that recording allocates nothing itself: an
// allocation as its size (>= 0), a release as -(number + 1).
std::vector<int64_t>* events = nullptr;
int64_t allocations = 0;

bool Room() { return events->size() < events->capacity(); }

void* Allocate(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  int64_t number = -1;
  if (recording.load(std::memory_order_relaxed) && Room()) {
    number = allocations++;
    events->push_back(static_cast<int64_t>(size));
  }
  *reinterpret_cast<int64_t*>(block) = number;
  return block + kHeader;
}

void Release(void* p) noexcept {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  const int64_t number = *reinterpret_cast<int64_t*>(block);
  if (number >= 0 && recording.load(std::memory_order_relaxed) && Room()) events->push_back(-(number + 1));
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
  events = &recorded;
  allocations = 0;
  recording = true;
  work();
  recording = false;
  events = nullptr;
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
        blocks[next++] = std::malloc(static_cast<size_t>(e) + kHeader);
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
