/*
 * Cuts a text into comparable tokens in two passes. MatchTokens gathers lower-case runs of
 * letters, digits and inner decimal points, and AddRun splits each run where letters and digits
 * meet. NormalizedMatchText joins the tokens again, while IsIdentifierText looks at the raw text
 * alone.
 */
#include "common/binder/matchtokens.h"

#include <cctype>

namespace tai {

namespace {

// The cast matters: the character functions are undefined for negative values, which a plain char
// can hold for bytes above 127.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// "007" becomes "7"; a text of zeros keeps one, so "000" becomes "0" and not an empty token.
std::string WithoutLeadingZeros(const std::string& digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

bool IsOrdinalSuffix(const std::string& letters) {
  return letters == "st" || letters == "nd" || letters == "rd" || letters == "th";
}

// One run of letters and digits (and decimal points between digits).
void AddRun(const std::string& run, std::vector<TMatchToken>& tokens) {
  size_t i = 0;
  while (i < run.size()) {
    if (IsDigit(run[i])) {
      size_t end = i;
      while (end < run.size() && IsDigit(run[end])) ++end;
      bool decimal = false;
      // Takes one decimal point at most: "1.2.3" gives the multiplier "1.2", and then the number
      // "3".
      if (end + 1 < run.size() && run[end] == '.' && IsDigit(run[end + 1])) {
        decimal = true;
        ++end;
        while (end < run.size() && IsDigit(run[end])) ++end;
      }
      std::string number = run.substr(i, end - i);
      size_t lettersEnd = end;
      while (lettersEnd < run.size() && IsLetter(run[lettersEnd])) ++lettersEnd;
      const std::string letters = run.substr(end, lettersEnd - end);
      if (letters == "x" || decimal) {  // a rate: "1.5x", "2x", "1.5"
        // "1.50" becomes "1.5", and "2.0" becomes "2." and then "2". Whole rates skip the
        // trimming, or "10x" would shrink to "1".
        if (decimal) number.erase(number.find_last_not_of('0') + 1);
        if (!number.empty() && number.back() == '.') number.pop_back();
        tokens.push_back({TMatchTokenKind::Multiplier, number});
        // Letters other than "x" stay in the run for the next round: "1.5hr" gives the multiplier
        // "1.5" and the word "hr".
        i = letters == "x" ? lettersEnd : end;
      } else if (IsOrdinalSuffix(letters)) {
        tokens.push_back({TMatchTokenKind::Number, WithoutLeadingZeros(number)});
        i = lettersEnd;
      } else if (letters == "k" && lettersEnd == run.size()) {  // "401k": a plan's name
        tokens.push_back({TMatchTokenKind::Word, number + letters});
        i = lettersEnd;
      } else {
        tokens.push_back({TMatchTokenKind::Number, WithoutLeadingZeros(number)});
        i = end;
      }
      continue;
    }
    if (IsLetter(run[i])) {
      size_t end = i;
      while (end < run.size() && IsLetter(run[end])) ++end;
      tokens.push_back({TMatchTokenKind::Word, WordStem(run.substr(i, end - i))});
      i = end;
      continue;
    }
    ++i;  // a point that is not between digits
  }
}

}  // namespace

std::string WordStem(std::string word) {
  for (char& c : word) c = Lower(c);
  const size_t n = word.size();
  // The length test comes first and keeps the look at the last two letters in range. It also
  // spares short words such as "gas"; the endings "ss", "us" and "is" spare "boss", "bonus" and
  // "basis".
  if (n > 3 && word[n - 1] == 's' && word[n - 2] != 's' && word[n - 2] != 'u' && word[n - 2] != 'i')
    word.pop_back();
  return word;
}

std::vector<TMatchToken> MatchTokens(std::string_view text) {
  std::vector<TMatchToken> tokens;
  std::string run;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool point = c == '.' && !run.empty() && IsDigit(run.back()) && i + 1 < text.size() && IsDigit(text[i + 1]);
    if (IsLetter(c) || IsDigit(c) || point) {
      run += Lower(c);
      continue;
    }
    AddRun(run, tokens);
    run.clear();
  }
  // The last run has no separator after it to flush it; an empty run adds nothing.
  AddRun(run, tokens);
  return tokens;
}

bool IsIdentifierText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  if (end - i < 2 || !IsLetter(text[i])) return false;
  size_t j = i + 1;
  // One separator at most, and digits must follow: "D-100" passes, "D--1", "D-" and "AB12" do not.
  if (j < end && (text[j] == '-' || text[j] == '_' || text[j] == ' ')) ++j;
  if (j >= end) return false;
  for (size_t k = j; k < end; ++k)
    if (!IsDigit(text[k])) return false;
  return true;
}

std::string NormalizedMatchText(std::string_view text) {
  std::string normalized;
  for (const TMatchToken& token : MatchTokens(text)) {
    if (!normalized.empty()) normalized += ' ';
    // The "x" keeps a rate apart from a plain number: "OT 2x" becomes "ot 2x", "OT 2" becomes "ot
    // 2".
    normalized += token.Kind == TMatchTokenKind::Multiplier ? token.Text + "x" : token.Text;
  }
  return normalized;
}

}  // namespace tai
