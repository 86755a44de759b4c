/*
 * Turns "same:", "weak:" and "strong:" lines into groups of terms with one meaning and into
 * weights, and keeps one such dictionary for the whole program. AddRules normalises each term with
 * Term, hands "same" lines to AddSame and sets weights itself; both index terms through NoteTerm.
 * MatchDictionary builds the dictionary on first use and shares it read-only. SetMatchWordsFile
 * only drops it, so the next caller has the rules read again while earlier callers keep the one
 * they hold.
 */
#include "common/binder/matchdictionary.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "common/base/commonfunctions.h"
#include "common/base/strutils.h"
#include "common/binder/matchtokens.h"

namespace tai {

namespace {

// A term as compared: its words joined by blanks; empty when it has a
// number (numbers are identities, never synonyms).
std::string Term(std::string_view text) {
  std::string term;
  for (const TMatchToken& token : MatchTokens(text)) {
    if (token.Kind != TMatchTokenKind::Word) return {};
    if (!term.empty()) term += ' ';
    term += token.Text;
  }
  return term;
}

std::vector<std::string> SplitTerms(std::string_view list) {
  std::vector<std::string> terms;
  std::string item;
  std::istringstream in{std::string(list)};
  while (std::getline(in, item, ',')) {
    item = Trim(item);
    if (!item.empty()) terms.push_back(item);
  }
  return terms;
}

}  // namespace

// The term must not be empty, since its first character picks the list. A term of several words is
// filed under each shorter run of its leading words: "point of sale" under "point" and "point of",
// but not under itself.
void TMatchDictionary::NoteTerm(const std::string& term) {
  size_t blank = term.find(' ');
  if (blank == std::string::npos) {
    std::vector<std::string>& terms = wordTerms_[term[0]];
    if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(term);
    return;
  }
  for (; blank != std::string::npos; blank = term.find(' ', blank + 1)) ++termStarts_[term.substr(0, blank)];
}

void TMatchDictionary::AddSame(const std::vector<std::string>& terms) {
  // Terms already known bring their whole meaning along.
  std::set<int> joined;
  for (const std::string& term : terms) {
    const auto known = meaning_.find(term);
    if (known != meaning_.end()) joined.insert(known->second);
  }
  // The lowest known number wins, as the set is ordered; a new meaning takes the index that
  // emplace_back fills next. With hour and hr as meaning 0 and hrs and hours as meaning 1, the
  // line "hr, hrs" moves both terms of 1 into 0.
  int target = joined.empty() ? static_cast<int>(meanings_.size()) : *joined.begin();
  if (joined.empty()) meanings_.emplace_back();
  for (const int other : joined) {
    if (other == target) continue;
    for (const std::string& term : meanings_[other]) {
      meaning_[term] = target;
      meanings_[target].push_back(term);
    }
    // Emptied, not erased: meaning_ holds indexes into meanings_, and erasing would shift those of
    // later meanings.
    meanings_[other].clear();
  }
  for (const std::string& term : terms) {
    // Skips terms that were there before or came along in the merge, and a term named twice on the
    // line.
    if (meaning_.count(term) != 0 && meaning_[term] == target) continue;
    meaning_[term] = target;
    meanings_[target].push_back(term);
    NoteTerm(term);
  }
}

void TMatchDictionary::AddRules(std::string_view text, const std::string& source, std::vector<std::string>& problems) {
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string rule = Trim(line);
    if (rule.empty() || rule[0] == '#') continue;
    const auto problem = [&](const std::string& what) {
      problems.push_back(source + ", line " + std::to_string(number) + ": " + what);
    };
    const size_t colon = rule.find(':');
    // Without a colon the kind stays empty and fails the check below, so the substr after it runs
    // only with a real position.
    const std::string kind = colon == std::string::npos ? "" : LowerCase(Trim(rule.substr(0, colon)));
    if (kind != "same" && kind != "weak" && kind != "strong") {
      problem("a rule starts with \"same:\", \"weak:\" or \"strong:\"");
      continue;
    }
    std::vector<std::string> terms;
    bool badTerm = false;
    for (const std::string& item : SplitTerms(rule.substr(colon + 1))) {
      std::string term = Term(item);
      if (term.empty()) {
        problem("\"" + item + "\" is not a term of words (numbers are never read alike)");
        badTerm = true;
        continue;
      }
      terms.push_back(std::move(term));
    }
    // "same: hour, 12" has had its number reported and leaves one term; stopping here spares a
    // second message about needing two. "same: hour, hr, 12" still joins its two good terms.
    if (badTerm && terms.size() < 2) continue;
    if (kind == "same") {
      if (terms.size() < 2) {
        problem("\"same:\" needs two terms or more, separated by commas");
        continue;
      }
      AddSame(terms);
      continue;
    }
    if (terms.empty()) {
      problem("\"" + kind + ":\" names no word");
      continue;
    }
    for (const std::string& term : terms) {
      // A later rule for the same term replaces the weight, so a file read after the built-in
      // rules can change what they gave. "same" lines, in contrast, only join.
      weight_[term] = kind == "weak" ? kWeakWordWeight : kStrongWordWeight;
      NoteTerm(term);
    }
  }
}

