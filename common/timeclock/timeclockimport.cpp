#include "common/timeclock/timeclockimport.h"

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <unordered_map>

#include "common/base/datetime.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/recomp/cswriter.h"

namespace tai {

namespace {

const char* const kLookupOptionTexts[] = {"Name", "Custom #", "SSN"};
const char* const kDBDTOptionTexts[] = {"Full", "Partial"};
const char* const kFileFormatTexts[] = {"Fixed positions", "Comma delimited"};

template <size_t N>
const char* TextByOrdinal(const char* const (&texts)[N], uint8_t ordinal) {
  KwAssert(ordinal < N);
  return texts[ordinal];
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

// Rates below one cent are not written. The comparison is made on the rate
// rounded to four decimals, as a count of ten-thousandths; from 1 on it
// needs no rounding (and cannot overflow).
bool RateIsWritten(double rate) { return rate >= 1.0 || std::nearbyint(rate * 10000.0) >= 100.0; }

std::string NumberText(const Variant& value) { return value.HasValue() ? FloatToStr(value.AsFloat()) : std::string(); }

std::string RateText(const Variant& rate) {
  if (!rate.HasValue()) return std::string();
  const double value = rate.AsFloat();
  return RateIsWritten(value) ? FloatToStr(value) : std::string();
}

std::string DateText(const Variant& value, const char* format) {
  return value.HasValue() ? FormatDateTime(format, value.AsDateTime()) : std::string();
}

// Bytes of the UTF-8 character that starts the text (1 for a stray byte).
size_t FirstCharLength(std::string_view text) {
  if (text.empty()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length > text.size()) length = text.size();
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  return length;
}

void WriteColumns(TCSWriter& writer, const TTimeClockRec& rec) {
  auto column = [&writer](std::string_view value) { writer.WriteField(Trim(value)); };
  auto empty = [&column](int count) {
    for (int i = 0; i < count; ++i) column({});
  };
  const std::string edCode = Trim(rec.EDCode);
  const size_t edTypeLength = FirstCharLength(edCode);

  column(rec.EECode);                                         // 1
  column(Trim(rec.NamePart1) + " " + Trim(rec.NamePart2));    // 2
  column(rec.Department);                                     // 3
  column(rec.Job);                                            // 4
  column(rec.Spare2);                                         // 5
  column(std::string_view(edCode).substr(0, edTypeLength));   // 6 E/D type letter
  column(std::string_view(edCode).substr(edTypeLength));      // 7 E/D code number
  column(RateText(rec.Rate));                                 // 8
  column(NumberText(rec.Hours));                              // 9
  column(DateText(rec.LineDate, "yy"));                       // 10
  column(DateText(rec.LineDate, "mm"));                       // 11
  column(DateText(rec.LineDate, "dd"));                       // 12
  empty(2);                                                   // 13-14
  column(NumberText(rec.Amount));                             // 15
  empty(1);                                                   // 16
  column(rec.Division);                                       // 17
  column(rec.Branch);                                         // 18
  empty(7);                                                   // 19-25
  column(rec.Spare3);                                         // 26
  column(DateText(rec.PunchIn, "yyyymmddhhnnss"));            // 27
  column(DateText(rec.PunchOut, "yyyymmddhhnnss"));           // 28
  column(rec.Team);                                           // 29
  column(rec.Spare1);                                         // 30
  writer.EndLine();
}

// --- Summarizing ---------------------------------------------------------

// Rates within this distance of each other are the same rate.
constexpr double kRateTolerance = 1e-10;

// Everything of a line that must match exactly: the texts and which of rate,
// hours and amount are present. Refers to the first input line of its
// kind; the hash is computed once.
struct ExactKey {
  const TTimeClockRec* rec;
  size_t hash;
};

// The texts that must be equal, case-sensitively.
constexpr std::string TTimeClockRec::*kExactTexts[] = {
    &TTimeClockRec::EECode, &TTimeClockRec::EDCode, &TTimeClockRec::Division,
    &TTimeClockRec::Branch, &TTimeClockRec::Department, &TTimeClockRec::Team,
    &TTimeClockRec::Job,    &TTimeClockRec::Spare2, &TTimeClockRec::Spare3};

unsigned PresenceFlags(const TTimeClockRec& rec) {
  return (rec.Rate.HasValue() ? 1u : 0u) | (rec.Hours.HasValue() ? 2u : 0u) | (rec.Amount.HasValue() ? 4u : 0u);
}

ExactKey MakeExactKey(const TTimeClockRec& rec) {
  size_t hash = PresenceFlags(rec);
  for (auto text : kExactTexts) hash = hash * 0x100000001B3ull ^ std::hash<std::string>()(rec.*text);
  return {&rec, hash};
}

struct ExactKeyHash {
  size_t operator()(const ExactKey& key) const { return key.hash; }
};

struct ExactKeyEqual {
  bool operator()(const ExactKey& a, const ExactKey& b) const {
    if (a.hash != b.hash || PresenceFlags(*a.rec) != PresenceFlags(*b.rec)) return false;
    for (auto text : kExactTexts)
      if (a.rec->*text != b.rec->*text) return false;
    return true;
  }
};

constexpr size_t kNone = static_cast<size_t>(-1);

// The kept lines that share one exact key. Without a rate they all equal
// each other, so there is at most one; with a rate they are found by rate.
struct MergeBucket {
  size_t withoutRate = kNone;
  std::multimap<double, size_t> byRate;  // kept lines by their finite rate
};

// The first kept line (lowest index) whose rate is within the tolerance of
// `rate`, or kNone. A rate that is not finite equals none: its difference
// to any rate is not below the tolerance.
size_t FindByRate(const MergeBucket& bucket, double rate) {
  if (!std::isfinite(rate)) return kNone;
  size_t found = kNone;
  // The window is twice the tolerance wide on each side; the exact test
  // below decides.
  const auto end = bucket.byRate.upper_bound(rate + 2 * kRateTolerance);
  for (auto it = bucket.byRate.lower_bound(rate - 2 * kRateTolerance); it != end; ++it)
    if (std::fabs(rate - it->first) < kRateTolerance && it->second < found) found = it->second;
  return found;
}

// For each input line, the index of the kept line it goes to; a line that
// starts a kept line gets the next new index.
std::vector<size_t> AssignKeptLines(const TTimeClockRecs& recs, size_t& keptCount) {
  std::unordered_map<ExactKey, MergeBucket, ExactKeyHash, ExactKeyEqual> buckets;
  buckets.reserve(recs.size());
  std::vector<size_t> target(recs.size());
  keptCount = 0;
  for (size_t i = 0; i < recs.size(); ++i) {
    const TTimeClockRec& rec = recs[i];
    MergeBucket& bucket = buckets[MakeExactKey(rec)];
    const bool hasRate = rec.Rate.HasValue();
    const double rate = hasRate ? rec.Rate.AsFloat() : 0.0;
    size_t kept = hasRate ? FindByRate(bucket, rate) : bucket.withoutRate;
    if (kept == kNone) {
      kept = keptCount++;
      if (!hasRate) bucket.withoutRate = kept;
      else if (std::isfinite(rate)) bucket.byRate.emplace(rate, kept);
    }
    target[i] = kept;
  }
  return target;
}

Variant Sum(const Variant& a, const Variant& b) {
  if (!a.HasValue()) return a;
  return Variant(a.AsFloat() + b.AsFloat());
}

// A kept line: the line without names, SSN and dates.
TTimeClockRec KeptLine(const TTimeClockRec& rec) {
  TTimeClockRec kept;
  kept.EECode = rec.EECode;
  kept.EDCode = rec.EDCode;
  kept.Rate = rec.Rate;
  kept.Hours = rec.Hours;
  kept.Amount = rec.Amount;
  kept.Division = rec.Division;
  kept.Branch = rec.Branch;
  kept.Department = rec.Department;
  kept.Team = rec.Team;
  kept.Spare1 = rec.Spare1;
  kept.Job = rec.Job;
  kept.Spare2 = rec.Spare2;
  kept.Spare3 = rec.Spare3;
  return kept;
}

}  // namespace

const char* LookupOptionText(TTimeClockLookupOption value) {
  return TextByOrdinal(kLookupOptionTexts, static_cast<uint8_t>(value));
}

const char* DBDTOptionText(TTimeClockDBDTOption value) {
  return TextByOrdinal(kDBDTOptionTexts, static_cast<uint8_t>(value));
}

const char* FileFormatText(TTimeClockFileFormat value) {
  return TextByOrdinal(kFileFormatTexts, static_cast<uint8_t>(value));
}

TTimeClockImportData BuildTimeClockImportData(const TTimeClockRecs& recs, bool useEmployeePayRates,
                                              ICommonLogger& logger) {
  TTimeClockImportData data;
  data.FileText = GenerateTimeClockFile(recs, logger);
  data.LookupOption = TTimeClockLookupOption::CustomNumber;
  data.DBDTOption = TTimeClockDBDTOption::Partial;
  data.FourDigitYear = false;
  data.FileFormat = TTimeClockFileFormat::CommaDelimited;
  data.AutoImportJobCodes = false;
  data.UseEmployeePayRates = useEmployeePayRates;
  return data;
}

std::string GenerateTimeClockFile(const TTimeClockRecs& recs, ICommonLogger& logger) {
  LogBlock block(logger, "Generating Tavlora TC Import file");
  std::string text;
  try {
    for (const TTimeClockRec& rec : recs) text += GenerateTimeClockLine(rec, logger);
  } catch (...) {
    logger.PassthroughException();
  }
  return text;
}

std::string GenerateTimeClockLine(const TTimeClockRec& rec, ICommonLogger& logger) {
  LogBlock block(logger, "Generating Tavlora TC Import file record");
  std::ostringstream line;
  try {
    logger.LogContextItem("Employee Code", rec.EECode);
    TCSWriter writer(line);
    WriteColumns(writer, rec);
  } catch (...) {
    logger.PassthroughException();
  }
  return std::move(line).str();
}

TTimeClockRecs SummarizeTimeClockRecs(const TTimeClockRecs& recs, ICommonLogger& /*logger*/) {
  size_t keptCount = 0;
  const std::vector<size_t> target = AssignKeptLines(recs, keptCount);
  // Lines are added to their kept line in input order, as merging them one
  // by one does, so the sums are the same to the last bit.
  TTimeClockRecs result;
  result.reserve(keptCount);
  for (size_t i = 0; i < recs.size(); ++i) {
    if (target[i] == result.size()) {
      result.push_back(KeptLine(recs[i]));
      continue;
    }
    TTimeClockRec& kept = result[target[i]];
    kept.Hours = Sum(kept.Hours, recs[i].Hours);
    kept.Amount = Sum(kept.Amount, recs[i].Amount);
  }
  return result;
}

void LogTimeClockImportOptions(ICommonLogger& logger, const TTimeClockImportData& options) {
  logger.LogContextItem("Look up employee by", LookupOptionText(options.LookupOption));
  logger.LogContextItem("DBDT match", DBDTOptionText(options.DBDTOption));
  logger.LogContextItem("File format", FileFormatText(options.FileFormat));
  logger.LogContextItem("Use four digits for year", BoolText(options.FourDigitYear));
  logger.LogContextItem("Auto import job codes", BoolText(options.AutoImportJobCodes));
  logger.LogContextItem("Use employee pay rates", BoolText(options.UseEmployeePayRates));
}

}  // namespace tai
