// The comma-separated writer behind the timeclock import file and the
// dataset dumps in the log. Every value is written on the current line;
// EndLine closes the line with CR LF.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "common/base/variant.h"

namespace tai {

class TCSWriter {
 public:
  // Writes to a stream that stays the caller's.
  explicit TCSWriter(std::ostream& stream);
  // Writes to a stream that the writer owns and frees with itself.
  explicit TCSWriter(std::unique_ptr<std::ostream> stream);
  TCSWriter(const TCSWriter&) = delete;
  TCSWriter& operator=(const TCSWriter&) = delete;

  const std::string& Separator() const { return separator_; }
  void SetSeparator(std::string separator) { separator_ = std::move(separator); }
  bool QuoteWhenNeeded() const { return quoteWhenNeeded_; }
  void SetQuoteWhenNeeded(bool quote) { quoteWhenNeeded_ = quote; }
  bool AtLineStart() const { return atLineStart_; }

  // Writes the separator unless at line start, then the value: every double
  // quote doubled, every line break (CR LF, CR or LF) replaced by one space.
  // With QuoteWhenNeeded the value is enclosed in double quotes when it is
  // empty or blank or contains a character with code 1-32, a double quote,
  // a comma or the separator.
  void WriteField(std::string_view text);
  // The value's text written with WriteField: dates as mm/dd/yyyy (with the
  // time of day after a space when there is one), numbers in the general
  // format, booleans as True/False, nothing for an empty or null value.
  void WriteFieldValue(const Variant& value);
  // CR LF; the next field starts a new line.
  void EndLine();

  // The text WriteFieldValue writes for a value.
  static std::string ValueText(const Variant& value);

 private:
  std::unique_ptr<std::ostream> ownedStream_;
  std::ostream& stream_;
  std::string separator_ = ",";
  bool quoteWhenNeeded_ = true;
  bool atLineStart_ = true;
};

}  // namespace tai
