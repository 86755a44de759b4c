// The summary of a bureau's run: one row for each line of the manifest with
// its files, their counts and totals and what became of it, as a table for
// the terminal and as CSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tai {

enum class TImportAllResult {
  Ready,     // nothing stops it (a preview)
  Imported,  // the server answered: Accepted and Rejected
  Skipped,   // not sent: Reason
  Failed,    // an error: Reason (it says when the server may have received it)
  NotRun,    // the run ended before it: Reason
};

struct TImportAllRow {
  int Line = 0;  // of the manifest
  std::string Client, Company;
  int32_t Batch = 0;
  std::vector<std::string> Files;  // names without their folders
  int Records = 0, Lines = 0;
  double Hours = 0, Amount = 0;
  TImportAllResult Result = TImportAllResult::NotRun;
  int Accepted = 0, Rejected = 0;
  std::string Reason;
};

// "imported: 47 accepted, 0 rejected", "skipped: <reason>", "failed:
// <error>", "not run: <reason>", "ready" (in a preview; "ready, <reason>"
// when there is one, such as the earlier imports a line is sent again
// after).
std::string ImportAllResultText(const TImportAllRow& row);

// Columns line, client, company, batch, files, records, lines, hours,
// amounts, result, aligned under their titles.
std::string ImportAllTable(const std::vector<TImportAllRow>& rows);

// The same columns as CSV (CR LF line ends, numbers without thousands
// separators), under a line of titles.
std::string ImportAllCsv(const std::vector<TImportAllRow>& rows);

// The report file: "run,<when the run started>" and "manifest,<its path>",
// an empty line, then the CSV of the rows.
std::string ImportAllReport(const std::vector<TImportAllRow>& rows, const std::string& startedAt,
                            const std::string& manifest);

}  // namespace tai
