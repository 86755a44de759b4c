/*
 * Reads the XML text of a data packet into a TPacketContent and refuses anything irregular with an
 * exception saying what is wrong. ReadDataPacket settles the character encoding and hands the text
 * to a PacketReader, which pulls it through libxml2's streaming reader in one forward pass. Field
 * definitions must arrive before the rows, because a row's values are matched to fields and parsed
 * by their types as they are read. The change log stays as text until the last row is in; then
 * Resolve joins the versions of a row into one result row. A PacketReader serves for one Read,
 * which uses up both the stream and the collected rows.
 */
#include "common/data/datapacket.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/base/base64.h"
#include "common/base/cp1252.h"
#include "common/base/datetime.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/data/datapacketformat.h"

namespace tai {

using namespace packetformat;

namespace {

// --- reader -----------------------------------------------------------------

struct RawRow {
  // The RowState attribute as a number, 0 when the row has none; Resolve adds the change log's
  // bits in its own copy.
  int state = 0;
  std::vector<Variant> values;  // unassigned: the attribute is absent
};

struct ReaderFree {
  void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

// The first error libxml2 reports.
struct ParseErrors {
  bool failed = false;
  std::string message;
};

// Called by libxml2 from inside its C code, so it notes the error instead of throwing through
// those frames; CheckErrors raises it once the call is back. Warnings are passed over, and only
// the first error is kept, as later ones are often just its consequences.
void OnXmlError(void* arg, xmlErrorPtr error) {
  auto* errors = static_cast<ParseErrors*>(arg);
  if (error == nullptr || error->level < XML_ERR_ERROR || errors->failed) return;
  errors->failed = true;
  std::string text = error->message != nullptr ? TrimRight(error->message) : "malformed XML";
  errors->message = "line " + std::to_string(error->line) + ": " + text;
}

class PacketReader {
 public:
  // The reader gets only a pointer to the text, so the caller keeps the text alive until Read
  // returns. It is also given the address of errors_, so a PacketReader must not be moved once
  // built.
  explicit PacketReader(std::string_view text) {
    // libxml2 takes the length as an int, and the cast below would cut a larger size.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) NotAPacket("the text is too large");
    reader_.reset(xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_COMPACT));
    if (!reader_) NotAPacket("the text cannot be read as XML");
    xmlTextReaderSetStructuredErrorHandler(reader_.get(), OnXmlError, &errors_);
  }

  TPacketContent Read() {
    ReadRoot();
    return Resolve();
  }

 private:
  // --- nodes --------------------------------------------------------------
  // Moves to the next node that matters (not a comment, processing
  // instruction or whitespace); false at the end of the text.
  bool Next() {
    for (;;) {
      const int r = xmlTextReaderRead(reader_.get());
      // Errors come first, because a recorded one has the line and the cause, while a negative
      // result alone gives only the general message.
      CheckErrors();
      if (r < 0) NotAPacket("the text is not well-formed XML");
      if (r == 0) return false;
      switch (xmlTextReaderNodeType(reader_.get())) {
        case XML_READER_TYPE_COMMENT:
        case XML_READER_TYPE_PROCESSING_INSTRUCTION:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        case XML_READER_TYPE_XML_DECLARATION:
          continue;
        case XML_READER_TYPE_DOCUMENT_TYPE:
          NotAPacket("a document type declaration (DOCTYPE) is not allowed");
        case XML_READER_TYPE_ENTITY_REFERENCE:
        case XML_READER_TYPE_ENTITY:
          NotAPacket("entity references other than the predefined and numeric ones are not allowed");
        default:
          return true;
      }
    }
  }

  void CheckErrors() const {
    if (errors_.failed) NotAPacket(errors_.message);
  }

  int Type() const { return xmlTextReaderNodeType(reader_.get()); }
  int Depth() const { return xmlTextReaderDepth(reader_.get()); }
  bool IsEmpty() const { return xmlTextReaderIsEmptyElement(reader_.get()) == 1; }
  std::string_view Name() const { return Str(xmlTextReaderConstName(reader_.get())); }
  bool IsElement(const char* name) const { return Type() == XML_READER_TYPE_ELEMENT && SameText(Name(), name); }
  bool IsText() const { return Type() == XML_READER_TYPE_TEXT || Type() == XML_READER_TYPE_CDATA; }
  std::string_view Value() const { return Str(xmlTextReaderConstValue(reader_.get())); }

  static std::string_view Str(const xmlChar* s) {
    return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
  }

