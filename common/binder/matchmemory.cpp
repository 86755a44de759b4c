#include "common/binder/matchmemory.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "common/base/filelock.h"
#include "common/base/strutils.h"
#include "common/binder/matchtokens.h"

namespace tai {

namespace {

const std::string kPairsPath = std::string(kLearnedMatchesKey) + "\\Pairs";

// Tabs and line breaks would break the line apart.
std::string Clean(const std::string& text) {
  std::string clean = text;
  for (char& c : clean)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return Trim(clean);
}

bool ReadPair(const std::string& line, std::string& kind, TLearnedPair& pair) {
  const std::vector<std::string> fields = SplitString(line, '\t');
  // Earlier versions wrote no client.
  if ((fields.size() != 7 && fields.size() != 8) || fields[0].empty() || (fields[3] != "K" && fields[3] != "R"))
    return false;
  try {
    pair.Count = std::stoi(fields[1]);
    pair.Stamp = std::stoll(fields[2]);
  } catch (...) {
    return false;
  }
  kind = fields[0];
  pair.Refused = fields[3] == "R";
  pair.Left = fields[4];
  pair.Right = {fields[5], fields[6]};
  if (fields.size() == 8) pair.Client = fields[7];
  return !pair.Left.empty() && pair.Count > 0;
}

int64_t MillisecondsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The pairs of one kind within their caps: the kept ones and the refusals
// each keep their most recently used.
void Cap(std::vector<TLearnedPair>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const TLearnedPair& a, const TLearnedPair& b) { return a.Stamp > b.Stamp; });
  size_t kept = 0, refused = 0;
  std::erase_if(pairs, [&](const TLearnedPair& pair) {
    return pair.Refused ? ++refused > kMaxRefusedPairs : ++kept > kMaxLearnedPairs;
  });
}

// Every change of the stored pairs, under the lock every program of the
// user respects.
class TPairsLock {
 public:
  TPairsLock() : lock_(UserLockFilePath("learned-matches")) {}

 private:
  TFileLock lock_;
};

}  // namespace

bool HasLetters(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80) != 0; });
}

bool SameRightRow(const TRightRowText& a, const TRightRowText& b) {
  return Trim(a.Code) == Trim(b.Code) && NormalizedMatchText(a.Description) == NormalizedMatchText(b.Description);
}

TMatchMemory::TPairsByKind& TMatchMemory::Loaded() { return pairs_ ? *pairs_ : Reload(); }

TMatchMemory::TPairsByKind& TMatchMemory::Reload() {
  auto pairs = std::make_unique<TPairsByKind>();
  // A line that does not read (edited by hand) is left out, the others kept.
  for (const std::string& line : SplitLines(settings_.GetAsString(kPairsPath))) {
    std::string kind;
    TLearnedPair pair;
    if (ReadPair(line, kind, pair)) (*pairs)[kind].push_back(std::move(pair));
  }
  pairs_ = std::move(pairs);
  return *pairs_;
}

void TMatchMemory::Store() {
  std::string text;
  for (auto& [kind, pairs] : *pairs_) {
    Cap(pairs);
    for (const TLearnedPair& pair : pairs)
      text += kind + "\t" + std::to_string(pair.Count) + "\t" + std::to_string(pair.Stamp) + "\t" +
              (pair.Refused ? "R" : "K") + "\t" + pair.Left + "\t" + pair.Right.Code + "\t" + pair.Right.Description +
              "\t" + pair.Client + "\n";
  }
  settings_.SetAsString(kPairsPath, text);
}

bool TMatchMemory::Counts(const TLearnedPair& pair) const { return pair.Client == client_ || HasLetters(pair.Left); }

bool TMatchMemory::RefusedHere(const std::vector<TLearnedPair>& pairs, const std::string& left,
                               const TRightRowText& right) const {
  const TLearnedPair* own = nullptr;
  bool refused = false;
  for (const TLearnedPair& pair : pairs) {
    if (pair.Left != left || !SameRightRow(pair.Right, right)) continue;
    if (pair.Client == client_) own = own != nullptr ? own : &pair;
    else refused = refused || (pair.Refused && Counts(pair));
  }
  return own != nullptr ? own->Refused : refused;
}

TLearnedPair* TMatchMemory::Find(std::vector<TLearnedPair>& pairs, const std::string& left, const TRightRowText& right) {
  for (TLearnedPair& pair : pairs)
    if (pair.Left == left && pair.Client == client_ && SameRightRow(pair.Right, right)) return &pair;
  return nullptr;
}

