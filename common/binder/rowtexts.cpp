/*
 * Reads rows of a bound table as trimmed texts and comparable keys. Rows are addressed by view
 * position; the functions that take a key first find its position by comparing KeyText forms, then
 * read the row as the others do. The order of TextFields, keys before display fields, decides
 * which text stands for a left row.
 */
#include "common/binder/rowtexts.h"

#include <algorithm>

#include "common/base/commonfunctions.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// Only these integer types are left out of the texts; a field of any other type counts as text.
bool IsNumberType(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

bool Contains(const std::vector<TField*>& fields, const TField* field) {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

std::string ValueText(const TDataSet& table, const TField* field, int position) {
  const Variant value = position < 0 ? field->Value() : table.ViewValue(position, field->Index());
  return value.HasValue() ? Trim(value.AsString()) : std::string();
}

// The view position of the row with this key, or -1.
int PositionOf(TDataSet& table, const TBoundTableDesc& side, const Variant& key) {
  const std::vector<TField*> keys = table.FieldList(side.KeyFields);
  const std::string wanted = KeyText(key);
  // A linear scan in which the first row with the key wins, so each lookup by key may read the
  // whole table.
  for (int position = 0; position < table.RecordCount(); ++position)
    if (KeyText(RowKey(table, keys, position)) == wanted) return position;
  return -1;
}

}  // namespace

std::vector<TField*> TextFields(const TDataSet& table, const TBoundTableDesc& side) {
  std::vector<TField*> fields;
  // Keys must come first: Auto-map takes the leading texts of a row as its codes. A field named in
  // both lists is added once, at its key place.
  for (const std::string& names : {side.KeyFields, side.DisplayFields})
    for (TField* field : table.FieldList(names))
      if (!IsNumberType(field->DataType()) && !Contains(fields, field)) fields.push_back(field);
  return fields;
}

std::vector<std::string> RowTextValues(const TDataSet& table, const std::vector<TField*>& fields, int position) {
  std::vector<std::string> texts;
  for (const TField* field : fields) {
    std::string text = ValueText(table, field, position);
    // Blank values are skipped, so an index into the result does not tell which field a text came
    // from.
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

Variant RowKey(const TDataSet& table, const std::vector<TField*>& keys, int position) {
  if (keys.size() == 1) return table.ViewValue(position, keys[0]->Index());
  std::vector<Variant> values;
  for (const TField* key : keys) values.push_back(table.ViewValue(position, key->Index()));
  return Variant::Array(values);
}

TRightRowText RightRowText(const TDataSet& table, const TBoundTableDesc& side, int position) {
  const std::vector<TField*> keys = table.FieldList(side.KeyFields);
  std::vector<std::string> code, description;
  // Number fields and blank parts stay in the code, unlike in the description, so that the keys
  // ("A", "") and ("", "A") give different codes, "A | " and " | A".
  for (const TField* key : keys) code.push_back(ValueText(table, key, position));
  for (const TField* field : table.FieldList(side.DisplayFields)) {
    if (Contains(keys, field)) continue;
    std::string text = ValueText(table, field, position);
    if (!text.empty()) description.push_back(std::move(text));
  }
  return {JoinStrings(code, " | "), JoinStrings(description, " ")};
}

TRightRowText RightRowTextOf(TDataSet& table, const TBoundTableDesc& side, const Variant& key) {
  const int position = PositionOf(table, side, key);
  return position < 0 ? TRightRowText{} : RightRowText(table, side, position);
}

std::string LeftRowTextOf(TDataSet& table, const TBoundTableDesc& side, const Variant& key) {
  const int position = PositionOf(table, side, key);
  if (position < 0) return {};
  const std::vector<std::string> texts = RowTextValues(table, TextFields(table, side), position);
  // The first text that is not blank, the same choice KeptMatches makes, so refusals and kept
  // pairs are remembered under the same left text.
  return texts.empty() ? std::string() : texts.front();
}

std::string KeyText(const Variant& key) {
  if (!key.IsArray()) return key.AsString();
  std::string text;
  // The separator after each item keeps ("1", "23") apart from ("12", "3"), which would both read
  // "123" without it.
  for (const Variant& item : key.Items()) text += item.AsString() + '\x1f';
  return text;
}

}  // namespace tai
