#include "common/binder/textautomapper.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "common/binder/bindingdesc.h"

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

bool IsNumber(const std::string& word) { return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0])); }

void AddWord(std::string word, std::vector<std::string>& words) {
  if (word.empty()) return;
  if (IsNumber(word)) {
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

// How well one word stands for another.
double WordSimilarity(const std::string& a, const std::string& b) {
  if (a == b) return 1.0;
  if (IsNumber(a) || IsNumber(b)) return 0.0;  // numbers match only when equal
  const std::string& shorter = a.size() < b.size() ? a : b;
  const std::string& longer = a.size() < b.size() ? b : a;
  if (shorter.size() >= 3 && longer.compare(0, shorter.size(), shorter) == 0) return 0.8;  // an abbreviation
  const double alike = 1.0 - static_cast<double>(EditDistance(a, b)) / static_cast<double>(longer.size());
  return alike >= 0.75 ? alike : 0.0;  // a typo, not another word
}

double BestMatch(const std::string& word, const std::vector<std::string>& others) {
  double best = 0.0;
  for (const std::string& other : others) best = std::max(best, WordSimilarity(word, other));
  return best;
}

double WordsSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return 0.0;
  if (a == b) return 1.0;
  double total = 0.0;
  for (const std::string& word : a) total += BestMatch(word, b);
  for (const std::string& word : b) total += BestMatch(word, a);
  return total / static_cast<double>(a.size() + b.size());
}

// The compared words of each key and display field of a row.
std::vector<std::vector<std::string>> RowTexts(const TDataSet& table, const std::vector<TField*>& fields,
                                               int position) {
  std::vector<std::vector<std::string>> texts;
  for (const TField* field : fields) {
    const Variant value = position < 0 ? field->Value() : table.ViewValue(position, field->Index());
    if (!value.HasValue()) continue;
    std::vector<std::string> words = ComparedWords(value.AsString());
    if (!words.empty()) texts.push_back(std::move(words));
  }
  return texts;
}

std::vector<TField*> TextFields(const TDataSet& table, const TBoundTableDesc& side) {
  std::vector<TField*> fields = table.FieldList(side.KeyFields);
  for (TField* field : table.FieldList(side.DisplayFields))
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
  return fields;
}

}  // namespace

std::vector<std::string> ComparedWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char raw : text) {
    const auto c = static_cast<unsigned char>(raw);
    const bool letter = std::isalpha(c) != 0;
    const bool digit = std::isdigit(c) != 0;
    const bool sameKind = !word.empty() && (IsNumber(word) ? digit : letter);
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

Variant TTextAutoMapper::SuggestMatch(TDataSet& leftTable, const TBindingDesc& desc, TDataSet& rightTable) {
  if (leftTable.IsEmpty() || rightTable.IsEmpty()) return Variant::Null();
  const std::vector<std::vector<std::string>> leftTexts = RowTexts(leftTable, TextFields(leftTable, desc.Left), -1);
  if (leftTexts.empty()) return Variant::Null();

  const std::vector<TField*> rightFields = TextFields(rightTable, desc.Right);
  double best = 0.0, second = 0.0;
  int bestPosition = -1;
  for (int position = 0; position < rightTable.RecordCount(); ++position) {
    double score = 0.0;
    for (const auto& rightWords : RowTexts(rightTable, rightFields, position))
      for (const auto& leftWords : leftTexts) score = std::max(score, WordsSimilarity(leftWords, rightWords));
    if (score > best) {
      second = best;
      best = score;
      bestPosition = position;
    } else if (score > second) {
      second = score;
    }
  }
  if (bestPosition < 0 || best < kMinSimilarity || best - second < kMinLead) return Variant::Null();

  const std::vector<TField*> keys = rightTable.FieldList(desc.Right.KeyFields);
  if (keys.size() == 1) return rightTable.ViewValue(bestPosition, keys[0]->Index());
  std::vector<Variant> values;
  for (const TField* key : keys) values.push_back(rightTable.ViewValue(bestPosition, key->Index()));
  return Variant::Array(values);
}

}  // namespace tai
