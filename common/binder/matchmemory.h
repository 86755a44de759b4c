// What Auto-map learned from the operator: the matches kept (made by hand
// or by Auto-map and not removed before an import) and the ones refused (a
// match Auto-map added that the operator removed), per page kind ("ED",
// "Job", "DBDT"), as the left text (normalised: "HOST 2" and "Host2" are
// one) against the right row's code and description. A learned pair is the
// strongest evidence wherever a right row with that code and description
// exists, in any company of any client; a refused pair is never suggested
// again.
//
// Kept in the settings store as the value "LearnedMatches\Pairs", one line
// per pair: kind, count, when it was last kept or refused (milliseconds
// since 1970), "K" (kept) or "R" (refused), left text, code and
// description, separated by tabs. At most kMaxLearnedPairs pairs a kind:
// the pair used least recently goes first. Every change reads the stored
// pairs again first and writes them once, so that two pages (or two
// programs) do not undo each other's changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/kwsettings.h"

namespace tai {

inline constexpr size_t kMaxLearnedPairs = 2000;
inline constexpr const char* kLearnedMatchesKey = "LearnedMatches";

// A right row as a learned pair names it: its key (several key values
// separated by " | ") and its other display texts separated by blanks.
struct TRightRowText {
  std::string Code;
  std::string Description;
};

struct TLearnedPair {
  std::string Left;  // normalised
  TRightRowText Right;
  int Count = 0;
  bool Refused = false;
  int64_t Stamp = 0;  // larger: used more recently
};

// Matches kept on one page kind: left text and right row.
using TKeptMatches = std::vector<std::pair<std::string, TRightRowText>>;

class TMatchMemory {
 public:
  // The store must outlive the memory.
  explicit TMatchMemory(IkwSettings& settings) : settings_(settings) {}

  // Counts each kept pair once more (and takes back a refusal of it).
  void Remember(const std::string& kind, const TKeptMatches& pairs);
  // The same for several kinds at once, written once.
  void Remember(const std::map<std::string, TKeptMatches>& byKind);
  // The operator took the pair back after Auto-map added it.
  void Refuse(const std::string& kind, const std::string& leftText, const TRightRowText& right);

  // The kept pairs of a left text, the most often kept first.
  std::vector<TLearnedPair> Kept(const std::string& kind, const std::string& leftText);
  // The right rows refused for a left text.
  std::vector<TRightRowText> Refusals(const std::string& kind, const std::string& leftText);
  bool IsRefused(const std::string& kind, const std::string& leftText, const TRightRowText& right);

  // Every pair of a kind, as stored.
  std::vector<TLearnedPair> Pairs(const std::string& kind);
  // Forgets everything learned; the number of pairs forgotten.
  int ForgetAll();

 private:
  using TPairsByKind = std::map<std::string, std::vector<TLearnedPair>>;
  TPairsByKind& Loaded();
  TPairsByKind& Reload();
  void Store();
  static TLearnedPair* Find(std::vector<TLearnedPair>& pairs, const std::string& left, const TRightRowText& right);

  IkwSettings& settings_;
  std::unique_ptr<TPairsByKind> pairs_;
};

// Whether two right rows are the same for a learned pair: the same code,
// and descriptions that read the same (letter case and blanks aside).
bool SameRightRow(const TRightRowText& a, const TRightRowText& b);

}  // namespace tai
