#include "common/binder/matchmemory.h"

#include <algorithm>

#include "common/base/strutils.h"
#include "common/binder/matchtokens.h"

namespace tai {

namespace {

const char* const kKinds[] = {"ED", "Job", "DBDT"};

std::string KindPath(const std::string& kind) { return std::string(kLearnedMatchesKey) + "\\" + kind; }

// Tabs and line breaks would break the line apart.
std::string Clean(const std::string& text) {
  std::string clean = text;
  for (char& c : clean)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return Trim(clean);
}

bool ReadPair(const std::string& line, TLearnedPair& pair) {
  const std::vector<std::string> fields = SplitString(line, '\t');
  if (fields.size() != 6 || (fields[2] != "K" && fields[2] != "R")) return false;
  try {
    pair.Count = std::stoi(fields[0]);
    pair.Stamp = std::stoll(fields[1]);
  } catch (...) {
    return false;
  }
  pair.Refused = fields[2] == "R";
  pair.Left = fields[3];
  pair.Right = {fields[4], fields[5]};
  return !pair.Left.empty() && pair.Count > 0;
}

}  // namespace

bool SameRightRow(const TRightRowText& a, const TRightRowText& b) {
  return Trim(a.Code) == Trim(b.Code) && NormalizedMatchText(a.Description) == NormalizedMatchText(b.Description);
}

std::vector<TLearnedPair>& TMatchMemory::Load(const std::string& kind) {
  for (auto& [name, pairs] : loaded_)
    if (name == kind) return pairs;
  std::vector<TLearnedPair> pairs;
  // A line that does not read (edited by hand) is left out, the others kept.
  for (const std::string& line : SplitLines(settings_.GetAsString(KindPath(kind)))) {
    TLearnedPair pair;
    if (ReadPair(line, pair)) pairs.push_back(std::move(pair));
  }
  loaded_.emplace_back(kind, std::move(pairs));
  return loaded_.back().second;
}

void TMatchMemory::Store(const std::string& kind) {
  std::vector<TLearnedPair>& pairs = Load(kind);
  if (pairs.size() > kMaxLearnedPairs) {
    std::sort(pairs.begin(), pairs.end(), [](const TLearnedPair& a, const TLearnedPair& b) { return a.Stamp > b.Stamp; });
    pairs.resize(kMaxLearnedPairs);
  }
  std::string text;
  for (const TLearnedPair& pair : pairs)
    text += std::to_string(pair.Count) + "\t" + std::to_string(pair.Stamp) + "\t" + (pair.Refused ? "R" : "K") + "\t" +
            pair.Left + "\t" + pair.Right.Code + "\t" + pair.Right.Description + "\n";
  settings_.SetAsString(KindPath(kind), text);
}

int64_t TMatchMemory::NextStamp() {
  const std::string path = std::string(kLearnedMatchesKey) + "\\Stamp";
  const int64_t stamp = std::max<int64_t>(0, settings_.GetValue(path, Variant(0)).AsInt()) + 1;
  settings_.SetValue(path, Variant(static_cast<long long>(stamp)));
  return stamp;
}

TLearnedPair* TMatchMemory::Find(const std::string& kind, const std::string& left, const TRightRowText& right) {
  for (TLearnedPair& pair : Load(kind))
    if (pair.Left == left && SameRightRow(pair.Right, right)) return &pair;
  return nullptr;
}

void TMatchMemory::Remember(const std::string& kind,
                            const std::vector<std::pair<std::string, TRightRowText>>& pairs) {
  if (pairs.empty()) return;
  const int64_t stamp = NextStamp();
  for (const auto& [leftText, right] : pairs) {
    const std::string left = NormalizedMatchText(leftText);
    if (left.empty()) continue;
    const TRightRowText clean{Clean(right.Code), Clean(right.Description)};
    TLearnedPair* pair = Find(kind, left, clean);
    if (pair == nullptr) {
      Load(kind).push_back({left, clean, 0, false, stamp});
      pair = &Load(kind).back();
    }
    if (pair->Refused) pair->Count = 0;
    pair->Refused = false;
    ++pair->Count;
    pair->Stamp = stamp;
  }
  Store(kind);
}

void TMatchMemory::Refuse(const std::string& kind, const std::string& leftText, const TRightRowText& right) {
  const std::string left = NormalizedMatchText(leftText);
  if (left.empty()) return;
  const TRightRowText clean{Clean(right.Code), Clean(right.Description)};
  const int64_t stamp = NextStamp();
  TLearnedPair* pair = Find(kind, left, clean);
  if (pair == nullptr) {
    Load(kind).push_back({left, clean, 1, true, stamp});
  } else {
    pair->Refused = true;
    pair->Count = 1;
    pair->Stamp = stamp;
  }
  Store(kind);
}

std::vector<TLearnedPair> TMatchMemory::Kept(const std::string& kind, const std::string& leftText) {
  const std::string left = NormalizedMatchText(leftText);
  std::vector<TLearnedPair> kept;
  for (const TLearnedPair& pair : Load(kind))
    if (!pair.Refused && pair.Left == left) kept.push_back(pair);
  std::stable_sort(kept.begin(), kept.end(), [](const TLearnedPair& a, const TLearnedPair& b) { return a.Count > b.Count; });
  return kept;
}

std::vector<TRightRowText> TMatchMemory::Refusals(const std::string& kind, const std::string& leftText) {
  const std::string left = NormalizedMatchText(leftText);
  std::vector<TRightRowText> refused;
  for (const TLearnedPair& pair : Load(kind))
    if (pair.Refused && pair.Left == left) refused.push_back(pair.Right);
  return refused;
}

bool TMatchMemory::IsRefused(const std::string& kind, const std::string& leftText, const TRightRowText& right) {
  const TLearnedPair* pair = Find(kind, NormalizedMatchText(leftText), right);
  return pair != nullptr && pair->Refused;
}

std::vector<TLearnedPair> TMatchMemory::Pairs(const std::string& kind) { return Load(kind); }

int TMatchMemory::ForgetAll() {
  int count = 0;
  for (const char* kind : kKinds) count += static_cast<int>(Load(kind).size());
  settings_.DeleteNode(kLearnedMatchesKey);
  loaded_.clear();
  return count;
}

}  // namespace tai