int64_t TMatchMemory::NextStamp() const {
  // Later changes are newer: a pair kept now is younger than every pair
  // kept before, even where the clock has been set back.
  int64_t stamp = MillisecondsNow();
  for (const auto& [kind, pairs] : *pairs_)
    for (const TLearnedPair& pair : pairs) stamp = std::max(stamp, pair.Stamp + 1);
  return stamp;
}

void TMatchMemory::Remember(const std::string& kind, const TKeptMatches& pairs) { Remember({{kind, pairs}}); }

void TMatchMemory::Remember(const std::map<std::string, TKeptMatches>& byKind) {
  const TPairsLock lock;
  TPairsByKind& all = Reload();
  const int64_t stamp = NextStamp();
  bool changed = false;
  for (const auto& [kind, kept] : byKind) {
    std::vector<TLearnedPair>& pairs = all[kind];
    for (const auto& [leftText, right] : kept) {
      const std::string left = NormalizedMatchText(leftText);
      if (left.empty()) continue;
      const TRightRowText clean{Clean(right.Code), Clean(right.Description)};
      TLearnedPair* pair = Find(pairs, left, clean);
      if (pair == nullptr) {
        pairs.push_back({left, clean, 0, false, stamp, client_});
        pair = &pairs.back();
      }
      // Kept again where it was refused: the refusal is taken back. A
      // refusal at another client stays: it holds there.
      if (pair->Refused) pair->Count = 0;
      pair->Refused = false;
      ++pair->Count;
      pair->Stamp = stamp;
      changed = true;
    }
  }
  if (changed) Store();
}

void TMatchMemory::Refuse(const std::string& kind, const std::string& leftText, const TRightRowText& right) {
  const std::string left = NormalizedMatchText(leftText);
  if (left.empty()) return;
  const TPairsLock lock;
  TPairsByKind& all = Reload();
  const int64_t stamp = NextStamp();
  const TRightRowText clean{Clean(right.Code), Clean(right.Description)};
  std::vector<TLearnedPair>& pairs = all[kind];
  TLearnedPair* pair = Find(pairs, left, clean);
  if (pair == nullptr) pairs.push_back({left, clean, 1, true, stamp, client_});
  else *pair = {left, clean, 1, true, stamp, client_};
  Store();
}

std::vector<TLearnedPair> TMatchMemory::Kept(const std::string& kind, const std::string& leftText) {
  const std::string left = NormalizedMatchText(leftText);
  std::vector<TLearnedPair> kept;
  const std::vector<TLearnedPair>& pairs = Loaded()[kind];
  for (const TLearnedPair& pair : pairs) {
    if (pair.Refused || pair.Left != left || !Counts(pair) || RefusedHere(pairs, left, pair.Right)) continue;
    auto same = std::find_if(kept.begin(), kept.end(),
                             [&](const TLearnedPair& k) { return SameRightRow(k.Right, pair.Right); });
    if (same == kept.end()) {
      kept.push_back(pair);
      kept.back().OtherClient = pair.Client != client_;
      continue;
    }
    same->Count += pair.Count;
    same->OtherClient = same->OtherClient && pair.Client != client_;
  }
  std::stable_sort(kept.begin(), kept.end(), [](const TLearnedPair& a, const TLearnedPair& b) { return a.Count > b.Count; });
  return kept;
}

std::vector<TRightRowText> TMatchMemory::Refusals(const std::string& kind, const std::string& leftText) {
  const std::string left = NormalizedMatchText(leftText);
  std::vector<TRightRowText> refused;
  const std::vector<TLearnedPair>& pairs = Loaded()[kind];
  for (const TLearnedPair& pair : pairs)
    if (pair.Refused && pair.Left == left && Counts(pair) && RefusedHere(pairs, left, pair.Right))
      refused.push_back(pair.Right);
  return refused;
}

bool TMatchMemory::IsRefused(const std::string& kind, const std::string& leftText, const TRightRowText& right) {
  return RefusedHere(Loaded()[kind], NormalizedMatchText(leftText), right);
}

std::vector<TLearnedPair> TMatchMemory::Pairs(const std::string& kind) { return Loaded()[kind]; }

int TMatchMemory::ForgetAll() {
  const TPairsLock lock;
  int count = 0;
  for (const auto& [kind, pairs] : Reload()) count += static_cast<int>(pairs.size());
  settings_.DeleteNode(kLearnedMatchesKey);
  pairs_.reset();
  return count;
}

}  // namespace tai
