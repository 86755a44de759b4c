/*
 * Keeps strings and their optional objects in one vector, where an item's position is its index,
 * so inserting or erasing shifts the indexes of the items behind it. Index errors throw before the
 * vector is touched. The searches are linear and stop at the first match. Names and values are not
 * stored apart: each name or value call looks for the first "=" again in the item's string. Comma
 * text and delimited text share one writer and one parser and differ only in the characters passed
 * in.
 */
#include "common/base/kwstringlist.h"

#include <utility>

#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// Line break written after every item by Text.
constexpr std::string_view kLineBreak = "\n";

std::string NamePart(const std::string& s) {
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

// Later "=" signs belong to the value: "a=b=c" gives "b=c". Both "a=" and "a" give an empty
// string, so the result alone does not tell them apart.
std::string ValuePart(const std::string& s) {
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

// Doubling inner quotes lets ParseDelimited tell them from the closing one: a"b becomes "a""b".
std::string Quoted(const std::string& s, char quoteChar) {
  std::string r(1, quoteChar);
  for (char c : s) {
    if (c == quoteChar) r += quoteChar;
    r += c;
  }
  r += quoteChar;
  return r;
}

}  // namespace

std::shared_ptr<IkwStringList> NewKwStringList() { return KwCreate<TkwStringList>(); }

// Count itself is already out of range here, so an empty list rejects every index.
void TkwStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", {index}));
}

std::string TkwStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

TkwObjectRef TkwStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

bool TkwStringList::Equals(const IkwStringListReader& other) const {
  // Comparing counts first keeps the loop from asking the other list for an index it does not
  // have.
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (items_[i].text != other.Strings(i)) return false;
  return true;
}

int TkwStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[i].text, s)) return i;
  return -1;
}

int TkwStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[i].text;
    size_t eq = s.find('=');
    // The "=" is required: the name "abc" does not find an item "abc", but does find "ABC=" and
    // "abc=1".
    if (eq != std::string::npos && SameText(std::string_view(s).substr(0, eq), name)) return i;
  }
  return -1;
}

// Compares pointers, not contents; a null object finds the first item that has none.
int TkwStringList::IndexOfObject(const TkwObjectRef& object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].object == object) return i;
  return -1;
}

int TkwStringList::Capacity() const { return static_cast<int>(items_.capacity()); }

int TkwStringList::Count() const { return static_cast<int>(items_.size()); }

std::string TkwStringList::Delimited(const std::vector<Item>& items, char delimiter, char quoteChar) {
  // Without this case a list of one empty item would read the same as an empty list and be lost
  // when parsed back.
  if (items.size() == 1 && items[0].text.empty()) return std::string(2, quoteChar);
  std::string r;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& s = items[i].text;
    // With "," and '"' the items [a b] and [c] give "a b",c: only the item that needs quotes gets
    // them.
    bool quote = false;
    for (char c : s)
      if (IsBlankChar(c) || c == delimiter || c == quoteChar) quote = true;
    if (i > 0) r += delimiter;
    r += quote ? Quoted(s, quoteChar) : s;
  }
  return r;
}

// Fixed characters, whatever SetDelimiter and SetQuoteChar have chosen.
std::string TkwStringList::CommaText() const { return Delimited(items_, ',', '"'); }

std::string TkwStringList::DelimitedText() const { return Delimited(items_, delimiter_, quoteChar_); }

std::string TkwStringList::Names(int index) const { return NamePart(Strings(index)); }

std::string TkwStringList::ValueFromIndex(int index) const { return ValuePart(Strings(index)); }

std::string TkwStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValuePart(items_[i].text);
}

// An empty list gives an empty string, a list of one empty item a single line break.
std::string TkwStringList::Text() const {
  std::string r;
  for (const Item& item : items_) {
    r += item.text;
    r += kLineBreak;
  }
  return r;
}

int TkwStringList::Add(std::string s) { return AddObject(std::move(s), nullptr); }

int TkwStringList::AddObject(std::string s, TkwObjectRef object) {
  items_.push_back({std::move(s), std::move(object)});
  return Count() - 1;
}

void TkwStringList::AddStrings(const IkwStringListReader& other) {
  // Read everything first: the other list may be this one.
  std::vector<Item> added;
  for (int i = 0; i < other.Count(); ++i) added.push_back({other.Strings(i), other.Objects(i)});
  for (Item& item : added) items_.push_back(std::move(item));
}

