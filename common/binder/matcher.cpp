/*
 * Looks up matched keys and other fields in a private copy of the match table. The four public
 * lookups go through Lookup: a unique side uses the dataset's own search, any other side
 * ScanLookup, which can return several matches. IndexFor builds a hash index per side on first
 * need and keeps it, which works only because the snapshot is not edited after the constructor.
 * Lookups move the snapshot's cursor and may build an index, so threads sharing a matcher must
 * take turns.
 */
#include "common/binder/matcher.h"

#include <functional>

#include "common/base/format.h"
#include "common/recomp/datasethelpers.h"

namespace tai {

namespace {

// A hash under which values that the variant comparison finds equal fall
// together: numbers (and strings that read as numbers) by numeric value,
// other strings by their text. Candidates are compared exactly afterwards.
size_t KeyHash(const Variant& v) {
  // 0.0 and -0.0 compare equal, so both are hashed as 0.0.
  auto number = [](double d) { return std::hash<double>()(d == 0 ? 0.0 : d); };
  switch (v.Type()) {
    case VarType::Empty: return 0x51ed27;
    case VarType::Null: return 0x2545f491;
    case VarType::String: {
      double d;
      // The string "10" must land where the number 10 does; hashed as text it would be missed
      // before the exact comparison.
      if (TryStrToFloat(v.StringRef(), d)) return number(d);
      return std::hash<std::string>()(v.StringRef());
    }
    case VarType::Array: {
      size_t h = 17;
      for (const Variant& item : v.Items()) h = h * 31 + KeyHash(item);
      return h;
    }
    default: return number(v.AsFloat());
  }
}

// IndexFor and ScanLookup must start from the same seed and combine the fields in the same order,
// or equal keys would not meet.
size_t CombineHash(size_t h, size_t item) { return (h ^ item) * 1099511628211ULL; }

// The key's elements, one per key field.
std::vector<Variant> KeyElements(const Variant& key, size_t fieldCount, const std::string& keyFields) {
  // With one key field the key is taken as it is, even an array; with two, anything but an array
  // of two values throws, Null included.
  if (fieldCount == 1) return {key};
  if (!key.IsArray() || key.Items().size() != fieldCount)
    throw EDatabaseError("Expected " + std::to_string(fieldCount) + " key values for " + keyFields);
  return key.Items();
}

}  // namespace

TMatcher::TMatcher(const TBindingDesc& desc, const TDataSet& matchTable)
    : desc_(desc),
      left_(kLeftPrefix, desc.Left),
      right_(kRightPrefix, desc.Right),
      snapshot_(std::make_unique<TDataSet>(matchTable.Flavour())) {
  snapshot_->LoadFromString(matchTable.SaveToString());
  snapshot_->MergeChangeLog();
  snapshot_->SetLogChanges(false);
}

TMatcher::~TMatcher() = default;

Variant TMatcher::LeftToRight(const Variant& leftKey) { return Lookup(left_, leftKey, right_.PrefixedKeyFields()); }

Variant TMatcher::RightToLeft(const Variant& rightKey) { return Lookup(right_, rightKey, left_.PrefixedKeyFields()); }

Variant TMatcher::LookupByLeft(const Variant& leftKey, const std::string& resultFields) {
  return Lookup(left_, leftKey, resultFields);
}

Variant TMatcher::LookupByRight(const Variant& rightKey, const std::string& resultFields) {
  return Lookup(right_, rightKey, resultFields);
}

std::string TMatcher::Dump() { return desc_.Name + "\r\n" + DataSetToCsv(*snapshot_); }

Variant TMatcher::Lookup(const TBoundTableDescAdapter& side, const Variant& key, const std::string& resultFields) {
  if (side.Desc().Unique) return snapshot_->Lookup(side.PrefixedKeyFields(), key, resultFields);
  return ScanLookup(side, key, resultFields);
}

TMatcher::KeyIndex& TMatcher::IndexFor(const TBoundTableDescAdapter& side) {
  // The address tells the side, so callers must pass left_ or right_ itself; a copy would count as
  // the right side.
  std::unique_ptr<KeyIndex>& index = &side == &left_ ? leftIndex_ : rightIndex_;
  if (!index) {
    auto built = std::make_unique<KeyIndex>();
    built->fields = snapshot_->FieldList(side.PrefixedKeyFields());
    int row = 0;
    for (snapshot_->First(); !snapshot_->Eof(); snapshot_->Next(), ++row) {
      size_t h = 1469598103934665603ULL;
      for (TField* field : built->fields) h = CombineHash(h, KeyHash(field->Value()));
      built->rows[h].push_back(row);
    }
    // Stored only when complete: if a read throws, the next lookup starts over.
    index = std::move(built);
  }
  return *index;
}

// Every row whose key fields equal the key's elements (the variant
// comparison), in match-table order; the index only narrows the rows to
// compare.
Variant TMatcher::ScanLookup(const TBoundTableDescAdapter& side, const Variant& key, const std::string& resultFields) {
  KeyIndex& index = IndexFor(side);
  snapshot_->FieldList(resultFields);  // an unknown result field is an error even without a match
  const std::vector<Variant> elements = KeyElements(key, index.fields.size(), side.PrefixedKeyFields());
  size_t h = 1469598103934665603ULL;
  for (const Variant& element : elements) h = CombineHash(h, KeyHash(element));
  auto candidates = index.rows.find(h);
  if (candidates == index.rows.end()) return Variant::Null();

  std::vector<Variant> matches;
  for (int row : candidates->second) {
    // The index counts rows from 0, while record numbers start at 1.
    snapshot_->SetRecNo(row + 1);
    bool same = true;
    // Different keys can share a hash, so the fields themselves are compared, up to the first
    // difference.
    for (size_t i = 0; i < elements.size() && same; ++i) same = index.fields[i]->Value() == elements[i];
    if (same) matches.push_back(snapshot_->FieldValues(resultFields));
  }
  if (matches.empty()) return Variant::Null();
  if (matches.size() == 1) return matches.front();
  return Variant::Array(std::move(matches));
}

}  // namespace tai
