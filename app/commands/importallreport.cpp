/*
 * Turns the rows of a run into text: an aligned table for reading, and CSV that a report puts
 * under a short heading. Table and CSV both take their cells from Cells, so they agree in
 * everything but the thousands separators. The titles, the alignment flags and Cells are matched
 * by position, so a new column has to be added to all three at the same place.
 */
#include "app/commands/importallreport.h"

#include <algorithm>
#include <sstream>

#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/recomp/cswriter.h"

namespace tai {

namespace {

const std::vector<std::string> kTitles = {"line",  "client", "company", "batch",   "files",
                                          "records", "lines", "hours",  "amounts", "result"};
// Right-aligned in the table: the numbers.
constexpr bool kRightAligned[] = {true, false, false, true, false, true, true, true, true, false};

std::vector<std::string> Cells(const TImportAllRow& row, bool thousands) {
  return {std::to_string(row.Line),
          row.Client,
          row.Company,
          std::to_string(row.Batch),
          JoinStrings(row.Files, " "),
          std::to_string(row.Records),
          std::to_string(row.Lines),
          FloatToStrFixed(row.Hours, 2, thousands),
          FloatToStrFixed(row.Amount, 2, thousands),
          ImportAllResultText(row)};
}

}  // namespace

std::string ImportAllResultText(const TImportAllRow& row) {
  switch (row.Result) {
    case TImportAllResult::Ready: return row.Reason.empty() ? "ready" : "ready, " + row.Reason;
    case TImportAllResult::Imported:
      return Format("imported: %d accepted, %d rejected", {row.Accepted, row.Rejected});
    case TImportAllResult::Skipped: return "skipped: " + row.Reason;
    case TImportAllResult::Failed: return "failed: " + row.Reason;
    // Leaves the switch for the last return, which also gives a text for a value outside the
    // enumeration.
    case TImportAllResult::NotRun: break;
  }
  return "not run: " + row.Reason;
}

std::string ImportAllTable(const std::vector<TImportAllRow>& rows) {
  std::vector<std::vector<std::string>> table = {kTitles};
  for (const TImportAllRow& row : rows) table.push_back(Cells(row, true));
  std::vector<size_t> widths(kTitles.size(), 0);
  // The titles are the table's first row, so a column is never narrower than its title, even with
  // no rows.
  for (const auto& cells : table)
    for (size_t c = 0; c < cells.size(); ++c) widths[c] = std::max(widths[c], cells[c].size());
  std::string text;
  for (const auto& cells : table) {
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c) {
      // Fills the cell up to its column's width: in "batch", 5 wide, 12 gets three blanks in
      // front; in "client", 6 wide, it gets four behind. The last column is not filled, so lines
      // do not end in blanks.
      const std::string pad(widths[c] - cells[c].size(), ' ');
      if (c > 0) line += "  ";
      const bool last = c + 1 == cells.size();
      line += kRightAligned[c] ? pad + cells[c] : (last ? cells[c] : cells[c] + pad);
    }
    text += line + "\n";
  }
  return text;
}

std::string ImportAllCsv(const std::vector<TImportAllRow>& rows) {
  std::ostringstream stream;
  TCSWriter writer(stream);
  for (const std::string& title : kTitles) writer.WriteField(title);
  writer.EndLine();
  for (const TImportAllRow& row : rows) {
    for (const std::string& cell : Cells(row, false)) writer.WriteField(cell);
    writer.EndLine();
  }
  return stream.str();
}

std::string ImportAllReport(const std::vector<TImportAllRow>& rows, const std::string& startedAt,
                            const std::string& manifest) {
  std::ostringstream stream;
  TCSWriter writer(stream);
  // The first element is written as std::pair to give the list its type; the second, in plain
  // braces, is converted to it.
  for (const auto& [title, value] : {std::pair{"run", startedAt}, {"manifest", manifest}}) {
    writer.WriteField(title);
    writer.WriteField(value);
    writer.EndLine();
  }
  writer.EndLine();
  return stream.str() + ImportAllCsv(rows);
}

}  // namespace tai
