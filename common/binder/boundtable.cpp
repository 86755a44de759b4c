/*
 * Copies one side's rows into a private dataset and keeps a MATCHED flag on them in step with the
 * match table. The constructor fills the copy with the flag still null; MarkAllMatched then sets
 * it for the rows already referred to, and RefreshMatched updates a single row. Keys are read from
 * the match table under prefixed field names and looked up in the copy under the plain ones.
 */
#include "common/binder/boundtable.h"

#include <vector>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/binder/datasetguards.h"

namespace tai {

namespace {

TFieldType CopiedType(TFieldType type) { return type == TFieldType::ftWideString ? TFieldType::ftString : type; }

TFieldDef* FindFieldDef(TDataSet& dataSet, const std::string& name) {
  for (TFieldDef& def : dataSet.FieldDefs())
    if (SameText(def.Name, name)) return &def;
  return nullptr;
}

}  // namespace

void CopyFieldDef(TDataSet& target, const TField& source, const std::string& prefix) {
  const std::string name = prefix + source.FieldName();
  const TFieldType type = CopiedType(source.DataType());
  if (const TFieldDef* existing = FindFieldDef(target, name)) {
    // Only the type is compared; size, label and visibility stay as first defined.
    KwAssert(existing->DataType == type);
    return;
  }
  TFieldDef& def = target.AddFieldDef(name, type, source.Size());
  def.Visible = source.Visible();
  def.DisplayLabel = source.DisplayLabel();
  def.DisplayWidth = source.DisplayWidth();
  if (type == TFieldType::ftBCD) def.Precision = source.Precision();
}

TBoundTable::TBoundTable(TDataSetFlavour flavour, const std::string& prefix, const TBoundTableDesc& desc,
                         TDataSet& source)
    : TBoundTableDescAdapter(prefix, desc), dataSet_(std::make_unique<TDataSet>(flavour)) {
  TDataSet& copy = *dataSet_;
  TFieldDef& matched = copy.AddFieldDef(kMatchedField, TFieldType::ftBoolean);
  matched.DisplayLabel = "Matched";
  for (int i = 0; i < source.FieldCount(); ++i) CopyFieldDef(copy, source.Fields(i), "");
  copy.CreateDataSet();
  copy.SetLogChanges(false);

  // Fields are paired by name, once before the loop, because MATCHED in front shifts the
  // positions: source field 0 is normally field 1 of the copy.
  std::vector<TField*> targets;
  for (int i = 0; i < source.FieldCount(); ++i) targets.push_back(&copy.FieldByName(source.Fields(i).FieldName()));
  {
    TControlsDisabled disabled(source);
    // Declared after the controls guard, so it ends first and the source is back on its row before
    // grids repaint.
    TPositionKept kept(source);
    for (source.First(); !source.Eof(); source.Next()) {
      copy.Append();
      try {
        for (int i = 0; i < source.FieldCount(); ++i) targets[i]->SetValue(source.Fields(i).Value());
        copy.Post();
      } catch (...) {
        // Drops the half-filled row before the error goes on.
        copy.Cancel();
        throw;
      }
    }
  }

  if (desc.Unique) {
    // The null test is needed because freshly copied rows have no MATCHED value yet.
    copy.SetFilter(Format("(%0:s<>True) or (%0:s is null)", {kMatchedField}));
    copy.SetFiltered(true);
  }
  copy.First();
}

Variant TBoundTable::CurrentKey() const { return dataSet_->FieldValues(Desc().KeyFields); }

void TBoundTable::SetMatched(bool matched) {
  TDataSet& ds = *dataSet_;
  ds.Edit();
  try {
    ds.FieldByName(kMatchedField).SetValue(matched);
    ds.Post();
  } catch (...) {
    ds.Cancel();
    throw;
  }
}

void TBoundTable::MarkAllMatched(TDataSet& matchTable) {
  TControlsDisabled matchDisabled(matchTable);
  TPositionKept matchKept(matchTable);
  TControlsDisabled disabled(*dataSet_);
  TPositionKept kept(*dataSet_);
  // With filtering off here, the guard inside RefreshMatched finds it off and leaves it off, so
  // the filter is not reapplied for each match row.
  TFilteringOff unfiltered(*dataSet_);
  for (matchTable.First(); !matchTable.Eof(); matchTable.Next())
    RefreshMatched(matchTable, matchTable.FieldValues(PrefixedKeyFields()));
}

void TBoundTable::RefreshMatched(TDataSet& matchTable, const Variant& key) {
  TDataSet& ds = *dataSet_;
  TBookmark located = 0;
  {
    TControlsDisabled disabled(ds);
    TFilteringOff unfiltered(ds);
    // Filtering must be off for this search, or a unique side's matched row would be hidden and
    // could never be unmarked.
    if (!ds.Locate(Desc().KeyFields, key)) return;
    located = ds.GetBookmark();
    // The flag is recomputed rather than passed in, as several match rows may share a key: if two
    // Aloha codes map to one job and one is removed, the job stays matched.
    SetMatched(HasRow(matchTable, PrefixedKeyFields(), key));
  }
  // Waits until the filter is restored, so a row that has just become hidden is not made current.
  GotoIfVisible(ds, located);
}

bool IsMatchedRow(const TDataSet& table, int position) {
  const TField* matched = table.FindField(kMatchedField);
  if (!matched) return false;
  // Reads by view position, which leaves the cursor alone; a null flag counts as unmatched.
  const Variant value = table.ViewValue(position, matched->Index());
  return value.HasValue() && value.AsBool();
}

}  // namespace tai
