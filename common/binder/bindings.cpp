#include "common/binder/bindings.h"

#include <string>
#include <vector>

#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/data/dataset.h"
#include "common/binder/dbdtmetadata.h"

namespace tai {

const TBindingDesc EDCodeBinding = {
    "EDCodeBinding",
    "Aloha field names mapped to Tavlora E/D Codes",
    {"Aloha field names", true, "CODE", "DESCRIPTION"},
    {"Tavlora company E/Ds", false, "CUSTOM_E_D_CODE_NUMBER", "CUSTOM_E_D_CODE_NUMBER;DESCRIPTION"},
    "",
    "",
    true,
};

const TBindingDesc JobsBinding = {
    "JobsBinding",
    "Mapped Job Codes",
    {"Aloha Job Codes", true, "CODE", "CODE"},
    {"Tavlora Company Jobs", false, "DESCRIPTION", "DESCRIPTION;TRUE_DESCRIPTION"},
    "",
    "",
    true,
};

const TBindingDesc DBDTBinding = {
    "DBDTBinding", "", {"Aloha Batch IDs", true, "CODE", "CODE"}, {"", true, "", ""}, "", "", true,
};

const TBindingDesc JobToDBDTBinding = {
    "JobToDBDTBinding", "", {"Aloha jobs", true, "CODE", "CODE"}, {"", true, "", ""}, "", "", true,
};

TBindingDesc DBDTBindingAtLevel(const TBindingDesc& desc, int level) {
  KwAssert(level >= 1 && level <= kMaxDBDTLevel);
  // The description is recognised by name alone, so a copy already completed for another level is
  // accepted and its blanks are simply overwritten.
  const bool batchIds = desc.Name == DBDTBinding.Name;
  KwAssert(batchIds || desc.Name == JobToDBDTBinding.Name);

  std::vector<std::string> keys, display;
  // Starts at 1 to leave out the company. Level 2 gives the keys
  // CUSTOM_DIVISION_NUMBER;CUSTOM_BRANCH_NUMBER, and the display list follows each number with its
  // name field.
  for (int l = 1; l <= level; ++l) {
    keys.emplace_back(DBDTMetadata[l].NumberField);
    display.emplace_back(DBDTMetadata[l].NumberField);
    display.emplace_back(DBDTMetadata[l].NameField);
  }
  const std::string levelName(DBDTMetadata[level].LevelCaption);

  TBindingDesc result = desc;
  result.Right.KeyFields = JoinStrings(keys, ";");
  result.Right.DisplayFields = JoinStrings(display, ";");
  result.Right.Caption = "Tavlora " + Pluralize(levelName);
  // The level name keeps its capital after "Aloha Batch IDs" but is lowered after "Aloha jobs".
  result.Caption = batchIds ? "Aloha Batch IDs mapped to Tavlora " + Pluralize(levelName)
                            : "Aloha jobs mapped to Tavlora " + Pluralize(LowerCase(levelName));
  return result;
}

std::optional<int> DBDTLevelOfText(const std::string& text) {
  if (text == kNoDBDTMapping) return 0;
  TDataSet table;
  try {
    table.LoadFromString(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  for (int level = kMaxDBDTLevel; level >= 1; --level)
    if (table.FindField(std::string(kRightPrefix) + std::string(DBDTMetadata[level].NumberField)) != nullptr)
      return level;
  return std::nullopt;
}

}  // namespace tai
