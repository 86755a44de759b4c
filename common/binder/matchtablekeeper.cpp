/*
 * Fills a binding's match table from stored text or, failing that, defines it empty from the two
 * source datasets, then saves it and hands it to matchers. The dataset's change log is the only
 * record of modification, so loading and both ways of saving end by merging it.
 */
#include "common/binder/matchtablekeeper.h"

#include "common/base/dialogs.h"
#include "common/base/strutils.h"
#include "common/binder/boundtable.h"

namespace tai {

TMatchTableKeeper::TMatchTableKeeper(const TBindingDesc& desc, TDataSetFlavour flavour, const std::string& storedText,
                                     TDataSet& rightSource, TDataSet& leftSource)
    : desc_(desc),
      left_(kLeftPrefix, desc.Left),
      right_(kRightPrefix, desc.Right),
      matchTable_(std::make_unique<TDataSet>(flavour)) {
  if (!storedText.empty()) {
    try {
      matchTable_->LoadFromString(storedText);
      // Without this merge, changes logged in the stored text would make a freshly loaded table
      // count as modified.
      matchTable_->MergeChangeLog();
      return;
    } catch (const std::exception& e) {
      ShowException(GetDialogs(), e);
      // Build adds to whatever the table holds, so it must not start from the remains of a failed
      // load.
      matchTable_ = std::make_unique<TDataSet>(flavour);
    }
  }
  Build(rightSource, leftSource);
}

void TMatchTableKeeper::Build(TDataSet& rightSource, TDataSet& leftSource) {
  if (!IsBlank(desc_.ExtraFields))
    throw Exception("Binding " + desc_.Name + ": extra match-table fields are not supported");
  for (const std::string& name : SplitFieldNames(left_.AllFields()))
    CopyFieldDef(*matchTable_, leftSource.FieldByName(name), left_.Prefix());
  for (const std::string& name : SplitFieldNames(right_.AllFields()))
    CopyFieldDef(*matchTable_, rightSource.FieldByName(name), right_.Prefix());
  matchTable_->CreateDataSet();
}

void TMatchTableKeeper::SaveToFile(const std::string& fileName) {
  // Written before the merge: if writing throws, IsModified still reports the unsaved changes.
  matchTable_->SaveToFile(fileName);
  matchTable_->MergeChangeLog();
}

std::string TMatchTableKeeper::SaveToString() {
  std::string text = matchTable_->SaveToString();
  matchTable_->MergeChangeLog();
  return text;
}

bool TMatchTableKeeper::IsModified() const { return matchTable_->ChangeCount() > 0; }

std::shared_ptr<IMatcher> TMatchTableKeeper::CreateMatcher() {
  return std::make_shared<TMatcher>(desc_, *matchTable_);
}

}  // namespace tai
