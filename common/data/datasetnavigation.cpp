// The dataset layer: the view of the rows (filter, range and order applied) and moving through it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/data/dataset.h"
#include "common/data/datasetinternal.h"
#include "common/data/filterexpression.h"

namespace tai {

using namespace datasetdetail;

// ---------------------------------------------------------------------------
// The view

void TDataSet::InvalidateView() { viewValid_ = false; }

std::vector<int> TDataSet::OrderFields(std::vector<bool>& desc, std::vector<bool>& caseIns) const {
  std::vector<int> result;
  desc.clear();
  caseIns.clear();
  std::string fields, descFields, caseInsFields;
  bool allDesc = false, allCaseIns = false;
  if (!indexName_.empty()) {
    const TIndexDef* index = FindIndex(indexName_);
    if (!index) return result;
    fields = index->Fields;
    descFields = index->DescFields;
    caseInsFields = index->CaseInsFields;
    allDesc = index->Descending;
    allCaseIns = index->CaseInsensitive;
  } else {
    fields = indexFieldNames_;
  }
  const std::vector<std::string> descList = SplitFieldNames(descFields);
  const std::vector<std::string> caseInsList = SplitFieldNames(caseInsFields);
  auto listed = [](const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return SameText(n, name); });
  };
  for (const std::string& name : SplitFieldNames(fields)) {
    TField* field = FindField(name);
    if (!field) continue;
    result.push_back(field->Index());
    desc.push_back(allDesc || listed(descList, name));
    caseIns.push_back(allCaseIns || listed(caseInsList, name));
  }
  return result;
}

bool TDataSet::PassesFilter(const Row& row) const {
  if (!filtered_) return true;
  if (filterExpr_ && !filterExpr_->Evaluate(row.values, filterCaseInsensitive_)) return false;
  if (onFilterRecord_) {
    struct Restore {
      const Row*& slot;
      const Row* saved;
      ~Restore() { slot = saved; }
    } restore{const_cast<TDataSet*>(this)->filterRow_, filterRow_};
    const_cast<TDataSet*>(this)->filterRow_ = &row;
    return onFilterRecord_(const_cast<TDataSet&>(*this));
  }
  return true;
}

namespace {

// The values of the master's current row under the master fields, or
// nothing when the master has no current row.
bool MasterKey(TDataSource* source, const std::string& masterFields, std::vector<Variant>& key) {
  TDataSet* master = source ? source->DataSet() : nullptr;
  if (!master || !master->Active() || master->IsEmpty()) return false;
  key.clear();
  for (TField* f : master->FieldList(masterFields)) key.push_back(f->Value());
  return true;
}

}  // namespace

bool TDataSet::InMasterRange(const Row& row) const {
  if (!IsDetail()) return true;
  std::vector<Variant> key;
  if (!MasterKey(masterSource_, masterFields_, key)) return false;
  // The detail's fields of the master fields' names link it, whatever its
  // current order.
  const std::vector<std::string> names = SplitFieldNames(masterFields_);
  for (size_t i = 0; i < key.size(); ++i) {
    const int f = FieldByName(names[i]).Index();
    Variant k;
    try {
      k = fields_[f]->Convert(key[i]);
    } catch (const EConvertError&) {
      return false;
    }
    if (!VarEquals(row.values[f], k)) return false;
  }
  return true;
}

bool TDataSet::RowInView(const Row& row) const { return InMasterRange(row) && PassesFilter(row); }

