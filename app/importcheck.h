// The check before an import ("Check mappings", `import --preview`): every
// loaded file converted with the current mappings and options, nothing
// sent, and every problem listed at once (the import itself stops at the
// first), each with the files, the records and the hours and amounts it
// concerns; and the lines the import would send.
#pragma once

#include <string>
#include <vector>

#include "app/aloha/alohaconversion.h"
#include "app/aloha/alohaimportoptions.h"
#include "app/aloha/alohaparser.h"
#include "app/companysettings.h"
#include "app/mappingpages.h"
#include "common/base/waitindicator.h"
#include "common/logging/logger.h"
#include "common/tavapi/tavdata.h"
#include "common/timeclock/timeclockimport.h"

namespace tai {

enum class TImportProblemKind {
  Options,          // the options need a mapping the pages lack
  UnmappedField,    // an Aloha field with values has no E/D code
  UnmappedJob,      // an Aloha job code has no company job
  UnmappedBatchID,  // a batch ID has no D/B/D/T
  UnmappedJobDBDT,  // an Aloha job code has no D/B/D/T
  BadNumber,        // a field that is not a number
  MissingEmployee,  // the company has no employee with the code: the server rejects the lines
  MissingRate,      // hours without an Aloha pay rate, Aloha rates chosen
};

struct TImportProblem {
  TImportProblemKind Kind;
  std::string Code;  // the field's label, job code, batch ID, text or employee code
  Variant LeftKey;   // the row of the mapping page concerned (the field's number, or the code); Null for none
  std::string Message;
  std::vector<std::string> Files;  // names, in loading order
  int Records = 0;
  double Hours = 0;
  double Amount = 0;
  // Whether the import stops on it (else the import goes on and the server
  // or the payroll deals with it).
  bool StopsImport() const;
};

struct TImportFileSummary {
  std::string FileName;
  int Records = 0;
  int Lines = 0;
  double Hours = 0;
  double Amount = 0;
};

struct TImportCheck {
  std::vector<TImportFileSummary> Files;
  std::vector<TImportProblem> Problems;  // in the order first met
  TTimeClockRecs Lines;                  // every file's lines, as the import would send them
  bool StopsImport() const;
};

// Converts every loaded file without sending anything, in the log block
// "User clicked "Check mappings"". The progress, when given, counts the
// files.
TImportCheck CheckLoadedFiles(ICommonLogger& logger, TTavData& data, const std::vector<TAlohaBatch>& batches,
                              const TAlohaImportOptions& options, const TMappingPages& pages,
                              IProgressIndicator* progress = nullptr);

// One line for the operator: the message, then the records, files, hours
// and amounts concerned.
std::string ImportProblemText(const TImportProblem& problem);

// The text prefixed with "Error: " or "Warning: " (whether the import stops
// on it).
std::string ImportProblemLine(const TImportProblem& problem);

// "Files checked:", a line per file with its counts and totals, and the
// line of all files.
std::string ImportFilesReport(const std::vector<TImportFileSummary>& files);

// The files' report, then the problems, as text.
std::string ImportCheckReport(const TImportCheck& check);

}  // namespace tai
