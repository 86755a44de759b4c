/*
 * Writes fields to a stream as separated, optionally quoted text. A field passes through Escape
 * first and the quoting test second, and atLineStart_ decides whether a separator goes before it,
 * so EndLine must be called between rows. Variants are turned into text first and then take the
 * same path.
 */
#include "common/recomp/cswriter.h"

#include "common/base/datetime.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

bool NeedsQuotes(std::string_view value, std::string_view separator) {
  if (IsBlank(value)) return true;
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 1 && u <= 32) || c == '"' || c == ',') return true;
  }
  // An empty separator is ruled out first, because find would report it at position 0 and every
  // value would be quoted.
  return !separator.empty() && value.find(separator) != std::string_view::npos;
}

// Double quotes doubled; each line break becomes one space, so that a value
// never spans two lines of the output.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      out += "\"\"";
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

TCSWriter::TCSWriter(std::ostream& stream) : stream_(stream) {}

// The pointer must not be null. ownedStream_ is declared before stream_ and so is initialized
// first, which the reference depends on.
TCSWriter::TCSWriter(std::unique_ptr<std::ostream> stream) : ownedStream_(std::move(stream)), stream_(*ownedStream_) {}

void TCSWriter::WriteField(std::string_view text) {
  if (!atLineStart_) stream_ << separator_;
  const std::string value = Escape(text);
  // The test sees the escaped text: a line break is a space by now and still causes quoting.
  if (quoteWhenNeeded_ && NeedsQuotes(value, separator_)) {
    stream_ << '"' << value << '"';
  } else {
    stream_ << value;
  }
  atLineStart_ = false;
}

void TCSWriter::WriteFieldValue(const Variant& value) { WriteField(ValueText(value)); }

void TCSWriter::EndLine() {
  stream_ << "\r\n";
  atLineStart_ = true;
}

std::string TCSWriter::ValueText(const Variant& value) {
  if (value.Type() != VarType::DateTime) return value.AsString();
  const TDateTime t = value.AsDateTime();
  const DateParts p = DecodeDateTime(t);
  // A time of exactly midnight can't be told from a plain date, so only the date is written.
  if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0) return FormatDateTime("mm/dd/yyyy", t);
  return FormatDateTime("mm/dd/yyyy h:nn:ss am/pm", t);
}

}  // namespace tai
