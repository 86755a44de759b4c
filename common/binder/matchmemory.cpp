#include "common/binder/matchmemory.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "common/base/strutils.h"
#include "common/binder/matchtokens.h"

namespace tai {

namespace {

// Tabs and line breaks would break the line apart.
std::string Clean(const std::string& text) {
  // A tab left in a description would make nine fields of eight, and ReadPair would drop the line.
  std::string clean = text;
  for (char& c : clean)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return Trim(clean);
}

int64_t MillisecondsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The pairs of one kind within their caps: the kept ones and the refusals
// each keep their most recently used.
void Cap(std::vector<TLearnedPair>& pairs) {
  // Newest first, so the counting below drops the oldest: the 2000th kept pair stays, the 2001st
  // goes. Pairs of one Remember share a stamp and keep their order.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const TLearnedPair& a, const TLearnedPair& b) { return a.Stamp > b.Stamp; });
  size_t kept = 0, refused = 0;
  std::erase_if(pairs, [&](const TLearnedPair& pair) {
    return pair.Refused ? ++refused > kMaxRefusedPairs : ++kept > kMaxLearnedPairs;
  });
}

// The key a pair is found by: kind, left text, client and right row.
std::string PairKey(const std::string& kind, const TLearnedPair& pair) {
  return kind + '\t' + pair.Left + '\t' + pair.Client + '\t' + Trim(pair.Right.Code) + '\t' +
         NormalizedMatchText(pair.Right.Description);
}

// A stamp later than every pair's: later changes are newer, a pair kept now
// is younger than every pair kept before, even where the clock has been set
// back.
int64_t NextStamp(const TLearnedPairsByKind& all) {
  int64_t stamp = MillisecondsNow();
  for (const auto& [kind, pairs] : all)
    for (const TLearnedPair& pair : pairs) stamp = std::max(stamp, pair.Stamp + 1);
  return stamp;
}

}  // namespace

bool HasLetters(const std::string& text) {
  // Bytes outside ASCII count as letters. The cast is needed because isalpha is undefined for most
  // negative values.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80) != 0; });
}

bool SameRightRow(const TRightRowText& a, const TRightRowText& b) {
  return Trim(a.Code) == Trim(b.Code) && NormalizedMatchText(a.Description) == NormalizedMatchText(b.Description);
}

TMatchMemory::TMatchMemory(IkwSettings& settings, std::string client)
    : TMatchMemory(std::make_shared<TSettingsLearnedPairs>(settings), std::move(client)) {}

TMatchMemory::TMatchMemory(std::shared_ptr<ILearnedPairsHome> home, std::string client)
    : home_(std::move(home)), client_(std::move(client)) {}

std::vector<TLearnedPair>& TMatchMemory::Loaded(const std::string& kind) {
  auto found = loaded_.find(kind);
  if (found == loaded_.end()) found = loaded_.emplace(kind, home_->Load(kind)).first;
  return found->second;
}

void TMatchMemory::Change(const std::vector<std::string>& kinds,
                          const std::function<bool(TLearnedPairsByKind&)>& change) {
  TLearnedPairsByKind now;
  home_->Change(kinds, [&](TLearnedPairsByKind& all) {
    const bool changed = change(all);
    if (changed)
      for (auto& [kind, pairs] : all) Cap(pairs);
    for (const std::string& kind : kinds) now[kind] = all[kind];
    return changed;
  });
  for (auto& [kind, pairs] : now) loaded_[kind] = std::move(pairs);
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
  // Wants this very client, where Counts is wider: another client's entry for the same pair keeps
  // its own count.
  for (TLearnedPair& pair : pairs)
    if (pair.Left == left && pair.Client == client_ && SameRightRow(pair.Right, right)) return &pair;
  return nullptr;
}

void TMatchMemory::Remember(const std::string& kind, const TKeptMatches& pairs) { Remember({{kind, pairs}}); }

void TMatchMemory::Remember(const std::map<std::string, TKeptMatches>& byKind) {
  std::vector<std::string> kinds;
  for (const auto& [kind, kept] : byKind) kinds.push_back(kind);
  Change(kinds, [&](TLearnedPairsByKind& all) {
    const int64_t stamp = NextStamp(all);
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
    return changed;
  });
}

void TMatchMemory::Refuse(const std::string& kind, const std::string& leftText, const TRightRowText& right) {
  const std::string left = NormalizedMatchText(leftText);
  if (left.empty()) return;
  Change({kind}, [&](TLearnedPairsByKind& all) {
    const int64_t stamp = NextStamp(all);
    const TRightRowText clean{Clean(right.Code), Clean(right.Description)};
    std::vector<TLearnedPair>& pairs = all[kind];
    TLearnedPair* pair = Find(pairs, left, clean);
    if (pair == nullptr) pairs.push_back({left, clean, 1, true, stamp, client_});
    else *pair = {left, clean, 1, true, stamp, client_};
    return true;
  });
}

std::vector<TLearnedPair> TMatchMemory::Kept(const std::string& kind, const std::string& leftText) {
  const std::string left = NormalizedMatchText(leftText);
  std::vector<TLearnedPair> kept;
  const std::vector<TLearnedPair>& pairs = Loaded(kind);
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
  const std::vector<TLearnedPair>& pairs = Loaded(kind);
  for (const TLearnedPair& pair : pairs)
    if (pair.Refused && pair.Left == left && Counts(pair) && RefusedHere(pairs, left, pair.Right))
      refused.push_back(pair.Right);
  return refused;
}

bool TMatchMemory::IsRefused(const std::string& kind, const std::string& leftText, const TRightRowText& right) {
  return RefusedHere(Loaded(kind), NormalizedMatchText(leftText), right);
}

std::vector<TLearnedPair> TMatchMemory::Pairs(const std::string& kind) { return Loaded(kind); }

int TMatchMemory::ForgetAll() {
  loaded_.clear();
  return home_->ForgetAll();
}

TMatchMemory::TAdopted TMatchMemory::Adopt(const TLearnedPairsByKind& pairs) {
  TAdopted adopted;
  std::vector<std::string> kinds;
  for (const auto& [kind, ofKind] : pairs) kinds.push_back(kind);
  Change(kinds, [&](TLearnedPairsByKind& all) {
    adopted = {};
    for (const auto& [kind, ofKind] : pairs) {
      std::vector<TLearnedPair>& held = all[kind];
      std::map<std::string, const TLearnedPair*> byKey;
      for (const TLearnedPair& pair : held) byKey.emplace(PairKey(kind, pair), &pair);
      std::vector<TLearnedPair> taken;
      for (const TLearnedPair& pair : ofKind) {
        const auto found = byKey.find(PairKey(kind, pair));
        if (found == byKey.end()) {
          taken.push_back(pair);
          taken.back().OtherClient = false;
        } else if (found->second->Refused != pair.Refused || found->second->Count != pair.Count) {
          ++adopted.HeldOtherwise;
        }
      }
      adopted.Taken += static_cast<int>(taken.size());
      held.insert(held.end(), taken.begin(), taken.end());
    }
    return adopted.Taken > 0;
  });
  return adopted;
}

}  // namespace tai
