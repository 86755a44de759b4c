#include "common/binder/learnedpairshome.h"

#include "common/base/filelock.h"
#include "common/base/strutils.h"
#include "common/binder/matchmemory.h"

namespace tai {

namespace {

const std::string kPairsPath = std::string(kLearnedMatchesKey) + "\\Pairs";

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

// Every change of the stored pairs, under the lock every program of the
// user respects.
class TPairsLock {
 public:
  TPairsLock() : lock_(UserLockFilePath("learned-matches")) {}

 private:
  TFileLock lock_;
};

}  // namespace

TLearnedPairsByKind TSettingsLearnedPairs::LoadAll() {
  TLearnedPairsByKind pairs;
  for (const std::string& line : SplitLines(settings_.GetAsString(kPairsPath))) {
    std::string kind;
    TLearnedPair pair;
    if (ReadPair(line, kind, pair)) pairs[kind].push_back(std::move(pair));
  }
  return pairs;
}

std::vector<TLearnedPair> TSettingsLearnedPairs::Load(const std::string& kind) {
  TLearnedPairsByKind all = LoadAll();
  return std::move(all[kind]);
}

// The one value holds every kind: all are read and written.
void TSettingsLearnedPairs::Change(const std::vector<std::string>& /*kinds*/, const TChange& change) {
  const TPairsLock lock;
  TLearnedPairsByKind all = LoadAll();
  if (!change(all)) return;
  std::string text;
  for (const auto& [kind, pairs] : all)
    for (const TLearnedPair& pair : pairs)
      text += kind + "\t" + std::to_string(pair.Count) + "\t" + std::to_string(pair.Stamp) + "\t" +
              (pair.Refused ? "R" : "K") + "\t" + pair.Left + "\t" + pair.Right.Code + "\t" + pair.Right.Description +
              "\t" + pair.Client + "\n";
  settings_.SetAsString(kPairsPath, text);
}

int TSettingsLearnedPairs::ForgetAll() {
  const TPairsLock lock;
  int count = 0;
  for (const auto& [kind, pairs] : LoadAll()) count += static_cast<int>(pairs.size());
  settings_.DeleteNode(kLearnedMatchesKey);
  return count;
}

}  // namespace tai