namespace {

// A row's value under one order field, taken out of its variant once so
// that sorting compares plain numbers and texts. Ranks as VarCompare orders
// them: unassigned, null, numbers, texts, arrays. A text's first sixteen
// bytes (lower-cased for a case-insensitive field) decide most comparisons
// by themselves; the text is read only when they are the same.
constexpr size_t kPrefixBytes = 16;

struct SortKey {
  enum Rank : uint8_t { Empty, Null, Number, Text, Array };
  uint64_t prefix[2] = {0, 0};  // a text's first bytes, most significant first, zeros after its end
  union {
    int64_t integer;
    double number;  // booleans, floats and date-times as AsFloat reads them
    const char* text;
    const Variant* array;
  };
  uint32_t length = 0;  // text length (longer texts: see `longText`)
  Rank rank = Empty;
  bool exactInteger = false;  // an integer value: compared by `integer`
  bool longText = false;      // a text of 4 GB or more: `array` is its variant
  SortKey() : integer(0) {}
};

unsigned char LowerByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

SortKey KeyOf(const Variant& v, bool caseInsensitive) {
  SortKey k;
  switch (v.Type()) {
    case VarType::Empty: break;
    case VarType::Null: k.rank = SortKey::Null; break;
    case VarType::Integer:
      k.rank = SortKey::Number;
      k.exactInteger = true;
      k.integer = v.AsInt();
      break;
    case VarType::Boolean:
    case VarType::Float:
    case VarType::DateTime:
      k.rank = SortKey::Number;
      k.number = v.AsFloat();
      break;
    case VarType::String: {
      const std::string& s = v.StringRef();
      k.rank = SortKey::Text;
      for (size_t i = 0; i < kPrefixBytes; ++i) {
        const unsigned char c =
            i < s.size() ? (caseInsensitive ? LowerByte(s[i]) : static_cast<unsigned char>(s[i])) : 0;
        k.prefix[i / 8] = (k.prefix[i / 8] << 8) | c;
      }
      if (s.size() >= UINT32_MAX) {
        k.longText = true;
        k.array = &v;
      } else {
        k.text = s.data();
        k.length = static_cast<uint32_t>(s.size());
      }
      break;
    }
    case VarType::Array:
      k.rank = SortKey::Array;
      k.array = &v;
      break;
  }
  return k;
}

std::string_view TextOf(const SortKey& k) {
  return k.longText ? std::string_view(k.array->StringRef()) : std::string_view(k.text, k.length);
}

// The order of two texts whose first sixteen bytes (lower-cased for a
// case-insensitive field) are the same: on from there.
int CompareTextTails(const SortKey& a, const SortKey& b, bool caseInsensitive) {
  const std::string_view x = TextOf(a), y = TextOf(b);
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = std::min(n, kPrefixBytes); i < n; ++i) {
    const unsigned char p = caseInsensitive ? LowerByte(x[i]) : static_cast<unsigned char>(x[i]);
    const unsigned char q = caseInsensitive ? LowerByte(y[i]) : static_cast<unsigned char>(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// VarCompare of the two values the keys were taken from.
inline int CompareKeys(const SortKey& a, const SortKey& b, bool caseInsensitive) {
  if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
  switch (a.rank) {
    case SortKey::Text:
      // Bytes that differ within the first sixteen decide, whichever text
      // is shorter (its end reads as zeros, below any byte).
      if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0] ? -1 : 1;
      if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1] ? -1 : 1;
      return CompareTextTails(a, b, caseInsensitive);
    case SortKey::Number: {
      if (a.exactInteger && b.exactInteger) return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
      const double x = a.exactInteger ? static_cast<double>(a.integer) : a.number;
      const double y = b.exactInteger ? static_cast<double>(b.integer) : b.number;
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case SortKey::Array: return VarCompare(*a.array, *b.array, caseInsensitive);
    default: return 0;  // both unassigned or both null
  }
}

// A row's place before sorting with its key under the first order field.
struct SortEntry {
  SortKey first;
  uint32_t pos;
};

// Whether the keys of one field are in a strict order (no value that
// compares equal to two values that differ): no NaN, no array, and no
// integers beyond 2^53 beside fractional numbers.
class StrictOrderCheck {
 public:
  void Add(const SortKey& k) {
    constexpr int64_t kExact = int64_t{1} << 53;
    if (k.rank == SortKey::Array) broken_ = true;
    if (k.rank != SortKey::Number) return;
    if (!k.exactInteger) {
      fractional_ = true;
      if (std::isnan(k.number)) broken_ = true;
    } else if (k.integer > kExact || k.integer < -kExact) {
      largeIntegers_ = true;
    }
  }
  bool Strict() const { return !broken_ && !(largeIntegers_ && fractional_); }

 private:
  bool broken_ = false, largeIntegers_ = false, fractional_ = false;
};

// Sorts the entries in the order of the order fields, rows of equal keys in
// the order they came (as a stable sort by VarCompare orders them). Keys of
// further fields, by place before sorting, are looked up only on a tie.
void SortEntries(std::vector<SortEntry>& entries, const std::vector<std::vector<SortKey>>& further,
                 const std::vector<bool>& desc, const std::vector<bool>& caseIns) {
  const bool firstDesc = desc[0], firstCaseIns = caseIns[0];
  // <0 when a comes first, >0 when b does, 0 for equal keys.
  auto compare = [&](const SortEntry& a, const SortEntry& b) {
    int c = CompareKeys(a.first, b.first, firstCaseIns);
    if (c != 0) return firstDesc ? -c : c;
    for (size_t f = 0; f < further.size(); ++f) {
      c = CompareKeys(further[f][a.pos], further[f][b.pos], caseIns[f + 1]);
      if (c != 0) return desc[f + 1] ? -c : c;
    }
    return 0;
  };
  auto before = [&](const SortEntry& a, const SortEntry& b) { return compare(a, b) < 0; };
  // With the keys in a strict order, ties broken by the place before make
  // the order total: the unstable sort then gives the stable sort's result
  // without its buffer.
  StrictOrderCheck firstCheck;
  for (const SortEntry& e : entries) firstCheck.Add(e.first);
  bool strict = firstCheck.Strict();
  for (const std::vector<SortKey>& keys : further) {
    StrictOrderCheck check;
    for (const SortKey& k : keys) check.Add(k);
    strict = strict && check.Strict();
  }
  // Rows already in order (a detail's rows under its link fields, say) stay
  // as they are.
  if (strict && std::is_sorted(entries.begin(), entries.end(), before)) return;

  // Short texts of the first field side by side, where comparing them reads
  // neighbouring memory instead of each row's.
  constexpr uint32_t kCopied = 64;
  auto copied = [&](const SortKey& k) { return k.rank == SortKey::Text && !k.longText && k.length <= kCopied; };
  size_t arenaSize = 0;
  for (const SortEntry& e : entries)
    if (copied(e.first)) arenaSize += e.first.length;
  std::string arena;
  arena.reserve(arenaSize);
  for (SortEntry& e : entries)
    if (copied(e.first)) {
      const size_t at = arena.size();
      arena.append(e.first.text, e.first.length);
      e.first.text = arena.data() + at;  // no reallocation: reserved
    }

  if (strict) {
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
      const int c = compare(a, b);
      return c != 0 ? c < 0 : a.pos < b.pos;
    });
  } else {
    std::stable_sort(entries.begin(), entries.end(), before);
  }
}

}  // namespace

