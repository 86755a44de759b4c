// The pairs of keys that the binder view's "Add" matches: the key of each
// left row chosen with the key of each right row chosen.
#pragma once

#include <vector>

#include "common/data/dataset.h"
#include "common/binder/binder.h"

namespace tai {

// An ordered list of (left key, right key) pairs; no duplicate check.
class TKeyPairList {
 public:
  void Add(const Variant& key1, const Variant& key2) { pairs_.push_back({key1, key2}); }
  int Count() const { return static_cast<int>(pairs_.size()); }
  const Variant& Key1(int i) const { return pairs_.at(static_cast<size_t>(i)).first; }
  const Variant& Key2(int i) const { return pairs_.at(static_cast<size_t>(i)).second; }

 private:
  std::vector<std::pair<Variant, Variant>> pairs_;
};

// Fills the list from the binder's bound tables: for each left row chosen
// (the rows of leftRows in dataset order, or the current row when the list
// is empty) its key is paired with the key of each right row chosen the
// same way. Both tables return to their rows of before (when still in
// view); their controls are disabled meanwhile.
class TKeyPairListBuilder : public TKeyPairList {
 public:
  TKeyPairListBuilder(IBinder& binder, const std::vector<TBookmark>& leftRows, const std::vector<TBookmark>& rightRows);
};

}  // namespace tai