int TMatchDictionary::MeaningOf(const std::string& term) const {
  const auto found = meaning_.find(term);
  return found == meaning_.end() ? -1 : found->second;
}

double TMatchDictionary::WeightOf(const std::string& term) const {
  const auto found = weight_.find(term);
  if (found != weight_.end()) return found->second;
  // A term weighs what another term of its meaning was given ("hrs" as "hour").
  const int meaning = MeaningOf(term);
  if (meaning >= 0)
    for (const std::string& other : meanings_[meaning]) {
      const auto given = weight_.find(other);
      if (given != weight_.end()) return given->second;
    }
  return 1.0;
}

const std::vector<std::string>& TMatchDictionary::WordTermsStartingWith(char letter) const {
  static const std::vector<std::string> none;
  const auto found = wordTerms_.find(letter);
  return found == wordTerms_.end() ? none : found->second;
}

namespace {

// Lock guards the other members; a null Dictionary means that the rules, and with them Problems,
// are still to be read.
struct TLoadedDictionary {
  std::mutex Lock;
  std::string File;
  std::shared_ptr<const TMatchDictionary> Dictionary;
  std::vector<std::string> Problems;
};

TLoadedDictionary& Loaded() {
  static TLoadedDictionary loaded;
  return loaded;
}

// The caller holds Lock. Both results are built aside and moved in at the end, so an exception
// while reading leaves Dictionary null and the next call tries again.
void Load(TLoadedDictionary& loaded) {
  auto dictionary = std::make_shared<TMatchDictionary>();
  std::vector<std::string> problems;
  dictionary->AddRules(BuiltinMatchWords(), "automap-words.txt", problems);
  if (!loaded.File.empty()) {
    std::ifstream in(PathFromUtf8(loaded.File), std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      if (in.bad()) problems.push_back(loaded.File + " cannot be read");
      else dictionary->AddRules(text.str(), loaded.File, problems);
    }
  }
  loaded.Dictionary = std::move(dictionary);
  loaded.Problems = std::move(problems);
}

}  // namespace

std::shared_ptr<const TMatchDictionary> MatchDictionary() {
  TLoadedDictionary& loaded = Loaded();
  std::lock_guard<std::mutex> guard(loaded.Lock);
  if (!loaded.Dictionary) Load(loaded);
  return loaded.Dictionary;
}

std::vector<std::string> MatchDictionaryProblems() {
  TLoadedDictionary& loaded = Loaded();
  std::lock_guard<std::mutex> guard(loaded.Lock);
  if (!loaded.Dictionary) Load(loaded);
  return loaded.Problems;
}

void SetMatchWordsFile(const std::string& path) {
  TLoadedDictionary& loaded = Loaded();
  std::lock_guard<std::mutex> guard(loaded.Lock);
  loaded.File = path;
  // The old Problems stay until the next load, but MatchDictionaryProblems does not return them,
  // as it loads first when Dictionary is null.
  loaded.Dictionary.reset();
}

std::string MatchWordsFile() {
  TLoadedDictionary& loaded = Loaded();
  std::lock_guard<std::mutex> guard(loaded.Lock);
  return loaded.File;
}

}  // namespace tai
