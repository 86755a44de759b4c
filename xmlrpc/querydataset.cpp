#include "xmlrpc/querydataset.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "xmlrpc/mimebase64.h"
#include "xmlrpc/rpcclientparser.h"
#include "xmlrpc/rpcitem.h"
#include "xmlrpc/rpcrequest.h"
#include "xmlrpc/rpcxmlreader.h"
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
  std::string key;  // the member's name in "meta" (read in one pass only)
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

// Raised by the one-pass reading for a response it leaves to the general
// reading.
struct NotInOnePass {};

// The dataset of the columns, open and empty; not the dataset form (a
// column without a table or field name) is left to the general reading.
std::unique_ptr<TDataSet> NewDataSet(const std::vector<Column>& columns) {
  auto ds = std::make_unique<TDataSet>(TDataSetFlavour::MemTable);
  for (const Column& column : columns) {
    if (column.table.empty() || column.name.empty()) throw NotInOnePass{};
    ds->AddFieldDef(column.name, FieldTypeOfCode(column.type), column.size, column.required);
  }
  ds->SetLogChanges(false);
  ds->CreateDataSet();
  return ds;
}

// Reads a query response in its usual form in one pass, straight into the
// dataset: each value is set as it is read, and nothing of the response is
// kept. Whatever it does not expect raises NotInOnePass, and whatever is
// wrong raises as the general reading would; either way the caller reads
// the response again the general way, which then says what is wrong, so
// that both ways always agree.
class TOnePassQueryReader {
 public:
  TOnePassQueryReader(std::string_view body, bool singleByte) : reader_(body, singleByte) {}

  std::unique_ptr<TDataSet> Read() {
    Expect(Event::Start, Tag::MethodResponse);
    Expect(Event::Start, Tag::Params);
    Expect(Event::Start, Tag::Param);
    Expect(Event::Start, Tag::Value);
    Expect(Event::Start, Tag::Struct);
    NextMemberNamed("DATASET");
    Expect(Event::Start, Tag::Struct);
    NextMemberNamed("meta");
    Expect(Event::Start, Tag::Struct);
    ReadColumns();
    EndStructMember();
    NextMemberNamed("val");
    std::unique_ptr<TDataSet> ds = NewDataSet(columns_);
    const Event event = reader_.Next();
    if (event == Event::Start && reader_.CurrentTag() == Tag::Struct) {
      ReadRecords(*ds);
      Expect(Event::End, Tag::Value);
    } else if (event == Event::Start && reader_.CurrentTag() == Tag::String) {
      Expect(Event::End, Tag::String);  // an empty set: no records
      Expect(Event::End, Tag::Value);
    } else if (event != Event::End || reader_.CurrentTag() != Tag::Value) {
      throw NotInOnePass{};
    }
    Expect(Event::End, Tag::Member);
    Expect(Event::End, Tag::Struct);  // nothing after "val"
    EndStructMember();
    Expect(Event::End, Tag::Struct);  // nothing after "DATASET"
    Expect(Event::End, Tag::Value);
    Expect(Event::End, Tag::Param);
    Expect(Event::End, Tag::Params);
    Expect(Event::End, Tag::MethodResponse);
    if (reader_.Next() != Event::Done) throw NotInOnePass{};
    ds->First();
    return ds;
  }

 private:
  using Tag = TRpcXmlReader::Tag;
  using Event = TRpcXmlReader::Event;

  // A scalar value as read: its kind and, for strings and base64, its text.
  struct Scalar {
    Tag kind = Tag::String;
    std::string text;
    int32_t integer = 0;
    double number = 0;
    TDateTime dateTime = 0;
    bool boolean = false;
  };

  void Expect(Event event, Tag tag) {
    if (reader_.Next() != event || reader_.CurrentTag() != tag) throw NotInOnePass{};
  }

  // After a struct's start or a member's end: the next member up to its
  // value's start tag, its name in name_; false at the struct's end.
  bool NextMember() {
    const Event event = reader_.Next();
    if (event == Event::End && reader_.CurrentTag() == Tag::Struct) return false;
    if (event != Event::Start || reader_.CurrentTag() != Tag::Member) throw NotInOnePass{};
    Expect(Event::Start, Tag::Name);
    Expect(Event::End, Tag::Name);
    if (IsBlank(reader_.Text())) throw NotInOnePass{};
    name_.assign(reader_.Text());
    Expect(Event::Start, Tag::Value);
    return true;
  }

  void NextMemberNamed(std::string_view name) {
    if (!NextMember() || name_ != name) throw NotInOnePass{};
  }

  // After the end of a struct that is a member's value.
  void EndStructMember() {
    Expect(Event::End, Tag::Value);
    Expect(Event::End, Tag::Member);
  }

  // After a value's start tag: a scalar value, up to the value's end tag.
  // Conversions raise as the general reading does.
  void ReadScalar() {
    const Event event = reader_.Next();
    if (event == Event::End && reader_.CurrentTag() == Tag::Value) {
      SetString(reader_.Text());  // text directly inside the value
      return;
    }
    const Tag kind = reader_.CurrentTag();
    if (event != Event::Start) throw NotInOnePass{};
    switch (kind) {
      case Tag::String: case Tag::Int: case Tag::Double: case Tag::DateTime: case Tag::Base64: case Tag::Boolean:
        break;
      default:
        throw NotInOnePass{};
    }
    Expect(Event::End, kind);
    const std::string& text = reader_.Text();
    scalar_.kind = kind;
    switch (kind) {
      case Tag::String: SetString(text); break;
      case Tag::Int: scalar_.integer = ReadRpcInteger(text); break;
      case Tag::Double: scalar_.number = ReadRpcDouble(text); break;
      case Tag::DateTime: scalar_.dateTime = ReadRpcDateTime(text); break;
      case Tag::Boolean: scalar_.boolean = ReadRpcBoolean(text); break;
      default: scalar_.text.assign(text); break;  // base64, kept as received
    }
    Expect(Event::End, Tag::Value);
  }

