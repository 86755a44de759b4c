// The levels of a company's D/B/D/T structure (division, branch,
// department, team), with the server's table and field names of each.
// Level 0 is the company itself; the mapping pages use levels 1 to 4.
#pragma once

#include <array>
#include <string_view>

namespace tai {

struct TTavCDBDTMetadata {
  std::string_view TableName;
  std::string_view LevelCaption;
  std::string_view NumberField;
  std::string_view NameField;
  std::string_view PrintField;  // empty for the company
};

inline constexpr int kMaxDBDTLevel = 4;

// Indexed by level, 0 (company) to 4 (team).
inline constexpr std::array<TTavCDBDTMetadata, kMaxDBDTLevel + 1> DBDTMetadata = {{
    {"CO", "Company", "CUSTOM_COMPANY_NUMBER", "COMPANY_NAME", ""},
    {"CO_DIVISION", "Division", "CUSTOM_DIVISION_NUMBER", "DIVISION_NAME", "PRINT_DIVISION"},
    {"CO_BRANCH", "Branch", "CUSTOM_BRANCH_NUMBER", "BRANCH_NAME", "PRINT_BRANCH"},
    {"CO_DEPARTMENT", "Department", "CUSTOM_DEPARTMENT_NUMBER", "DEPARTMENT_NAME", "PRINT_DEPARTMENT"},
    {"CO_TEAM", "Team", "CUSTOM_TEAM_NUMBER", "TEAM_NAME", "PRINT_TEAM"},
}};

}  // namespace tai
