/*
 * Keeps three tables in step: the match table owned by the keeper, and a bound copy of each source
 * whose rows carry a matched flag. The constructor sets the flags from the existing matches; after
 * that each added or removed match updates the flags of its two rows.
 */
#include "common/binder/binder.h"

#include "common/binder/datasetguards.h"

namespace tai {

TBinder::TBinder(const TBindingDesc& desc, TDataSetFlavour flavour, std::shared_ptr<IMatchTableKeeper> keeper,
                 TDataSet& rightSource, TDataSet& leftSource)
    : desc_(desc),
      left_(flavour, kLeftPrefix, desc.Left, leftSource),
      right_(flavour, kRightPrefix, desc.Right, rightSource),
      keeper_(std::move(keeper)) {
  KwAssert(keeper_ != nullptr);
  left_.MarkAllMatched(keeper_->GetMatchTable());
  right_.MarkAllMatched(keeper_->GetMatchTable());
}

void TBinder::AddMatch(const Variant& leftKey, const Variant& rightKey) {
  TDataSet& left = left_.DataSet();
  TDataSet& right = right_.DataSet();
  TDataSet& matches = keeper_->GetMatchTable();
  KwAssert(!left.IsEmpty() && !right.IsEmpty());

  const std::string pairFields = left_.PrefixedKeyFields() + ";" + right_.PrefixedKeyFields();
  // Checked before locating: a matched row of a unique side is hidden, so a repeated pair would
  // otherwise end in the exception below instead of doing nothing.
  if (HasRow(matches, pairFields, VarArrayConcat({leftKey, rightKey}))) return;

  // Locate also makes the found rows current, and the field values and SetMatched below work on
  // the current rows.
  if (!left.Locate(left_.Desc().KeyFields, leftKey) || !right.Locate(right_.Desc().KeyFields, rightKey))
    throw EAssertionFailed("addMatch: Cannot locate");

  // The order, left fields then right fields, must be that of the field list given to
  // SetFieldValues.
  const Variant values =
      VarArrayConcat({left.FieldValues(left_.AllFields()), right.FieldValues(right_.AllFields())});
  matches.Append();
  try {
    matches.SetFieldValues(left_.PrefixedAllFields() + ";" + right_.PrefixedAllFields(), values);
    matches.Post();
  } catch (...) {
    // Drops the half-filled row; the flags are still untouched, as they are set only after Post.
    matches.Cancel();
    throw;
  }
  left_.SetMatched(true);
  right_.SetMatched(true);
}

void TBinder::RemoveMatch() {
  TDataSet& matches = keeper_->GetMatchTable();
  KwAssert(!matches.IsEmpty());
  const Variant leftKey = matches.FieldValues(left_.PrefixedKeyFields());
  const Variant rightKey = matches.FieldValues(right_.PrefixedKeyFields());
  matches.Delete();
  // The flag is worked out again from the remaining matches rather than cleared, as another match
  // may use the same row.
  left_.RefreshMatched(matches, leftKey);
  right_.RefreshMatched(matches, rightKey);
}

void TBinder::RemoveAllMatches() {
  TDataSet& matches = keeper_->GetMatchTable();
  TControlsDisabled disabled(matches);
  // The bound tables' filters stay off until the end, so that they are not
  // evaluated again after every match.
  TControlsDisabled leftDisabled(left_.DataSet());
  TControlsDisabled rightDisabled(right_.DataSet());
  TFilteringOff leftUnfiltered(left_.DataSet());
  TFilteringOff rightUnfiltered(right_.DataSet());
  // RemoveMatch deletes the current row, so each round starts again at the first one until the
  // table is empty.
  for (matches.First(); !matches.IsEmpty(); matches.First()) RemoveMatch();
}

}  // namespace tai