  // Calls f(name, value) for each attribute of the current element.
  template <class F>
  void ForEachAttribute(F f) {
    // The views given to f may not outlast the reader's next move, so the callbacks copy what they
    // keep.
    if (xmlTextReaderHasAttributes(reader_.get()) != 1) return;
    while (xmlTextReaderMoveToNextAttribute(reader_.get()) == 1) f(Name(), Value());
    CheckErrors();
    // Back to the element: Depth, IsEmpty and Name answer for the node under the cursor, and a
    // ForEachChild that follows relies on them.
    xmlTextReaderMoveToElement(reader_.get());
  }

  // Calls child() at each child element of the current element, up to its
  // end. Non-blank text is refused when `textPlace` names the place (for
  // the message), and passed over otherwise.
  template <class F>
  void ForEachChild(F child, const char* textPlace = nullptr) {
    // A self-closing element produces no end node, so waiting for one would swallow the siblings
    // after it.
    if (IsEmpty()) return;
    // An element and its end tag have the same depth and its children lie one deeper, so the end
    // of a child does not stop the loop.
    const int depth = Depth();
    std::string name(Name());
    while (Next()) {
      if (Type() == XML_READER_TYPE_END_ELEMENT && Depth() == depth) return;
      if (Type() == XML_READER_TYPE_ELEMENT) {
        // child() must read its element to the end, or the grandchildren would come up here as
        // children.
        child();
      } else if (IsText() && textPlace != nullptr && !IsBlank(Value())) {
        NotAPacket("unexpected text in " + std::string(textPlace));
      }
    }
    NotAPacket("the element <" + name + "> is not closed");
  }

  void Skip() {
    ForEachChild([this] { Skip(); });
  }

  // --- structure ----------------------------------------------------------
  void ReadRoot() {
    bool found = false;
    while (!found && Next()) {
      if (Type() == XML_READER_TYPE_ELEMENT) found = true;
      else if (IsText() && !IsBlank(Value())) NotAPacket("text before the DATAPACKET element");
    }
    if (!found) NotAPacket("no DATAPACKET element");
    if (!SameText(Name(), "DATAPACKET"))
      NotAPacket("the document element is <" + std::string(Name()) + ">, not <DATAPACKET>");
    ForEachChild([this] {
      if (IsElement("METADATA")) {
        if (haveMetadata_) NotAPacket("METADATA is given twice");
        ReadMetadata();
      } else if (IsElement("ROWDATA")) {
        if (!haveMetadata_) NotAPacket("ROWDATA comes before METADATA");
        if (haveRowData_) NotAPacket("ROWDATA is given twice");
        haveRowData_ = true;
        ReadRowData();
      } else {
        Skip();
      }
    });
    if (!haveMetadata_) NotAPacket("no METADATA");
    // Reading on to the end also brings out XML errors that lie after the root's end tag.
    while (Next()) {
      if (Type() == XML_READER_TYPE_ELEMENT || (IsText() && !IsBlank(Value())))
        NotAPacket("content after the DATAPACKET element");
    }
  }

  void ReadMetadata() {
    haveMetadata_ = true;
    bool haveFields = false;
    ForEachChild([&] {
      if (IsElement("FIELDS")) {
        if (haveFields) NotAPacket("FIELDS is given twice");
        haveFields = true;
        ForEachChild([this] {
          if (IsElement("FIELD")) ReadField();
          // ReadField takes only the attributes and leaves the cursor on the element, so Skip has
          // to run for a FIELD as well.
          Skip();
        });
      } else if (IsElement("PARAMS")) {
        ForEachAttribute([this](std::string_view name, std::string_view value) {
          if (SameText(name, "CHANGE_LOG")) changeLog_ = value;
        });
        Skip();
      } else {
        Skip();
      }
    });
    if (!haveFields) NotAPacket("no FIELDS in METADATA");
  }

