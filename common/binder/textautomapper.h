// Suggested matches: for the current left row of a binder, the right row
// whose texts (key and display fields) read most like the left row's, when
// one clearly does. Texts are compared as people read them: letter case,
// blanks and punctuation do not count, numbers count as numbers ("SERVER 1",
// "Server1" and "server 01" are the same), a few payroll abbreviations are
// read in full ("Hrs", "OT", "Reg", "CC"; "Charge" tips are credit card
// tips), and words that differ by a typo or an abbreviation still count
// for much of a match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/binder/bindingkeeper.h"

namespace tai {

// The words of a text as compared: lower case, split at blanks,
// punctuation and between letters and digits; numbers without leading
// zeros; the abbreviations read in full.
std::vector<std::string> ComparedWords(std::string_view text);

// How alike two texts read, from 0 (nothing in common) to 1 (the same
// words): each word of either text counts with its best match in the other
// (1 the same, less for an abbreviation or a typo; numbers only when equal),
// over the number of words of both.
double TextSimilarity(std::string_view a, std::string_view b);

class TTextAutoMapper : public IAutoMapper {
 public:
  // A suggestion needs this similarity at least...
  static constexpr double kMinSimilarity = 0.5;
  // ...and this lead over the next best right row.
  static constexpr double kMinLead = 0.15;

  // The key of the right row that best matches the left table's current row
  // (an array for several key fields), or Null when none clearly does. The
  // right table's cursor does not move.
  Variant SuggestMatch(TDataSet& leftTable, const TBindingDesc& desc, TDataSet& rightTable) override;
};

}  // namespace tai
