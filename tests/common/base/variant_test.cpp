/*
 * Pins down how Variant tells empty, null and present values apart, how it converts between kinds,
 * and how it compares them. Plain equality, VarEquals and VarCompare are tested separately because
 * they answer different questions.
 */
#include "common/base/variant.h"

#include <gtest/gtest.h>

#include "common/base/exceptions.h"

namespace tai {
namespace {

TEST(Variant, KindsAndOptionalValues) {
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_FALSE(Variant().HasValue());
  EXPECT_FALSE(Variant::Null().HasValue());
  EXPECT_TRUE(Variant("").HasValue());  // present even when blank
  EXPECT_TRUE(Variant(0).HasValue());
}

// A string and a number compare as numbers, two strings by their characters: "1.0" equals 1 but
// not "1". The last pair differs by one just above 2 to the 53rd, where a double would round both
// to the same number.
TEST(Variant, ComparesNumbersByValueAndStringsExactly) {
  EXPECT_TRUE(Variant(1) == Variant(1.0));
  EXPECT_TRUE(Variant(1) == Variant::DateTime(1.0));
  EXPECT_FALSE(Variant("abc") == Variant("ABC"));
  EXPECT_FALSE(Variant("1.0") == Variant("1"));
  EXPECT_TRUE(Variant("1.0") == Variant(1));
  EXPECT_FALSE(Variant("x") == Variant(1));
  EXPECT_TRUE(Variant::Array({1, "a"}) == Variant::Array({1.0, "a"}));
  EXPECT_FALSE(Variant::Array({1, "a"}) == Variant::Array({1}));
  // Large integers compare exactly, not through doubles.
  EXPECT_FALSE(Variant(int64_t(9007199254740993LL)) == Variant(int64_t(9007199254740992LL)));
}

TEST(Variant, VarEqualsKeepsEmptyAndNullApart) {
  EXPECT_FALSE(VarEquals(Variant::Null(), Variant()));
  EXPECT_TRUE(VarEquals(Variant(), Variant()));
  EXPECT_TRUE(VarEquals(Variant::Null(), Variant::Null()));
  EXPECT_TRUE(VarEquals(1, 1.0));
  EXPECT_FALSE(VarEquals(Variant::Null(), 0));
  EXPECT_FALSE(VarEquals(Variant(), ""));
}

// The empty array adds nothing, while null counts as an item: 2 + 1 + 0 + 1 gives the 4 items.
TEST(Variant, VarArrayConcatFlattensOneLevel) {
  Variant v = VarArrayConcat({Variant::Array({1, 2}), "x", Variant::Array({}), Variant::Null()});
  ASSERT_TRUE(v.IsArray());
  ASSERT_EQ(v.Items().size(), 4u);
  EXPECT_EQ(v.Items()[0].AsInt(), 1);
  EXPECT_EQ(v.Items()[1].AsInt(), 2);
  EXPECT_EQ(v.Items()[2].AsString(), "x");
  EXPECT_TRUE(v.Items()[3].IsNull());
}

// Null converts to empty text but not to a number, where it throws.
TEST(Variant, ConversionsAndTheirFailures) {
  EXPECT_EQ(Variant("42").AsInt(), 42);
  EXPECT_EQ(Variant(2.5).AsInt(), 2);  // round half to even
  EXPECT_EQ(Variant(3.5).AsInt(), 4);
  EXPECT_EQ(Variant(12.5).AsString(), "12.5");
  EXPECT_EQ(Variant(false).AsString(), "False");
  EXPECT_EQ(Variant::Null().AsString(), "");
  EXPECT_THROW(Variant("x").AsInt(), EConvertError);
  EXPECT_THROW(Variant::Null().AsInt(), EConvertError);
  EXPECT_THROW(Variant::Array({1}).AsString(), EConvertError);
}

// Null sorts before 0. Strings sort by character code, so "B" (66) precedes "a" (97) unless the
// third argument asks to ignore case.
TEST(Variant, SortOrder) {
  EXPECT_LT(VarCompare(Variant::Null(), 0), 0);
  EXPECT_LT(VarCompare(2, 10), 0);
  EXPECT_LT(VarCompare("B", "a"), 0);
  EXPECT_GT(VarCompare("B", "a", true), 0);
  EXPECT_EQ(VarCompare("abc", "ABC", true), 0);
}

}  // namespace
}  // namespace tai
