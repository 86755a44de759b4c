// How alike two texts read, as a careful clerk reads them: word by word,
// each word of either text accounted for by a word of the other that is the
// same, means the same (matchdictionary.h), abbreviates it (a start of the
// word, or its letters in order keeping its first: "SVR" for "server",
// "CTRNG" for "catering"), or differs by one slip of the keyboard; words
// written together or apart ("TAKEOUT", "Take Out") are one. What a word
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
  int Concept = -1;   // the meaning it stands for in the dictionary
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

struct TTextMatch {
  double Score = 0.0;  // 0 (nothing in common) to 1 (the same words)
  TMatchReason Reason = TMatchReason::None;
};

// How alike the words of two texts are: each word of either text counts
// with its best match in the other, weighted, over the weight of both. Two
// texts that share no word of full weight do not match. Identifiers match
// only themselves.
TTextMatch MatchTexts(const TComparedText& a, const TComparedText& b, const TMatchDictionary& dictionary);

// MatchTexts of two texts with the program's dictionary, 0 unless their
// numbers are the same.
double TextSimilarity(std::string_view a, std::string_view b);

}  // namespace tai
