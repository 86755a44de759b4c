// A mapping page's text (its match table's data packet) as the team
// database keeps it: one row a match, so that two programs that change the
// same page change only the matches they changed. A match is known by its
// left row's key (each left row takes part in one match at most) and the
// right row's key; it carries the texts an operator reads it by and the
// match table's row itself, as a data packet of one row.
#pragma once

#include <string>
#include <vector>

#include "app/team/mappingstore.h"

namespace tai {

struct TMatchRow {
  std::string LeftKey;   // the left row's key values, separated by "\x1f"
  std::string RightKey;  // the right row's
  std::string LeftText;  // the left row's display values, separated by blanks ("Overtime Hours")
  std::string RightText;  // "E02 Overtime"
  std::string Packet;    // the match: a data packet of one row

  bool SameMatch(const TMatchRow& other) const { return LeftKey == other.LeftKey && RightKey == other.RightKey; }
};

struct TMatchTable {
  // A D/B/D/T page's level (0: the page maps to no level, "NONE"); 0 for
  // the other pages.
  int Level = 0;
  std::string Format;  // the match table without rows; empty for "NONE"
  std::vector<TMatchRow> Rows;
};

// The page's text in rows. Raises EMappingStoreError for a text that does
// not read as the page's match table.
TMatchTable SplitMatchTable(TMappingPageKind page, const std::string& text);
// The page's text from its format and the rows' packets, in their order
// ("NONE" for a D/B/D/T page at level 0).
std::string JoinMatchTable(TMappingPageKind page, int level, const std::string& format,
                           const std::vector<std::string>& packets);

// Whether the page is a D/B/D/T page (it has a level, and each right row
// takes part in one match at most, too).
bool IsDBDTPage(TMappingPageKind page);
// How the team database names a page: "ED", "Job", "BatchIDToDBDT",
// "JobToDBDT".
const char* MappingPageName(TMappingPageKind page);

}  // namespace tai