  // Collects the attributes first and interprets them afterwards, because they may come in any
  // order: the meaning of WIDTH depends on fieldtype, and the messages quote the name.
  void ReadField() {
    PacketField f;
    bool haveName = false;
    std::string fieldType, subType, width, decimals;
    bool haveWidth = false, haveDecimals = false;
    const auto flag = [&f](std::string_view attr, std::string_view value, bool& out) {
      if (!ParseBoolean(value, out))
        NotAPacket("the attribute " + std::string(attr) + " of field " + Quoted(f.def.Name) + " is " +
                   Quoted(value) + ", not true or false");
    };
    std::vector<std::pair<std::string, std::string>> flags;
    ForEachAttribute([&](std::string_view name, std::string_view value) {
      if (SameText(name, "attrname")) f.def.Name = value, haveName = true;
      else if (SameText(name, "fieldtype")) fieldType = value;
      else if (SameText(name, "SUBTYPE")) subType = value;
      else if (SameText(name, "WIDTH")) width = value, haveWidth = true;
      else if (SameText(name, "DECIMALS")) decimals = value, haveDecimals = true;
      else if (SameText(name, "required") || SameText(name, "readonly") || SameText(name, "hidden"))
        flags.emplace_back(LowerCase(name), value);
    });
    const int number = static_cast<int>(fields_.size()) + 1;
    if (!haveName || f.def.Name.empty()) NotAPacket("field " + std::to_string(number) + " has no attrname");
    if (!IsStorableFieldName(f.def.Name))
      NotAPacket("the field name " + Quoted(f.def.Name) + " cannot be an attribute of a row");
    if (fieldType.empty()) NotAPacket("field " + Quoted(f.def.Name) + " has no fieldtype");
    if (!TypeFromPacket(fieldType, subType, f))
      NotAPacket("field " + Quoted(f.def.Name) + " has the unknown fieldtype " + Quoted(fieldType));
    f.typeName = fieldType;
    const auto number_of = [&](const std::string& attr, const std::string& text) {
      int64_t v;
      if (!TryStrToInt64(text, v) || v < 0 || v > std::numeric_limits<int>::max())
        NotAPacket("the " + attr + " of field " + Quoted(f.def.Name) + " is " + Quoted(text) + ", not a size");
      return static_cast<int>(v);
    };
    // Checked even for types that then ignore WIDTH, so a malformed size is refused on an integer
    // field too.
    const int widthValue = haveWidth ? number_of("WIDTH", width) : 0;
    if (f.def.DataType == TFieldType::ftBCD) {
      f.def.Precision = widthValue;
      f.def.Size = haveDecimals ? number_of("DECIMALS", decimals) : 0;
    } else if (f.def.DataType == TFieldType::ftWideString) {
      f.def.Size = widthValue / 2;  // the width counts bytes, two a character
    } else if (IsTextKind(f.def.DataType) || f.def.DataType == TFieldType::ftBlob) {
      f.def.Size = widthValue;
    }
    for (const auto& [attr, value] : flags) {
      bool on = false;
      flag(attr, value, on);
      if (attr == "required") f.def.Required = on;
      else if (attr == "readonly") f.def.ReadOnly = on;
      else f.def.Visible = !on;
    }
    // The lower-case key makes "Code" and "CODE" the same field. The index is taken before the
    // push below, so it is the place the field is about to get.
    if (!fieldIndex_.emplace(LowerCase(f.def.Name), fields_.size()).second)
      NotAPacket("the field " + Quoted(f.def.Name) + " is defined twice");
    fields_.push_back(std::move(f));
  }

  void ReadRowData() {
    ForEachChild(
        [this] {
          if (!IsElement("ROW")) NotAPacket("unexpected element <" + std::string(Name()) + "> in ROWDATA");
          ReadRow();
        },
        "ROWDATA");
  }

  // Fills one slot for each field, in the order of fields_. A slot left unassigned means the
  // attribute was absent, which Resolve takes as null in an original row and as unchanged in a
  // later version.
  void ReadRow() {
    RawRow row;
    row.values.resize(fields_.size());
    const size_t number = rows_.size() + 1;
    const auto where = [&] { return "row " + std::to_string(number); };
    bool haveState = false;
    ForEachAttribute([&](std::string_view name, std::string_view value) {
      // No field can have this name, as IsStorableFieldName refuses it, so the attribute cannot be
      // mistaken for a value.
      if (SameText(name, "RowState")) {
        int64_t v;
        if (haveState || !TryStrToInt64(value, v) || v < 0 || v > std::numeric_limits<int>::max())
          NotAPacket(where() + " has the RowState " + Quoted(value) + ", not a row state");
        haveState = true;
        row.state = static_cast<int>(v);
        return;
      }
      const size_t index = FieldOfAttribute(name);
      if (index == kNoField) NotAPacket(where() + " has a value for " + Quoted(name) + ", which is not a field");
      const PacketField& f = fields_[index];
      Variant& slot = row.values[index];
      // XML itself refuses the same attribute name twice, so this catches names that differ only
      // in case, such as "Code" and "code".
      if (!slot.IsEmpty()) NotAPacket(where() + " has two values for field " + Quoted(f.def.Name));
      if (!ParseValue(f, value, slot))
        NotAPacket(where() + ": " + Quoted(value) + " is not a valid value of field " + Quoted(f.def.Name) +
                   " (" + f.typeName + ")");
    });
    ForEachChild([this] { NotAPacket("unexpected element <" + std::string(Name()) + "> in a ROW"); }, "a ROW");
    rows_.push_back(std::move(row));
  }

