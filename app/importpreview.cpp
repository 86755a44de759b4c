/*
 * Fills datasets for the import preview, either with the converted lines or with their totals per
 * employee or E/D code, and describes the matching grid columns. Each fill defines the fields,
 * creates the dataset, appends the rows and returns to the first one. The column lists refer to
 * the fields by name, so a field renamed in a fill must be renamed there too.
 */
#include "app/importpreview.h"

#include <cmath>
#include <map>

#include "common/recomp/datasethelpers.h"

namespace tai {

namespace {

void AddField(TDataSet& ds, const char* name, TFieldType type, int size, const char* label) {
  TFieldDef& field = ds.AddFieldDef(name, type, size);
  field.DisplayLabel = label;
}

// Hours and amounts are hundredths: shown with both decimals.
void AddHundredths(TDataSet& ds, const char* name, const char* label) {
  TFieldDef& field = ds.AddFieldDef(name, TFieldType::ftFloat);
  field.DisplayLabel = label;
  field.DisplayDecimals = 2;
}

// Any name other than EE_CODE gets the E/D label.
const char* CodeLabel(const std::string& codeField) { return codeField == "EE_CODE" ? "Employee" : "E/D code"; }

// Groups the lines by the member that code points to and writes one row per distinct value.
// codeField only names the column and picks its label, so the two arguments must be passed as a
// matching pair.
void FillTotals(TDataSet& ds, const TTimeClockRecs& lines, const std::string& codeField,
                std::string TTimeClockRec::*code) {
  ds.SetLogChanges(false);
  AddField(ds, codeField.c_str(), TFieldType::ftString, 20, CodeLabel(codeField));
  AddField(ds, "LINES", TFieldType::ftInteger, 0, "Lines");
  AddHundredths(ds, "HOURS", "Hours");
  AddHundredths(ds, "AMOUNT", "Amount");
  ds.CreateDataSet();
  // Hours and amounts are hundredths: summed as whole hundredths, the
  // totals are exact.
  struct TTotal {
    int Lines = 0;
    int64_t Hours = 0, Amount = 0;
  };
  // Rounds instead of truncating, because the product can fall just below the whole number: 0.29 *
  // 100 gives 28.999..., which must become 29 and not 28. An empty value counts as 0.
  const auto hundredths = [](const Variant& value) { return value.HasValue() ? std::llround(value.AsFloat() * 100) : 0; };
  // The map sorts by code, so this list keeps the order in which codes first appear. Lines for 20,
  // 10 and 20 give the row 20 with 2 lines, then the row 10 with 1.
  std::vector<std::string> order;
  std::map<std::string, TTotal> totals;
  for (const TTimeClockRec& line : lines) {
    const auto [entry, added] = totals.try_emplace(line.*code);
    if (added) order.push_back(line.*code);
    ++entry->second.Lines;
    entry->second.Hours += hundredths(line.Hours);
    entry->second.Amount += hundredths(line.Amount);
  }
  for (const std::string& key : order) {
    const TTotal& total = totals[key];
    // The whole hundredths are divided back only here, after all adding is done, so 29 is stored
    // as 0.29.
    AppendValues(ds, codeField + ";LINES;HOURS;AMOUNT", Variant::Array({key, total.Lines, static_cast<double>(total.Hours) / 100,
                                 static_cast<double>(total.Amount) / 100}));
  }
  ds.First();
}

}  // namespace

void FillPreviewLines(TDataSet& ds, const TTimeClockRecs& lines) {
  ds.SetLogChanges(false);
  AddField(ds, "EE_CODE", TFieldType::ftString, 20, "Employee");
  AddField(ds, "ED_CODE", TFieldType::ftString, 20, "E/D code");
  AddHundredths(ds, "HOURS", "Hours");
  AddHundredths(ds, "AMOUNT", "Amount");
  // Defined without the two-decimal display setting that hours and amounts get.
  AddField(ds, "RATE", TFieldType::ftFloat, 0, "Rate");
  AddField(ds, "DIVISION", TFieldType::ftString, 20, "Division");
  AddField(ds, "BRANCH", TFieldType::ftString, 20, "Branch");
  AddField(ds, "DEPARTMENT", TFieldType::ftString, 20, "Department");
  AddField(ds, "TEAM", TFieldType::ftString, 20, "Team");
  AddField(ds, "JOB", TFieldType::ftString, 40, "Job");
  ds.CreateDataSet();
  // The values are matched to the field list by position, so both must change together. Empty
  // hours, amounts and rates are stored as Null, which keeps them distinct from a real 0.
  for (const TTimeClockRec& line : lines)
    AppendValues(ds, "EE_CODE;ED_CODE;HOURS;AMOUNT;RATE;DIVISION;BRANCH;DEPARTMENT;TEAM;JOB",
                 Variant::Array({line.EECode, line.EDCode, line.Hours.HasValue() ? line.Hours : Variant::Null(),
                                 line.Amount.HasValue() ? line.Amount : Variant::Null(),
                                 line.Rate.HasValue() ? line.Rate : Variant::Null(), line.Division, line.Branch,
                                 line.Department, line.Team, line.Job}));
  ds.First();
}

std::vector<TGridColumn> PreviewLineColumns() {
  return {{"EE_CODE", 10, "Employee", true}, {"ED_CODE", 8, "E/D code", true},   {"HOURS", 8, "Hours", true},
          {"AMOUNT", 10, "Amount", true},    {"RATE", 8, "Rate", true},          {"DIVISION", 8, "Division", true},
          {"BRANCH", 8, "Branch", true},     {"DEPARTMENT", 10, "Department", true}, {"TEAM", 8, "Team", true},
          {"JOB", 14, "Job", true}};
}

void FillTotalsByEmployee(TDataSet& ds, const TTimeClockRecs& lines) {
  FillTotals(ds, lines, "EE_CODE", &TTimeClockRec::EECode);
}

void FillTotalsByEDCode(TDataSet& ds, const TTimeClockRecs& lines) {
  FillTotals(ds, lines, "ED_CODE", &TTimeClockRec::EDCode);
}

// Takes the same code field name as the fill, EE_CODE or ED_CODE, so that the first column finds
// its field and carries the same label.
std::vector<TGridColumn> TotalsColumns(const std::string& codeField) {
  return {{codeField, 10, CodeLabel(codeField), true},
          {"LINES", 6, "Lines", true},
          {"HOURS", 10, "Hours", true},
          {"AMOUNT", 12, "Amount", true}};
}

}  // namespace tai
