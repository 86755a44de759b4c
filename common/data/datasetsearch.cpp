// The dataset layer: the keyed lookups (Locate, Lookup) and their hash indexes.

#include <algorithm>
#include <memory>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/data/dataset.h"
#include "common/data/datasetinternal.h"

namespace tai {

using namespace datasetdetail;

// ---------------------------------------------------------------------------
// Keyed search

TDataSet::KeyIndex& TDataSet::KeyIndexFor(const std::vector<TField*>& fields) const {
  // The field indexes in the order given name the index: fields 2 and 0 give "2;0;", apart from
  // "0;2;". The semicolon keeps fields 1 and 2 from reading as 12.
  std::string name;
  for (TField* f : fields) name += std::to_string(f->Index()) + ";";
  auto& slot = keyIndexes_[name];
  if (!slot) {
    slot = std::make_unique<KeyIndex>();
    for (TField* f : fields) slot->fields.push_back(f->Index());
    slot->rows.reserve(rows_.size());
    // Takes in every row, in view or not, so a change of filter or order leaves the index usable;
    // callers sort out the rows in view.
    for (Row* row : rows_) slot->rows.emplace(HashValues(row->values, slot->fields), row);
  }
  return *slot;
}

void TDataSet::KeyIndexesAdd(Row* row) const {
  for (auto& [name, index] : keyIndexes_) index->rows.emplace(HashValues(row->values, index->fields), row);
}

// Finds the entry by hashing the row's present values, so it must run while the row still holds
// the values it was added with. After a change the hash would miss and the old entry would stay.
void TDataSet::KeyIndexesRemove(Row* row) const {
  for (auto& [name, index] : keyIndexes_) {
    auto range = index->rows.equal_range(HashValues(row->values, index->fields));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == row) {
        index->rows.erase(it);
        break;
      }
  }
}

TDataSet::Row* TDataSet::FindRow(std::string_view keyFields, const Variant& keyValues) const {
  CheckActive();
  std::vector<TField*> fields = FieldList(keyFields);
  if (fields.empty()) DatabaseError("No key fields given");
  std::vector<Variant> key;
  if (fields.size() == 1) {
    key.push_back(keyValues.IsArray() && keyValues.Items().size() == 1 ? keyValues.Items()[0] : keyValues);
  } else {
    if (!keyValues.IsArray() || keyValues.Items().size() != fields.size())
      DatabaseError("Expected " + std::to_string(fields.size()) + " key values for " + std::string(keyFields));
    key = keyValues.Items();
  }
  for (size_t i = 0; i < key.size(); ++i) {
    try {
      // The hash depends on the value's type: the text "5" and the integer 5 hash differently, so
      // the key must first take the field's type.
      key[i] = fields[i]->Convert(key[i]);
    } catch (const EConvertError&) {
      return nullptr;  // a value the field cannot hold matches no row
    }
  }
  KeyIndex& index = KeyIndexFor(fields);
  // Brings viewGeneration and viewPos up to date before the loop relies on them.
  EnsureView();
  Row* best = nullptr;
  auto range = index.rows.equal_range(HashKey(key));
  for (auto it = range.first; it != range.second; ++it) {
    Row* row = it->second;
    // Equal hashes may come from different keys, so the values themselves are compared too.
    if (row->viewGeneration != viewGeneration_ || !SameKey(row->values, index.fields, key)) continue;
    // Equal keys come out of the index in no useful order; of matches at places 7 and 3, the one
    // at 3 wins, the first in view order.
    if (!best || row->viewPos < best->viewPos) best = row;
  }
  return best;
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues) {
  CheckActive();
  CheckBrowse();
  Row* row = FindRow(keyFields, keyValues);
  if (!row) return false;
  eof_ = bof_ = false;
  SetCurrent(row);
  return true;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
  Row* row = FindRow(keyFields, keyValues);
  std::vector<TField*> fields = FieldList(resultFields);
  if (!row) return Variant::Null();
  auto value = [&](TField* f) {
    const Variant& v = row->values[f->Index()];
    return v.IsEmpty() ? Variant::Null() : v;
  };
  // One result field gives the bare value, several an array in the order named. A null result may
  // thus mean no row or a null field.
  if (fields.size() == 1) return value(fields[0]);
  std::vector<Variant> values;
  for (TField* f : fields) values.push_back(value(f));
  return Variant::Array(std::move(values));
}

}  // namespace tai
