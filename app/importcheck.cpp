/*
 * Converts every loaded batch with the current mappings, sends nothing, and gathers the problems,
 * per-file totals and resulting lines in one TImportCheck, which the report functions turn into
 * text. For each batch CheckLoadedFiles runs the conversion, which reports into a TProblemList,
 * and then a second pass over employees and pay rates that adds to the same list. The list writes
 * straight into the check's Problems and remembers positions in it, so while it is in use problems
 * may be appended but not removed or reordered. Problems are logged only after the last batch,
 * when their counts and totals are complete.
 */
#include "app/importcheck.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "app/aloha/alohafields.h"
#include "app/importaction.h"
#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

constexpr int64_t kValueScale = 100;  // hours and amounts in hundredths

// The Aloha fields whose values the problems total.
constexpr int kHoursFields[] = {12, 13};
constexpr int kValueFields[] = {12, 13, 20, 21, 28, 29};

bool IsHoursField(int fieldCode) { return std::ranges::find(kHoursFields, fieldCode) != std::end(kHoursFields); }
bool IsValueField(int fieldCode) { return std::ranges::find(kValueFields, fieldCode) != std::end(kValueFields); }

// Reads the value through the member pointer in the field's definition. An unknown code, a
// definition without a member, an empty value and an unreadable number all give 0, so totalling a
// problem does not fail on the very data it reports.
double FieldValue(const TAlohaDataItem& item, int fieldCode) {
  const TAlohaFieldDef* field = FindAlohaField(fieldCode);
  if (!field || !field->Member || !(item.*field->Member).HasValue()) return 0;
  try {
    return AlohaNumber(item.*field->Member, kValueScale);
  } catch (const Exception&) {
    return 0;  // an unreadable number is a problem of its own
  }
}

// Gathers the problems by kind and code; each record counts once per
// problem, each of its fields' values once.
class TProblemList : public IConversionProblems {
 public:
  explicit TProblemList(std::vector<TImportProblem>& problems) : problems_(problems) {}

  void Report(TConversionProblem problem, const std::string& code, const TAlohaBatch& batch,
              const TAlohaDataItem& item, int fieldCode, const std::string& message) override {
    // The key depends on the kind: the field's number for an unmapped field, Null for a bad
    // number, which has no mapping row, and the code for the rest. The single field code is passed
    // to Add as a span of one, which Add reads but does not keep.
    const TImportProblemKind kind = KindOf(problem);
    Variant key = Variant::Null();
    if (kind == TImportProblemKind::UnmappedField) key = fieldCode;
    else if (kind != TImportProblemKind::BadNumber) key = code;  // as the page lists it
    Add(kind, code, key, message, batch, item, std::span<const int>(&fieldCode, 1));
  }

  // Merges a report into the entry of the same kind and code, or starts one. Example: one record
  // reported under the same kind and code for field 12 holding 8 and for field 20 holding 50 gives
  // Records 1, Hours 8 and Amount 50; reporting field 12 again changes nothing. The message and
  // key are those of the first report.
  void Add(TImportProblemKind kind, const std::string& code, const Variant& key, const std::string& message,
           const TAlohaBatch& batch, const TAlohaDataItem& item, std::span<const int> fieldCodes) {
    // The size before the push is the position the new entry will get. Positions are stored
    // instead of pointers because the vector moves its elements when it grows.
    const auto [entry, added] = index_.try_emplace({kind, code}, problems_.size());
    if (added) problems_.push_back({kind, code, key, message, {}, 0, 0, 0});
    // Taken only after the push above, which could invalidate an earlier reference.
    TImportProblem& problem = problems_[entry->second];
    if (std::ranges::find(problem.Files, batch.FileName) == problem.Files.end()) problem.Files.push_back(batch.FileName);
    // A record is identified by its address, so two records with equal contents count as two. The
    // batches must therefore stay in place as long as the list is used.
    if (records_.insert({entry->second, &item}).second) ++problem.Records;
    for (const int fieldCode : fieldCodes) {
      // The insert runs only for value fields and fails when this record's field was already added
      // to this problem, which keeps its value from being totalled twice.
      if (!IsValueField(fieldCode) || !fields_.insert({entry->second, &item, fieldCode}).second) continue;
      (IsHoursField(fieldCode) ? problem.Hours : problem.Amount) += FieldValue(item, fieldCode);
    }
  }

