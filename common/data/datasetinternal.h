// The dataset layer's own pieces, shared by the files that implement
// TDataSet (not for use outside common/data/): value hashing for the keyed
// lookups, small helpers, the link by which a detail follows its master and
// the keyed lookups' index.
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/base/exceptions.h"
#include "common/base/variant.h"
#include "common/data/dataset.h"

namespace tai {
namespace datasetdetail {

[[noreturn]] inline void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

inline int64_t CheckedRange(int64_t v, int64_t lo, int64_t hi, const Variant& value) {
  if (v < lo || v > hi) throw EConvertError("'" + value.AsString() + "' is not a valid integer value");
  return v;
}

inline size_t HashValue(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: return 0x9e3779b97f4a7c15ULL;
    case VarType::Boolean: return std::hash<int>()(v.AsBool() ? 1 : 0);
    case VarType::Integer: return std::hash<int64_t>()(v.AsInt());
    case VarType::Float:
    case VarType::DateTime: {
      double d = v.AsFloat();
      if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<int64_t>(d)))
        return std::hash<int64_t>()(static_cast<int64_t>(d));
      return std::hash<double>()(d);
    }
    case VarType::String: return std::hash<std::string>()(v.StringRef());
    case VarType::Array: {
      size_t h = 17;
      for (const Variant& item : v.Items()) h = h * 31 + HashValue(item);
      return h;
    }
  }
  return 0;
}

inline size_t HashValues(std::span<const Variant> values, const std::vector<int>& fields) {
  size_t h = 1469598103934665603ULL;
  for (int f : fields) h = (h ^ HashValue(values[f])) * 1099511628211ULL;
  return h;
}

inline size_t HashKey(const std::vector<Variant>& key) {
  size_t h = 1469598103934665603ULL;
  for (const Variant& v : key) h = (h ^ HashValue(v)) * 1099511628211ULL;
  return h;
}

// Moves the values into a row's slots; slots beyond them become null.
inline void MoveValuesInto(std::span<Variant> slots, std::vector<Variant>& values) {
  const size_t n = std::min(slots.size(), values.size());
  std::move(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), slots.begin());
  std::fill(slots.begin() + static_cast<std::ptrdiff_t>(n), slots.end(), Variant::Null());
}

inline bool SameKey(std::span<const Variant> values, const std::vector<int>& fields, const std::vector<Variant>& key) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (!VarEquals(values[fields[i]], key[i])) return false;
  return true;
}

}  // namespace datasetdetail

class TDataSet::MasterLink : public TDataLink {
 public:
  explicit MasterLink(TDataSet& detail) : detail_(detail) {}
  void DataEvent(TDataSource&, TDataEvent event) override {
    // A change of the master's values may move its key; anything else that
    // moves the master's current row does.
    (void)event;
    detail_.MasterChanged();
  }
  void SourceDestroyed(TDataSource& source) override {
    if (detail_.masterSource_ == &source) {
      detail_.masterSource_ = nullptr;
      detail_.InvalidateView();
    }
  }

 private:
  TDataSet& detail_;
};

struct TDataSet::KeyIndex {
  std::vector<int> fields;
  std::unordered_multimap<size_t, Row*> rows;
};

}  // namespace tai
