// Where what Auto-map learned is kept: the pairs of each page kind, as the
// match memory (matchmemory.h) reads and changes them. The memory keeps the
// rules (which pairs count at a client, the limits); a home only keeps the
// pairs. Two homes: this user's settings (below), and the team database
// once the computer has joined a team (app/team/teamlearnedpairs.h).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/base/kwsettings.h"

namespace tai {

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
  int64_t Stamp = 0;   // larger: used more recently
  std::string Client;  // where it was learned; empty: unknown
  // (Kept only) every time it was kept was at another client than the
  // memory's.
  bool OtherClient = false;
};

using TLearnedPairsByKind = std::map<std::string, std::vector<TLearnedPair>>;

class ILearnedPairsHome {
 public:
  virtual ~ILearnedPairsHome() = default;
  // Every stored pair of a kind, of every client, in the order stored (the
  // most recently used first, once the memory has stored them).
  virtual std::vector<TLearnedPair> Load(const std::string& kind) = 0;
  // Reads the stored pairs of the kinds afresh (the map may hold other
  // kinds too), lets `change` change them and, when it says it changed
  // something, stores what it changed, all under a lock that every program
  // using the home respects, so that two pages or two programs do not undo
  // each other's changes.
  using TChange = std::function<bool(TLearnedPairsByKind& pairs)>;
  virtual void Change(const std::vector<std::string>& kinds, const TChange& change) = 0;
  // Forgets every pair; the number of pairs forgotten.
  virtual int ForgetAll() = 0;
};

// The pairs in the settings store, as the value "LearnedMatches\Pairs", one
// line per pair: kind, count, when it was last kept or refused
// (milliseconds since 1970), "K" (kept) or "R" (refused), left text, code,
// description and client, separated by tabs (lines of earlier versions have
// no client). A line that does not read (edited by hand) is left out. Every
// change takes a lock that every program of the user respects. The store
// must outlive the home.
class TSettingsLearnedPairs : public ILearnedPairsHome {
 public:
  explicit TSettingsLearnedPairs(IkwSettings& settings) : settings_(settings) {}

  std::vector<TLearnedPair> Load(const std::string& kind) override;
  void Change(const std::vector<std::string>& kinds, const TChange& change) override;
  int ForgetAll() override;
  // Every stored pair of every kind.
  TLearnedPairsByKind LoadAll();

 private:
  IkwSettings& settings_;
};

}  // namespace tai
