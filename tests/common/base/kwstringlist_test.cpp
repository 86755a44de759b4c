/*
 * Checks the string list: order, lookup, name=value items, attached objects, and its text forms.
 * ListOf builds a list from literal items and Items reads one back through the reader interface,
 * so most tests compare whole contents after a few operations. Lookups ignore case, whereas Equals
 * does not.
 */
#include "common/base/kwstringlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tai {
namespace {

// Takes the reader interface, so it serves both a full list and a read-only view of one.
std::vector<std::string> Items(const IkwStringListReader& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

std::shared_ptr<IkwStringList> ListOf(const std::vector<std::string>& items) {
  auto list = NewKwStringList();
  for (const std::string& s : items) list->Add(s);
  return list;
}

TEST(KwStringList, KeepsInsertionOrderAndFindsWithoutRegardToCase) {
  auto list = ListOf({"Zeta", "alpha", "Beta", "ALPHA"});
  std::shared_ptr<IkwStringListReader> reader = list;
  EXPECT_EQ(Items(*reader), (std::vector<std::string>{"Zeta", "alpha", "Beta", "ALPHA"}));
  EXPECT_EQ(reader->IndexOf("Alpha"), 1);  // the first of two
  EXPECT_EQ(reader->IndexOf("beta"), 2);
  EXPECT_EQ(reader->IndexOf("gamma"), -1);
  EXPECT_EQ(reader->IndexOf(""), -1);

  list->Insert(0, "first");
  // Removes "alpha", which the insertion in front has moved from index 1 to 2.
  list->Delete(2);
  list->Insert(list->Count(), "last");
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"first", "Zeta", "Beta", "ALPHA", "last"}));
  // Move takes the item out and puts it in at the target, giving last, first, Zeta, Beta, ALPHA;
  // Exchange then swaps "first" and "Zeta".
  list->Move(4, 0);
  list->Exchange(1, 2);
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"last", "Zeta", "first", "Beta", "ALPHA"}));
}

TEST(KwStringList, NameValueItems) {
  auto list = ListOf({"plain", "Key=one=two", "=empty name", "key=again", "Other="});
  EXPECT_EQ(list->Names(0), "");
  EXPECT_EQ(list->Names(1), "Key");
  EXPECT_EQ(list->ValueFromIndex(1), "one=two");  // split at the first "="
  EXPECT_EQ(list->Names(2), "");
  EXPECT_EQ(list->IndexOfName("KEY"), 1);
  EXPECT_EQ(list->IndexOfName("plain"), -1);  // an item without "=" has no name
  EXPECT_EQ(list->IndexOfName(""), 2);
  EXPECT_EQ(list->Values("other"), "");
  EXPECT_EQ(list->Values("missing"), "");

  // The first matching item is rewritten in its place with the name as passed here, so "Key"
  // becomes "KEY"; the later "key=again" is left alone. An unknown name is appended.
  list->SetValues("KEY", "three");
  list->SetValues("New", "x");
  list->SetValues("other", "");  // an empty value deletes the item
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"plain", "KEY=three", "=empty name", "key=again", "New=x"}));
}

TEST(KwStringList, ObjectsTravelWithTheirStrings) {
  auto a = std::make_shared<TkwNamedObject>("a");
  auto b = std::make_shared<TkwNamedObject>("b");
  auto list = NewKwStringList();
  list->Add("none");
  EXPECT_EQ(list->AddObject("with a", a), 1);
  list->AddObject("with b", b);
  EXPECT_EQ(list->IndexOfObject(b), 2);
  list->Delete(0);
  EXPECT_EQ(list->Objects(0), a);
  EXPECT_EQ(list->IndexOfObject(b), 1);
  // Objects are compared by identity: another object with the same name is not found.
  EXPECT_EQ(list->IndexOfObject(std::make_shared<TkwNamedObject>("b")), -1);
  EXPECT_EQ(list->IndexOfObject(nullptr), -1);
}