  // The field a ROW attribute names (letter case ignored). The parser keeps
  // one copy of each name, so the answer is remembered by its address (and
  // checked against the name).
  static constexpr size_t kNoField = static_cast<size_t>(-1);
  size_t FieldOfAttribute(std::string_view name) {
    // A new entry starts with an empty name, which no attribute has, so the first use goes through
    // the lookup. Comparing the name also keeps the answer right should an address come back with
    // another name.
    auto& cached = attributeFields_[name.data()];
    if (cached.first != name) {
      const auto it = fieldIndex_.find(LowerCase(name));
      cached = {std::string(name), it == fieldIndex_.end() ? kNoField : it->second};
    }
    return cached.second;
  }

  // --- the change log -----------------------------------------------------
  // Turns the rows and the CHANGE_LOG into the content: each row that is
  // not a later version of another starts a chain of versions; the chain
  // gives one row of the content.
  TPacketContent Resolve() {
    // Example: rows 1 (A=1, B=2) and 2 (B=3) with the log entry "2 1 s", s holding the modified
    // bit, give base[2]=1 and nextVersion[1]=2. Row 1 starts the chain, row 2 is laid over it, and
    // the result is one Modified row with values A=1, B=3 and original A=1, B=2. Index 0 of the
    // vectors stands for no row.
    const size_t n = rows_.size();
    std::vector<size_t> base(n + 1, 0);          // the row a row is a version of (1-based; 0 none)
    std::vector<size_t> nextVersion(n + 1, 0);   // the version made of a row
    std::vector<int> state(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) state[i] = rows_[i - 1].state;

    const std::vector<std::string> items = SplitBlank(changeLog_);
    if (items.size() % 3 != 0) NotAPacket("the CHANGE_LOG " + Quoted(changeLog_) + " is not a list of triples");
    const auto number = [&](const std::string& item, bool allowZero) {
      int64_t v;
      if (!TryStrToInt64(item, v) || v < 0 || static_cast<uint64_t>(v) > n || (v == 0 && !allowZero))
        NotAPacket("the CHANGE_LOG refers to the row " + Quoted(item) + ", which does not exist");
      return static_cast<size_t>(v);
    };
    // A triple is the row, the row it is a version of (0 for none) and the state bits.
    for (size_t k = 0; k < items.size(); k += 3) {
      const size_t row = number(items[k], false);
      const size_t of = number(items[k + 1], true);
      int64_t s;
      if (!TryStrToInt64(items[k + 2], s) || s < 0 || s > std::numeric_limits<int>::max())
        NotAPacket("the CHANGE_LOG has the row state " + Quoted(items[k + 2]) + ", not a row state");
      // Only the four change bits matter (64, updates of a nested detail, is
      // left alone).
      const int change = static_cast<int>(s) & (kRowOriginal | kRowDeleted | kRowInserted | kRowModified);
      state[row] |= change;
      if (of == 0 || change == 0) continue;
      if (of == row) NotAPacket("the CHANGE_LOG makes row " + items[k] + " a version of itself");
      // With at most one base and one next version for each row, chains can neither branch nor
      // join. Repeating the same link is accepted.
      if (base[row] != 0 && base[row] != of)
        NotAPacket("the CHANGE_LOG makes row " + items[k] + " a version of two rows");
      if (nextVersion[of] != 0 && nextVersion[of] != row)
        NotAPacket("the CHANGE_LOG makes rows " + std::to_string(nextVersion[of]) + " and " + items[k] +
                   " versions of row " + items[k + 1]);
      base[row] = of;
      nextVersion[of] = row;
    }

    TPacketContent content;
    content.fields.reserve(fields_.size());
    content.rows.reserve(n);
    for (const PacketField& f : fields_) content.fields.push_back(f.def);
    std::vector<bool> visited(n + 1, false);
    for (size_t i = 1; i <= n; ++i) {
      if (base[i] != 0) continue;  // a later version: handled with its chain
      // Walk the chain: the original, then each new version over it.
      const bool hasVersions = nextVersion[i] != 0;
      // Only a chain's first row is moved from, and a row comes first at most once; later versions
      // are read in place.
      std::vector<Variant> original = Completed(std::move(rows_[i - 1].values));
      std::vector<Variant> current;
      if (hasVersions) current = original;
      int chainState = state[i];
      visited[i] = true;
      for (size_t v = nextVersion[i]; v != 0; v = nextVersion[v]) {
        if (visited[v]) NotAPacket("the CHANGE_LOG has a loop at row " + std::to_string(v));
        visited[v] = true;
        chainState |= state[v];
        // A value absent from a version is unchanged, so the earlier one stands; that is why
        // versions do not go through Completed.
        const std::vector<Variant>& changed = rows_[v - 1].values;
        for (size_t f = 0; f < changed.size(); ++f)
          if (!changed[f].IsEmpty()) current[f] = changed[f];
      }
      // Row i has no base here, so its own modified bit has nothing to refer to. The test is on
      // state[i], not chainState, because later versions carry that bit rightly.
      if ((state[i] & kRowModified) != 0)
        NotAPacket("row " + std::to_string(i) +
                   " is the new version of a modified row, but the CHANGE_LOG does not say of which row");
      TPacketRow row;
      const bool inserted = (chainState & kRowInserted) != 0;
      const bool deleted = (chainState & kRowDeleted) != 0;
      if (inserted && deleted) continue;  // inserted and deleted again: gone
      if (deleted) {
        row.state = TPacketRow::State::Deleted;
        // A row modified and then deleted gives the values it had before the modification.
        row.values = std::move(original);
      } else if (!hasVersions) {
        row.state = inserted ? TPacketRow::State::Inserted : TPacketRow::State::Unchanged;
        row.values = std::move(original);
      } else if (inserted) {
        // Changing a row that was itself inserted leaves it Inserted with its latest values; the
        // first version is not reported as an original.
        row.state = TPacketRow::State::Inserted;
        row.values = std::move(current);
      } else {
        row.state = TPacketRow::State::Modified;
        row.values = std::move(current);
        row.original = std::move(original);
      }
      content.rows.push_back(std::move(row));
    }
    // Rows left unvisited are versions whose chain never reaches an
    // original: a loop.
    for (size_t i = 1; i <= n; ++i)
      if (!visited[i]) NotAPacket("the CHANGE_LOG has a loop at row " + std::to_string(i));
    return content;
  }

