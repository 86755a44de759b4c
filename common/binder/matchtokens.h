// The pieces of a code's text as Auto-map compares them: words (lower case,
// a plural "s" taken off), numbers (without leading zeros) and multipliers
// ("1.5", "2x": the rate of an overtime code, not its identity). Letter
// case, blanks and punctuation do not count; letters and digits written
// together are split ("SERVER1" is "server" and 1), except that "401k" stays
// a word and "2nd" is the number 2.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tai {

enum class TMatchTokenKind { Word, Number, Multiplier };

struct TMatchToken {
  TMatchTokenKind Kind;
  std::string Text;

  bool operator==(const TMatchToken&) const = default;
};

std::vector<TMatchToken> MatchTokens(std::string_view text);

// A word as compared: lower case, without a plural "s" ("tips" is "tip",
// "hostess" stays).
std::string WordStem(std::string word);

// Whether a text is an identifier made of a letter and a sequence number
// ("E07", "D-100", "j7"): it names a row of its own list and reads like no
// other text.
bool IsIdentifierText(std::string_view text);

// A text as a match is remembered: its tokens, separated by single blanks
// ("Host 02" and "HOST2" are both "host 2").
std::string NormalizedMatchText(std::string_view text);

}  // namespace tai
