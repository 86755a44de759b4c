// How alike two texts read, as a careful clerk reads them: word by word,
// each word of either text accounted for by a word of the other that is the
// same, means the same (matchdictionary.h), abbreviates it (a start of the
// word, or its letters in order keeping its first: "SVR" for "server",
// "CTRNG" for "catering"; a word of the dictionary abbreviates nothing:
// "COOK" is never "Cookie"), or differs by one slip of the keyboard; words
// written together or apart ("TAKEOUT", "Take Out") are one, and so are
// initials and the words they begin ("IRD", "In Room Dining"). What a word
// weighs decides how much an unaccounted word costs: "Regular Hours" is
// "Regular", while "Cash Tips" is not "Cash Tips Deduction". Numbers are
// not compared here: a row's numbers are its identity (textautomapper.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/binder/matchdictionary.h"

namespace tai {

// Why two texts were found alike, from the strongest evidence to the
// weakest: the evidence a match rests on is the weakest it used.
enum class TMatchReason { None, Learned, Equal, Synonym, Spelling, Abbreviation };

// How the log says it: "equal", "abbreviation", ...
const char* MatchReasonText(TMatchReason reason);

struct TComparedWord {
  std::string Text;   // the word, or a term of several words written together
  int Meaning = -1;   // the meaning it stands for in the dictionary
  double Weight = 1.0;
};

struct TComparedText {
  std::vector<TComparedWord> Words;
  std::vector<std::string> Numbers;  // ascending, each once
  std::string Identifier;           // "e7" for "E07": the text is one

  bool HasWords() const { return !Words.empty(); }
};

TComparedText CompareText(std::string_view text, const TMatchDictionary& dictionary);

struct TWordMatch {
  double Quality = 0.0;  // 0 (not alike) to 1 (the same)
  TMatchReason Reason = TMatchReason::None;
};

TWordMatch MatchWords(const TComparedWord& a, const TComparedWord& b, const TMatchDictionary& dictionary);

// Whether the shorter word abbreviates the longer one (either order).
bool IsAbbreviation(const std::string& a, const std::string& b);

// Whether a word is two words abbreviated and run together ("prvdin" for
// "private" "dining", "barbck" for "bar" "back"): a start that is the first
// word or abbreviates it, then the rest, which is the second or abbreviates
// it, each at least three letters.
bool AbbreviatesTwoWords(const std::string& word, const std::string& first, const std::string& second);

struct TTextMatch {
  double Score = 0.0;  // 0 (nothing in common) to 1 (the same words)
  TMatchReason Reason = TMatchReason::None;
  // Every word of full weight of the right text is accounted for.
  bool Whole = false;
  // The right text's last word of full weight (what it names: "Manager" in
  // "Shift Manager", "Commission" in "Sales Commission") is accounted for.
  bool HeadMatched = false;
  // The weight of the words of both texts that the score is over.
  double Weight = 0.0;
};

// How alike a left text and an offered right text are: each word of either
// counts with its best match in the other, weighted, over the weight of both
// (a word of full weight that only the right text has counts half: it is
// more often a modifier, "Restaurant Host", than another thing). Two texts
// that share no word of full weight do not match. Identifiers match only
// themselves.
TTextMatch MatchTexts(const TComparedText& left, const TComparedText& right, const TMatchDictionary& dictionary);

// The match with `count` numbers of the right text that the left text lacks
// counted against it, each as a word of full weight that only the right
// text has ("Cook Level 1" for "COOK").
TTextMatch WithNumbersUnaccounted(TTextMatch match, size_t count);

// MatchTexts of two texts with the program's dictionary, 0 unless their
// numbers are the same.
double TextSimilarity(std::string_view a, std::string_view b);

}  // namespace tai
