// The matcher: read-only lookups on a snapshot of a match table, taken when
// the matcher is created. Later edits of the match table do not reach it,
// and it may outlive the match table. The import converts Aloha codes
// through it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/data/dataset.h"
#include "common/binder/bindingdesc.h"

namespace tai {

// A key is the value of a side's key field, or an array of values in
// KeyFields order when there are several; Null is no value / no match.
//
// A lookup by a unique side gives one value (an array when several result
// fields are named) or Null. A lookup by a side that is not unique gives
// Null, the one match's value, or, for several matches, an array with one
// element per match in match-table order.
class IMatcher {
 public:
  virtual ~IMatcher() = default;
  virtual std::string GetName() const = 0;
  // The right key(s) matched to a left key.
  virtual Variant LeftToRight(const Variant& leftKey) = 0;
  // The left key(s) matched to a right key.
  virtual Variant RightToLeft(const Variant& rightKey) = 0;
  // The named match-table fields (";"-separated, with their prefixes) of the
  // match(es) of a key.
  virtual Variant LookupByLeft(const Variant& leftKey, const std::string& resultFields) = 0;
  virtual Variant LookupByRight(const Variant& rightKey, const std::string& resultFields) = 0;
  // The binding's name, CR LF, then the snapshot as CSV text.
  virtual std::string Dump() = 0;
};

class TMatcher : public IMatcher {
 public:
  // Takes the snapshot: every field and every row of the match table.
  TMatcher(const TBindingDesc& desc, const TDataSet& matchTable);
  ~TMatcher() override;

  std::string GetName() const override { return desc_.Name; }
  Variant LeftToRight(const Variant& leftKey) override;
  Variant RightToLeft(const Variant& rightKey) override;
  Variant LookupByLeft(const Variant& leftKey, const std::string& resultFields) override;
  Variant LookupByRight(const Variant& rightKey, const std::string& resultFields) override;
  std::string Dump() override;

 private:
  // The snapshot's rows by the hash of a side's key, built on the first
  // lookup by a side that is not unique (the snapshot never changes).
  struct KeyIndex {
    std::vector<TField*> fields;
    std::unordered_map<size_t, std::vector<int>> rows;  // hash -> row numbers, ascending
  };

  Variant Lookup(const TBoundTableDescAdapter& side, const Variant& key, const std::string& resultFields);
  Variant ScanLookup(const TBoundTableDescAdapter& side, const Variant& key, const std::string& resultFields);
  KeyIndex& IndexFor(const TBoundTableDescAdapter& side);

  TBindingDesc desc_;
  TBoundTableDescAdapter left_;
  TBoundTableDescAdapter right_;
  std::unique_ptr<TDataSet> snapshot_;
  std::unique_ptr<KeyIndex> leftIndex_;
  std::unique_ptr<KeyIndex> rightIndex_;
};

}  // namespace tai
