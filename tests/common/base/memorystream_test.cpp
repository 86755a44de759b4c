#include "common/base/memorystream.h"

#include <gtest/gtest.h>

namespace tai {
namespace {

TEST(MemoryStream, GrowsAcrossBlocksAndOverwritesAtThePosition) {
  TMemoryStream stream;
  std::string expected;
  for (int i = 0; i < 300000; ++i) {  // a few megabytes, several blocks
    std::string piece = std::to_string(i) + ";";
    stream.Write(piece);
    expected += piece;
  }
  EXPECT_EQ(stream.Size(), expected.size());
  EXPECT_EQ(stream.Data(), expected);

  // Overwrite a run that crosses a block boundary and runs past the end.
  const size_t at = (1 << 20) - 3;
  stream.SetPosition(at);
  stream.Write("ABCDEF");
  expected.replace(at, 6, "ABCDEF");
  EXPECT_EQ(stream.Data(), expected);
  stream.SetPosition(expected.size() - 2);
  stream.Write("xyz");
  expected.replace(expected.size() - 2, 2, "xyz");
  EXPECT_EQ(stream.Data(), expected);
  EXPECT_EQ(stream.Position(), expected.size());

  stream.Clear();
  EXPECT_EQ(stream.Data(), "");
}

}  // namespace
}  // namespace tai