 private:
  static TImportProblemKind KindOf(TConversionProblem problem) {
    switch (problem) {
      case TConversionProblem::UnmappedField: return TImportProblemKind::UnmappedField;
      case TConversionProblem::UnmappedJob: return TImportProblemKind::UnmappedJob;
      case TConversionProblem::UnmappedBatchID: return TImportProblemKind::UnmappedBatchID;
      case TConversionProblem::UnmappedJobDBDT: return TImportProblemKind::UnmappedJobDBDT;
      case TConversionProblem::BadNumber: break;
    }
    // Reached by BadNumber, which breaks out of the switch.
    return TImportProblemKind::BadNumber;
  }

  std::vector<TImportProblem>& problems_;
  std::map<std::pair<TImportProblemKind, std::string>, size_t> index_;
  std::set<std::pair<size_t, const TAlohaDataItem*>> records_;
  std::set<std::tuple<size_t, const TAlohaDataItem*, int>> fields_;
};

// What the import does not stop on, but the operator wants to know.
void CheckEmployeesAndRates(const TAlohaBatch& batch, const TAlohaImportOptions& options, IEmployeeDBDTs& employees,
                            TProblemList& problems) {
  // Remembers each code's answer, so an employee with many records is looked up once per batch.
  // Codes are trimmed first, so spaces around a code do not make it a second employee.
  std::map<std::string, bool> known;
  for (const TAlohaDataItem& item : batch.Items) {
    const std::string code = Trim(item.EECode);
    const auto [entry, added] = known.try_emplace(code, false);
    if (added) entry->second = employees.Find(code).has_value();
    // Every record of a missing employee is added with all the value fields, so the problem shows
    // the full hours and amounts that are at stake.
    if (!entry->second)
      problems.Add(TImportProblemKind::MissingEmployee, code, Variant::Null(),
                   Format("Employee '%s' is not in the company: the server will reject the lines", {code}), batch,
                   item, kValueFields);
    const bool hasHours = item.RegularHours.HasValue() || item.OvertimeHours.HasValue();
    // A missing rate matters only when Aloha's rates were chosen and the record has regular or
    // overtime hours.
    if (options.RateImport != kRateImportAloha || !hasHours) continue;
    bool hasRate = item.PayRate.HasValue();
    if (hasRate) {
      try {
        // A rate that reads as 0 counts as missing. When the number is unreadable the assignment
        // does not happen and hasRate stays true, so the record gets no second problem here.
        hasRate = AlohaNumber(item.PayRate, 1) != 0;
      } catch (const Exception&) {
        // reported by the conversion
      }
    }
    if (!hasRate)
      problems.Add(TImportProblemKind::MissingRate, code, Variant::Null(),
                   Format("Employee '%s' has hours without an Aloha pay rate", {code}), batch, item, kHoursFields);
  }
}

// Adds up one column of the lines, chosen by member pointer; empty values are skipped.
double Sum(const TTimeClockRecs& lines, Variant TTimeClockRec::*value) {
  double total = 0;
  for (const TTimeClockRec& line : lines)
    if ((line.*value).HasValue()) total += (line.*value).AsFloat();
  return total;
}

std::string FileName(const std::string& path) { return Utf8FromPath(PathFromUtf8(path).filename()); }

std::string Records(int count) { return Format("%d %s", {count, count == 1 ? "record" : "records"}); }
std::string Number(double value) { return FloatToStrFixed(value, 2, true); }

}  // namespace

// Names the two kinds that are only warnings, so a kind added to the enum stops the import unless
// it is listed here too.
bool TImportProblem::StopsImport() const {
  return Kind != TImportProblemKind::MissingEmployee && Kind != TImportProblemKind::MissingRate;
}

bool TImportCheck::StopsImport() const {
  for (const TImportProblem& problem : Problems)
    if (problem.StopsImport()) return true;
  return false;
}

