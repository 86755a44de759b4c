// A matcher built straight from pairs of left key and right key values, as
// the conversion tests and benchmarks need one without a mapping page.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/data/dataset.h"
#include "common/base/strutils.h"
#include "common/binder/bindings.h"
#include "common/binder/matcher.h"

namespace tai::test {

// A matcher over a match table of the binding's key columns.
inline std::shared_ptr<IMatcher> MatcherOf(const TBindingDesc& desc, TFieldType leftType,
                                           const std::vector<std::pair<Variant, Variant>>& matches) {
  TDataSet table;
  const std::string left = std::string(kLeftPrefix) + desc.Left.KeyFields;
  const std::string right = PrefixFieldNames(kRightPrefix, desc.Right.KeyFields);
  table.AddFieldDef(left, leftType, leftType == TFieldType::ftString ? 20 : 0);
  for (const std::string& field : SplitString(right, ';')) table.AddFieldDef(field, TFieldType::ftString, 20);
  table.CreateDataSet();
  for (const auto& [l, r] : matches) {
    table.Append();
    table.FieldByName(left).SetValue(l);
    table.SetFieldValues(right, r);
    table.Post();
  }
  return std::make_shared<TMatcher>(desc, table);
}

}  // namespace tai::test
