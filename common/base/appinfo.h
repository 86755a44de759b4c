// The program's name as the operator sees it.
#pragma once

namespace tai {

inline constexpr const char* kApplicationTitle = "Tavlora Aloha Import";

}  // namespace tai
