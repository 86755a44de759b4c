// Datasets of the mapping tests: the left and right sources of the E/D
// binding and of a D/B/D/T binding, a view that records what it is given,
// and reading packets of the earlier Windows program.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/data/dataset.h"
#include "common/base/dialogs.h"
#include "common/binder/bindingkeeper.h"

namespace tai::test {

// The E/D page's left table: the six Aloha amount fields.
inline void MakeAlohaFields(TDataSet& ds) {
  TFieldDef& code = ds.AddFieldDef("CODE", TFieldType::ftInteger);
  code.DisplayLabel = "Code";
  TFieldDef& description = ds.AddFieldDef("DESCRIPTION", TFieldType::ftString, 40);
  description.DisplayLabel = "Aloha Field Name";
  description.DisplayWidth = 20;
  ds.CreateDataSet();
  const std::pair<int, const char*> rows[] = {{12, "Regular Hours"}, {13, "Overtime Hours"}, {20, "Declared Tips"},
                                              {21, "Cash Tips"},     {28, "Sales"},          {29, "Credit Card Tips"}};
  for (const auto& [c, d] : rows) {
    ds.Append();
    ds.SetFieldValues("CODE;DESCRIPTION", Variant::Array({c, d}));
    ds.Post();
  }
  ds.First();
}

// A company's E/D codes, as the server's query gives them.
inline void MakeCompanyEDs(TDataSet& ds, int count = 4) {
  ds.AddFieldDef("CL_NBR", TFieldType::ftInteger);
  ds.AddFieldDef("CUSTOM_E_D_CODE_NUMBER", TFieldType::ftWideString, 20);
  ds.AddFieldDef("DESCRIPTION", TFieldType::ftString, 40);
  ds.CreateDataSet();
  for (int i = 1; i <= count; ++i) {
    ds.Append();
    ds.SetFieldValues("CL_NBR;CUSTOM_E_D_CODE_NUMBER;DESCRIPTION",
                      Variant::Array({7, "E" + std::to_string(i), "Earning " + std::to_string(i)}));
    ds.Post();
  }
  ds.First();
}

// A right table of code and description, as the company's E/D codes or jobs.
inline void MakeCodeTable(TDataSet& ds, const char* keyField, const char* textField,
                   const std::vector<std::pair<std::string, std::string>>& rows) {
  ds.AddFieldDef(keyField, TFieldType::ftString, 20);
  ds.AddFieldDef(textField, TFieldType::ftString, 40);
  ds.CreateDataSet();
  for (const auto& [key, text] : rows) {
    ds.Append();
    ds.FieldByName(keyField).SetValue(key);
    ds.FieldByName(textField).SetValue(text);
    ds.Post();
  }
  ds.First();
}

// A left table of codes (job codes or batch IDs).
inline void MakeCodes(TDataSet& ds, const std::vector<std::string>& codes) {
  TFieldDef& code = ds.AddFieldDef("CODE", TFieldType::ftString, 6);
  code.DisplayLabel = "Aloha Batch ID";
  ds.CreateDataSet();
  for (const std::string& c : codes) {
    ds.Append();
    ds.FieldByName("CODE").SetValue(c);
    ds.Post();
  }
  ds.First();
}

// Division/branch combinations, one row each.
inline void MakeDivisionsAndBranches(TDataSet& ds) {
  ds.AddFieldDef("CUSTOM_DIVISION_NUMBER", TFieldType::ftString, 20);
  ds.AddFieldDef("DIVISION_NAME", TFieldType::ftString, 40);
  ds.AddFieldDef("CUSTOM_BRANCH_NUMBER", TFieldType::ftString, 20);
  ds.AddFieldDef("BRANCH_NAME", TFieldType::ftString, 40);
  ds.CreateDataSet();
  const char* rows[][4] = {{"D1", "North", "B1", "Harbor"}, {"D1", "North", "B2", "Hill"}, {"D2", "South", "B1", "Beach"}};
  for (const auto& r : rows) {
    ds.Append();
    ds.SetFieldValues("CUSTOM_DIVISION_NUMBER;DIVISION_NAME;CUSTOM_BRANCH_NUMBER;BRANCH_NAME",
                      Variant::Array({r[0], r[1], r[2], r[3]}));
    ds.Post();
  }
  ds.First();
}

// The values of a field in view, joined by ",".
inline std::string Column(TDataSet& ds, const std::string& field) {
  std::string result;
  const TBookmark position = ds.GetBookmark();
  for (ds.First(); !ds.Eof(); ds.Next()) result += (ds.RecNo() > 1 ? "," : "") + ds.FieldByName(field).AsString();
  if (ds.BookmarkValid(position)) ds.GotoBookmark(position);
  return result;
}

inline std::string FieldNames(const TDataSet& ds) {
  std::string result;
  for (int i = 0; i < ds.FieldCount(); ++i) result += (i ? ";" : "") + ds.Fields(i).FieldName();
  return result;
}

// The text of a variant, arrays in brackets: [E1,[D1,B2]].
inline std::string Show(const Variant& v) {
  if (v.IsNull()) return "null";
  if (v.IsEmpty()) return "empty";
  if (!v.IsArray()) return v.AsString();
  std::string result = "[";
  for (size_t i = 0; i < v.Items().size(); ++i) result += (i ? "," : "") + Show(v.Items()[i]);
  return result + "]";
}

inline std::string ReadPacket(const std::string& name) {
  std::ifstream in(std::string(TAI_SOURCE_DIR) + "/tests/common/binder/packets/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The binder view's part of the binding: records every SetBinder.
class TRecordingView : public IVisualBinder {
 public:
  void SetBinder(std::shared_ptr<IBinder> binder, std::shared_ptr<IAutoMapper> autoMapper) override {
    calls.push_back(binder ? "bind" : "unbind");
    binder_ = std::move(binder);
    autoMapper_ = std::move(autoMapper);
  }
  std::shared_ptr<IBinder> GetBinder() const override { return binder_; }
  std::shared_ptr<IAutoMapper> AutoMapper() const { return autoMapper_; }

  std::vector<std::string> calls;

 private:
  std::shared_ptr<IBinder> binder_;
  std::shared_ptr<IAutoMapper> autoMapper_;
};

// Scripted dialogs for the life of a test.
class TDialogsInstalled {
 public:
  TDialogsInstalled() : dialogs(std::make_shared<TScriptedDialogs>()), previous_(SetDialogs(dialogs)) {}
  ~TDialogsInstalled() { SetDialogs(previous_); }
  std::shared_ptr<TScriptedDialogs> dialogs;

 private:
  std::shared_ptr<IDialogs> previous_;
};

}  // namespace tai::test
