/*
 * Turns parsed Aloha records into timeclock lines and, for ConvertAlohaBatch, packs those lines as
 * import data. Both whole-file functions run RecordLines, which checks the mappings, reserves room
 * and hands each record to ConvertAlohaRecord; there each hours, tips or sales value becomes a
 * line through AddTimeClockLine. The `problems` pointer decides what a bad value does: when null
 * the first one raises, otherwise it is reported and the line stays with that value empty. New
 * lines are handed back as references into the growing vector, so the room reserved beforehand
 * matters.
 */
#include "app/aloha/alohaconversion.h"

#include <cctype>
#include <vector>

#include "app/aloha/alohassnmask.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/binder/dbdtmetadata.h"
#include "common/tavapi/tavdata.h"

namespace tai {

namespace {

constexpr int kRegularHoursField = 12;
constexpr int kOvertimeHoursField = 13;
// The file's digits carry implied decimals, and these divisors restore them: hours "00000850" give
// 850 / 100 = 8.5, and a rate "00125000" gives 125000 / 10000 = 12.5.
constexpr int64_t kHoursScale = 100;
constexpr int64_t kAmountScale = 100;
constexpr int64_t kRateScale = 10000;

// The tips and sales fields, in the order their lines are made.
struct TAmountField {
  int Code;
  Variant TAlohaDataItem::*Member;
};
// ConvertAlohaRecord and CountTimeClockLines walk this same table, so a row added here is both
// converted and counted in the reservation.
constexpr TAmountField kAmountFields[] = {
    {20, &TAlohaDataItem::DeclaredTips},
    {21, &TAlohaDataItem::CashTips},
    {28, &TAlohaDataItem::Sales},
    {29, &TAlohaDataItem::CreditCardTips},
};

// Decimal digits with an optional sign, short enough to be exact.
bool IsPlainInteger(const std::string& s) {
  // An empty text or a lone sign leaves nothing after start and is refused. Fifteen digits stay
  // below 2^53 (about 9.007e15), so a double holds each such integer exactly.
  size_t start = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (s.size() == start || s.size() - start > 15) return false;
  for (size_t i = start; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Raises the conversion's error, or reports it when asked to go on.
void Fail(IConversionProblems* problems, TConversionProblem problem, const std::string& code,
          const TAlohaBatch& batch, const TAlohaDataItem& item, int fieldCode, const std::string& message) {
  // With a receiver this returns normally, so the code after each call must cope with the value
  // still missing.
  if (!problems) throw Exception(message);
  problems->Report(problem, code, batch, item, fieldCode, message);
}

// The D/B/D/T that the mappings give the record, or Null for none.
Variant MappedDBDT(const TAlohaBatch& batch, const TAlohaDataItem& item, int fieldCode,
                   const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                   IConversionProblems* problems) {
  if (options.TakeDBDTFromJobCodes) {
    // A record without a job code, or a run without this mapping, gets no mapped D/B/D/T and
    // raises no problem. The batch ID is not tried instead.
    if (!matchers.JobToDBDT || !item.JobCode.HasValue()) return Variant::Null();
    Variant value = matchers.JobToDBDT->LeftToRight(item.JobCode.AsString());
    if (!value.HasValue())
      Fail(problems, TConversionProblem::UnmappedJobDBDT, item.JobCode.AsString(), batch, item, fieldCode,
           Format("Aloha job '%s' isn't mapped to an Tavlora D/B/D/T", {item.JobCode.AsString()}));
    // After a reported problem this value is empty, and AddTimeClockLine then leaves the levels
    // unfilled.
    return value;
  }
  if (!matchers.BatchIDToDBDT) return Variant::Null();
  Variant value = matchers.BatchIDToDBDT->LeftToRight(batch.BatchID);
  if (!value.HasValue())
    Fail(problems, TConversionProblem::UnmappedBatchID, batch.BatchID, batch, item, fieldCode,
         Format("Aloha Batch ID '%s' is not mapped to an Tavlora D/B/D/T Code", {batch.BatchID}));
  return value;
}

// The number of a field, or Null (reported) when it cannot be read and the
// conversion goes on.
Variant FieldNumber(const Variant& text, int64_t scale, const TAlohaBatch& batch, const TAlohaDataItem& item,
                    int fieldCode, IConversionProblems* problems) {
  // Without a receiver the number's own exception goes straight to the caller.
  if (!problems) return AlohaNumber(text, scale);
  try {
    return AlohaNumber(text, scale);
  } catch (const Exception& e) {
    problems->Report(TConversionProblem::BadNumber, text.AsString(), batch, item, fieldCode, e.Message());
    return Variant::Null();
  }
}

// The employee's own levels first, then the mapped ones over them.
void FillDBDT(TTimeClockRec& rec, const Variant& dbdt, const std::string& eeCode, IEmployeeDBDTs& employees) {
  // The pointers follow the order of TEmployeeDBDT, so index i means the same level in the
  // employee's array, the mapped list and the record.
  std::string* levels[] = {&rec.Division, &rec.Branch, &rec.Department, &rec.Team};
  if (std::optional<TEmployeeDBDT> own = employees.Find(eeCode))
    for (size_t i = 0; i < own->size(); ++i) *levels[i] = (*own)[i];
  // A single mapped value replaces the division alone. For an employee with own levels 1, 2, 3, 4,
  // a mapped 7 gives 7, 2, 3, 4, while a mapped list 7, 8 gives 7, 8, 3, 4.
  if (!dbdt.IsArray()) {
    rec.Division = dbdt.AsString();
    return;
  }
  const std::vector<Variant>& values = dbdt.Items();
  // A list must hold at least two levels, since a lone division comes as a plain value, and the
  // upper bound keeps the index inside `levels`.
  KwAssert(values.size() >= 2 && values.size() <= static_cast<size_t>(kMaxDBDTLevel));
  for (size_t i = 0; i < values.size(); ++i) *levels[i] = values[i].AsString();
}

// The line of an hours field: hours, and the Aloha rate when asked.
void AddHoursLine(const TAlohaBatch& batch, const TAlohaDataItem& item, int fieldCode, const Variant& hours,
                  const TAlohaImportOptions& options, const TAlohaMatchers& matchers, IEmployeeDBDTs& employees,
                  TTimeClockRecs& recs, IConversionProblems* problems) {
  // The reference points into recs, so hours and rate are set before another line is appended.
  TTimeClockRec& rec = AddTimeClockLine(batch, item, fieldCode, options, matchers, employees, recs, problems);
  rec.Hours = FieldNumber(hours, kHoursScale, batch, item, fieldCode, problems);
  // For the other two rate choices the line's rate is left unset here. A bad rate is reported
  // under field 11, the pay rate, and not under the hours field.
  if (options.RateImport == kRateImportAloha && item.PayRate.HasValue())
    rec.Rate = FieldNumber(item.PayRate, kRateScale, batch, item, 11, problems);
}

}  // namespace

std::optional<TEmployeeDBDT> TTavEEDataDBDTs::Find(const std::string& eeCode) {
  // The lookup comes first because the level fields are then read from the data set it searched.
  if (!data_.FindEmployee(eeCode)) return std::nullopt;
  TEmployeeDBDT levels;
  // Levels count from 1 and the array from 0, so level 1 lands in levels[0]; kMaxDBDTLevel must
  // not exceed the array's four entries.
  for (int level = 1; level <= kMaxDBDTLevel; ++level)
    levels[level - 1] = data_.DataSet().FieldByName(DBDTMetadata[level].NumberField).AsString();
  return levels;
}

double AlohaNumber(const Variant& text, int64_t scale) {
  const std::string value = text.AsString();
  const std::string trimmed = Trim(value);
  // Whole numbers (what the file holds) are divided as integers, so that
  // the result is the double nearest to the decimal the text stands for.
  if (IsPlainInteger(trimmed)) return static_cast<double>(StrToInt64(trimmed)) / static_cast<double>(scale);
  // Other texts, such as those with a decimal point, are scaled as well: "12.5" with scale 100
  // gives 0.125.
  return StrToFloat(value) / static_cast<double>(scale);
}

TTimeClockRec& AddTimeClockLine(const TAlohaBatch& batch, const TAlohaDataItem& item, int fieldCode,
                                const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                                IEmployeeDBDTs& employees, TTimeClockRecs& recs, IConversionProblems* problems) {
  // The line is appended before its mappings are looked up, so in reporting mode it stays in recs
  // even when a lookup fails.
  TTimeClockRec& rec = recs.emplace_back();
  rec.EECode = item.EECode;
  rec.SSN = item.SSN.AsString();

  // The lookup runs once per line, so an unmapped batch ID on a record with three filled fields is
  // reported three times. With no mapped value even the employee's own levels are not copied.
  const Variant dbdt = MappedDBDT(batch, item, fieldCode, options, matchers, problems);
  if (dbdt.HasValue()) FillDBDT(rec, dbdt, item.EECode, employees);

  const Variant edCode = matchers.EDCodes->LeftToRight(fieldCode);
  if (edCode.HasValue())
    rec.EDCode = edCode.AsString();
  else
    Fail(problems, TConversionProblem::UnmappedField, AlohaFieldLabel(fieldCode), batch, item, fieldCode,
         Format("Aloha field '%s' isn't mapped to an Tavlora Client E/D Code.", {AlohaFieldLabel(fieldCode)}));
  return rec;
}

void ConvertAlohaRecord(ICommonLogger& logger, const TAlohaBatch& batch, const TAlohaDataItem& item,
                        const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                        IEmployeeDBDTs& employees, TTimeClockRecs& recs, IConversionProblems* problems) {
  LogBlock block(logger, "Converting Aloha record to Tavlora format");
  try {
    logger.LogContextItem("Employee Code", item.EECode);
    // The log never holds a social security number in full.
    if (item.SSN.HasValue()) logger.LogContextItem("SSN", MaskSsnValue(item.SSN.AsString()));

    // The index is taken before the regular-hours line is appended, so it names that line if there
    // is one. It is used below only when hasRegularHours is true.
    const size_t regularLine = recs.size();
    const bool hasRegularHours = item.RegularHours.HasValue();
    if (hasRegularHours)
      AddHoursLine(batch, item, kRegularHoursField, item.RegularHours, options, matchers, employees, recs, problems);

    // The job goes on the regular-hours line alone. An unmapped job is still a problem when the
    // record has no regular hours, and is then reported with field 0 because no line is concerned.
    if (options.ImportJobCodes && item.JobCode.HasValue()) {
      const Variant job = matchers.Jobs->LeftToRight(item.JobCode.AsString());
      if (!job.HasValue())
        Fail(problems, TConversionProblem::UnmappedJob, item.JobCode.AsString(), batch, item,
             hasRegularHours ? kRegularHoursField : 0,
             Format("Aloha Job Code '%s' isn't mapped to an Tavlora Job Code", {item.JobCode.AsString()}));
      else if (hasRegularHours)
        recs[regularLine].Job = job.AsString();
    }

    if (item.OvertimeHours.HasValue())
      AddHoursLine(batch, item, kOvertimeHoursField, item.OvertimeHours, options, matchers, employees, recs,
                   problems);

    // Amount lines follow the hours lines. A record with regular hours, overtime and sales gives
    // lines for fields 12, 13 and 28, in that order.
    for (const TAmountField& field : kAmountFields) {
      const Variant& amount = item.*field.Member;
      if (!amount.HasValue()) continue;
      // The option covers these amount fields only; an unmapped hours field is a problem whatever
      // its setting.
      if (options.IgnoreNotMappedFields && !matchers.EDCodes->LeftToRight(field.Code).HasValue()) continue;
      TTimeClockRec& rec = AddTimeClockLine(batch, item, field.Code, options, matchers, employees, recs, problems);
      rec.Amount = FieldNumber(amount, kAmountScale, batch, item, field.Code, problems);
    }
  } catch (...) {
    logger.PassthroughException();
  }
}

// Each HasValue adds 0 or 1. The E/D mapping is not consulted, so the count may exceed the real
// lines when unmapped amounts are skipped, which is harmless for reserving.
size_t CountTimeClockLines(const TAlohaBatch& batch) {
  size_t lines = 0;
  for (const TAlohaDataItem& item : batch.Items) {
    lines += item.RegularHours.HasValue() + item.OvertimeHours.HasValue();
    for (const TAmountField& field : kAmountFields) lines += (item.*field.Member).HasValue();
  }
  return lines;
}

namespace {

// The records' lines, in the open log block.
TTimeClockRecs RecordLines(ICommonLogger& logger, const TAlohaBatch& batch, const TAlohaImportOptions& options,
                           const TAlohaMatchers& matchers, IEmployeeDBDTs& employees, IConversionProblems* problems) {
  logger.LogContextItem("Aloha file", batch.FileName);
  KwAssert(matchers.EDCodes && matchers.Jobs);
  // A job code supplies either the D/B/D/T or the job, not both. LoadAlohaOptions keeps this rule,
  // but options built another way must keep it too.
  KwAssert(!(options.TakeDBDTFromJobCodes && options.ImportJobCodes));

  logger.LogDebug("E/D mapping", matchers.EDCodes->Dump());
  if (options.TakeDBDTFromJobCodes) {
    if (matchers.JobToDBDT)
      logger.LogDebug("Job to DBDT mapping", matchers.JobToDBDT->Dump());
    else
      logger.LogDebug("No job to DBDT mapping");
  } else {
    logger.LogDebug("Job mapping", matchers.Jobs->Dump());
    if (matchers.BatchIDToDBDT)
      logger.LogDebug("Batch ID to DBDT mapping", matchers.BatchIDToDBDT->Dump());
    else
      logger.LogDebug("No Batch ID to DBDT mapping");
  }

  TTimeClockRecs recs;
  // A record adds at most one line for each value counted, so the vector does not reallocate
  // during the loop.
  recs.reserve(CountTimeClockLines(batch));  // the lines never move while they are added
  for (const TAlohaDataItem& item : batch.Items)
    ConvertAlohaRecord(logger, batch, item, options, matchers, employees, recs, problems);
  // Summarizing waits until every record is converted, because it replaces the vector and the line
  // positions used during conversion.
  if (options.Summarize) recs = SummarizeTimeClockRecs(recs, logger);
  return recs;
}

constexpr const char* kConvertingBlock = "Converting Aloha data to Tavlora format";

}  // namespace

TTimeClockImportData ConvertAlohaBatch(ICommonLogger& logger, const TAlohaBatch& batch,
                                       const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                                       IEmployeeDBDTs& employees) {
  TTimeClockImportData data;
  LogBlock block(logger, kConvertingBlock);
  try {
    // The null receiver makes the first problem end the conversion, so import data is built only
    // from lines whose lookups and numbers succeeded.
    const TTimeClockRecs recs = RecordLines(logger, batch, options, matchers, employees, nullptr);
    data = BuildTimeClockImportData(recs, options.RateImport == kRateImportEmployeeRates, logger);
  } catch (...) {
    logger.PassthroughException();
  }
  return data;
}

TTimeClockRecs ConvertAlohaRecords(ICommonLogger& logger, const TAlohaBatch& batch,
                                   const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                                   IEmployeeDBDTs& employees, IConversionProblems* problems) {
  TTimeClockRecs recs;
  LogBlock block(logger, kConvertingBlock);
  try {
    // Here the caller's receiver is passed on, so the result may contain lines with an empty E/D
    // code, hours, rate or amount wherever a problem was reported.
    recs = RecordLines(logger, batch, options, matchers, employees, problems);
  } catch (...) {
    logger.PassthroughException();
  }
  return recs;
}

}  // namespace tai
