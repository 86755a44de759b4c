// What Auto-map learned from the operator: the matches kept (made by hand
// or by Auto-map and not removed before an import) and the ones refused (a
// match Auto-map added that the operator removed), per page kind ("ED",
// "Job", "DBDT"), as the left text (normalised: "HOST 2" and "Host2" are
// one) against the right row's code and description, with the client they
// were learned at. A learned pair is the strongest evidence wherever a right
// row with that code and description exists, in any company of any client;
// a refused pair is never suggested again. A left text without letters (an
// Aloha job number or batch ID: "10", "01") means something only within one
// restaurant's point of sale: such pairs count only at the client where they
// were learned. Where a pair was kept or refused at this client, that
// decides here; otherwise a refusal of it that counts here (made at another
// client, or before clients were recorded) beats every pair kept elsewhere.
// So a refusal never takes from the client that kept the pair what it
// taught, and at the client that refused it the pair comes back only when
// it is kept there again.
//
// The pairs are kept in a home (learnedpairshome.h): this user's settings,
// or the team database. At most kMaxLearnedPairs kept pairs and
// kMaxRefusedPairs refusals a kind, each the least recently used first out:
// kept pairs never push out a refusal. Every change reads the stored pairs
// of its kinds again first and writes them once, under the home's lock, so
// that two pages or two programs do not undo each other's changes. The
// pairs of a kind are read once, at their first use, in one read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/kwsettings.h"
#include "common/binder/learnedpairshome.h"

namespace tai {

inline constexpr size_t kMaxLearnedPairs = 2000;
inline constexpr size_t kMaxRefusedPairs = 2000;
inline constexpr const char* kLearnedMatchesKey = "LearnedMatches";

// Matches kept on one page kind: left text and right row.
using TKeptMatches = std::vector<std::pair<std::string, TRightRowText>>;

class TMatchMemory {
 public:
  // The pairs in the settings store (TSettingsLearnedPairs), which must
  // outlive the memory. `client` names the client whose matches are learned
  // and suggested (its server and internal number, say); empty for none.
  explicit TMatchMemory(IkwSettings& settings, std::string client = {});
  // The pairs in the home.
  TMatchMemory(std::shared_ptr<ILearnedPairsHome> home, std::string client);

  // Counts each kept pair once more at this client (and takes back a
  // refusal of it here; a refusal at another client stays).
  void Remember(const std::string& kind, const TKeptMatches& pairs);
  // The same for several kinds at once, written once.
  void Remember(const std::map<std::string, TKeptMatches>& byKind);
  // The operator took the pair back after Auto-map added it: it is never
  // suggested here again until it is kept here again.
  void Refuse(const std::string& kind, const std::string& leftText, const TRightRowText& right);

  // The kept pairs of a left text that count at this client and are not
  // refused here, one for each right row (its counts summed over the
  // clients), the most often kept first.
  std::vector<TLearnedPair> Kept(const std::string& kind, const std::string& leftText);
  // The right rows refused for a left text at this client.
  std::vector<TRightRowText> Refusals(const std::string& kind, const std::string& leftText);
  bool IsRefused(const std::string& kind, const std::string& leftText, const TRightRowText& right);

  // Every pair of a kind, as stored (of every client).
  std::vector<TLearnedPair> Pairs(const std::string& kind);
  // Forgets everything learned; the number of pairs forgotten.
  int ForgetAll();

  // Takes the pairs the memory lacks (of any client, as they are), within
  // the limits; a pair the memory holds already (the same kind, left text,
  // client and right row) stays as it is. What was taken, and how many of
  // the pairs it held already it holds otherwise (kept here, refused there,
  // or kept another number of times).
  struct TAdopted {
    int Taken = 0, HeldOtherwise = 0;
  };
  TAdopted Adopt(const TLearnedPairsByKind& pairs);

 private:
  // The pairs of a kind, read at their first use.
  std::vector<TLearnedPair>& Loaded(const std::string& kind);
  // Changes the pairs of the kinds in the home (`change` says whether it
  // changed something), within the limits, and keeps them as now stored.
  void Change(const std::vector<std::string>& kinds, const std::function<bool(TLearnedPairsByKind&)>& change);
  // Whether a pair learned at `client` counts here.
  bool Counts(const TLearnedPair& pair) const;
  // Whether a left text and right row are refused here: as this client
  // last kept or refused them, or else by a refusal that counts here.
  bool RefusedHere(const std::vector<TLearnedPair>& pairs, const std::string& left, const TRightRowText& right) const;
  // The pair as this memory learns it: at its client.
  TLearnedPair* Find(std::vector<TLearnedPair>& pairs, const std::string& left, const TRightRowText& right);
  std::shared_ptr<ILearnedPairsHome> home_;
  std::string client_;
  TLearnedPairsByKind loaded_;
};

// Whether a normalised left text has a letter: one without ("10", "01") is
// an Aloha job number or batch ID, which means something only at its client.
bool HasLetters(const std::string& text);

// Whether two right rows are the same for a learned pair: the same code,
// and descriptions that read the same (letter case and blanks aside).
bool SameRightRow(const TRightRowText& a, const TRightRowText& b);

}  // namespace tai
