// The bindings of the four mapping pages. Each Aloha code (the left side)
// maps to one target. An E/D code or a job may receive several Aloha codes;
// a D/B/D/T combination is matched to at most one batch ID or job.
#pragma once

#include <optional>
#include <string>

#include "common/binder/bindingdesc.h"

namespace tai {

// Aloha amount fields (CODE, DESCRIPTION) to the company's E/D codes
// (CUSTOM_E_D_CODE_NUMBER, DESCRIPTION).
extern const TBindingDesc EDCodeBinding;
// Aloha job codes (CODE) to the company's jobs (DESCRIPTION,
// TRUE_DESCRIPTION).
extern const TBindingDesc JobsBinding;
// Aloha batch IDs (CODE) to D/B/D/T combinations, and Aloha job codes
// (CODE) to D/B/D/T combinations. The right side's key and display fields
// and the captions that name the level are empty here: DBDTBindingAtLevel
// fills them.
extern const TBindingDesc DBDTBinding;
extern const TBindingDesc JobToDBDTBinding;

// DBDTBinding or JobToDBDTBinding completed for a level from 1 (division)
// to 4 (team): the right side is keyed by the number fields of levels
// 1..level and shows each level's number and name. Another level or
// description is an EAssertionFailed.
TBindingDesc DBDTBindingAtLevel(const TBindingDesc& desc, int level);

// The text a D/B/D/T page stores when it maps to no level.
inline constexpr const char* kNoDBDTMapping = "NONE";

// The D/B/D/T level of a stored text: 0 for "NONE", else the deepest level
// whose "RIGHT_" number field the text's table has; none for a text that
// cannot be loaded or has no such field.
std::optional<int> DBDTLevelOfText(const std::string& text);

}  // namespace tai
