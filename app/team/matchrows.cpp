#include "app/team/matchrows.h"

#include "common/binder/bindings.h"
#include "common/data/dataset.h"

namespace tai {

namespace {

TBindingDesc PageBinding(TMappingPageKind page, int level) {
  switch (page) {
    case TMappingPageKind::EDCodes: return EDCodeBinding;
    case TMappingPageKind::Jobs: return JobsBinding;
    case TMappingPageKind::BatchIDToDBDT: return DBDTBindingAtLevel(DBDTBinding, level);
    case TMappingPageKind::JobToDBDT: return DBDTBindingAtLevel(JobToDBDTBinding, level);
  }
  throw EAssertionFailed();
}

EMappingStoreError Unreadable(TMappingPageKind page, const std::string& why) {
  return EMappingStoreError(std::string("The text of the mapping page ") + MappingPageName(page) +
                            " does not read as its match table: " + why);
}

std::vector<TField*> Fields(const TDataSet& table, TMappingPageKind page, const std::string& prefix,
                            const std::string& names) {
  std::vector<TField*> fields;
  for (const std::string& name : SplitFieldNames(PrefixFieldNames(prefix, names))) {
    TField* field = table.FindField(name);
    if (field == nullptr) throw Unreadable(page, "it has no field " + name);
    fields.push_back(field);
  }
  return fields;
}

std::string Joined(const std::vector<TField*>& fields, const std::string& separator, bool skipEmpty) {
  std::string text;
  bool first = true;
  for (const TField* field : fields) {
    const std::string value = field->AsString();
    if (skipEmpty && value.empty()) continue;
    if (!first) text += separator;
    text += value;
    first = false;
  }
  return text;
}

// Copies the values of the fields both tables have from the current row
// of `from` into a new row of `to`.
void AppendRow(TDataSet& to, const TDataSet& from) {
  to.Append();
  for (int i = 0; i < to.FieldCount(); ++i) {
    TField& field = to.Fields(i);
    if (const TField* source = from.FindField(field.FieldName())) field.SetValue(source->Value());
  }
  to.Post();
}

}  // namespace

bool IsDBDTPage(TMappingPageKind page) {
  return page == TMappingPageKind::BatchIDToDBDT || page == TMappingPageKind::JobToDBDT;
}

const char* MappingPageName(TMappingPageKind page) {
  switch (page) {
    case TMappingPageKind::EDCodes: return "ED";
    case TMappingPageKind::Jobs: return "Job";
    case TMappingPageKind::BatchIDToDBDT: return "BatchIDToDBDT";
    case TMappingPageKind::JobToDBDT: return "JobToDBDT";
  }
  throw EAssertionFailed();
}

TMatchTable SplitMatchTable(TMappingPageKind page, const std::string& text) {
  TMatchTable result;
  if (IsDBDTPage(page)) {
    const std::optional<int> level = DBDTLevelOfText(text);
    if (!level) throw Unreadable(page, "it names no D/B/D/T level");
    result.Level = *level;
    if (result.Level == 0) return result;
  }
  TDataSet table;
  try {
    table.LoadFromString(text);
  } catch (const std::exception& e) {
    throw Unreadable(page, e.what());
  }
  table.MergeChangeLog();
  const TBindingDesc desc = PageBinding(page, result.Level);
  const std::vector<TField*> leftKeys = Fields(table, page, kLeftPrefix, desc.Left.KeyFields);
  const std::vector<TField*> rightKeys = Fields(table, page, kRightPrefix, desc.Right.KeyFields);
  const std::vector<TField*> leftTexts = Fields(table, page, kLeftPrefix, desc.Left.DisplayFields);
  const std::vector<TField*> rightTexts = Fields(table, page, kRightPrefix, desc.Right.DisplayFields);

  TDataSet one;
  one.LoadFromString(text);
  one.EmptyDataSet();
  one.MergeChangeLog();
  result.Format = one.SaveToString();
  for (table.First(); !table.Eof(); table.Next()) {
    TMatchRow row;
    row.LeftKey = Joined(leftKeys, "\x1f", false);
    row.RightKey = Joined(rightKeys, "\x1f", false);
    row.LeftText = Joined(leftTexts, " ", true);
    row.RightText = Joined(rightTexts, " ", true);
    one.EmptyDataSet();
    AppendRow(one, table);
    one.MergeChangeLog();
    row.Packet = one.SaveToString();
    result.Rows.push_back(std::move(row));
  }
  return result;
}

std::string JoinMatchTable(TMappingPageKind page, int level, const std::string& format,
                           const std::vector<std::string>& packets) {
  if (IsDBDTPage(page) && level == 0) return kNoDBDTMapping;
  if (format.empty()) return {};
  TDataSet table;
  TDataSet one;
  try {
    table.LoadFromString(format);
    for (const std::string& packet : packets) {
      one.LoadFromString(packet);
      for (one.First(); !one.Eof(); one.Next()) AppendRow(table, one);
    }
  } catch (const std::exception& e) {
    throw Unreadable(page, e.what());
  }
  table.MergeChangeLog();
  return table.SaveToString();
}

}  // namespace tai
