// The match table keeper: owns a binding's match table (one row per match,
// the key and display values of both rows as they were when the match was
// made), builds it from the binding description or from its stored text,
// and saves it as text. The stored text is the client dataset's XML data
// packet, the form the earlier Windows program wrote too.
#pragma once

#include <memory>
#include <string>

#include "common/data/dataset.h"
#include "common/binder/bindingdesc.h"
#include "common/binder/matcher.h"

namespace tai {

class IMatchTableKeeper {
 public:
  virtual ~IMatchTableKeeper() = default;
  virtual TDataSet& GetMatchTable() = 0;
  // Writes the match table as a data packet, then merges its change log.
  virtual void SaveToFile(const std::string& fileName) = 0;
  // The match table as data-packet text; then merges the change log, so
  // that IsModified becomes false.
  virtual std::string SaveToString() = 0;
  // Changed since it was last loaded or saved.
  virtual bool IsModified() const = 0;
  // A matcher over a snapshot of the match table as it is now.
  virtual std::shared_ptr<IMatcher> CreateMatcher() = 0;
};

class TMatchTableKeeper : public IMatchTableKeeper {
 public:
  // Loads the stored text when there is one (a loaded table is taken as it
  // is); text that cannot be loaded is shown through the standard error
  // report and the table is built anew. A new table has, in order, a
  // "LEFT_" column for each name of the left side's AllFields and a "RIGHT_"
  // column for each of the right's, copied from the sources' fields (a
  // repeated name gives one column; a name the source lacks raises the
  // dataset's field-not-found error).
  TMatchTableKeeper(const TBindingDesc& desc, TDataSetFlavour flavour, const std::string& storedText,
                    TDataSet& rightSource, TDataSet& leftSource);

  TDataSet& GetMatchTable() override { return *matchTable_; }
  void SaveToFile(const std::string& fileName) override;
  std::string SaveToString() override;
  bool IsModified() const override;
  std::shared_ptr<IMatcher> CreateMatcher() override;

 private:
  void Build(TDataSet& rightSource, TDataSet& leftSource);

  TBindingDesc desc_;
  TBoundTableDescAdapter left_;
  TBoundTableDescAdapter right_;
  std::unique_ptr<TDataSet> matchTable_;
};

}  // namespace tai
