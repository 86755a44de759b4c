// Suggested matches: for a left row of a binder, the right row that a
// careful clerk would pair with it, when one clearly is. Precision comes
// first: a code left for the operator costs a click, a wrong code costs
// money. The evidence, strongest first:
// - a match the operator kept before for the same left text and a right row
//   with the same code and description (matchmemory.h), in any company;
// - texts that read alike (textsimilarity.h), with the same numbers: a
//   number is an identity ("HOST2" is never "Host" or "Host 3"), while the
//   sequence number of a short code beside a description ("FOH1" for
//   "Server") and a rate ("Overtime 1.5x") are not. A row with a number the
//   left text lacks is never suggested, but one that reads about as well as
//   the best row leaves the choice to the operator ("COOK" beside "Cook 1",
//   "Cook 2" and "Pantry Cook").
// A pair the operator refused (removed after Auto-map added it) is never
// suggested again, as learned or as reading alike, whatever was kept at
// other clients (matchmemory.h says where a refusal counts). Number fields are internal codes and take no part; nor
// do texts of numbers alone (a job "10", a batch ID "01").
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/binder/bindingkeeper.h"
#include "common/binder/matchdictionary.h"
#include "common/binder/matchmemory.h"

namespace tai {

class TTextAutoMapper : public IAutoMapper {
 public:
  // A suggestion needs this similarity at least...
  static constexpr double kMinSimilarity = 0.7;
  // ...and this lead over the next best right row.
  static constexpr double kMinLead = 0.1;

  // Without a memory nothing is learned; `kind` names the page kind the
  // memory keeps the pairs under ("ED", "Job", "DBDT").
  explicit TTextAutoMapper(std::shared_ptr<TMatchMemory> memory = nullptr, std::string kind = {});

  // The key of the right row for the left table's current row (an array for
  // several key fields), or Null. The right table's cursor does not move.
  Variant SuggestMatch(TDataSet& leftTable, const TBindingDesc& desc, TDataSet& rightTable) override;

  // The same suggestion, with its reason, for every left row in view that
  // has no match yet. The right rows are indexed by their numbers and words
  // once, so that each left row is compared only with the rows that could
  // match it. Neither cursor moves.
  std::vector<TSuggestedMatch> SuggestMatches(TDataSet& leftTable, const TBindingDesc& desc,
                                              TDataSet& rightTable) override;

  void NoteAutoMapped(const std::vector<TSuggestedMatch>& added) override;
  bool NoteRemoved(TDataSet& leftTable, const TBindingDesc& desc, TDataSet& rightTable, const Variant& leftKey,
                   const Variant& rightKey) override;

 private:
  std::shared_ptr<const TMatchDictionary> dictionary_;
  std::shared_ptr<TMatchMemory> memory_;
  std::string kind_;
  std::unordered_set<std::string> autoMapped_;  // left and right key texts
};

// The matches of a page as Auto-map learns them: every left row with a
// match, as its first text against the right row's code and description.
TKeptMatches KeptMatches(const TBindingDesc& desc, TDataSet& left, TDataSet& right, IMatcher& matcher);

}  // namespace tai
