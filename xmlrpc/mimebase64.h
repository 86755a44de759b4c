// MIME base64 (RFC 2045): the standard alphabet with "=" padding, a CR LF
// after every 76 output characters but none after the last line.
#pragma once

#include <string>
#include <string_view>

namespace tai {

std::string MimeBase64Encode(std::string_view bytes);

// Decodes base64 text. Every character outside the alphabet (line breaks,
// blanks, the "=" padding) is skipped; bits left over at the end are dropped.
std::string MimeBase64Decode(std::string_view text);

}  // namespace tai
