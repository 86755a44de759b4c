#include "common/binder/textsimilarity.h"

#include <algorithm>
#include <cctype>

#include "common/binder/matchtokens.h"

namespace tai {

namespace {

// What a multiplier ("1.5x") weighs: the rate of an overtime code says
// little about which pay it is.
constexpr double kMultiplierWeight = 0.3;
// The quality of the kinds of evidence below "the same".
constexpr double kAbbreviationQuality = 0.85;
constexpr double kSpellingQuality = 0.85;
// An abbreviation is at least this long.
constexpr size_t kMinAbbreviation = 3;
// A slip of the keyboard is looked for only in words this long.
constexpr size_t kMinSpellingLength = 6;
// The terms of a phrase are at most this many words.
constexpr size_t kMaxTermWords = 4;

bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y'; }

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

// The letters of a word in order keeping its first, mostly its consonants
// ("hstss", "dlvry", "mgr").
bool IsSkeleton(const std::string& shorter, const std::string& longer) {
  if (Vowels(shorter, 1) > std::max<size_t>(1, shorter.size() / 3)) return false;
  if (!IsSubsequence(shorter, longer)) return false;
  const size_t consonants = longer.size() - Vowels(longer);
  return 5 * shorter.size() >= 2 * consonants;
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

TComparedWord Word(const std::string& term, const TMatchDictionary& dictionary) {
  return {WithoutBlanks(term), dictionary.ConceptOf(term), dictionary.WeightOf(term)};
}

// Whether a word abbreviates one of the single-word terms of a meaning.
bool AbbreviatesTermOf(const std::string& word, int meaning, const TMatchDictionary& dictionary) {
  if (meaning < 0) return false;
  for (const std::string& term : dictionary.ConceptTerms(meaning))
    if (term.find(' ') == std::string::npos && IsAbbreviation(word, term)) return true;
  return false;
}

// The words of a text and, written together, each two that follow each
// other ("take out" is also "takeout").
struct TWordPieces {
  const std::vector<TComparedWord>& Words;
  std::vector<TComparedWord> Pairs;  // Pairs[i]: Words[i] and Words[i + 1]
};

TWordPieces Pieces(const std::vector<TComparedWord>& words, const TMatchDictionary& dictionary) {
  TWordPieces pieces{words, {}};
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string text = words[i].Text + words[i + 1].Text;
    pieces.Pairs.push_back({text, dictionary.ConceptOf(text), std::max(words[i].Weight, words[i + 1].Weight)});
  }
  return pieces;
}

// Accounts for each word of `from` with its best match in `to` (one word,
// or two written together); raises the coverage of both sides.
void Cover(const TWordPieces& from, const TWordPieces& to, std::vector<double>& fromCover, std::vector<double>& toCover,
           TMatchReason& reason, const TMatchDictionary& dictionary) {
  const auto note = [&](const TWordMatch& match) {
    if (match.Quality > 0.0 && static_cast<int>(match.Reason) > static_cast<int>(reason)) reason = match.Reason;
  };
  for (size_t i = 0; i < from.Words.size(); ++i) {
    TWordMatch best;
    size_t bestAt = 0;
    bool pair = false;
    for (size_t j = 0; j < to.Words.size(); ++j) {
      const TWordMatch match = MatchWords(from.Words[i], to.Words[j], dictionary);
      if (match.Quality > best.Quality) best = match, bestAt = j, pair = false;
    }
    for (size_t j = 0; j < to.Pairs.size(); ++j) {
      const TWordMatch match = MatchWords(from.Words[i], to.Pairs[j], dictionary);
      if (match.Quality > best.Quality) best = match, bestAt = j, pair = true;
    }
    if (best.Quality <= 0.0) continue;
    note(best);
    fromCover[i] = std::max(fromCover[i], best.Quality);
    toCover[bestAt] = std::max(toCover[bestAt], best.Quality);
    if (pair) toCover[bestAt + 1] = std::max(toCover[bestAt + 1], best.Quality);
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

TWordMatch MatchWords(const TComparedWord& a, const TComparedWord& b, const TMatchDictionary& dictionary) {
  if (a.Text == b.Text) return {1.0, TMatchReason::Equal};
  if (a.Concept >= 0 && a.Concept == b.Concept) return {1.0, TMatchReason::Synonym};
  if (IsAbbreviation(a.Text, b.Text)) return {kAbbreviationQuality, TMatchReason::Abbreviation};
  if (AbbreviatesTermOf(a.Text, b.Concept, dictionary) || AbbreviatesTermOf(b.Text, a.Concept, dictionary))
    return {kAbbreviationQuality, TMatchReason::Abbreviation};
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

TTextMatch MatchTexts(const TComparedText& a, const TComparedText& b, const TMatchDictionary& dictionary) {
  if (!a.Identifier.empty() || !b.Identifier.empty()) {
    if (a.Identifier == b.Identifier) return {1.0, TMatchReason::Equal};
    return {};
  }
  if (!a.HasWords() || !b.HasWords()) return {};
  const TWordPieces aPieces = Pieces(a.Words, dictionary);
  const TWordPieces bPieces = Pieces(b.Words, dictionary);
  std::vector<double> aCover(a.Words.size(), 0.0);
  std::vector<double> bCover(b.Words.size(), 0.0);
  TMatchReason reason = TMatchReason::None;
  Cover(aPieces, bPieces, aCover, bCover, reason, dictionary);
  Cover(bPieces, aPieces, bCover, aCover, reason, dictionary);

  double covered = 0.0, total = 0.0;
  bool aContent = false, bContent = false;
  for (size_t i = 0; i < a.Words.size(); ++i) {
    covered += a.Words[i].Weight * aCover[i];
    total += a.Words[i].Weight;
    aContent = aContent || (aCover[i] > 0.0 && a.Words[i].Weight >= 1.0);
  }
  for (size_t j = 0; j < b.Words.size(); ++j) {
    covered += b.Words[j].Weight * bCover[j];
    total += b.Words[j].Weight;
    bContent = bContent || (bCover[j] > 0.0 && b.Words[j].Weight >= 1.0);
  }
  if (!aContent || !bContent) return {};
  return {covered / total, reason};
}

double TextSimilarity(std::string_view a, std::string_view b) {
  const auto dictionary = MatchDictionary();
  const TComparedText first = CompareText(a, *dictionary);
  const TComparedText second = CompareText(b, *dictionary);
  if (first.Numbers != second.Numbers) return 0.0;
  return MatchTexts(first, second, *dictionary).Score;
}

}  // namespace tai
