// Suggested matches: for a left row of a binder, the right row whose texts
// (key and display fields) read most like the left row's (textsimilarity.h),
// when one clearly does. Number fields are internal codes, not texts, and
// take no part; nor do texts of numbers alone (a job "10", a batch ID
// "01"), which match another list's numbers only by chance.
#pragma once

#include <vector>

#include "common/binder/bindingkeeper.h"

namespace tai {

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

  // The same suggestion for every left row in view that has no match yet.
  // The right rows are indexed by their words once, so that each left row is
  // compared only with the rows that share a word with it (or a word like
  // it), and with the groups of rows that share only common words with it.
  // Neither cursor moves.
  std::vector<TSuggestedMatch> SuggestMatches(TDataSet& leftTable, const TBindingDesc& desc,
                                              TDataSet& rightTable) override;
};

}  // namespace tai