TEST(KwStringList, SetTextGivesOneItemPerLine) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  // A line may end in CR LF, LF or CR alone. A break at the very end closes the last line without
  // starting another, so "\r\n" is one empty item and not two.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\rthree", {"one", "two", "three"}},
      {"a\n\n b \n", {"a", "", " b "}},
      {"\r\n", {""}},
  };
  for (const Case& c : cases) {
    auto list = ListOf({"old"});
    list->SetText(c.text);
    EXPECT_EQ(Items(*list), c.items) << c.text;
  }
  // Text writes LF after each item, the last one too, so text read with CR LF does not come back
  // byte for byte.
  EXPECT_EQ(ListOf({"a", "", "b"})->Text(), "a\n\nb\n");
  EXPECT_EQ(ListOf({})->Text(), "");
}

TEST(KwStringList, CommaTextQuotesWhatWouldBeSplit) {
  struct Case {
    std::vector<std::string> items;
    std::string text;
  };
  // A single empty item is written as a pair of quotes, because without them it would look like an
  // empty list. Between commas an empty item needs none. Quotes inside an item are doubled.
  const Case cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a", "", "b"}, "a,,b"},
      {{"two words", "x,y", "say \"hi\"", "tab\there"},
       "\"two words\",\"x,y\",\"say \"\"hi\"\"\",\"tab\there\""},
  };
  for (const Case& c : cases) {
    auto list = ListOf(c.items);
    EXPECT_EQ(list->CommaText(), c.text);
    auto back = NewKwStringList();
    back->SetCommaText(c.text);
    EXPECT_EQ(Items(*back), c.items) << c.text;
  }
}

TEST(KwStringList, SetCommaTextSplitsAtBlanksOutsideQuotes) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  // Blanks separate items, but a blank next to a comma adds no empty one. A comma at either end
  // does. A closing quote ends its item even when text follows directly, and a missing one is
  // taken to be at the end.
  const Case cases[] = {
      {"  a b ,c", {"a", "b", "c"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"unterminated, quote", {"unterminated, quote"}},
      {"\"q\"x", {"q", "x"}},
  };
  for (const Case& c : cases) {
    auto list = NewKwStringList();
    list->SetCommaText(c.text);
    EXPECT_EQ(Items(*list), c.items) << c.text;
  }
}

TEST(KwStringList, DelimitedTextUsesTheListsDelimiterAndQuote) {
  auto list = ListOf({"a;b", "c", "it's"});
  list->SetDelimiter(';');
  list->SetQuoteChar('\'');
  // "c" needs no quotes; "it's" gets them because it contains the quote character, which is
  // doubled.
  EXPECT_EQ(list->DelimitedText(), "'a;b';c;'it''s'");
  list->SetDelimitedText("x;'y;z'");
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"x", "y;z"}));
}

TEST(KwStringList, EqualsComparesStringsExactly) {
  auto list = ListOf({"a", "B"});
  EXPECT_TRUE(list->Equals(*ListOf({"a", "B"})));
  EXPECT_FALSE(list->Equals(*ListOf({"a", "b"})));
  EXPECT_FALSE(list->Equals(*ListOf({"a"})));
}

TEST(KwStringList, IndexOutsideTheListRaises) {
  auto list = ListOf({"a", "b"});
  try {
    list->Strings(2);
    FAIL() << "no exception";
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list->Delete(-1), EStringListError);
  // Inserting at Count() appends, so with two items 2 would still be valid and 3 is the first
  // index refused.
  EXPECT_THROW(list->Insert(3, "x"), EStringListError);
  // A capacity below the number of items is refused rather than cutting the list.
  EXPECT_THROW(list->SetCapacity(1), EStringListError);
  list->SetCapacity(50);
  EXPECT_GE(list->Capacity(), 50);
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"a", "b"}));
}

TEST(KwStringList, AddStringsOfItselfDoublesTheList) {
  auto list = ListOf({"a", "b"});
  // Source and target are the same list, so the number of items must be fixed before appending: a
  // loop that asked for the count again each time would never end.
  list->AddStrings(*list);
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"a", "b", "a", "b"}));
}

}  // namespace
}  // namespace tai