void TDataSet::EnsureView() const {
  if (viewValid_ || !Active()) return;
  TDataSet& self = const_cast<TDataSet&>(*this);
  view_.clear();
  ++viewGeneration_;
  std::vector<bool> desc, caseIns;
  const std::vector<int> order = OrderFields(desc, caseIns);
  bool placed = false;  // the rows in view know their places

  if (IsDetail()) {
    // The rows of the master's current row, through the keyed lookup.
    std::vector<Variant> key;
    if (MasterKey(masterSource_, masterFields_, key)) {
      const std::vector<std::string> names = SplitFieldNames(masterFields_);
      std::vector<TField*> linkFields;
      bool convertible = true;
      for (size_t i = 0; i < key.size(); ++i) {
        TField* f = &FieldByName(names[i]);
        linkFields.push_back(f);
        try {
          key[i] = f->Convert(key[i]);
        } catch (const EConvertError&) {
          convertible = false;
        }
      }
      if (convertible) {
        KeyIndex& index = KeyIndexFor(linkFields);
        auto range = index.rows.equal_range(HashKey(key));
        for (auto it = range.first; it != range.second; ++it)
          if (SameKey(it->second->values, index.fields, key) && PassesFilter(*it->second))
            view_.push_back(it->second);
        std::sort(view_.begin(), view_.end(), [](const Row* a, const Row* b) { return a->id < b->id; });
      }
    }
  } else {
    view_.reserve(rows_.size());
    if (!filtered_) {
      view_.assign(rows_.begin(), rows_.end());
    } else {
      // The filter reads each row's values: ask for those a few rows ahead.
      // Without an order, a row that passes learns its place while at hand.
      const size_t valueBytes = fields_.size() * sizeof(Variant);
      placed = order.empty();
      for (size_t i = 0; i < rows_.size(); ++i) {
        if (i + 8 < rows_.size()) {
          const char* ahead = reinterpret_cast<const char*>(rows_[i + 8]->values.data());
          for (size_t b = 0; b < valueBytes && b < 256; b += 64) __builtin_prefetch(ahead + b);
        }
        Row* row = rows_[i];
        if (!PassesFilter(*row)) continue;
        if (placed) {
          row->viewGeneration = viewGeneration_;
          row->viewPos = view_.size();
        }
        view_.push_back(row);
      }
    }
  }

  if (order.empty()) {
    if (!placed)
      for (size_t i = 0; i < view_.size(); ++i) {
        view_[i]->viewGeneration = viewGeneration_;
        view_[i]->viewPos = i;
      }
  } else {
    // Positions fit 32 bits: a dataset counts its rows in an int.
    std::vector<SortEntry> entries;
    entries.reserve(view_.size());
    for (size_t i = 0; i < view_.size(); ++i)
      entries.push_back({KeyOf(view_[i]->values[order[0]], caseIns[0]), static_cast<uint32_t>(i)});
    std::vector<std::vector<SortKey>> further(order.size() - 1);
    for (size_t f = 1; f < order.size(); ++f) {
      further[f - 1].resize(view_.size());
      for (size_t i = 0; i < view_.size(); ++i) further[f - 1][i] = KeyOf(view_[i]->values[order[f]], caseIns[f]);
    }
    SortEntries(entries, further, desc, caseIns);
    // Each row learns its place going through the rows as they lie, not in
    // their new order, which would reach them at random.
    std::vector<size_t> place(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) place[entries[i].pos] = i;
    for (size_t i = 0; i < view_.size(); ++i) {
      view_[i]->viewGeneration = viewGeneration_;
      view_[i]->viewPos = place[i];
    }
    std::vector<Row*> ordered(view_.size());
    for (size_t i = 0; i < entries.size(); ++i) ordered[i] = view_[entries[i].pos];
    view_.swap(ordered);
  }
  viewValid_ = true;

  // Keep the cursor on its row when it is still in view, else at the same
  // position.
  if (current_ && current_->viewGeneration == viewGeneration_) {
    currentPos_ = current_->viewPos;
  } else if (view_.empty()) {
    self.current_ = nullptr;
    currentPos_ = 0;
    self.eof_ = self.bof_ = true;
  } else {
    currentPos_ = std::min(currentPos_, view_.size() - 1);
    self.current_ = view_[currentPos_];
  }
}

