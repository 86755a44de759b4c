#include "common/base/memorystream.h"

#include <algorithm>
#include <cstring>

namespace tai {

void TMemoryStream::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t block = position_ / kBlockSize;
    const size_t offset = position_ % kBlockSize;
    // Not zeroed: only bytes written are ever read, and a block's pages cost
    // nothing until they are written.
    if (block == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    const size_t n = std::min(bytes.size(), kBlockSize - offset);
    std::memcpy(blocks_[block].get() + offset, bytes.data(), n);
    bytes.remove_prefix(n);
    position_ += n;
    size_ = std::max(size_, position_);
  }
}

std::string TMemoryStream::Data() const {
  std::string data;
  data.reserve(size_);
  for (size_t i = 0; data.size() < size_; ++i)
    data.append(blocks_[i].get(), std::min(kBlockSize, size_ - data.size()));
  return data;
}

void TMemoryStream::Clear() {
  blocks_.clear();
  size_ = position_ = 0;
}

}  // namespace tai
