/*
 * Runs the text automapper over tables and cases read from CSV files and lines its suggestions up
 * with the cases. Reading groups the right rows by table name and keeps the cases in file order.
 * For each table a left and a right data set are then built, suggestions are made and reduced
 * where the right side is unique, and the answers are stored under table name and left text. The
 * result has one entry per case in the order of the cases, so callers can compare by index.
 * Unreadable files, short rows and unknown kinds throw std::runtime_error.
 */
#include "tests/common/binder/automapcases.h"

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "common/binder/automap.h"
#include "common/binder/bindings.h"
#include "common/binder/textautomapper.h"
#include "tests/common/binder/binderfixture.h"

namespace tai::test {

namespace {

// The records of a CSV file (RFC 4180: quoted fields may hold commas,
// quotes doubled), without its header.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  // Binary, so that line ends arrive unchanged; the loop below accepts LF, CRLF and a lone CR.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, and the extra step of i skips the second.
      // The field "a ""b""" is read as a "b" this way.
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field), field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      record.push_back(field), field.clear();
      // An empty line parses as one empty field and is skipped; otherwise it would be rejected
      // later as a short row.
      if (!(record.size() == 1 && record[0].empty())) records.push_back(record);
      record.clear();
    } else {
      field += c;
    }
  }
  // Stores a last record that has no line end after it. When the file does end with one, field and
  // record are both empty here and nothing is added.
  if (!field.empty() || !record.empty()) record.push_back(field), records.push_back(record);
  if (!records.empty()) records.erase(records.begin());
  return records;
}

struct TTableBinding {
  TBindingDesc Desc;
  const char* KeyField;
  const char* TextField;
};

// Pairs a kind with its binding and with the right table's key and text fields. For jobs
// DESCRIPTION is the key and TRUE_DESCRIPTION the text.
TTableBinding BindingFor(const std::string& kind) {
  if (kind == "ed") return {EDCodeBinding, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION"};
  if (kind == "job") return {JobsBinding, "DESCRIPTION", "TRUE_DESCRIPTION"};
  if (kind == "dbdt") return {DBDTBindingAtLevel(JobToDBDTBinding, 1), "CUSTOM_DIVISION_NUMBER", "DIVISION_NAME"};
  throw std::runtime_error("unknown kind " + kind);
}

}  // namespace

TAutoMapCaseSet ReadAutoMapCases(const std::string& prefix) {
  TAutoMapCaseSet set;
  for (const auto& r : ReadCsv(prefix + "tables.csv")) {
    if (r.size() < 4) throw std::runtime_error("short table row in " + prefix + "tables.csv");
    // The first row of a name creates its table and later rows add to it. Each row sets the kind
    // anew, so the last one counts.
    TAutoMapTable& table = set.Tables[r[0]];
    table.Kind = r[1];
    table.Rows.emplace_back(r[2], r[3]);
  }
  for (const auto& r : ReadCsv(prefix + "cases.csv")) {
    if (r.size() < 3) throw std::runtime_error("short case row in " + prefix + "cases.csv");
    set.Cases.push_back({r[0], r[1], r[2], r.size() > 3 ? r[3] : ""});
  }
  return set;
}

std::vector<std::string> AutoMapAnswers(const TAutoMapCaseSet& set) {
  // The table name is part of the key because the same left text may occur in several tables.
  std::map<std::pair<std::string, std::string>, std::string> answers;
  for (const auto& [name, table] : set.Tables) {
    const TTableBinding binding = BindingFor(table.Kind);
    TDataSet left, right;
    if (table.Kind == "ed") {
      MakeAlohaFields(left);  // the fields the E/D page lists: those with hours or amounts
    } else {
      std::vector<std::string> codes;
      // A left text used by several cases of a table becomes one row, in order of first
      // appearance; all those cases then read the same answer.
      std::set<std::string> seen;
      for (const TAutoMapCase& c : set.Cases)
        if (c.Table == name && seen.insert(c.Left).second) codes.push_back(c.Left);
      MakeCodes(left, codes);
    }
    MakeCodeTable(right, binding.KeyField, binding.TextField, table.Rows);
    std::vector<TSuggestedMatch> suggestions = TTextAutoMapper().SuggestMatches(left, binding.Desc, right);
    if (binding.Desc.Right.Unique) KeepOneSuggestionPerRightRow(suggestions);
    for (const TSuggestedMatch& m : suggestions) {
      // The E/D suggestions carry the numeric CODE while the cases name the description, so the
      // key is translated back. For the other kinds the key is the text itself.
      const std::string leftText =
          table.Kind == "ed" ? left.Lookup("CODE", m.LeftKey, "DESCRIPTION").AsString() : m.LeftKey.AsString();
      answers[{name, leftText}] = m.RightKey.AsString();
    }
  }
  std::vector<std::string> result;
  for (const TAutoMapCase& c : set.Cases) {
    // A left text without a suggestion is not in the map and yields an empty string, as does an
    // E/D case that names none of the Aloha fields.
    const auto found = answers.find({c.Table, c.Left});
    result.push_back(found == answers.end() ? "" : found->second);
  }
  return result;
}

}  // namespace tai::test
