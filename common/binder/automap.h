// Auto-map: the binder view's action that adds, in one step, the suggested
// match of every left row that has none yet, and says what it did.
#pragma once

#include <string>
#include <vector>

#include "common/binder/binder.h"
#include "common/binder/bindingkeeper.h"
#include "common/logging/logger.h"

namespace tai {

struct TAutoMapOutcome {
  int Added = 0;    // matches added
  int Left = 0;     // left rows still without a match, for the operator
  int Learned = 0;  // of the matches added, those from matches the operator kept before
};

// Where the right side is unique, a right row suggested for several left
// rows goes to the one whose suggestion is clearly the strongest (by this
// lead at least), else to none: the operator gives it.
inline constexpr double kClearLeadForOneRow = 0.1;
void KeepOneSuggestionPerRightRow(std::vector<TSuggestedMatch>& suggestions);

// Adds the mapper's suggestion for each left row in view without a match
// (one per right row where the right side is unique, as above). One log block, with a line per match added and why.
// Remove undoes any of them like a match added by hand.
TAutoMapOutcome AutoMap(ICommonLogger& logger, IBinder& binder, IAutoMapper& mapper);

// Removes the match table's current match (as IBinder::RemoveMatch) and
// tells the mapper; a match it takes as a refusal of its own suggestion is
// logged as one.
void RemoveCurrentMatch(ICommonLogger& logger, IBinder& binder, IAutoMapper* mapper);

// What Auto-map tells the operator.
std::string AutoMapMessage(const TAutoMapOutcome& outcome);

}  // namespace tai
