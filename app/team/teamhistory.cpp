#include "app/team/teamhistory.h"

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/binder/dbdtmetadata.h"

namespace tai {

namespace {

// $1 the client, $2 the company or NULL: the numbers users see, else the
// internal ones where the history knows no such number.
constexpr const char* kHistoryOf = R"sql(
  WITH named AS (
    SELECT DISTINCT server, cl_nbr FROM tavlora.mapping_history WHERE client_number = $1
  ), clients AS (
    SELECT server, cl_nbr FROM named
    UNION
    SELECT DISTINCT server, cl_nbr FROM tavlora.mapping_history
      WHERE NOT EXISTS (SELECT FROM named) AND cl_nbr::text = $1
  ), named_companies AS (
    SELECT DISTINCT h.server, h.cl_nbr, h.co_nbr FROM tavlora.mapping_history h JOIN clients USING (server, cl_nbr)
      WHERE h.co_nbr <> 0 AND h.company_number = $2
  ), companies AS (
    SELECT server, cl_nbr, co_nbr FROM named_companies
    UNION
    SELECT DISTINCT h.server, h.cl_nbr, h.co_nbr FROM tavlora.mapping_history h JOIN clients USING (server, cl_nbr)
      WHERE NOT EXISTS (SELECT FROM named_companies) AND h.co_nbr <> 0 AND h.co_nbr::text = $2
  )
  SELECT to_char(h.recorded_at, 'YYYY-MM-DD HH24:MI:SSOF'), h.server, h.cl_nbr, h.co_nbr, h.client_number,
         h.client_name, h.company_number, h.company_name, h.page, h.change, h.item, h.value, h.before, h.os_user,
         h.pc, h.db_role
    FROM tavlora.mapping_history h JOIN clients USING (server, cl_nbr)
    WHERE $2::text IS NULL OR h.co_nbr = 0 OR (h.server, h.cl_nbr, h.co_nbr) IN (SELECT * FROM companies)
    ORDER BY h.id)sql";

std::string PageText(const std::string& page) {
  if (page == "ED") return "E/D codes";
  if (page == "Job") return "jobs";
  if (page == "BatchIDToDBDT") return "batch IDs to D/B/D/T";
  if (page == "JobToDBDT") return "jobs to D/B/D/T";
  if (page == "Options") return "options";
  return page;
}

std::string LevelText(const std::string& level) {
  if (level.empty()) return "none";
  try {
    const int l = StrToInt(level);
    if (l == 0) return "none";
    if (l > 0 && l <= kMaxDBDTLevel) return LowerCase(std::string(DBDTMetadata[l].LevelCaption));
  } catch (const EConvertError&) {
  }
  return level;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string WhatChanged(const TMappingChange& c) {
  if (c.Change == "added") return Quoted(c.Item) + " mapped to " + Quoted(c.Value);
  if (c.Change == "changed") return Quoted(c.Item) + " mapped to " + Quoted(c.Value) + " instead of " + Quoted(c.Before);
  if (c.Change == "removed") return Quoted(c.Item) + " no longer mapped to " + Quoted(c.Before);
  if (c.Change == "level")
    return "the D/B/D/T level set to " + LevelText(c.Value) + (c.Before.empty() ? "" : " (was " + LevelText(c.Before) + ")");
  if (c.Change == "option")
    return c.Item + " set to " + Quoted(c.Value) + (c.Before.empty() ? "" : " (was " + Quoted(c.Before) + ")");
  return c.Change + " " + Quoted(c.Item);
}

std::string Named(const char* what, const std::string& number, const std::string& name, int32_t internal) {
  std::string text = std::string(what) + " " + (number.empty() ? "#" + std::to_string(internal) : number);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

}  // namespace

std::vector<TMappingChange> ReadMappingHistory(TPgConnection& connection, const std::string& client,
                                               const std::optional<std::string>& company) {
  const TPgResult rows = connection.Exec(kHistoryOf, {client, company});
  std::vector<TMappingChange> changes;
  for (int i = 0; i < rows.Rows(); ++i) {
    TMappingChange c;
    c.When = rows.Text(i, 0);
    c.Server = rows.Text(i, 1);
    c.ClNbr = static_cast<int32_t>(rows.Integer(i, 2));
    c.CoNbr = static_cast<int32_t>(rows.Integer(i, 3));
    c.ClientNumber = rows.Text(i, 4);
    c.ClientName = rows.Text(i, 5);
    c.CompanyNumber = rows.Text(i, 6);
    c.CompanyName = rows.Text(i, 7);
    c.Page = rows.Text(i, 8);
    c.Change = rows.Text(i, 9);
    c.Item = rows.Text(i, 10);
    c.Value = rows.Text(i, 11);
    c.Before = rows.Text(i, 12);
    c.OsUser = rows.Text(i, 13);
    c.Computer = rows.Text(i, 14);
    c.Role = rows.Text(i, 15);
    changes.push_back(std::move(c));
  }
  return changes;
}

std::string MappingChangeText(const TMappingChange& c) {
  std::string place = Named("client", c.ClientNumber, "", c.ClNbr);
  if (c.CoNbr != 0) place += ", " + Named("company", c.CompanyNumber, c.CompanyName, c.CoNbr);
  return Format("%s %s on %s (role %s): %s, %s: %s",
                {c.When, c.OsUser.empty() ? "someone" : c.OsUser, c.Computer.empty() ? "an unknown computer" : c.Computer,
                 c.Role, place, PageText(c.Page), WhatChanged(c)});
}

std::string KnownCompanyText(TPgConnection& connection, const std::string& server, int32_t clNbr, int32_t coNbr) {
  const TPgResult client = connection.Exec(
      "SELECT client_number, client_name FROM tavlora.mapping_history WHERE server = $1 AND cl_nbr = $2 AND "
      "client_number <> '' ORDER BY id DESC LIMIT 1",
      {server, std::to_string(clNbr)});
  std::string text = client.Rows() > 0 ? Named("client", client.Text(0, 0), client.Text(0, 1), clNbr)
                                       : Named("client", "", "", clNbr);
  if (coNbr == 0) return text;
  const TPgResult company = connection.Exec(
      "SELECT company_number, company_name FROM tavlora.mapping_history WHERE server = $1 AND cl_nbr = $2 AND "
      "co_nbr = $3 AND company_number <> '' ORDER BY id DESC LIMIT 1",
      {server, std::to_string(clNbr), std::to_string(coNbr)});
  return text + ", " + (company.Rows() > 0 ? Named("company", company.Text(0, 0), company.Text(0, 1), coNbr)
                                           : Named("company", "", "", coNbr));
}

}  // namespace tai
