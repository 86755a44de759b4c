// The description of a binding: the left side (Aloha codes), the right side
// (the company's codes) and how the match grid shows them. Each mapping page
// declares one. Field lists are ";"-separated.
#pragma once

#include <string>

namespace tai {

// One side of a binding.
struct TBoundTableDesc {
  std::string Caption;  // above this side's grid; not empty
  // Each row takes part in at most one match: matched rows are hidden from
  // this side's bound table, and lookups by this side's key give one value.
  bool Unique = false;
  std::string KeyFields;      // the source fields that identify a row; not empty
  std::string DisplayFields;  // shown in the grids and copied into match rows; not empty
};

struct TBindingDesc {
  std::string Name;     // e.g. "EDCodeBinding"; the first line of a matcher's dump
  std::string Caption;  // above the match grid; not empty
  TBoundTableDesc Left;
  TBoundTableDesc Right;
  // Object text of additional fields placed first in a new match table;
  // empty in every binding of this program (and only the empty form is
  // supported).
  std::string ExtraFields;
  // A "Y"/"N" match-table field the match grid shows as a check box; empty
  // in every binding of this program.
  std::string FlagField;
  // The match grid shows only the display columns of each side.
  bool HideKeyColumns = true;
};

// Every name of a ";"-separated list with the prefix, rejoined with ";".
std::string PrefixFieldNames(const std::string& prefix, const std::string& names);

// A side's description with its match-table column prefix.
class TBoundTableDescAdapter {
 public:
  TBoundTableDescAdapter(const std::string& prefix, const TBoundTableDesc& desc);

  const TBoundTableDesc& Desc() const { return desc_; }
  const std::string& Prefix() const { return prefix_; }
  const std::string& PrefixedKeyFields() const { return prefixedKeyFields_; }
  // DisplayFields, then KeyFields (a name in both lists occurs twice).
  std::string AllFields() const;
  std::string PrefixedAllFields() const;

 private:
  TBoundTableDesc desc_;
  std::string prefix_;
  std::string prefixedKeyFields_;
};

// The column prefixes of the match table.
inline constexpr const char* kLeftPrefix = "LEFT_";
inline constexpr const char* kRightPrefix = "RIGHT_";

}  // namespace tai
