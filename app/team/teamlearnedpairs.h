// What Auto-map learned, in the team database: every clerk's program learns
// from the matches kept and refused in any of them. A pair is a row; the
// pairs of a page kind are read in one query, and a change reads them again
// under a lock every clerk's program takes (a transaction-level advisory
// lock), then writes only the pairs it changed, so that two programs never
// undo each other's learning. The rules of what counts where stay the
// match memory's (matchmemory.h).
#pragma once

#include <memory>

#include "app/team/teamsession.h"
#include "common/binder/learnedpairshome.h"

namespace tai {

class TTeamLearnedPairs : public ILearnedPairsHome {
 public:
  explicit TTeamLearnedPairs(std::shared_ptr<TTeamSession> session) : session_(std::move(session)) {}

  std::vector<TLearnedPair> Load(const std::string& kind) override;
  void Change(const std::vector<std::string>& kinds, const TChange& change) override;
  int ForgetAll() override;

 private:
  std::shared_ptr<TTeamSession> session_;
};

}  // namespace tai