bool TDataSet::RowVisibleNow(const Row* row) const {
  EnsureView();
  return row && row->viewGeneration == viewGeneration_;
}

void TDataSet::SetCurrent(Row* row) {
  current_ = row;
  if (row) currentPos_ = row->viewPos;
  Notify(TDataEvent::Scroll);
}

// ---------------------------------------------------------------------------
// Navigation

void TDataSet::First() {
  CheckActive();
  CheckBrowse();
  EnsureView();
  bof_ = true;
  eof_ = view_.empty();
  SetCurrent(view_.empty() ? nullptr : view_.front());
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowse();
  EnsureView();
  eof_ = true;
  bof_ = view_.empty();
  SetCurrent(view_.empty() ? nullptr : view_.back());
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowse();
  EnsureView();
  if (!current_ || currentPos_ + 1 >= view_.size()) {
    eof_ = true;
    return;
  }
  bof_ = false;
  // SetCurrent without reading the row's place: it is the next one.
  current_ = view_[++currentPos_];
  // Going through a sorted view reaches rows at random places in memory:
  // ask for a row and the values of a nearer one (whose row was asked for
  // before) a few steps ahead now.
  if (currentPos_ + 16 < view_.size()) __builtin_prefetch(view_[currentPos_ + 16]);
  if (currentPos_ + 8 < view_.size()) __builtin_prefetch(view_[currentPos_ + 8]->values.data());
  Notify(TDataEvent::Scroll);
}

