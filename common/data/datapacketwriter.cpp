// Writing a data packet.
#include "common/data/datapacket.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "common/base/strutils.h"
#include "common/data/datapacketformat.h"

namespace tai {

using namespace packetformat;

namespace {

// --- writer -----------------------------------------------------------------

using RowTexts = std::vector<std::pair<bool, std::string>>;  // has value, text

// Fills `texts` (kept from row to row, so that its strings keep their
// buffers) with the texts of a row's values.
void TextsOf(const std::vector<TFieldDef>& fields, const std::vector<Variant>& values, RowTexts& texts) {
  if (values.size() != fields.size())
    CannotWrite("a row has " + std::to_string(values.size()) + " values for " + std::to_string(fields.size()) +
                " fields");
  texts.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) texts[i].first = ValueText(fields[i], values[i], texts[i].second);
}

// Appends a ROW element: only the fields marked in `include` (all when
// empty) that have a value.
void AppendRow(std::string& out, const std::vector<TFieldDef>& fields, const RowTexts& texts, int rowState,
               const std::vector<bool>& include = {}) {
  out += "<ROW";
  if (rowState != 0) out += " RowState=\"" + std::to_string(rowState) + "\"";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!texts[i].first || (!include.empty() && !include[i])) continue;
    out += ' ';
    out += fields[i].Name;
    out += "=\"";
    AppendEscaped(out, texts[i].second);
    out += '"';
  }
  out += "/>";
}

void AppendTriple(std::string& log, size_t row, size_t base, int state) {
  if (!log.empty()) log += ' ';
  log += std::to_string(row) + " " + std::to_string(base) + " " + std::to_string(state);
}

}  // namespace

std::string WriteDataPacket(const TPacketContent& content) {
  const std::vector<TFieldDef>& fields = content.fields;
  std::unordered_set<std::string> names;  // lower-case
  std::string out;
  out.reserve(256 + 64 * fields.size());
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  ";
  out += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (const TFieldDef& def : fields) {
    if (!IsStorableFieldName(def.Name))
      CannotWrite("the field name " + Quoted(def.Name) + " cannot be an XML attribute name");
    if (!names.insert(LowerCase(def.Name)).second) CannotWrite("the field " + Quoted(def.Name) + " is defined twice");
    if (!AppendFieldDef(out, def))
      CannotWrite("the field " + Quoted(def.Name) + " has a type that cannot be stored");
  }
  out += "</FIELDS>";

  std::string rows;
  rows.reserve(64 * (fields.size() + 1) * content.rows.size());
  std::string changeLog;
  RowTexts texts, before;
  size_t number = 0;  // ROW elements written
  for (const TPacketRow& row : content.rows) {
    TextsOf(fields, row.values, texts);
    switch (row.state) {
      case TPacketRow::State::Unchanged:
        AppendRow(rows, fields, texts, 0);
        ++number;
        break;
      case TPacketRow::State::Inserted:
        AppendRow(rows, fields, texts, kRowInserted);
        AppendTriple(changeLog, ++number, 0, kRowInserted);
        break;
      case TPacketRow::State::Deleted:
        AppendRow(rows, fields, texts, kRowDeleted);
        AppendTriple(changeLog, ++number, 0, kRowDeleted);
        break;
      case TPacketRow::State::Modified: {
        TextsOf(fields, row.original, before);
        // The new version carries only what changed; a value that became
        // null cannot be said that way, so such a row is written as the old
        // row deleted and the new one inserted.
        std::vector<bool> changed(fields.size());
        bool clearsValue = false;
        for (size_t i = 0; i < fields.size(); ++i) {
          changed[i] = texts[i] != before[i];
          if (before[i].first && !texts[i].first) clearsValue = true;
        }
        if (clearsValue) {
          AppendRow(rows, fields, before, kRowDeleted);
          AppendTriple(changeLog, ++number, 0, kRowDeleted);
          AppendRow(rows, fields, texts, kRowInserted);
          AppendTriple(changeLog, ++number, 0, kRowInserted);
        } else {
          AppendRow(rows, fields, before, kRowOriginal);
          const size_t originalNumber = ++number;
          AppendRow(rows, fields, texts, kRowModified, changed);
          AppendTriple(changeLog, ++number, originalNumber, kRowModified);
        }
        break;
      }
    }
  }
  if (changeLog.empty()) {
    out += "<PARAMS/>";
  } else {
    out += "<PARAMS CHANGE_LOG=\"";
    out += changeLog;
    out += "\"/>";
  }
  out += "</METADATA><ROWDATA>";
  out.reserve(out.size() + rows.size() + 32);
  out += rows;
  out += "</ROWDATA></DATAPACKET>";
  return out;
}

}  // namespace tai
