// What the C runtime's allocator alone spends on the allocations a piece of
// work makes: the work runs once with every operator new and delete
// recorded, then the same allocations and releases are made in the same
// order without the work (each new block written once a page, as the work
// writes it: fresh memory costs its page faults). The
// Windows build's allocator (msvcrt's malloc over the process heap, Wine's
// under Wine) is slower than glibc's; this floor says how much of the Windows
// build's time is the allocator's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tai::bench {

// The allocations (their sizes) and releases `work` makes, in order.
std::vector<int64_t> RecordAllocations(const std::function<void()>& work);

// Times making the recorded allocations and releases again.
void RunAllocationFloor(benchmark::State& state, const std::vector<int64_t>& recorded);

}  // namespace tai::bench
