// Turns one loaded Aloha file into timeclock import data: every data record
// becomes one check line per hours, tips or sales field it carries, with
// the company E/D code, D/B/D/T, job and rate that the operator's mappings
// and options give it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/aloha/alohaimportoptions.h"
#include "app/aloha/alohaparser.h"
#include "common/binder/matcher.h"
#include "common/logging/logger.h"
#include "common/timeclock/timeclockimport.h"

namespace tai {

class TTavEEData;

// The employees' own division, branch, department and team numbers.
using TEmployeeDBDT = std::array<std::string, 4>;

// The company's employees as the conversion consults them.
class IEmployeeDBDTs {
 public:
  virtual ~IEmployeeDBDTs() = default;
  // The D/B/D/T of the employee whose code (blanks around it ignored)
  // equals the given one, blanks ignored likewise; none when there is none.
  virtual std::optional<TEmployeeDBDT> Find(const std::string& eeCode) = 0;
};

// The company's employee list of the company data cache.
class TTavEEDataDBDTs : public IEmployeeDBDTs {
 public:
  explicit TTavEEDataDBDTs(TTavEEData& data) : data_(data) {}
  std::optional<TEmployeeDBDT> Find(const std::string& eeCode) override;

 private:
  TTavEEData& data_;
};

// The mappings of a conversion. E/D codes and jobs are always given; a
// D/B/D/T mapping is null when its page maps nothing.
struct TAlohaMatchers {
  std::shared_ptr<IMatcher> EDCodes;
  std::shared_ptr<IMatcher> Jobs;
  std::shared_ptr<IMatcher> BatchIDToDBDT;
  std::shared_ptr<IMatcher> JobToDBDT;
};

// What keeps a record from converting, when the conversion is asked to go
// on past it (to list every problem of a file set at once).
enum class TConversionProblem { UnmappedField, UnmappedJob, UnmappedBatchID, UnmappedJobDBDT, BadNumber };

class IConversionProblems {
 public:
  virtual ~IConversionProblems() = default;
  // The record cannot convert as it stands: `code` is the Aloha field's
  // label, the job code, the batch ID or the unreadable text; `fieldCode`
  // the field of the line concerned (0 for none); `message` what the
  // conversion would have raised.
  virtual void Report(TConversionProblem problem, const std::string& code, const TAlohaBatch& batch,
                      const TAlohaDataItem& item, int fieldCode, const std::string& message) = 0;
};

// At most the number of lines the batch converts into: one per hours or
// amount field with a value.
size_t CountTimeClockLines(const TAlohaBatch& batch);

// The whole file, in record order, summarized when the options ask; the
// first unmapped code or unreadable number fails the whole file.
TTimeClockImportData ConvertAlohaBatch(ICommonLogger& logger, const TAlohaBatch& batch,
                                       const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                                       IEmployeeDBDTs& employees);

// The lines of the whole file, summarized when the options ask. Without
// `problems` the first unmapped code or unreadable number fails the whole
// file; with it each is reported there and the conversion goes on, leaving
// the value concerned empty.
TTimeClockRecs ConvertAlohaRecords(ICommonLogger& logger, const TAlohaBatch& batch,
                                   const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                                   IEmployeeDBDTs& employees, IConversionProblems* problems = nullptr);

// The lines of one record, appended to recs.
void ConvertAlohaRecord(ICommonLogger& logger, const TAlohaBatch& batch, const TAlohaDataItem& item,
                        const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                        IEmployeeDBDTs& employees, TTimeClockRecs& recs, IConversionProblems* problems = nullptr);

// Appends the line of one field (12, 13, 20, 21, 28 or 29) of the record
// with employee, D/B/D/T and E/D code filled in, and returns it.
TTimeClockRec& AddTimeClockLine(const TAlohaBatch& batch, const TAlohaDataItem& item, int fieldCode,
                                const TAlohaImportOptions& options, const TAlohaMatchers& matchers,
                                IEmployeeDBDTs& employees, TTimeClockRecs& recs,
                                IConversionProblems* problems = nullptr);

// The number an Aloha field text stands for: the text (blanks around it
// allowed) divided by the scale, exactly as the decimal text reads.
// A text that is not a number raises "'%s' is not a valid floating point
// value".
double AlohaNumber(const Variant& text, int64_t scale);

}  // namespace tai
