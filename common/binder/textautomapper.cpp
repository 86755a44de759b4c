#include "common/binder/textautomapper.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "common/binder/bindingdesc.h"
#include "common/binder/boundtable.h"
#include "common/binder/rowtexts.h"
#include "common/binder/textsimilarity.h"

namespace tai {

namespace {

using TNumbers = std::vector<std::string>;

// A row as Auto-map reads it.
struct TRowReading {
  std::vector<std::string> Texts;          // as shown
  std::vector<TComparedText> Compared;     // the texts that have words, or are identifiers
  std::vector<bool> IsCode;                // of each compared text: from a key field
  bool Described = false;                  // a text that is not a code has words
  TNumbers Numbers;                        // of the texts with words, ascending
  TNumbers LooseNumbers;                   // without the sequence numbers of short codes
};

void AddNumbers(const TNumbers& numbers, TNumbers& into) {
  into.insert(into.end(), numbers.begin(), numbers.end());
  std::sort(into.begin(), into.end());
  into.erase(std::unique(into.begin(), into.end()), into.end());
}

// A key text of two or three letters and a sequence number ("FOH1",
// "CM02"): beside a description, a code of its list.
bool IsShortCode(const std::string& text) {
  size_t letters = 0;
  while (letters < text.size() && std::isalpha(static_cast<unsigned char>(text[letters])) != 0) ++letters;
  if (letters < 2 || letters > 3) return false;
  size_t at = letters;
  if (at < text.size() && (text[at] == '-' || text[at] == '_' || text[at] == ' ')) ++at;
  if (at >= text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

void DropCodesLikeTheirDescription(TRowReading& row, const TMatchDictionary& dictionary) {
  std::vector<TComparedText> kept;
  std::vector<bool> isCode;
  for (size_t i = 0; i < row.Compared.size(); ++i) {
    bool redundant = false;
    for (size_t j = 0; row.IsCode[i] && j < row.Compared.size() && !redundant; ++j)
      redundant = !row.IsCode[j] && row.Compared[i].HasWords() &&
                  MatchTexts(row.Compared[i], row.Compared[j], dictionary).Reason == TMatchReason::Abbreviation;
    if (redundant) continue;
    kept.push_back(std::move(row.Compared[i]));
    isCode.push_back(row.IsCode[i]);
  }
  row.Compared = std::move(kept);
  row.IsCode = std::move(isCode);
}

// `keyTexts`: how many of the texts come from key fields (a right row's
// short code is one of them). A right row's code that abbreviates its own
// description ("SAL" for "Salary", "CRD" for "Card Tips") says nothing more
// than the description: its words take no part (its numbers do), so that
// "SAL" is never read as "Sales".
TRowReading ReadRow(std::vector<std::string> texts, size_t keyTexts, bool offered, const TMatchDictionary& dictionary) {
  TRowReading row;
  row.Texts = std::move(texts);
  std::vector<bool> shortCode;
  for (size_t t = 0; t < row.Texts.size(); ++t) {
    TComparedText compared = CompareText(row.Texts[t], dictionary);
    if (!compared.HasWords() && compared.Identifier.empty()) continue;
    const bool code = t < keyTexts;
    shortCode.push_back(code && IsShortCode(row.Texts[t]));
    row.IsCode.push_back(code);
    row.Described = row.Described || (!code && compared.HasWords());
    row.Compared.push_back(std::move(compared));
  }
  const bool described = std::count(shortCode.begin(), shortCode.end(), false) > 0;
  for (size_t i = 0; i < row.Compared.size(); ++i) {
    if (!row.Compared[i].HasWords()) continue;
    AddNumbers(row.Compared[i].Numbers, row.Numbers);
    if (!(shortCode[i] && described)) AddNumbers(row.Compared[i].Numbers, row.LooseNumbers);
  }
  if (offered) DropCodesLikeTheirDescription(row, dictionary);
  return row;
}

// How many of a row's texts come from its key fields.
size_t KeyTextCount(const TDataSet& table, const TBoundTableDesc& side, int position) {
  const std::vector<TField*> fields = TextFields(table, side);
  const std::vector<TField*> keys = table.FieldList(side.KeyFields);
  size_t count = 0;
  for (const TField* field : fields)
    if (std::find(keys.begin(), keys.end(), field) != keys.end()) {
      const Variant value = position < 0 ? field->Value() : table.ViewValue(position, field->Index());
      count += value.HasValue() && !value.AsString().empty() ? 1 : 0;
    }
  return count;
}

TRowReading ReadTableRow(const TDataSet& table, const TBoundTableDesc& side, const std::vector<TField*>& fields,
                         int position, bool offered, const TMatchDictionary& dictionary) {
  return ReadRow(RowTextValues(table, fields, position), KeyTextCount(table, side, position), offered, dictionary);
}

bool NumbersAgree(const TRowReading& left, const TRowReading& right) {
  return left.Numbers == right.Numbers || left.Numbers == right.LooseNumbers;
}

// How many numbers of the right row the left row lacks, where the right row
// has all of the left row's numbers and more ("Cook Level 1" for "COOK");
// 0 otherwise.
size_t NumbersLacked(const TRowReading& left, const TRowReading& right) {
  for (const TNumbers* numbers : {&right.LooseNumbers, &right.Numbers})
    if (numbers->size() > left.Numbers.size() &&
        std::includes(numbers->begin(), numbers->end(), left.Numbers.begin(), left.Numbers.end()))
      return numbers->size() - left.Numbers.size();
  return 0;
}

// How a right row reads for a left row.
struct TRowMatch {
  TTextMatch Text;
  // The row has a number the left row lacks: it is never the suggestion (a
  // number is an identity), but a left row that reads like it as well as
  // like the best row is not clear ("COOK" beside "Cook Level 1", "Cook
  // Level 2" and "Pantry Cook"). Its number counts against it as a word of
  // its own, so that "HOST" is still "Host" beside "Host 3".
  bool Rival = false;
};

TRowMatch RowMatch(const TRowReading& left, const TRowReading& right, const TMatchDictionary& dictionary) {
  const bool agree = NumbersAgree(left, right);
  const size_t lacked = agree ? 0 : NumbersLacked(left, right);
  if (!agree && lacked == 0) return {};
  TTextMatch best;
  // A code that reads like the left text only by abbreviation, beside a
  // description that does not read like it at all, says nothing ("CSP"
  // beside "Child Support" is not "Cash Tips").
  TTextMatch codeOnly;  // the best of the codes that read like it only loosely
  double described = 0.0;
  for (const TComparedText& l : left.Compared)
    for (size_t i = 0; i < right.Compared.size(); ++i) {
      const TTextMatch match = MatchTexts(l, right.Compared[i], dictionary);
      if (!right.IsCode[i]) described = std::max(described, match.Score);
      const bool loose = match.Reason == TMatchReason::Abbreviation || match.Reason == TMatchReason::Spelling;
      TTextMatch& kept = right.IsCode[i] && right.Described && loose ? codeOnly : best;
      if (match.Score > kept.Score) kept = match;
    }
  if (described > 0.0 && codeOnly.Score > best.Score) best = codeOnly;
  if (lacked == 0) return {best, false};
  return {WithNumbersUnaccounted(best, lacked), true};
}

// The best right row for a left row and the best of the others, rivals
// included. A left text that names what several rows name with words of
// their own ("MGR" beside "Shift Manager" and "General Manager", "COOK"
// beside "Line Cook" and "Cook 2") is for the operator, unless one row is
// the left text alone.
struct TRanking {
  TTextMatch Best;
  double Second = 0.0;
  int BestPosition = -1;
  int HeadRows = 0;  // rows whose last word of full weight the left text accounts for

  void Add(const TRowMatch& row, int position) {
    const TTextMatch& match = row.Text;
    if (match.Score <= 0.0) return;
    HeadRows += match.HeadMatched ? 1 : 0;
    if (row.Rival) {
      Second = std::max(Second, match.Score);
    } else if (match.Score > Best.Score) {
      Second = std::max(Second, Best.Score);
      Best = match;
      BestPosition = position;
    } else if (match.Score > Second) {
      Second = match.Score;
    }
  }
  bool Clear() const {
    if (BestPosition < 0 || Best.Score < TTextAutoMapper::kMinSimilarity - 1e-9) return false;
    if (Best.Score - Second < TTextAutoMapper::kMinLead - 1e-9) return false;  // a lead of exactly kMinLead is one
    return Best.Whole || !Best.HeadMatched || HeadRows < 2;
  }
};

// What the memory says of one left row: the pairs kept and refused for its
// texts.
struct TLeftMemory {
  std::vector<TLearnedPair> Kept;
  std::vector<TRightRowText> Refused;

  bool Refuses(const TRightRowText& right) const {
    return std::any_of(Refused.begin(), Refused.end(), [&](const TRightRowText& r) { return SameRightRow(r, right); });
  }
};

TLeftMemory Recall(TMatchMemory* memory, const std::string& kind, const TRowReading& left) {
  TLeftMemory recalled;
  if (memory == nullptr) return recalled;
  for (const std::string& text : left.Texts) {
    for (TLearnedPair& pair : memory->Kept(kind, text)) recalled.Kept.push_back(std::move(pair));
    for (TRightRowText& right : memory->Refusals(kind, text)) recalled.Refused.push_back(std::move(right));
  }
  std::stable_sort(recalled.Kept.begin(), recalled.Kept.end(),
                   [](const TLearnedPair& a, const TLearnedPair& b) { return a.Count > b.Count; });
  return recalled;
}

// The right rows a learned pair names: found by their code.
class TRightRowsByCode {
 public:
  TRightRowsByCode(const TDataSet& table, const TBoundTableDesc& side) {
    for (int position = 0; position < table.RecordCount(); ++position) {
      TRightRowText row = RightRowText(table, side, position);
      positions_[row.Code].push_back(position);
      rows_.push_back(std::move(row));
    }
  }
  const TRightRowText& Row(int position) const { return rows_[position]; }
  // The row that is the pair's right row, or -1.
  int Find(const TRightRowText& right) const {
    const auto found = positions_.find(right.Code);
    if (found == positions_.end()) return -1;
    for (const int position : found->second)
      if (SameRightRow(rows_[position], right)) return position;
    return -1;
  }

 private:
  std::vector<TRightRowText> rows_;
  std::unordered_map<std::string, std::vector<int>> positions_;
};

// The right rows by their codes, where something was learned to look for.
std::unique_ptr<TRightRowsByCode> RowsByCode(const TMatchMemory* memory, const TDataSet& table,
                                             const TBoundTableDesc& side) {
  return memory != nullptr ? std::make_unique<TRightRowsByCode>(table, side) : nullptr;
}

// The row of the most often kept pair that this table has and the row's
// refusals leave; -1 when it has none, or when two such pairs were kept
// equally often (or nothing is remembered: no rows by code). `otherClient`,
// when given, tells whether every time that row was kept was at another
// client.
int LearnedPosition(const TLeftMemory& recalled, const TRightRowsByCode* rows, bool* otherClient = nullptr) {
  if (rows == nullptr) return -1;
  int found = -1, count = 0;
  for (const TLearnedPair& pair : recalled.Kept) {
    if (recalled.Refuses(pair.Right)) continue;
    const int position = rows->Find(pair.Right);
    if (position < 0 || position == found) continue;
    if (found >= 0) {
      if (pair.Count == count) return -1;
      break;
    }
    found = position;
    count = pair.Count;
  }
  if (found >= 0 && otherClient != nullptr)
    *otherClient = std::all_of(recalled.Kept.begin(), recalled.Kept.end(), [&](const TLearnedPair& pair) {
      return pair.OtherClient || rows->Find(pair.Right) != found;
    });
  return found;
}

// The suggestion for a left row among ranked candidates, or -1.
int Decide(const TRanking& ranking, const TLeftMemory& recalled, const TRightRowsByCode* rows) {
  if (!ranking.Clear()) return -1;
  return rows != nullptr && recalled.Refuses(rows->Row(ranking.BestPosition)) ? -1 : ranking.BestPosition;
}

std::string NumbersKey(const TNumbers& numbers) {
  std::string key;
  for (const std::string& number : numbers) key += number + ' ';
  return key;
}

// The right rows by their numbers and words, so that a left row is scored
// only against the rows that could match it or rival the match: the rows
// with its numbers, or with its numbers and more, that hold a word like one
// of its words (the same, the same meaning, an abbreviation either way, a
// slip of the keyboard; alone or two written together). A row scores
// nothing without such a word, so the suggestions are the ones a
// comparison with every row gives.
class TRightIndex {
 public:
  TRightIndex(std::vector<TRowReading> rows, const TMatchDictionary& dictionary)
      : rows_(std::move(rows)), dictionary_(dictionary) {
    for (int position = 0; position < static_cast<int>(rows_.size()); ++position) {
      const TRowReading& row = rows_[position];
      std::vector<std::string> keys = {NumbersKey(row.Numbers)};
      if (row.LooseNumbers != row.Numbers) keys.push_back(NumbersKey(row.LooseNumbers));
      // A rival of left rows without numbers, and of those with one of its numbers.
      if (!row.Numbers.empty()) keys.push_back(RivalsKey({}));
      for (const std::string& number : row.Numbers) keys.push_back(RivalsKey({number}));
      AddToBuckets(keys, position);
    }
  }

  const TRowReading& Row(int position) const { return rows_[position]; }

  // The rows that could match the left row or rival the match, ascending.
  std::vector<int> Candidates(const TRowReading& left) {
    std::vector<int> candidates;
    for (const std::string& key : {NumbersKey(left.Numbers), RivalsKey(left.Numbers)}) {
      const auto bucket = buckets_.find(key);
      if (bucket == buckets_.end()) continue;
      for (const TComparedText& text : left.Compared) {
        if (!text.Identifier.empty()) Collect(bucket->second, "i:" + text.Identifier, candidates);
        for (const TTerm& term : Terms(text)) {
          const std::vector<int>& rows = Alike(bucket->first, bucket->second, term);
          candidates.insert(candidates.end(), rows.begin(), rows.end());
        }
      }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
  }

 private:
  struct TBucket {
    std::unordered_map<std::string, std::vector<int>> Rows;       // by key: "w:", "c:", "i:"
    std::unordered_map<char, std::vector<std::string>> Words;    // the words' texts by first letter
    std::unordered_map<std::string, std::pair<std::string, std::string>> Parts;  // of two words written together
  };

  // The bucket of the rows that may have more numbers than these: the rows
  // with numbers, or with the first of these (RowMatch tells the rivals).
  static std::string RivalsKey(const TNumbers& numbers) { return numbers.empty() ? "+" : "+" + numbers.front(); }

  // A word of a text, two written together, or the initials of two to
  // four (as MatchTexts takes words together).
  struct TTerm {
    TComparedWord Word;
    std::string FirstWord, SecondWord;  // of two written together
  };

  std::vector<TTerm> Terms(const TComparedText& text) const {
    std::vector<TTerm> terms;
    for (const TComparedWord& word : text.Words) terms.push_back({word, {}, {}});
    for (size_t i = 0; i + 1 < text.Words.size(); ++i) {
      const std::string joined = text.Words[i].Text + text.Words[i + 1].Text;
      terms.push_back({{joined, dictionary_.MeaningOf(joined), 1.0}, text.Words[i].Text, text.Words[i + 1].Text});
      std::string initials(1, text.Words[i].Text[0]);
      for (size_t n = 2; n <= 4 && i + n <= text.Words.size(); ++n) {
        initials += text.Words[i + n - 1].Text[0];
        terms.push_back({{initials, -1, 1.0}, {}, {}});
      }
    }
    return terms;
  }

  // The meanings a word stands for: its own, and those of the dictionary's
  // terms it abbreviates.
  std::vector<int> Meanings(const TComparedWord& word) const {
    std::vector<int> meanings;
    if (word.Meaning >= 0) meanings.push_back(word.Meaning);
    if (word.Text.empty()) return meanings;
    for (const std::string& term : dictionary_.WordTermsStartingWith(word.Text[0]))
      if (IsAbbreviation(word.Text, term)) meanings.push_back(dictionary_.MeaningOf(term));
    return meanings;
  }

  static void AddKey(TBucket& bucket, const std::string& key, int position) {
    std::vector<int>& rows = bucket.Rows[key];
    if (rows.empty() || rows.back() != position) rows.push_back(position);
  }

  void AddToBuckets(const std::vector<std::string>& keys, int position) {
    std::vector<TBucket*> buckets;
    for (const std::string& key : keys) buckets.push_back(&buckets_[key]);
    for (const TComparedText& text : rows_[position].Compared) {
      if (!text.Identifier.empty())
        for (TBucket* bucket : buckets) AddKey(*bucket, "i:" + text.Identifier, position);
      for (const TTerm& term : Terms(text)) {
        const TComparedWord& word = term.Word;
        const std::vector<int> meanings = Meanings(word);
        for (TBucket* bucket : buckets) {
          const auto [known, added] = bucket->Rows.try_emplace("w:" + word.Text);
          if (added) bucket->Words[word.Text[0]].push_back(word.Text);
          if (!term.FirstWord.empty()) bucket->Parts.try_emplace(word.Text, term.FirstWord, term.SecondWord);
          AddKey(*bucket, "w:" + word.Text, position);
          for (const int meaning : meanings) AddKey(*bucket, "c:" + std::to_string(meaning), position);
        }
      }
    }
  }

  static void Collect(const TBucket& bucket, const std::string& key, std::vector<int>& into) {
    const auto found = bucket.Rows.find(key);
    if (found != bucket.Rows.end()) into.insert(into.end(), found->second.begin(), found->second.end());
  }

  // The rows of a bucket with a word like this one (remembered per word).
  const std::vector<int>& Alike(const std::string& numbers, const TBucket& bucket, const TTerm& term) {
    const TComparedWord& word = term.Word;
    const std::string memoKey = numbers + '\x1f' + word.Text;
    const auto known = alike_.find(memoKey);
    if (known != alike_.end()) return known->second;
    std::vector<int> rows;
    Collect(bucket, "w:" + word.Text, rows);
    for (const int meaning : Meanings(word)) Collect(bucket, "c:" + std::to_string(meaning), rows);
    const auto sameLetter = bucket.Words.find(word.Text[0]);
    if (sameLetter != bucket.Words.end())
      for (const std::string& other : sameLetter->second)
        if (other != word.Text && Alike(term, other, bucket)) Collect(bucket, "w:" + other, rows);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return alike_[memoKey] = std::move(rows);
  }

  // Whether a left term and an indexed text could account for each other.
  bool Alike(const TTerm& term, const std::string& other, const TBucket& bucket) const {
    if (MatchWords(term.Word, {other, -1, 1.0}, dictionary_).Quality > 0.0) return true;
    const auto parts = bucket.Parts.find(other);
    if (parts != bucket.Parts.end() && AbbreviatesTwoWords(term.Word.Text, parts->second.first, parts->second.second))
      return true;
    return !term.FirstWord.empty() && AbbreviatesTwoWords(other, term.FirstWord, term.SecondWord);
  }

  std::vector<TRowReading> rows_;
  const TMatchDictionary& dictionary_;
  std::unordered_map<std::string, TBucket> buckets_;
  std::unordered_map<std::string, std::vector<int>> alike_;
};

TSuggestedMatch Suggestion(const Variant& leftKey, const Variant& rightKey, TMatchReason reason, double score) {
  const bool learned = reason == TMatchReason::Learned;
  return {leftKey, rightKey, MatchReasonText(reason), learned, learned ? 2.0 : score};
}

}  // namespace

TTextAutoMapper::TTextAutoMapper(std::shared_ptr<TMatchMemory> memory, std::string kind)
    : dictionary_(MatchDictionary()), memory_(std::move(memory)), kind_(std::move(kind)) {}

Variant TTextAutoMapper::SuggestMatch(TDataSet& leftTable, const TBindingDesc& desc, TDataSet& rightTable) {
  if (leftTable.IsEmpty() || rightTable.IsEmpty()) return Variant::Null();
  const TRowReading left =
      ReadTableRow(leftTable, desc.Left, TextFields(leftTable, desc.Left), -1, false, *dictionary_);
  if (left.Texts.empty()) return Variant::Null();

  // What the operator kept before holds even for texts that read like
  // nothing ("10" for the job SERVER).
  const std::unique_ptr<TRightRowsByCode> rows = RowsByCode(memory_.get(), rightTable, desc.Right);
  const TLeftMemory recalled = Recall(memory_.get(), kind_, left);
  int suggestion = LearnedPosition(recalled, rows.get());
  if (suggestion < 0 && !left.Compared.empty()) {
    const std::vector<TField*> rightFields = TextFields(rightTable, desc.Right);
    TRanking ranking;
    for (int position = 0; position < rightTable.RecordCount(); ++position)
      ranking.Add(RowMatch(left, ReadTableRow(rightTable, desc.Right, rightFields, position, true, *dictionary_), *dictionary_),
                  position);
    suggestion = Decide(ranking, recalled, rows.get());
  }
  if (suggestion < 0) return Variant::Null();
  return RowKey(rightTable, rightTable.FieldList(desc.Right.KeyFields), suggestion);
}

std::vector<TSuggestedMatch> TTextAutoMapper::SuggestMatches(TDataSet& leftTable, const TBindingDesc& desc,
                                                             TDataSet& rightTable) {
  std::vector<TSuggestedMatch> suggestions;
  if (leftTable.IsEmpty() || rightTable.IsEmpty()) return suggestions;
  const std::vector<TField*> rightFields = TextFields(rightTable, desc.Right);
  std::vector<TRowReading> rightRows;
  rightRows.reserve(rightTable.RecordCount());
  for (int position = 0; position < rightTable.RecordCount(); ++position)
    rightRows.push_back(ReadTableRow(rightTable, desc.Right, rightFields, position, true, *dictionary_));
  TRightIndex index(std::move(rightRows), *dictionary_);
  const std::unique_ptr<TRightRowsByCode> rows = RowsByCode(memory_.get(), rightTable, desc.Right);

  const std::vector<TField*> leftFields = TextFields(leftTable, desc.Left);
  const std::vector<TField*> leftKeys = leftTable.FieldList(desc.Left.KeyFields);
  const std::vector<TField*> rightKeys = rightTable.FieldList(desc.Right.KeyFields);
  for (int position = 0; position < leftTable.RecordCount(); ++position) {
    if (IsMatchedRow(leftTable, position)) continue;
    const TRowReading left = ReadTableRow(leftTable, desc.Left, leftFields, position, false, *dictionary_);
    const TLeftMemory recalled = Recall(memory_.get(), kind_, left);
    bool otherClient = false;
    const int learned = LearnedPosition(recalled, rows.get(), &otherClient);
    if (learned >= 0) {
      suggestions.push_back(Suggestion(RowKey(leftTable, leftKeys, position), RowKey(rightTable, rightKeys, learned),
                                       TMatchReason::Learned, 2.0));
      if (otherClient) suggestions.back().Reason += " at another client";
      continue;
    }
    if (left.Compared.empty()) continue;
    TRanking ranking;
    for (const int candidate : index.Candidates(left))
      ranking.Add(RowMatch(left, index.Row(candidate), *dictionary_), candidate);
    const int suggestion = Decide(ranking, recalled, rows.get());
    if (suggestion >= 0)
      suggestions.push_back(Suggestion(RowKey(leftTable, leftKeys, position), RowKey(rightTable, rightKeys, suggestion),
                                       ranking.Best.Reason, ranking.Best.Score));
  }
  return suggestions;
}

void TTextAutoMapper::NoteAutoMapped(const std::vector<TSuggestedMatch>& added) {
  for (const TSuggestedMatch& match : added) autoMapped_.insert(KeyText(match.LeftKey) + '\x1e' + KeyText(match.RightKey));
}

bool TTextAutoMapper::NoteRemoved(TDataSet& leftTable, const TBindingDesc& desc, TDataSet& rightTable,
                                  const Variant& leftKey, const Variant& rightKey) {
  if (autoMapped_.erase(KeyText(leftKey) + '\x1e' + KeyText(rightKey)) == 0 || !memory_) return false;
  const std::string left = LeftRowTextOf(leftTable, desc.Left, leftKey);
  const TRightRowText right = RightRowTextOf(rightTable, desc.Right, rightKey);
  if (left.empty() || right.Code.empty()) return false;
  memory_->Refuse(kind_, left, right);
  return true;
}

TKeptMatches KeptMatches(const TBindingDesc& desc, TDataSet& left, TDataSet& right, IMatcher& matcher) {
  std::unordered_map<std::string, int> rightPositions;
  const std::vector<TField*> rightKeys = right.FieldList(desc.Right.KeyFields);
  for (int position = 0; position < right.RecordCount(); ++position)
    rightPositions.emplace(KeyText(RowKey(right, rightKeys, position)), position);

  const std::vector<TField*> leftFields = TextFields(left, desc.Left);
  const std::vector<TField*> leftKeys = left.FieldList(desc.Left.KeyFields);
  TKeptMatches pairs;
  for (int position = 0; position < left.RecordCount(); ++position) {
    const Variant rightKey = matcher.LeftToRight(RowKey(left, leftKeys, position));
    if (!rightKey.HasValue()) continue;
    const auto found = rightPositions.find(KeyText(rightKey));
    const std::vector<std::string> texts = RowTextValues(left, leftFields, position);
    if (found == rightPositions.end() || texts.empty()) continue;
    pairs.emplace_back(texts.front(), RightRowText(right, desc.Right, found->second));
  }
  return pairs;
}

}  // namespace tai
