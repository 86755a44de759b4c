#include "common/base/memorytuning.h"

#include <malloc.h>

namespace tai {

void KeepLargeAllocationsForReuse() {
#if defined(__GLIBC__)
  // Each call fails harmlessly (returns 0) where the library refuses the
  // value; the defaults then stay.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeAllocationKeep));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kLargeAllocationKeep));
#endif
}

}  // namespace tai
