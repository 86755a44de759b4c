// The SHA-256 digest of a byte string, as the import journal records a
// file's content.
#pragma once

#include <string>
#include <string_view>

namespace tai {

// 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace tai
