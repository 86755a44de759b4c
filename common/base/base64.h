// Base64 (RFC 4648): the standard alphabet with "=" padding. The data
// packets store binary values in it on one line; XML-RPC carries it in MIME
// lines of 76 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tai {

// The bytes in base64; with a line length, a CR LF after every that many
// output characters but none after the last line.
std::string Base64Encode(std::string_view bytes, size_t lineLength = 0);

// The value (0-63) of a character of the alphabet; -1 for every other.
int Base64Digit(char c);

}  // namespace tai
