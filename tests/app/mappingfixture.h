// Test helper for the mapping pages: Aloha batches with job codes, a
// company's E/D codes and D/B/D/T combinations, and a column of a dataset.
#pragma once

#include <string>
#include <vector>

#include "app/aloha/alohaparser.h"
#include "common/data/dataset.h"
#include "common/base/strutils.h"
#include "common/binder/dbdtmetadata.h"

namespace tai::test {

using Lines = std::vector<std::string>;

inline Lines Column(TDataSet& ds, const std::string& field) {
  Lines values;
  for (ds.First(); !ds.Eof(); ds.Next()) values.push_back(ds.FieldByName(field).AsString());
  return values;
}

// A company's E/D codes: E01 "Regular" and E07 "Tips".
inline void MakeEDCodes(TDataSet& eds) {
  eds.AddFieldDef("CUSTOM_E_D_CODE_NUMBER", TFieldType::ftString, 10);
  eds.AddFieldDef("DESCRIPTION", TFieldType::ftString, 40);
  eds.CreateDataSet();
  for (const auto& [code, description] : {std::pair{"E01", "Regular"}, {"E07", "Tips"}}) {
    eds.Append();
    eds.SetFieldValues("CUSTOM_E_D_CODE_NUMBER;DESCRIPTION", Variant::Array({code, description}));
    eds.Post();
  }
  eds.First();
}

inline TAlohaBatch Batch(const std::string& batchId, const Lines& jobs) {
  TAlohaBatch batch;
  batch.BatchID = batchId;
  for (const std::string& job : jobs) {
    TAlohaDataItem item;
    item.JobCode = job;
    batch.Items.push_back(item);
  }
  batch.Items.emplace_back();  // no job code at all
  return batch;
}

// A company's D/B/D/T combinations, each "div/branch/dept/team".
inline void MakeDBDTs(TDataSet& ds, const Lines& rows, const std::string& depth) {
  for (int level = 1; level <= kMaxDBDTLevel; ++level) {
    ds.AddFieldDef(std::string(DBDTMetadata[level].NumberField), TFieldType::ftString, 20);
    ds.AddFieldDef(std::string(DBDTMetadata[level].NameField), TFieldType::ftString, 40);
  }
  ds.AddFieldDef("DBDT_LEVEL", TFieldType::ftString, 1);
  ds.AddFieldDef("TAG", TFieldType::ftInteger);
  ds.CreateDataSet();
  for (const std::string& row : rows) {
    std::vector<std::string> levels = SplitString(row, '/');
    levels.resize(4);
    ds.Append();
    for (int level = 1; level <= kMaxDBDTLevel; ++level) {
      ds.FieldByName(DBDTMetadata[level].NumberField).SetValue(levels[level - 1]);
      ds.FieldByName(DBDTMetadata[level].NameField).SetValue("name " + levels[level - 1]);
    }
    ds.FieldByName("DBDT_LEVEL").SetValue(depth);
    ds.Post();
  }
}

}  // namespace tai::test