TImportCheck CheckLoadedFiles(ICommonLogger& logger, TTavData& data, const std::vector<TAlohaBatch>& batches,
                              const TAlohaImportOptions& options, const TMappingPages& pages,
                              IProgressIndicator* progress) {
  TImportCheck check;
  LogBlock block(logger, "User clicked \"Check mappings\"");
  try {
    TProblemList problems(check.Problems);
    TAlohaMatchers matchers;
    // When the matchers cannot be built, the message becomes an Options problem with no files or
    // records, and they are built again as if Aloha's rates were chosen, so that the files still
    // get checked. Only the matchers use the changed copy; the calls below keep the caller's
    // options. A second failure goes to the outer handler.
    try {
      matchers = ConversionMatchers(logger, options, pages);
    } catch (const Exception& e) {
      check.Problems.push_back({TImportProblemKind::Options, "", Variant::Null(), e.Message(), {}, 0, 0, 0});
      TAlohaImportOptions withoutRates = options;
      withoutRates.RateImport = kRateImportAloha;
      matchers = ConversionMatchers(logger, withoutRates, pages);
    }
    std::unique_ptr<TTavEEData> employeeData = data.CreateEEData();
    TTavEEDataDBDTs employees(*employeeData);
    {
      TProgressScope scope(progress, "Checking Aloha file %d of %d (%d%%)", static_cast<int>(batches.size()));
      for (const TAlohaBatch& batch : batches) {
        // The conversion runs before the employee check, so within a batch its new problems come
        // first in the list.
        TTimeClockRecs lines = ConvertAlohaRecords(logger, batch, options, matchers, employees, &problems);
        CheckEmployeesAndRates(batch, options, employees, problems);
        // The counts and sums must be taken before the lines are moved into the check below.
        check.Files.push_back({batch.FileName, static_cast<int>(batch.Items.size()),
                               static_cast<int>(lines.size()), Sum(lines, &TTimeClockRec::Hours),
                               Sum(lines, &TTimeClockRec::Amount)});
        check.Lines.insert(check.Lines.end(), std::make_move_iterator(lines.begin()),
                           std::make_move_iterator(lines.end()));
        scope.Step();
      }
    }
    // Logging waits until here because a later batch can still add files, records and hours to a
    // problem met earlier.
    for (const TImportProblem& problem : check.Problems) {
      if (problem.StopsImport()) logger.LogError(ImportProblemText(problem));
      else logger.LogWarning(ImportProblemText(problem));
    }
    if (check.Problems.empty()) logger.LogEvent("No problems found");
  } catch (...) {
    logger.PassthroughException();
  }
  return check;
}

// Example: a problem with 2 records in a.txt, Hours 8 and Amount 0 reads "<message> (2 records in
// a.txt; 8.00 hours)". Totals of 0 are left out, and a problem without records, such as an Options
// one, is the message alone.
std::string ImportProblemText(const TImportProblem& problem) {
  std::string text = problem.Message;
  if (problem.Records == 0) return text;
  std::vector<std::string> files;
  for (const std::string& file : problem.Files) files.push_back(FileName(file));
  text += Format(" (%s in %s", {Records(problem.Records), JoinStrings(files, ", ")});
  if (problem.Hours != 0) text += "; " + Number(problem.Hours) + " hours";
  if (problem.Amount != 0) text += "; amounts " + Number(problem.Amount);
  return text + ")";
}

std::string ImportProblemLine(const TImportProblem& problem) {
  return (problem.StopsImport() ? "Error: " : "Warning: ") + ImportProblemText(problem);
}

std::string ImportFilesReport(const std::vector<TImportFileSummary>& files) {
  std::string text = "Files checked:\n";
  int records = 0, lines = 0;
  double hours = 0, amount = 0;
  for (const TImportFileSummary& file : files) {
    text += Format("  %s: %s, %d lines, %s hours, amounts %s\n",
                   {FileName(file.FileName), Records(file.Records), file.Lines, Number(file.Hours),
                    Number(file.Amount)});
    records += file.Records;
    lines += file.Lines;
    hours += file.Hours;
    amount += file.Amount;
  }
  // Written for an empty list too, with zero counts and totals.
  return text + Format("  All files: %s, %d lines, %s hours, amounts %s\n",
                        {Records(records), lines, Number(hours), Number(amount)});
}

std::string ImportCheckReport(const TImportCheck& check) {
  std::string text = ImportFilesReport(check.Files);
  if (check.Problems.empty()) return text + "No problems found.\n";
  text += Format("%d %s:\n", {static_cast<int>(check.Problems.size()),
                              check.Problems.size() == 1 ? "problem" : "problems"});
  for (const TImportProblem& problem : check.Problems)
    text += "  " + ImportProblemLine(problem) + "\n";
  return text;
}

}  // namespace tai
