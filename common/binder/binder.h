// The binder: adds and removes the matches of a binding in its match table,
// and keeps the MATCHED flags of both bound tables true to it. The binder
// view edits a mapping through it.
#pragma once

#include <memory>

#include "common/data/dataset.h"
#include "common/binder/bindingdesc.h"
#include "common/binder/boundtable.h"
#include "common/binder/matchtablekeeper.h"

namespace tai {

class IBinder {
 public:
  virtual ~IBinder() = default;
  virtual TDataSet& GetLeftTable() = 0;
  virtual TDataSet& GetRightTable() = 0;
  virtual TDataSet& GetMatchTable() = 0;
  virtual TBindingDesc GetBindingDesc() const = 0;
  // The key of the current row of the left / right bound table.
  virtual Variant GetLeftKey() = 0;
  virtual Variant GetRightKey() = 0;
  // Matches the rows with these keys; nothing when the pair is matched
  // already. Both bound tables must have rows (else EAssertionFailed), and
  // both keys must be found among the rows they show, else
  // EAssertionFailed "addMatch: Cannot locate" (a matched row of a unique
  // side cannot be found). A side that is not unique may take part in
  // several matches.
  virtual void AddMatch(const Variant& leftKey, const Variant& rightKey) = 0;
  // Removes the match table's current row (EAssertionFailed when there is
  // none); a bound row stays marked while another match refers to it.
  virtual void RemoveMatch() = 0;
  virtual void RemoveAllMatches() = 0;
};

class TBinder : public IBinder {
 public:
  // Copies both sources into bound tables and marks the rows the match
  // table refers to. Note the order of the sources: right, then left.
  TBinder(const TBindingDesc& desc, TDataSetFlavour flavour, std::shared_ptr<IMatchTableKeeper> keeper,
          TDataSet& rightSource, TDataSet& leftSource);

  TDataSet& GetLeftTable() override { return left_.DataSet(); }
  TDataSet& GetRightTable() override { return right_.DataSet(); }
  TDataSet& GetMatchTable() override { return keeper_->GetMatchTable(); }
  TBindingDesc GetBindingDesc() const override { return desc_; }
  Variant GetLeftKey() override { return left_.CurrentKey(); }
  Variant GetRightKey() override { return right_.CurrentKey(); }
  void AddMatch(const Variant& leftKey, const Variant& rightKey) override;
  void RemoveMatch() override;
  void RemoveAllMatches() override;

 private:
  TBindingDesc desc_;
  TBoundTable left_;
  TBoundTable right_;
  std::shared_ptr<IMatchTableKeeper> keeper_;
};

}  // namespace tai
