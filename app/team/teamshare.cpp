#include "app/team/teamshare.h"

#include <map>
#include <set>

#include "app/aloha/alohaoptions.h"
#include "app/team/settingsmappings.h"
#include "app/team/teamhistory.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/tavapi/connectionsettings.h"

namespace tai {

namespace {

const TMappingPageKind kCompanyPages[] = {TMappingPageKind::Jobs, TMappingPageKind::BatchIDToDBDT,
                                          TMappingPageKind::JobToDBDT};

std::string PageTitle(TMappingPageKind page) {
  switch (page) {
    case TMappingPageKind::EDCodes: return "E/D codes";
    case TMappingPageKind::Jobs: return "jobs";
    case TMappingPageKind::BatchIDToDBDT: return "batch IDs to D/B/D/T";
    case TMappingPageKind::JobToDBDT: return "jobs to D/B/D/T";
  }
  return {};
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// How this computer's matches differ from the team's, a line each.
std::vector<std::string> MatchDifferences(const TMatchTable& mine, const TMatchTable& team) {
  std::vector<std::string> lines;
  if (mine.Level != team.Level)
    lines.push_back(Format("this computer maps to D/B/D/T level %d, the team to level %d", {mine.Level, team.Level}));
  std::map<std::string, const TMatchRow*> theirs;
  for (const TMatchRow& row : team.Rows) theirs.emplace(row.LeftKey, &row);
  std::set<std::string> seen;
  for (const TMatchRow& row : mine.Rows) {
    seen.insert(row.LeftKey);
    const auto found = theirs.find(row.LeftKey);
    if (found == theirs.end())
      lines.push_back("this computer maps " + Quoted(row.LeftText) + " to " + Quoted(row.RightText) +
                      ", the team does not map it");
    else if (mine.Level == team.Level && found->second->RightKey != row.RightKey)
      lines.push_back("this computer maps " + Quoted(row.LeftText) + " to " + Quoted(row.RightText) + ", the team to " +
                      Quoted(found->second->RightText));
  }
  for (const TMatchRow& row : team.Rows)
    if (!seen.contains(row.LeftKey))
      lines.push_back("the team maps " + Quoted(row.LeftText) + " to " + Quoted(row.RightText) +
                      ", this computer does not map it");
  return lines;
}

class TShare {
 public:
  TShare(IkwSettings& settings, TTeamMappingStore& team, TTeamShareResult& result)
      : local_(settings), settings_(settings), team_(team), result_(result) {}

  void Page(const TMappedCompany& company, TMappingPageKind page) {
    const std::string text = local_.LoadPage(company, page);
    if (text.empty()) return;
    TMatchTable mine;
    try {
      mine = SplitMatchTable(page, text);
    } catch (const EMappingStoreError& e) {
      result_.Problems.push_back(Where(company, page) + ": " + e.Message() + "; not copied");
      return;
    }
    const std::string theirs = team_.LoadPage(company, page);
    if (!team_.HasPage(company, page)) {
      team_.SavePage(company, page, text);
      ++result_.PagesCopied;
      return;
    }
    const TMatchTable team = theirs.empty() ? TMatchTable{} : SplitMatchTable(page, theirs);
    std::vector<std::string> lines = MatchDifferences(mine, team);
    if (lines.empty()) ++result_.PagesAlike;
    else result_.Differences.push_back({Where(company, page), std::move(lines)});
  }

  void Options(const TMappedCompany& company) {
    if (!HasStoredOptions(settings_, company.Company)) return;
    // The default of the D/B/D/T source as loading the company gives it.
    const bool fromJobs = local_.HasPage(company, TMappingPageKind::JobToDBDT);
    const TAlohaImportOptions mine = local_.LoadOptions(company, fromJobs);
    if (!team_.HasOptions(company)) {
      team_.SaveOptions(company, mine);
      ++result_.OptionsCopied;
      return;
    }
    const std::map<std::string, std::string> theirs = team_.OptionValues(company);
    std::vector<std::string> lines;
    for (const auto& [name, value] : AlohaOptionValues(mine)) {
      const auto found = theirs.find(name);
      const std::string team = found == theirs.end() ? "(none)" : found->second;
      if (team != value) lines.push_back("this computer has " + name + " " + Quoted(value) + ", the team " + Quoted(team));
    }
    if (lines.empty()) ++result_.OptionsAlike;
    else result_.Differences.push_back({Where(company, std::nullopt), std::move(lines)});
  }

 private:
  std::string Where(const TMappedCompany& company, std::optional<TMappingPageKind> page) {
    const auto key = std::make_pair(company.Company.ClNbr, page == TMappingPageKind::EDCodes ? 0 : company.Company.CoNbr);
    auto known = names_.find(key);
    if (known == names_.end()) {
      std::string text;
      team_.Session()->Use("The team's names of the client could not be read", [&](TPgConnection& connection) {
        text = KnownCompanyText(connection, company.Server, key.first, key.second);
      });
      known = names_.emplace(key, text).first;
    }
    return known->second + ", " + (page ? PageTitle(*page) : "options");
  }

  TSettingsMappingStore local_;
  IkwSettings& settings_;
  TTeamMappingStore& team_;
  TTeamShareResult& result_;
  std::map<std::pair<int32_t, int32_t>, std::string> names_;
};

}  // namespace

std::string StoredPayrollServer(IkwSettings& settings) {
  const std::string host = LowerCase(Trim(settings.GetAsString("TavloraConnection\\APIServerAddress")));
  if (host.empty()) return {};
  const auto port = settings.GetValue("TavloraConnection\\APIServerPort", kDefaultAPIServerPort).AsInt();
  return host + ":" + std::to_string(port);
}

TTeamShareResult ShareWithTeam(IkwSettings& settings, TTeamMappingStore& team, const std::string& server) {
  TTeamShareResult result;
  result.Server = server;
  TShare share(settings, team, result);
  for (const TStoredClient& client : StoredMappings(settings)) {
    TMappedCompany company{server, {}};
    company.Company.ClNbr = client.ClNbr;
    if (client.HasEDPage) share.Page(company, TMappingPageKind::EDCodes);
    for (const int32_t coNbr : client.Companies) {
      company.Company.CoNbr = coNbr;
      for (const TMappingPageKind page : kCompanyPages) share.Page(company, page);
      share.Options(company);
    }
  }
  const TMatchMemory::TAdopted adopted = team.MatchMemory({})->Adopt(TSettingsLearnedPairs(settings).LoadAll());
  result.PairsCopied = adopted.Taken;
  result.PairsHeldOtherwise = adopted.HeldOtherwise;
  return result;
}

std::string TeamShareReport(const TTeamShareResult& r, const std::string& database) {
  std::string text = Format("Copied to the team database %s, as the mappings of the payroll server %s: %s, %s and %s "
                            "that the team did not have.\n",
                            {database, r.Server, Counted(r.PagesCopied, "mapping page", "mapping pages"),
                             Counted(r.OptionsCopied, "company's options", "companies' options"),
                             Counted(r.PairsCopied, "learned pair", "learned pairs")});
  if (r.PagesAlike + r.OptionsAlike > 0)
    text += Format("The team had %s and %s the same already.\n",
                   {Counted(r.PagesAlike, "page", "pages"), Counted(r.OptionsAlike, "company's options", "companies' options")});
  if (r.PairsHeldOtherwise > 0)
    text += Format("The team holds %s otherwise (kept or refused another way): the team's stand.\n",
                   {Counted(r.PairsHeldOtherwise, "learned pair", "learned pairs")});
  if (!r.Differences.empty()) {
    text += "Where the team has its own, the team's stands and nothing of it was changed; this computer's differs:\n";
    for (const TTeamShareResult::TDifference& difference : r.Differences) {
      text += "  " + difference.Where + ":\n";
      for (const std::string& line : difference.Lines) text += "    " + line + "\n";
    }
  }
  for (const std::string& problem : r.Problems) text += "Not copied: " + problem + "\n";
  return text;
}

}  // namespace tai
