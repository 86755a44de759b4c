// Small string routines used everywhere: trimming by the platform's rule
// (characters with codes 0-32 are blank), ASCII case folding and
// case-insensitive comparison, splitting and replacing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tai {

inline bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
bool IsBlank(std::string_view s);  // empty or only codes 0-32

std::string LowerCase(std::string_view s);  // ASCII letters only
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive
int CompareText(std::string_view a, std::string_view b);  // <0, 0, >0
bool ContainsText(std::string_view haystack, std::string_view needle);

bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::vector<std::string> SplitString(std::string_view s, char separator);

// Splits text into lines at CR LF, lone CR or lone LF; a final line break
// does not start another line.
std::vector<std::string> SplitLines(std::string_view text);

// The text on one line: every line break (CR LF, CR or LF) becomes a space.
std::string OneLine(std::string_view text);

// Every line break (CR LF, CR or LF) rewritten as CR LF.
std::string NormalizeLineBreaksToCrLf(std::string_view text);

}  // namespace tai
