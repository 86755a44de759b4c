#include "common/binder/textsimilarity.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tai {

namespace {

// Abbreviations read in full, as payroll and point-of-sale texts use them.
const std::map<std::string, std::vector<std::string>, std::less<>>& Abbreviations() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> words = {
      {"hr", {"hours"}},      {"hrs", {"hours"}},         {"hour", {"hours"}},
      {"ot", {"overtime"}},   {"reg", {"regular"}},       {"cc", {"credit", "card"}},
      {"charge", {"credit", "card"}},  // charge tips are tips paid by card
      {"chg", {"credit", "card"}},     {"amt", {"amount"}}, {"tip", {"tips"}},
  };
  return words;
}

void AddWord(std::string word, std::vector<std::string>& words) {
  if (word.empty()) return;
  if (IsNumberWord(word)) {
    const size_t first = word.find_first_not_of('0');
    word = first == std::string::npos ? "0" : word.substr(first);
  }
  const auto full = Abbreviations().find(word);
  if (full == Abbreviations().end()) {
    words.push_back(std::move(word));
    return;
  }
  words.insert(words.end(), full->second.begin(), full->second.end());
}

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

double BestMatch(const std::string& word, const std::vector<std::string>& others) {
  double best = 0.0;
  for (const std::string& other : others) best = std::max(best, WordSimilarity(word, other));
  return best;
}

}  // namespace

bool IsNumberWord(const std::string& word) {
  return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0])) != 0;
}

double WordSimilarity(const std::string& a, const std::string& b) {
  if (a == b) return 1.0;
  if (IsNumberWord(a) || IsNumberWord(b)) return 0.0;  // numbers match only when equal
  const std::string& shorter = a.size() < b.size() ? a : b;
  const std::string& longer = a.size() < b.size() ? b : a;
  if (shorter.size() >= 3 && longer.compare(0, shorter.size(), shorter) == 0) return 0.8;  // an abbreviation
  if (4 * (longer.size() - shorter.size()) > longer.size()) return 0.0;  // too many letters more for a typo
  const double alike = 1.0 - static_cast<double>(EditDistance(a, b)) / static_cast<double>(longer.size());
  return alike >= 0.75 ? alike : 0.0;  // a typo, not another word
}

double WordsSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return 0.0;
  if (a == b) return 1.0;
  double total = 0.0;
  for (const std::string& word : a) total += BestMatch(word, b);
  for (const std::string& word : b) total += BestMatch(word, a);
  return total / static_cast<double>(a.size() + b.size());
}

std::vector<std::string> ComparedWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char raw : text) {
    const auto c = static_cast<unsigned char>(raw);
    const bool letter = std::isalpha(c) != 0;
    const bool digit = std::isdigit(c) != 0;
    const bool sameKind = !word.empty() && (IsNumberWord(word) ? digit : letter);
    if ((letter || digit) && (word.empty() || sameKind)) {
      word += static_cast<char>(std::tolower(c));
      continue;
    }
    AddWord(std::move(word), words);
    word.clear();
    if (letter || digit) word += static_cast<char>(std::tolower(c));
  }
  AddWord(std::move(word), words);
  return words;
}

double TextSimilarity(std::string_view a, std::string_view b) {
  return WordsSimilarity(ComparedWords(a), ComparedWords(b));
}

}  // namespace tai
