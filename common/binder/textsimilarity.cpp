#include "common/binder/textsimilarity.h"

#include <algorithm>
#include <cctype>

#include "common/binder/matchtokens.h"

namespace tai {

namespace {

// What a multiplier ("1.5x") weighs: the rate of an overtime code says
// little about which pay it is.
constexpr double kMultiplierWeight = 0.1;
// The quality of the kinds of evidence below "the same".
constexpr double kAbbreviationQuality = 0.9;
constexpr double kSpellingQuality = 0.85;
// An abbreviation is at least this long.
constexpr size_t kMinAbbreviation = 3;
// An end of a word this long that an abbreviation keeps written out is a
// word kept whole ("cook" in "lcook"); a shorter one is an ending ("er").
constexpr size_t kMinWrittenEnd = 3;
// A slip of the keyboard is looked for only in words this long.
constexpr size_t kMinSpellingLength = 6;
// The terms of a phrase are at most this many words.
constexpr size_t kMaxTermWords = 4;
// Initials are looked for over at most this many words.
constexpr size_t kMaxInitials = 4;
// What a word of full weight that only the offered (right) text has counts.
constexpr double kOfferedWordWeight = 0.5;

bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y'; }

// A vowel as written, not the "y" that ends a word like a consonant ("dlvry").
bool HasWrittenVowel(std::string_view letters) { return letters.find_first_of("aeiou") != std::string_view::npos; }

std::string WithoutVowels(std::string_view letters) {
  std::string consonants;
  for (const char c : letters)
    if (!IsVowel(c)) consonants += c;
  return consonants;
}

size_t Vowels(std::string_view word, size_t from = 0) {
  size_t count = 0;
  for (size_t i = from; i < word.size(); ++i) count += IsVowel(word[i]) ? 1 : 0;
  return count;
}

// Whether a word is written out, not itself abbreviated ("bartender", not
// "bartnd"): only a written-out word is abbreviated.
bool LooksWrittenOut(const std::string& word) { return 4 * Vowels(word) >= word.size(); }

bool IsSubsequence(const std::string& shorter, const std::string& longer) {
  size_t at = 0;
  for (const char c : shorter) {
    at = longer.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

// The letters of a word in order keeping its first, as the trade writes
// them: a start of the word, then only consonants, then perhaps an end of
// the word ("hstss", "dlvry", "cashr", "lncook"; not "sit" for "straight").
// Before a written-out ending shorter than a word, only vowels drop out: a
// word that keeps its vowels and ending but drops consonants is a word of
// its own ("baker" is not the letters of "barkeeper", nor "server" those of
// "service bartender").
bool IsSkeleton(const std::string& shorter, const std::string& longer) {
  if (!IsSubsequence(shorter, longer)) return false;
  const size_t consonants = longer.size() - Vowels(longer);
  if (5 * shorter.size() < 2 * consonants) return false;
  size_t prefix = 0;
  while (prefix < shorter.size() && shorter[prefix] == longer[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter.size() - prefix && shorter[shorter.size() - 1 - suffix] == longer[longer.size() - 1 - suffix])
    ++suffix;
  const bool writtenEnding =
      suffix < kMinWrittenEnd && HasWrittenVowel(std::string_view(shorter).substr(shorter.size() - suffix));
  // The middle may start later (a shorter start) but never holds a vowel.
  for (size_t start = 1; start <= prefix; ++start) {
    const std::string_view middle = std::string_view(shorter).substr(start, shorter.size() - suffix - start);
    if (std::any_of(middle.begin(), middle.end(), IsVowel)) continue;
    if (!writtenEnding || WithoutVowels(std::string_view(longer).substr(start, longer.size() - suffix - start)) == middle)
      return true;
  }
  return false;
}

// Edits (a letter changed, added, dropped, or two swapped) from a to b, up to 2.
size_t Slips(const std::string& a, const std::string& b) {
  if (a.size() > b.size() + 1 || b.size() > a.size() + 1) return 2;
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return std::min<size_t>(d[a.size()][b.size()], 2);
}

bool IsLetterWord(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string WithoutBlanks(std::string term) {
  std::erase(term, ' ');
  return term;
}

// The singular of a plural that the tokens leave with an "e" ("dishe" for
// "dishes", "gratuitie" for "gratuities"), where the dictionary has it.
std::string DictionarySingular(const std::string& word, const TMatchDictionary& dictionary) {
  if (word.size() < 4 || word.back() != 'e' || dictionary.IsTerm(word)) return word;
  const std::string_view stem(word.data(), word.size() - 1);
  std::string singular;
  if (stem.ends_with('i'))
    singular = std::string(stem.substr(0, stem.size() - 1)) + 'y';
  else if (stem.ends_with('s') || stem.ends_with('x') || stem.ends_with('z') || stem.ends_with("ch") ||
           stem.ends_with("sh"))
    singular = stem;
  return !singular.empty() && dictionary.IsTerm(singular) ? singular : word;
}

TComparedWord Word(const std::string& text, const TMatchDictionary& dictionary) {
  const std::string term = DictionarySingular(text, dictionary);
  return {WithoutBlanks(term), dictionary.MeaningOf(term), dictionary.WeightOf(term)};
}

// Whether a word abbreviates one of the single-word terms of a meaning: is
// a shorter form of it. A term is a whole word, never the shortened form of
// a longer one ("cook" does not abbreviate "cookie", nor "host" "hostel").
bool AbbreviatesTermOf(const std::string& word, int meaning, const TMatchDictionary& dictionary) {
  if (meaning < 0) return false;
  for (const std::string& term : dictionary.MeaningTerms(meaning))
    if (term.find(' ') == std::string::npos && word.size() < term.size() && IsAbbreviation(word, term)) return true;
  return false;
}

// Words of a text taken together: two written as one ("take out" is also
// "takeout"), or the initials of two to four ("IRD" for "In Room Dining").
struct TWordRun {
  TComparedWord Word;
  size_t First = 0;
  size_t Count = 0;
  bool Initials = false;  // matches only a word that is the same
  std::string FirstWord, SecondWord;  // of two words written together
};

std::vector<TWordRun> Runs(const std::vector<TComparedWord>& words, const TMatchDictionary& dictionary) {
  std::vector<TWordRun> runs;
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string text = words[i].Text + words[i + 1].Text;
    runs.push_back({{text, dictionary.MeaningOf(text), std::max(words[i].Weight, words[i + 1].Weight)},
                    i,
                    2,
                    false,
                    words[i].Text,
                    words[i + 1].Text});
    std::string initials(1, words[i].Text[0]);
    for (size_t n = 2; n <= kMaxInitials && i + n <= words.size(); ++n) {
      initials += words[i + n - 1].Text[0];
      runs.push_back({{initials, -1, 1.0}, i, n, true, {}, {}});
    }
  }
  return runs;
}

TWordMatch MatchRun(const TComparedWord& word, const TWordRun& run, const TMatchDictionary& dictionary) {
  if (!run.Initials) {
    const TWordMatch match = MatchWords(word, run.Word, dictionary);
    if (match.Quality > 0.0 || !AbbreviatesTwoWords(word.Text, run.FirstWord, run.SecondWord)) return match;
    return {kAbbreviationQuality, TMatchReason::Abbreviation};
  }
  if (word.Text.size() >= 2 && word.Text == run.Word.Text) return {kAbbreviationQuality, TMatchReason::Abbreviation};
  return {};
}

// Accounts for each word of `from` with its best match in `to` (a word, or
// words taken together); raises the coverage of both sides.
void Cover(const std::vector<TComparedWord>& from, const std::vector<TComparedWord>& to,
           const std::vector<TWordRun>& toRuns, std::vector<double>& fromCover, std::vector<double>& toCover,
           TMatchReason& reason, const TMatchDictionary& dictionary) {
  for (size_t i = 0; i < from.size(); ++i) {
    TWordMatch best;
    size_t first = 0, count = 0;
    for (size_t j = 0; j < to.size(); ++j) {
      const TWordMatch match = MatchWords(from[i], to[j], dictionary);
      if (match.Quality > best.Quality) best = match, first = j, count = 1;
    }
    for (const TWordRun& run : toRuns) {
      const TWordMatch match = MatchRun(from[i], run, dictionary);
      if (match.Quality > best.Quality) best = match, first = run.First, count = run.Count;
    }
    if (best.Quality <= 0.0) continue;
    if (static_cast<int>(best.Reason) > static_cast<int>(reason)) reason = best.Reason;
    fromCover[i] = std::max(fromCover[i], best.Quality);
    for (size_t j = first; j < first + count; ++j) toCover[j] = std::max(toCover[j], best.Quality);
  }
}

}  // namespace

const char* MatchReasonText(TMatchReason reason) {
  switch (reason) {
    case TMatchReason::Learned:
      return "learned from an earlier match";
    case TMatchReason::Equal:
      return "equal";
    case TMatchReason::Synonym:
      return "synonym";
    case TMatchReason::Spelling:
      return "spelling";
    case TMatchReason::Abbreviation:
      return "abbreviation";
    case TMatchReason::None:
      break;
  }
  return "none";
}

bool IsAbbreviation(const std::string& a, const std::string& b) {
  if (a.size() == b.size()) return false;
  const std::string& shorter = a.size() < b.size() ? a : b;
  const std::string& longer = a.size() < b.size() ? b : a;
  if (shorter.size() < kMinAbbreviation || shorter[0] != longer[0]) return false;
  if (!IsLetterWord(shorter) || !IsLetterWord(longer) || !LooksWrittenOut(longer)) return false;
  return longer.compare(0, shorter.size(), shorter) == 0 || IsSkeleton(shorter, longer);
}

bool AbbreviatesTwoWords(const std::string& word, const std::string& first, const std::string& second) {
  if (!IsLetterWord(word) || word.size() < 2 * kMinAbbreviation || word == first + second) return false;
  const auto stands = [](const std::string& part, const std::string& full) {
    return part == full || (part.size() < full.size() && IsAbbreviation(part, full));
  };
  for (size_t split = kMinAbbreviation; split + kMinAbbreviation <= word.size(); ++split)
    if (stands(word.substr(0, split), first) && stands(word.substr(split), second)) return true;
  return false;
}

TWordMatch MatchWords(const TComparedWord& a, const TComparedWord& b, const TMatchDictionary& dictionary) {
  if (a.Text == b.Text) return {1.0, TMatchReason::Equal};
  if (a.Meaning >= 0 && a.Meaning == b.Meaning) return {1.0, TMatchReason::Synonym};
  // A word of the dictionary is that word, not the start of another one or
  // a slip ("credit" does not abbreviate "credit card", "hol" not "hourly").
  const auto known = [](const TComparedWord& word) { return word.Meaning >= 0 || word.Weight != 1.0; };
  if ((!known(a) && AbbreviatesTermOf(a.Text, b.Meaning, dictionary)) ||
      (!known(b) && AbbreviatesTermOf(b.Text, a.Meaning, dictionary)))
    return {kAbbreviationQuality, TMatchReason::Abbreviation};
  const TComparedWord& shorter = a.Text.size() < b.Text.size() ? a : b;
  if (known(shorter)) return {};
  if (IsAbbreviation(a.Text, b.Text)) return {kAbbreviationQuality, TMatchReason::Abbreviation};
  if (a.Text.size() >= kMinSpellingLength && b.Text.size() >= kMinSpellingLength && a.Text[0] == b.Text[0] &&
      IsLetterWord(a.Text) && IsLetterWord(b.Text) && Slips(a.Text, b.Text) == 1)
    return {kSpellingQuality, TMatchReason::Spelling};
  return {};
}

TComparedText CompareText(std::string_view text, const TMatchDictionary& dictionary) {
  TComparedText compared;
  if (IsIdentifierText(text)) {
    compared.Identifier = NormalizedMatchText(text);
    return compared;
  }
  const std::vector<TMatchToken> tokens = MatchTokens(text);
  for (size_t i = 0; i < tokens.size();) {
    const TMatchToken& token = tokens[i];
    if (token.Kind == TMatchTokenKind::Number) {
      compared.Numbers.push_back(token.Text);
      ++i;
      continue;
    }
    if (token.Kind == TMatchTokenKind::Multiplier) {
      compared.Words.push_back({"x" + token.Text, -1, kMultiplierWeight});
      ++i;
      continue;
    }
    // The longest term of the dictionary that starts here, else the word.
    std::string term = token.Text;
    size_t end = i + 1;
    std::string phrase = token.Text;
    for (size_t j = i + 1; j < tokens.size() && j - i < kMaxTermWords; ++j) {
      if (tokens[j].Kind != TMatchTokenKind::Word || !dictionary.IsTermStart(phrase)) break;
      phrase += ' ' + tokens[j].Text;
      if (dictionary.IsTerm(phrase)) {
        term = phrase;
        end = j + 1;
      }
    }
    compared.Words.push_back(Word(term, dictionary));
    i = end;
  }
  std::sort(compared.Numbers.begin(), compared.Numbers.end());
  compared.Numbers.erase(std::unique(compared.Numbers.begin(), compared.Numbers.end()), compared.Numbers.end());
  return compared;
}

TTextMatch MatchTexts(const TComparedText& left, const TComparedText& right, const TMatchDictionary& dictionary) {
  if (!left.Identifier.empty() || !right.Identifier.empty()) {
    if (left.Identifier == right.Identifier) return {1.0, TMatchReason::Equal, false, false, 2.0};
    return {};
  }
  if (!left.HasWords() || !right.HasWords()) return {};
  std::vector<double> leftCover(left.Words.size(), 0.0);
  std::vector<double> rightCover(right.Words.size(), 0.0);
  TMatchReason reason = TMatchReason::None;
  Cover(left.Words, right.Words, Runs(right.Words, dictionary), leftCover, rightCover, reason, dictionary);
  Cover(right.Words, left.Words, Runs(left.Words, dictionary), rightCover, leftCover, reason, dictionary);

  double covered = 0.0, total = 0.0;
  bool leftContent = false, rightContent = false;
  bool whole = true;
  bool headMatched = false;
  for (size_t i = 0; i < left.Words.size(); ++i) {
    covered += left.Words[i].Weight * leftCover[i];
    total += left.Words[i].Weight;
    leftContent = leftContent || (leftCover[i] > 0.0 && left.Words[i].Weight >= 1.0);
  }
  for (size_t j = 0; j < right.Words.size(); ++j) {
    const double weight = right.Words[j].Weight;
    covered += weight * rightCover[j];
    // A word of full weight that only the offered row has (a modifier such
    // as "Restaurant" Host or "Dining" Room) counts against it at half.
    total += rightCover[j] > 0.0 || weight != 1.0 ? weight : kOfferedWordWeight * weight;
    rightContent = rightContent || (rightCover[j] > 0.0 && weight >= 1.0);
    if (weight >= 1.0) {
      whole = whole && rightCover[j] > 0.0;
      headMatched = rightCover[j] > 0.0;
    }
  }
  if (!leftContent || !rightContent) return {};
  return {covered / total, reason, whole, headMatched, total};
}

TTextMatch WithNumbersUnaccounted(TTextMatch match, size_t count) {
  if (match.Score <= 0.0 || count == 0) return match;
  const double covered = match.Score * match.Weight;
  match.Weight += kOfferedWordWeight * static_cast<double>(count);
  match.Score = covered / match.Weight;
  return match;
}

double TextSimilarity(std::string_view a, std::string_view b) {
  const auto dictionary = MatchDictionary();
  const TComparedText first = CompareText(a, *dictionary);
  const TComparedText second = CompareText(b, *dictionary);
  if (first.Numbers != second.Numbers) return 0.0;
  return MatchTexts(first, second, *dictionary).Score;
}

}  // namespace tai
