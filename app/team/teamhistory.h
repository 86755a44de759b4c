// The history of the team's mappings, as the database recorded every
// change of a match, a D/B/D/T level or an option (teamschema.cpp): who made
// it (the operating system's user, the computer, the database role), when,
// for which client and company (with the numbers users see and the names,
// so that reading it needs no payroll server) and what changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/team/pgconnection.h"

namespace tai {

struct TMappingChange {
  std::string When;  // "2024-05-02 14:03:11+02", as the database's clock told it
  std::string Server;
  int32_t ClNbr = 0, CoNbr = 0;  // CoNbr 0: the client's E/D page
  std::string ClientNumber, ClientName, CompanyNumber, CompanyName;  // empty: not known
  std::string Page;    // "ED", "Job", "BatchIDToDBDT", "JobToDBDT", "Options"
  std::string Change;  // "added", "changed", "removed", "level", "option"
  std::string Item;    // the left row as the operator reads it, or the option's name
  std::string Value;   // the right row (the level, the option's value) now; empty when removed
  std::string Before;  // what it was before; empty when added
  std::string OsUser, Computer, Role;
};

// The changes of a client's pages and options, oldest first. `client` is the
// client's number as users see it; a number no change of the history was
// recorded with is taken as the server's internal client number (the pages
// `team share` copied from a PC before any clerk's program named the client
// know only that one). With `company` (read the same way), the changes of
// that company and of its client's E/D page.
std::vector<TMappingChange> ReadMappingHistory(TPgConnection& connection, const std::string& client,
                                               const std::optional<std::string>& company);

// One line: "2024-05-02 14:03:11+02 anna on PC-7 (role anna): client C200,
// E/D codes: "Overtime Hours" mapped to "E02 Overtime"".
std::string MappingChangeText(const TMappingChange& change);

// The numbers users see and the names the history knows of a client and
// company: "client C200 (Heron Restaurant Group), company 101 (Heron
// Grill)"; the internal number ("client #7") where it knows none.
std::string KnownCompanyText(TPgConnection& connection, const std::string& server, int32_t clNbr, int32_t coNbr);

}  // namespace tai