  // Absent values are nulls.
  static std::vector<Variant> Completed(std::vector<Variant> values) {
    for (Variant& v : values)
      if (v.IsEmpty()) v = Variant::Null();
    return values;
  }

  // Runs of blanks count as one separator, and blanks at either end give no empty items that would
  // upset the count of triples.
  static std::vector<std::string> SplitBlank(const std::string& s) {
    std::vector<std::string> items;
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && IsBlankChar(s[i])) ++i;
      const size_t start = i;
      while (i < s.size() && !IsBlankChar(s[i])) ++i;
      if (i > start) items.emplace_back(s.substr(start, i - start));
    }
    return items;
  }

  std::unique_ptr<xmlTextReader, ReaderFree> reader_;
  ParseErrors errors_;
  bool haveMetadata_ = false;
  bool haveRowData_ = false;
  std::vector<PacketField> fields_;
  std::unordered_map<std::string, size_t> fieldIndex_;  // lower-case name -> index
  std::unordered_map<const char*, std::pair<std::string, size_t>> attributeFields_;
  std::string changeLog_;
  std::vector<RawRow> rows_;
};

// The declaration names an encoding.
bool DeclaresEncoding(std::string_view text) {
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!StartsWith(text, "<?xml")) return false;
  const size_t end = text.find("?>");
  // Only the declaration is searched, so the word appearing in the data does not count.
  return text.substr(0, end).find("encoding") != std::string_view::npos;
}

}  // namespace

TPacketContent ReadDataPacket(std::string_view text) {
  if (IsBlank(text)) NotAPacket("the text is empty");
  // The platform wrote packets without an encoding in the declaration in
  // its single-byte code page: such text that is not UTF-8 is read as
  // Windows-1252.
  const bool utf16 = StartsWith(text, "\xFF\xFE") || StartsWith(text, "\xFE\xFF");
  // UTF-16 has to be told apart by its byte order mark: DeclaresEncoding cannot see its
  // declaration and those marks are not valid UTF-8, so it would be converted by mistake. libxml2
  // recognises the mark itself.
  if (!utf16 && !DeclaresEncoding(text) && !IsValidUtf8(text)) {
    // A named local, so that the converted text outlives the reader that is given a pointer to it.
    // A lone byte E9, for example, becomes the two bytes C3 A9.
    const std::string converted = Cp1252ToUtf8(text);
    return PacketReader(converted).Read();
  }
  return PacketReader(text).Read();
}

}  // namespace tai
