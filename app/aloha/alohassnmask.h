// Social security numbers never reach a log in full. These routines mask
// the value of the SSN field (its letters and digits but the last four)
// wherever the parser logs Aloha text, as far as the record layout can be
// read; they never fail.
#pragma once

#include <string>
#include <string_view>

namespace tai {

// "123-45-6789" -> "***-**-6789": every letter or digit but the last four
// becomes "*"; blanks and separators stay.
std::string MaskSsnValue(std::string_view value);

// A logical data record ("B" and its fields) with the SSN field masked.
std::string MaskSsnInRecord(std::string_view record);

// A whole export file's text with the SSN field of every data record masked,
// also where the field is split across lines.
std::string MaskSsnInExportText(std::string_view text);

}  // namespace tai
