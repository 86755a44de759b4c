#include "xmlrpc/querydataset.h"

#include <optional>
#include <unordered_map>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "xmlrpc/rpcitem.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

namespace {

// Column type codes of the server (the JDBC SQL type codes).
TFieldType FieldTypeOfCode(std::optional<int32_t> code) {
  if (!code) return TFieldType::ftUnknown;
  switch (*code) {
    case 2: return TFieldType::ftFloat;
    case 4: return TFieldType::ftInteger;
    case 12: return TFieldType::ftString;
    case 16: return TFieldType::ftBoolean;
    case 91: return TFieldType::ftDate;
    case 93: return TFieldType::ftDateTime;
    case 2004: return TFieldType::ftBlob;
    default: return TFieldType::ftUnknown;
  }
}

// The member of a struct whose name is exactly `name` (letter case
// counting), or null.
std::shared_ptr<IRpcStructItem> ExactMember(const IRpcStruct& s, std::string_view name) {
  for (int i = 0; i < s.Count(); ++i)
    if (s.Names(i) == name) return s.Items(i);
  return nullptr;
}

bool MemberAt(const IRpcStruct& s, int index, std::string_view name) {
  return s.Count() > index && s.Names(index) == name;
}

struct Column {
  std::string table, name;
  std::optional<int32_t> type;
  int32_t size = 0;
  bool required = false;
};

Column ReadColumn(const IRpcStruct& description) {
  Column c;
  if (auto m = ExactMember(description, "tb")) c.table = m->AsString();
  if (auto m = ExactMember(description, "nm")) c.name = m->AsString();
  if (auto m = ExactMember(description, "tp")) c.type = m->AsInteger();
  if (auto m = ExactMember(description, "sz")) c.size = m->AsInteger();
  if (auto m = ExactMember(description, "nl")) c.required = m->AsInteger() == 0;
  return c;
}

// Sets a field from a record value; the string forms of null (an empty
// string) give a null field where the field expects something else.
void SetField(TField& field, const IRpcItem& value) {
  const TFieldType type = field.DataType();
  const bool nullForm = value.IsString() && value.AsStringRaw().empty();  // empty kept text: empty text
  if (IsStringType(type)) {
    field.SetValue(value.AsString());
  } else if (type == TFieldType::ftBoolean) {
    field.SetValue(value.AsBoolean());
  } else if (nullForm) {
    field.Clear();
  } else if (IsIntegerType(type)) {
    field.SetValue(static_cast<int64_t>(value.AsInteger()));
  } else if (IsFloatType(type)) {
    field.SetValue(value.AsDouble());
  } else if (IsDateType(type)) {
    field.SetValue(Variant::DateTime(value.AsDateTime()));
  } else if (IsBlobType(type)) {
    field.SetValue(value.AsBase64());
  }
}

}  // namespace

std::unique_ptr<TDataSet> DecodeQueryResult(const IRpcStruct& result) {
  if (!MemberAt(result, 0, "DATASET") || !result.Items(0)->IsStruct()) return nullptr;
  const std::shared_ptr<IRpcStruct> dataset = result.Items(0)->AsStruct();
  if (!MemberAt(*dataset, 0, "meta") || !MemberAt(*dataset, 1, "val") || !dataset->Items(0)->IsStruct())
    return nullptr;
  const std::shared_ptr<IRpcStruct> meta = dataset->Items(0)->AsStruct();

  auto ds = std::make_unique<TDataSet>(TDataSetFlavour::MemTable);
  for (int i = 0; i < meta->Count(); ++i) {
    const Column column = ReadColumn(*meta->Items(i)->AsStruct());
    if (column.table.empty() || column.name.empty()) return nullptr;
    TFieldDef& def = ds->AddFieldDef(column.name, FieldTypeOfCode(column.type), column.size, column.required);
    (void)def;
  }
  ds->SetLogChanges(false);
  ds->CreateDataSet();

  const std::shared_ptr<IRpcStructItem> val = dataset->Items(1);
  if (!val->IsStruct()) return ds;

  // The field of each column key, keys compared without regard to letter
  // case, the first column of a key winning; looked up once per key, not
  // once per value.
  std::unordered_map<std::string, TField*> fieldOfKey;
  auto fieldFor = [&](const IRpcStructItem& value) -> TField& {
    const std::string key = LowerCase(value.NameRaw());
    auto it = fieldOfKey.find(key);
    if (it != fieldOfKey.end()) return *it->second;
    const std::string name = value.Name();
    if (!meta->KeyExists(name)) throw EXmlRpcError(Format("Key [%s] not found", {name}));
    TField& field = ds->FieldByName(ReadColumn(*meta->Keys(name)->AsStruct()).name);
    fieldOfKey.emplace(key, &field);
    return field;
  };

  const std::shared_ptr<IRpcStruct> rows = val->AsStruct();
  for (int r = 0; r < rows->Count(); ++r) {
    const std::shared_ptr<IRpcStruct> record = rows->Items(r)->AsStruct();
    ds->Append();
    try {
      for (int v = 0; v < record->Count(); ++v) {
        const std::shared_ptr<IRpcStructItem> value = record->Items(v);
        SetField(fieldFor(*value), *value);
      }
      ds->Post();
    } catch (...) {
      ds->Cancel();
      throw;
    }
  }
  ds->First();
  return ds;
}

}  // namespace tai
