// How alike two texts read, as people read them: letter case, blanks and
// punctuation do not count, numbers count as numbers ("SERVER 1", "Server1"
// and "server 01" are the same), a few payroll abbreviations are read in
// full ("Hrs", "OT", "Reg", "CC"; "Charge" tips are credit card tips), and
// words that differ by a typo or an abbreviation still count for much of a
// match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tai {

// The words of a text as compared: lower case, split at blanks,
// punctuation and between letters and digits; numbers without leading
// zeros; the abbreviations read in full.
std::vector<std::string> ComparedWords(std::string_view text);

// Whether a compared word is a number.
bool IsNumberWord(const std::string& word);

// How well one compared word stands for another, from 0 to 1: 1 the same,
// 0.8 an abbreviation (a start of at least three letters), less for a typo
// (at most a quarter of the longer word's letters changed), else 0; numbers
// only when equal.
double WordSimilarity(const std::string& a, const std::string& b);

// How alike two lists of compared words are, from 0 (nothing in common) to
// 1 (the same words): each word of either list counts with its best match
// in the other, over the number of words of both.
double WordsSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b);

// WordsSimilarity of the compared words of two texts.
double TextSimilarity(std::string_view a, std::string_view b);

}  // namespace tai
