/*
 * Derives the match table's column names from a side's field lists by prefixing each name.
 */
#include "common/binder/bindingdesc.h"

#include "common/base/strutils.h"

namespace tai {

// "LEFT_" with "CODE;NAME" gives "LEFT_CODE;LEFT_NAME".
std::string PrefixFieldNames(const std::string& prefix, const std::string& names) {
  std::string result;
  bool first = true;
  for (const std::string& name : SplitString(names, ';')) {
    if (!first) result += ';';
    result += prefix + name;
    first = false;
  }
  return result;
}

TBoundTableDescAdapter::TBoundTableDescAdapter(const std::string& prefix, const TBoundTableDesc& desc)
    : desc_(desc), prefix_(prefix), prefixedKeyFields_(PrefixFieldNames(prefix, desc.KeyFields)) {}

std::string TBoundTableDescAdapter::AllFields() const { return desc_.DisplayFields + ";" + desc_.KeyFields; }

// Keeps the order of AllFields, so values read by one list can be written by the other, position
// by position.
std::string TBoundTableDescAdapter::PrefixedAllFields() const { return PrefixFieldNames(prefix_, AllFields()); }

}  // namespace tai
