// A growable block of bytes with a position, the memory stream the log
// outputs write into and the log packing reads from. It grows in blocks of
// its own, so a log of many megabytes is never copied to grow.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tai {

class TMemoryStream {
 public:
  // Writes at the position (overwriting, then extending) and moves past it.
  void Write(std::string_view bytes);
  size_t Position() const { return position_; }
  void SetPosition(size_t position) { position_ = position < size_ ? position : size_; }
  size_t Size() const { return size_; }
  // The whole content, in one piece.
  std::string Data() const;
  void Clear();

 private:
  static constexpr size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t size_ = 0;
  size_t position_ = 0;
};

}  // namespace tai
