// The words Auto-map reads alike (automap-words.txt, built into the
// program, and a bureau's own file beside its settings): terms that mean
// the same, words that say little and words that make a code something
// else. Terms are kept as their words (matchtokens.h) joined by blanks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tai {

// What a word weighs in a match: a weak word barely counts, a strong one
// keeps apart texts that differ in it.
inline constexpr double kWeakWordWeight = 0.2;
inline constexpr double kStrongWordWeight = 3.0;

class TMatchDictionary {
 public:
  // Adds the rules of a text in the file's format. A line that is not a
  // rule is not used; each is described in `problems` as
  // "<source>, line N: <what is wrong>".
  void AddRules(std::string_view text, const std::string& source, std::vector<std::string>& problems);

  // The meaning a term stands for (terms of one "same" line share it), or -1.
  int MeaningOf(const std::string& term) const;
  // The terms of a meaning.
  const std::vector<std::string>& MeaningTerms(int meaning) const { return meanings_[meaning]; }
  // 1, or the weight of a weak or strong term.
  double WeightOf(const std::string& term) const;
  // Whether some term of several words starts with these words (joined by
  // blanks), so that a longer term may still follow.
  bool IsTermStart(const std::string& words) const { return termStarts_.count(words) != 0; }
  bool IsTerm(const std::string& term) const { return meaning_.count(term) != 0 || weight_.count(term) != 0; }
  // The terms of one word with this first letter, for abbreviations.
  const std::vector<std::string>& WordTermsStartingWith(char letter) const;

 private:
  void AddSame(const std::vector<std::string>& terms);
  void NoteTerm(const std::string& term);

  std::unordered_map<std::string, int> meaning_;
  std::vector<std::vector<std::string>> meanings_;
  std::unordered_map<std::string, double> weight_;
  std::unordered_map<std::string, int> termStarts_;
  std::unordered_map<char, std::vector<std::string>> wordTerms_;
};

// The program's own rules (automap-words.txt).
const char* BuiltinMatchWords();

// The rules Auto-map uses: the program's, then those of the file named by
// SetMatchWordsFile when it exists. Read once, on first use.
std::shared_ptr<const TMatchDictionary> MatchDictionary();
// Problems found in the bureau's file when the rules were read (for the log).
std::vector<std::string> MatchDictionaryProblems();

// Names the bureau's file (none: the program's rules only) and has the
// rules read again on next use.
void SetMatchWordsFile(const std::string& path);
std::string MatchWordsFile();

}  // namespace tai