void TDataSet::Prior() {
  CheckActive();
  CheckBrowse();
  EnsureView();
  if (!current_ || currentPos_ == 0) {
    bof_ = true;
    return;
  }
  eof_ = false;
  SetCurrent(view_[currentPos_ - 1]);
}

bool TDataSet::Eof() const {
  if (!Active()) return true;
  EnsureView();
  return view_.empty() || eof_;
}

bool TDataSet::Bof() const {
  if (!Active()) return true;
  EnsureView();
  return view_.empty() || bof_;
}

int TDataSet::RecordCount() const {
  if (!Active()) return 0;
  EnsureView();
  return static_cast<int>(view_.size());
}

int TDataSet::RecNo() const {
  if (!Active()) return 0;
  EnsureView();
  return current_ ? static_cast<int>(currentPos_) + 1 : 0;
}

void TDataSet::SetRecNo(int recNo) {
  CheckActive();
  CheckBrowse();
  EnsureView();
  if (recNo < 1 || recNo > static_cast<int>(view_.size())) return;
  eof_ = bof_ = false;
  SetCurrent(view_[recNo - 1]);
}

Variant TDataSet::ViewValue(int position, int fieldIndex) const {
  if (!Active() || position < 0 || fieldIndex < 0 || fieldIndex >= FieldCount()) return Variant::Null();
  EnsureView();
  const size_t pos = static_cast<size_t>(position);
  if (pos < view_.size()) {
    const Row* row = view_[pos];
    if (state_ == TDataSetState::dsEdit && row == editRow_) return editBuffer_[static_cast<size_t>(fieldIndex)];
    return row->values[static_cast<size_t>(fieldIndex)];
  }
  if (pos == view_.size() && state_ == TDataSetState::dsInsert) return editBuffer_[static_cast<size_t>(fieldIndex)];
  return Variant::Null();
}

TBookmark TDataSet::ViewBookmark(int position) const {
  if (!Active() || position < 0) return 0;
  EnsureView();
  return static_cast<size_t>(position) < view_.size() ? view_[static_cast<size_t>(position)]->id : 0;
}

int TDataSet::ViewPosition(TBookmark bookmark) const {
  if (!Active() || bookmark == 0) return -1;
  auto it = std::lower_bound(rows_.begin(), rows_.end(), bookmark,
                             [](const Row* r, TBookmark id) { return r->id < id; });
  if (it == rows_.end() || (*it)->id != bookmark || !RowVisibleNow(*it)) return -1;
  return static_cast<int>((*it)->viewPos);
}

TBookmark TDataSet::GetBookmark() const {
  if (!Active()) return 0;
  EnsureView();
  return current_ ? current_->id : 0;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
  if (!Active() || bookmark == 0) return false;
  auto it = std::lower_bound(rows_.begin(), rows_.end(), bookmark,
                             [](const Row* r, TBookmark id) { return r->id < id; });
  return it != rows_.end() && (*it)->id == bookmark && RowVisibleNow(*it);
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
  CheckActive();
  CheckBrowse();
  if (!BookmarkValid(bookmark)) DatabaseError("Record not found");
  auto it = std::lower_bound(rows_.begin(), rows_.end(), bookmark,
                             [](const Row* r, TBookmark id) { return r->id < id; });
  eof_ = bof_ = false;
  SetCurrent(*it);
}

}  // namespace tai