  void SetString(const std::string& text) {
    scalar_.kind = Tag::String;
    if (text == "[NULL]") scalar_.text.clear();
    else scalar_.text.assign(text);
  }

  // The members of "meta", up to its end.
  void ReadColumns() {
    while (NextMember()) {
      Column column;
      column.key = name_;
      Expect(Event::Start, Tag::Struct);
      bool seen[5] = {};  // the first member of each name counts
      while (NextMember()) {
        ReadScalar();
        static constexpr std::string_view kNames[] = {"tb", "nm", "tp", "sz", "nl"};
        for (int i = 0; i < 5; ++i) {
          if (seen[i] || name_ != kNames[i]) continue;
          seen[i] = true;
          const Tag kind = i < 2 ? Tag::String : Tag::Int;
          if (scalar_.kind != kind) throw NotInOnePass{};
          if (i == 0) column.table = scalar_.text;
          else if (i == 1) column.name = scalar_.text;
          else if (i == 2) column.type = scalar_.integer;
          else if (i == 3) column.size = scalar_.integer;
          else column.required = scalar_.integer == 0;
        }
        Expect(Event::End, Tag::Member);
      }
      EndStructMember();
      columns_.push_back(std::move(column));
    }
  }

  // The members of "val", up to its end: one record each.
  void ReadRecords(TDataSet& ds) {
    while (NextMember()) {
      Expect(Event::Start, Tag::Struct);
      ds.Append();
      for (size_t position = 0; NextMember(); ++position) {
        TField& field = FieldOf(ds, position);
        ReadScalar();
        SetField(field);
        Expect(Event::End, Tag::Member);
      }
      ds.Post();
      EndStructMember();
    }
  }

  // The field of the column key in name_, the value at this position of its
  // record: the column whose key equals it ignoring letter case (the first
  // one), as the general reading finds it. Records list their keys in the
  // same order, so the key at the same position of the record before is
  // most often the same one.
  TField& FieldOf(TDataSet& ds, size_t position) {
    if (position < keyAt_.size() && keyAt_[position].first == name_) return *keyAt_[position].second;
    const std::string escaped = RpcEscape(name_);
    const std::string lower = LowerCase(escaped);
    TField* field = nullptr;
    if (auto it = fieldOfKey_.find(lower); it != fieldOfKey_.end()) {
      field = it->second;
    } else {
      for (const Column& column : columns_)
        if (SameText(RpcEscape(column.key), escaped)) {
          field = &ds.FieldByName(column.name);
          break;
        }
      if (!field) throw NotInOnePass{};
      fieldOfKey_.emplace(lower, field);
    }
    if (position >= keyAt_.size()) keyAt_.resize(position + 1);
    keyAt_[position] = {name_, field};
    return *field;
  }

  // As SetField does with the value read as a call result.
  void SetField(TField& field) const {
    const TFieldType type = field.DataType();
    const Tag kind = scalar_.kind;
    auto require = [kind](Tag expected) {
      if (kind != expected) throw NotInOnePass{};
    };
    if (IsStringType(type)) {
      require(Tag::String);
      field.SetValue(Variant(scalar_.text));
    } else if (type == TFieldType::ftBoolean) {
      require(Tag::Boolean);
      field.SetValue(scalar_.boolean);
    } else if (kind == Tag::String && scalar_.text.empty()) {
      field.Clear();
    } else if (IsIntegerType(type)) {
      require(Tag::Int);
      field.SetValue(static_cast<int64_t>(scalar_.integer));
    } else if (IsFloatType(type)) {
      require(Tag::Double);
      field.SetValue(scalar_.number);
    } else if (IsDateType(type)) {
      require(Tag::DateTime);
      field.SetValue(Variant::DateTime(scalar_.dateTime));
    } else if (IsBlobType(type)) {
      require(Tag::Base64);
      field.SetValue(MimeBase64Decode(scalar_.text));
    }
  }

  TRpcXmlReader reader_;
  std::string name_;  // the name of the member being read
  Scalar scalar_;     // the scalar value just read
  std::vector<Column> columns_;
  std::unordered_map<std::string, TField*> fieldOfKey_;  // lower-case escaped key -> field
  std::vector<std::pair<std::string, TField*>> keyAt_;   // key and field by position in the record before
};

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

TQueryResponse ReadQueryResponse(std::string_view body) {
  // Blank bodies and bodies without "xml" are error results.
  if (!IsBlank(body) && body.find("xml") != std::string_view::npos) {
    try {
      TOnePassQueryReader reader(body, IsSingleByteBody(body));
      return TQueryResponse{reader.Read(), nullptr};
    } catch (const NotInOnePass&) {
    } catch (const Exception&) {
    }
  }
  TQueryResponse response;
  response.Result = ParseRpcResponse(body);
  if (response.Result->IsStruct()) response.DataSet = DecodeQueryResult(*response.Result->AsStruct());
  return response;
}

TQueryResponse ExecuteQuery(const TRpcCaller& caller, IRpcFunction& call, TTransferKind kind) {
  const std::string response = caller.Post(RpcRequestText(call), kind);
  TQueryResponse read = ReadQueryResponse(response);
  call.Clear();
  return read;
}

}  // namespace tai
