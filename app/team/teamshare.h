// `team share`: what this computer's settings hold (the mappings, the
// options and what Auto-map learned) copied into the team database where
// the team does not have it yet. Where the team has a page (or options) of
// its own, the team's stands: nothing of it is changed, and how this
// computer's differs is listed. Learned pairs the team holds already stay
// as the team has them.
//
// The settings keep the mappings by client and company number without the
// server: they are taken as the mappings of `server`, the payroll server of
// the connection settings.
#pragma once

#include <string>
#include <vector>

#include "app/team/teammappings.h"
#include "common/base/kwsettings.h"

namespace tai {

struct TTeamShareResult {
  std::string Server;
  int PagesCopied = 0, OptionsCopied = 0, PairsCopied = 0;
  int PagesAlike = 0, OptionsAlike = 0, PairsHeldOtherwise = 0;
  // Where the team's page or options stand over this computer's: a heading
  // ("client C200 (#7), company 101 (#12), jobs") and a line for each
  // difference.
  struct TDifference {
    std::string Where;
    std::vector<std::string> Lines;
  };
  std::vector<TDifference> Differences;
  // Texts of this computer that could not be read, and were not copied.
  std::vector<std::string> Problems;
};

TTeamShareResult ShareWithTeam(IkwSettings& settings, TTeamMappingStore& team, const std::string& server);

// What was copied, and every difference, for the operator.
std::string TeamShareReport(const TTeamShareResult& result, const std::string& database);

// The payroll server of the connection settings, as TTavData::ServerAddress()
// names it ("payroll.example.com:9943"); empty when none is stored.
std::string StoredPayrollServer(IkwSettings& settings);

}  // namespace tai
