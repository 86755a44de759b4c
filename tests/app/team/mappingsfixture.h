// Test helper: the team database's mappings between two clerks, Anna and
// Ben (roles of their own, members of tavlora_clerk), on a PostgreSQL of the
// suite's own whose schema each case makes anew; and job pages' texts as
// the page saves them (the match table's data packet).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/team/mappingstore.h"
#include "app/team/teamschema.h"
#include "common/data/dataset.h"
#include "tests/app/team/testdatabase.h"

namespace tai::test {

inline constexpr const char* kMappingsServer = "payroll.example.com:9943";

using TJobs = std::map<std::string, std::string>;  // Aloha job code -> the company's job

// A job page's text: each Aloha job code to the job, described "The JOB".
inline std::string JobsText(const TJobs& jobs) {
  TDataSet table;
  table.AddFieldDef("LEFT_CODE", TFieldType::ftString, 6);
  table.AddFieldDef("RIGHT_DESCRIPTION", TFieldType::ftString, 20);
  table.AddFieldDef("RIGHT_TRUE_DESCRIPTION", TFieldType::ftString, 40);
  table.CreateDataSet();
  for (const auto& [code, job] : jobs) {
    table.Append();
    table.SetFieldValues("LEFT_CODE;RIGHT_DESCRIPTION;RIGHT_TRUE_DESCRIPTION", Variant::Array({code, job, "The " + job}));
    table.Post();
  }
  table.MergeChangeLog();
  return table.SaveToString();
}

inline TJobs JobsOf(const std::string& text) {
  TJobs jobs;
  if (text.empty()) return jobs;
  TDataSet table;
  table.LoadFromString(text);
  for (table.First(); !table.Eof(); table.Next())
    jobs[table.FieldByName("LEFT_CODE").AsString()] = table.FieldByName("RIGHT_DESCRIPTION").AsString();
  return jobs;
}

class TeamClerksTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database = new TestDatabase();
    {
      TPgConnection admin(database->Admin());
      SetUpTeamSchema(admin);
    }
    anna = new TPgAddress(database->AddClerk("anna"));
    ben = new TPgAddress(database->AddClerk("ben"));
  }
  static void TearDownTestSuite() {
    delete anna;
    delete ben;
    delete database;
    database = nullptr;
  }
  void SetUp() override {
    TPgConnection admin(database->Admin());
    admin.ExecScript("DROP SCHEMA tavlora CASCADE");
    SetUpTeamSchema(admin);
  }

  static inline TestDatabase* database = nullptr;
  static inline TPgAddress* anna = nullptr;
  static inline TPgAddress* ben = nullptr;
};

}  // namespace tai::test