void TkwStringList::Insert(int index, std::string s) { InsertObject(index, std::move(s), nullptr); }

void TkwStringList::InsertObject(int index, std::string s, TkwObjectRef object) {
  // CheckIndex would refuse index == Count, which is valid here and appends.
  if (index < 0 || index > Count()) throw EStringListError(Format("List index out of bounds (%d)", {index}));
  items_.insert(items_.begin() + index, Item{std::move(s), std::move(object)});
}

void TkwStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TkwStringList::Clear() { items_.clear(); }

void TkwStringList::Exchange(int index1, int index2) {
  // Both indexes are checked before the swap, so a bad one leaves the list unchanged.
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[index1], items_[index2]);
}

// The new index is the item's final position, counted after its removal. Moving 0 to 2 in A B C D
// first leaves B C D, then gives B C A D. Moving to Count - 1 inserts at the end of the shortened
// vector.
void TkwStringList::Move(int currentIndex, int newIndex) {
  if (currentIndex == newIndex) return;
  CheckIndex(currentIndex);
  CheckIndex(newIndex);
  Item item = std::move(items_[currentIndex]);
  items_.erase(items_.begin() + currentIndex);
  items_.insert(items_.begin() + newIndex, std::move(item));
}

void TkwStringList::SetStrings(int index, std::string s) {
  CheckIndex(index);
  items_[index].text = std::move(s);
}

void TkwStringList::SetObjects(int index, TkwObjectRef object) {
  CheckIndex(index);
  items_[index].object = std::move(object);
}

// Replacing rewrites the whole string but keeps the item's object and position. The name takes the
// spelling passed in: setting "KEY" to "2" turns "key=1" into "KEY=2".
void TkwStringList::SetValues(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i >= 0)
    items_[i].text = std::move(line);
  else
    Add(std::move(line));
}

void TkwStringList::SetCapacity(int capacity) {
  if (capacity < Count()) throw EStringListError(Format("List capacity out of bounds (%d)", {capacity}));
  // reserve never reduces capacity, so a smaller one needs shrink_to_fit first; reserve then grows
  // it back to the requested size if needed.
  if (static_cast<size_t>(capacity) < items_.capacity()) items_.shrink_to_fit();
  items_.reserve(static_cast<size_t>(capacity));
}

void TkwStringList::SetText(std::string_view text) {
  items_.clear();
  for (std::string& line : SplitLines(text)) Add(std::move(line));
}

// Items are separated by the delimiter; outside quotes, blanks also separate
// items and are skipped. A quoted item ends at the next single quote
// character (a doubled one stands for itself) or at the end of the text. A
// delimiter at the very end adds a last empty item.
void TkwStringList::ParseDelimited(std::string_view text, char delimiter, char quoteChar,
                                   std::vector<Item>& items) {
  // With "," and '"' the text a "b c",d, gives four items: [a], [b c], [d] and an empty one.
  items.clear();
  size_t p = 0, n = text.size();
  auto skipBlanks = [&] {
    while (p < n && IsBlankChar(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string s;
    // A quote opens a quoted item only as its first character; in a"b it is ordinary text. The
    // text "" gives one empty item, matching what Delimited writes.
    if (text[p] == quoteChar) {
      ++p;
      while (p < n) {
        if (text[p] == quoteChar) {
          if (p + 1 < n && text[p + 1] == quoteChar) {
            s += quoteChar;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += text[p++];
      }
    } else {
      // Standing on a delimiter, this takes an empty item and leaves the delimiter to the step
      // below, so a,,b gives three items.
      size_t start = p;
      while (p < n && !IsBlankChar(text[p]) && text[p] != delimiter) ++p;
      s.assign(text.substr(start, p - start));
    }
    items.push_back({std::move(s), nullptr});
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      // The loop ends once the text is used up, so the empty item after a final delimiter has to
      // be added here.
      if (p + 1 == n) items.push_back({std::string(), nullptr});
      ++p;
      skipBlanks();
    }
  }
}

void TkwStringList::SetCommaText(std::string_view text) { ParseDelimited(text, ',', '"', items_); }

void TkwStringList::SetDelimitedText(std::string_view text) {
  ParseDelimited(text, delimiter_, quoteChar_, items_);
}

}  // namespace tai
