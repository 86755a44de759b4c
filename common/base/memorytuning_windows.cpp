#include "common/base/memorytuning.h"

namespace tai {

// Nothing to tune: Windows' heap, behind the C library's malloc, gives a
// block of more than about half a megabyte its own virtual memory and
// returns it when it is freed, and it has no setting that changes this (no
// counterpart of mallopt's thresholds). The heap keeps the smaller blocks
// for reuse on its own.
void KeepLargeAllocationsForReuse() {}

}  // namespace tai
