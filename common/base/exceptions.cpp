/*
 * Numbers exceptions from one atomic counter starting at 1, so those constructed on different
 * threads get different ids.
 */
#include "common/base/exceptions.h"

#include <atomic>

namespace tai {

namespace {
std::atomic<uint64_t> nextExceptionId{1};
}

Exception::Exception(std::string message)
    : message_(std::move(message)), id_(nextExceptionId.fetch_add(1, std::memory_order_relaxed)) {}

void KwAssert(bool condition, const char* text) {
  if (!condition) throw EAssertionFailed(text);
}

}  // namespace tai
