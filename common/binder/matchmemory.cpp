#include "common/binder/matchmemory.h"

#include <algorithm>
#include <chrono>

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
  if (fields.size() != 7 || fields[0].empty() || (fields[3] != "K" && fields[3] != "R")) return false;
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
  return !pair.Left.empty() && pair.Count > 0;
}

int64_t MillisecondsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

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
    if (pairs.size() > kMaxLearnedPairs) {
      std::stable_sort(pairs.begin(), pairs.end(),
                       [](const TLearnedPair& a, const TLearnedPair& b) { return a.Stamp > b.Stamp; });
      pairs.resize(kMaxLearnedPairs);
    }
    for (const TLearnedPair& pair : pairs)
      text += kind + "\t" + std::to_string(pair.Count) + "\t" + std::to_string(pair.Stamp) + "\t" +
              (pair.Refused ? "R" : "K") + "\t" + pair.Left + "\t" + pair.Right.Code + "\t" + pair.Right.Description +
              "\n";
  }
  settings_.SetAsString(kPairsPath, text);
}

TLearnedPair* TMatchMemory::Find(std::vector<TLearnedPair>& pairs, const std::string& left, const TRightRowText& right) {
  for (TLearnedPair& pair : pairs)
    if (pair.Left == left && SameRightRow(pair.Right, right)) return &pair;
  return nullptr;
}

void TMatchMemory::Remember(const std::string& kind, const TKeptMatches& pairs) { Remember({{kind, pairs}}); }

void TMatchMemory::Remember(const std::map<std::string, TKeptMatches>& byKind) {
  TPairsByKind& all = Reload();
  // Later batches are newer: a pair kept now is younger than every pair
  // kept before, even where the clock has been set back.
  int64_t stamp = MillisecondsNow();
  for (const auto& [kind, pairs] : all)
    for (const TLearnedPair& pair : pairs) stamp = std::max(stamp, pair.Stamp + 1);
  bool changed = false;
  for (const auto& [kind, kept] : byKind) {
    std::vector<TLearnedPair>& pairs = all[kind];
    for (const auto& [leftText, right] : kept) {
      const std::string left = NormalizedMatchText(leftText);
      if (left.empty()) continue;
      const TRightRowText clean{Clean(right.Code), Clean(right.Description)};
      TLearnedPair* pair = Find(pairs, left, clean);
      if (pair == nullptr) {
        pairs.push_back({left, clean, 0, false, stamp});
        pair = &pairs.back();
      }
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
  TPairsByKind& all = Reload();
  int64_t stamp = MillisecondsNow();
  for (const auto& [k, pairs] : all)
    for (const TLearnedPair& pair : pairs) stamp = std::max(stamp, pair.Stamp + 1);
  const TRightRowText clean{Clean(right.Code), Clean(right.Description)};
  std::vector<TLearnedPair>& pairs = all[kind];
  TLearnedPair* pair = Find(pairs, left, clean);
  if (pair == nullptr) pairs.push_back({left, clean, 1, true, stamp});
  else *pair = {left, clean, 1, true, stamp};
  Store();
}

std::vector<TLearnedPair> TMatchMemory::Kept(const std::string& kind, const std::string& leftText) {
  const std::string left = NormalizedMatchText(leftText);
  std::vector<TLearnedPair> kept;
  for (const TLearnedPair& pair : Loaded()[kind])
    if (!pair.Refused && pair.Left == left) kept.push_back(pair);
  std::stable_sort(kept.begin(), kept.end(), [](const TLearnedPair& a, const TLearnedPair& b) { return a.Count > b.Count; });
  return kept;
}

std::vector<TRightRowText> TMatchMemory::Refusals(const std::string& kind, const std::string& leftText) {
  const std::string left = NormalizedMatchText(leftText);
  std::vector<TRightRowText> refused;
  for (const TLearnedPair& pair : Loaded()[kind])
    if (pair.Refused && pair.Left == left) refused.push_back(pair.Right);
  return refused;
}

bool TMatchMemory::IsRefused(const std::string& kind, const std::string& leftText, const TRightRowText& right) {
  const TLearnedPair* pair = Find(Loaded()[kind], NormalizedMatchText(leftText), right);
  return pair != nullptr && pair->Refused;
}

std::vector<TLearnedPair> TMatchMemory::Pairs(const std::string& kind) { return Loaded()[kind]; }

int TMatchMemory::ForgetAll() {
  int count = 0;
  for (const auto& [kind, pairs] : Reload()) count += static_cast<int>(pairs.size());
  settings_.DeleteNode(kLearnedMatchesKey);
  pairs_.reset();
  return count;
}

}  // namespace tai
