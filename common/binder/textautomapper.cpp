#include "common/binder/textautomapper.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "common/binder/bindingdesc.h"
#include "common/binder/boundtable.h"
#include "common/binder/textsimilarity.h"

namespace tai {

namespace {

using TWords = std::vector<std::string>;
// The compared words of each text field of a row that has words.
using TRowTexts = std::vector<TWords>;

bool IsNumberType(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

// The key and display fields of a side that hold texts.
std::vector<TField*> TextFields(const TDataSet& table, const TBoundTableDesc& side) {
  std::vector<TField*> fields;
  for (const std::string& names : {side.KeyFields, side.DisplayFields})
    for (TField* field : table.FieldList(names))
      if (!IsNumberType(field->DataType()) && std::find(fields.begin(), fields.end(), field) == fields.end())
        fields.push_back(field);
  return fields;
}

bool OnlyNumbers(const TWords& words) { return std::all_of(words.begin(), words.end(), IsNumberWord); }

// The texts of the row at a view position (-1: the current row). A text of
// numbers alone ("10", "01") is a code of its own list: that another list
// has the same number says nothing, so it takes no part.
TRowTexts RowTexts(const TDataSet& table, const std::vector<TField*>& fields, int position) {
  TRowTexts texts;
  for (const TField* field : fields) {
    const Variant value = position < 0 ? field->Value() : table.ViewValue(position, field->Index());
    if (!value.HasValue()) continue;
    TWords words = ComparedWords(value.AsString());
    if (!words.empty() && !OnlyNumbers(words)) texts.push_back(std::move(words));
  }
  return texts;
}

// How alike two rows read: their most alike pair of texts.
double RowSimilarity(const TRowTexts& left, const TRowTexts& right) {
  double score = 0.0;
  for (const TWords& rightWords : right)
    for (const TWords& leftWords : left) score = std::max(score, WordsSimilarity(leftWords, rightWords));
  return score;
}

// The best and the second best score of a set of right rows.
struct TRanking {
  double Best = 0.0;
  double Second = 0.0;
  int BestPosition = -1;

  void Add(double score, int position) {
    if (score > Best) {
      Second = Best;
      Best = score;
      BestPosition = position;
    } else if (score > Second) {
      Second = score;
    }
  }
  // The suggested position, or -1 when no row is clearly best.
  int Suggestion() const {
    const bool clear = Best >= TTextAutoMapper::kMinSimilarity && Best - Second >= TTextAutoMapper::kMinLead;
    return BestPosition >= 0 && clear ? BestPosition : -1;
  }
};

// The right rows by their words, for suggesting matches to many left rows.
// A left row is scored against the rows that hold a word like one of its
// words. Words that many rows hold ("server" among "Server 1" to "Server
// 900") would make that every row, so they find no rows themselves: the
// texts are grouped by the common words they hold and their length, and a
// text of such a group that shares no other word with the left row scores
// exactly what the group's words give. A group of one text is scored like
// any other row; a group of several gives at least two rows that score its
// score, so a row is clearly best only when it is clearly ahead of that
// too. The suggestions are the ones a comparison with every row gives.
class TRightIndex {
 public:
  // A word held by more rows than this finds no rows on its own.
  static constexpr size_t kMaxPostings = 64;

  explicit TRightIndex(std::vector<TRowTexts> rows) : rows_(std::move(rows)) {
    for (int position = 0; position < static_cast<int>(rows_.size()); ++position)
      for (const TWords& words : rows_[position])
        for (const std::string& word : words) {
          const auto [entry, added] = ids_.try_emplace(word, static_cast<int>(words_.size()));
          if (added) words_.push_back({word, {}, {}});
          std::vector<int>& postings = words_[entry->second].Rows;
          if (postings.empty() || postings.back() != position) postings.push_back(position);
        }
    for (int id = 0; id < static_cast<int>(words_.size()); ++id)
      if (!IsNumberWord(words_[id].Text)) texts_.push_back(id);
    GroupByCommonWords();
    groupSeen_.assign(groups_.size(), -1);
  }

  // The position of the row that clearly reads most like the left row, or -1.
  int Suggest(const TRowTexts& left) {
    ++asked_;
    candidates_.clear();
    double groupScore = 0.0;  // at least two rows score this much
    for (const TWords& text : left) {
      touched_.clear();
      for (const std::string& word : text)
        for (const int id : AlikeWords(word)) {
          const TWord& indexed = words_[id];
          if (!IsCommon(indexed)) {
            candidates_.insert(candidates_.end(), indexed.Rows.begin(), indexed.Rows.end());
            continue;
          }
          for (const int group : indexed.Groups)
            if (groupSeen_[group] != asked_) {
              groupSeen_[group] = asked_;
              touched_.push_back(group);
            }
        }
      for (const int group : touched_) {
        const TGroup& g = groups_[group];
        if (g.Rows.size() == 1) candidates_.push_back(g.Rows.front());
        else groupScore = std::max(groupScore, GroupSimilarity(text, g));
      }
      // Another left text may touch the same groups.
      ++asked_;
    }
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    TRanking ranking;
    for (const int position : candidates_) ranking.Add(RowSimilarity(left, rows_[position]), position);
    ranking.Second = std::max(ranking.Second, groupScore);
    return ranking.Suggestion();
  }

 private:
  struct TWord {
    std::string Text;
    std::vector<int> Rows;    // ascending
    std::vector<int> Groups;  // the groups whose texts hold it, if common
  };
  // Texts with the same common words (with repeats) and the same length.
  struct TGroup {
    std::vector<int> CommonWords;  // ids, ascending
    size_t Length;
    std::vector<int> Rows;  // ascending, each once
  };

  static bool IsCommon(const TWord& word) { return word.Rows.size() > kMaxPostings; }

  void GroupByCommonWords() {
    std::map<std::pair<std::vector<int>, size_t>, int> groupOf;
    for (int position = 0; position < static_cast<int>(rows_.size()); ++position)
      for (const TWords& words : rows_[position]) {
        std::vector<int> common;
        for (const std::string& word : words) {
          const int id = ids_.at(word);
          if (IsCommon(words_[id])) common.push_back(id);
        }
        if (common.empty()) continue;
        std::sort(common.begin(), common.end());
        const auto [entry, added] = groupOf.try_emplace({common, words.size()}, static_cast<int>(groups_.size()));
        if (added) {
          groups_.push_back({common, words.size(), {}});
          for (const int id : common)
            if (words_[id].Groups.empty() || words_[id].Groups.back() != entry->second)
              words_[id].Groups.push_back(entry->second);
        }
        std::vector<int>& rows = groups_[entry->second].Rows;
        if (rows.empty() || rows.back() != position) rows.push_back(position);
      }
  }

  // What a text of the group scores with the left text when it shares no
  // word but the common ones with it.
  double GroupSimilarity(const TWords& left, const TGroup& group) const {
    double total = 0.0;
    for (const std::string& word : left) {
      double best = 0.0;
      for (const int id : group.CommonWords) best = std::max(best, WordSimilarity(word, words_[id].Text));
      total += best;
    }
    for (const int id : group.CommonWords) {
      double best = 0.0;
      for (const std::string& word : left) best = std::max(best, WordSimilarity(words_[id].Text, word));
      total += best;
    }
    return total / static_cast<double>(left.size() + group.Length);
  }

  // The ids of the indexed words a left word is like (remembered per word).
  const std::vector<int>& AlikeWords(const std::string& word) {
    const auto known = alike_.find(word);
    if (known != alike_.end()) return known->second;
    std::vector<int>& ids = alike_[word];
    if (IsNumberWord(word)) {  // numbers are like only themselves
      const auto id = ids_.find(word);
      if (id != ids_.end()) ids.push_back(id->second);
    } else {
      for (const int id : texts_)
        if (WordSimilarity(word, words_[id].Text) > 0.0) ids.push_back(id);
    }
    return ids;
  }

  std::vector<TRowTexts> rows_;
  std::vector<TWord> words_;
  std::unordered_map<std::string, int> ids_;
  std::vector<int> texts_;  // the ids of the words that are not numbers
  std::vector<TGroup> groups_;
  std::unordered_map<std::string, std::vector<int>> alike_;
  std::vector<int> candidates_;
  std::vector<int> touched_;
  std::vector<int> groupSeen_;
  int asked_ = 0;
};

Variant RowKey(const TDataSet& table, const std::vector<TField*>& keys, int position) {
  if (keys.size() == 1) return table.ViewValue(position, keys[0]->Index());
  std::vector<Variant> values;
  for (const TField* key : keys) values.push_back(table.ViewValue(position, key->Index()));
  return Variant::Array(values);
}

}  // namespace

Variant TTextAutoMapper::SuggestMatch(TDataSet& leftTable, const TBindingDesc& desc, TDataSet& rightTable) {
  if (leftTable.IsEmpty() || rightTable.IsEmpty()) return Variant::Null();
  const TRowTexts leftTexts = RowTexts(leftTable, TextFields(leftTable, desc.Left), -1);
  if (leftTexts.empty()) return Variant::Null();

  const std::vector<TField*> rightFields = TextFields(rightTable, desc.Right);
  TRanking ranking;
  for (int position = 0; position < rightTable.RecordCount(); ++position)
    ranking.Add(RowSimilarity(leftTexts, RowTexts(rightTable, rightFields, position)), position);
  const int suggestion = ranking.Suggestion();
  if (suggestion < 0) return Variant::Null();
  return RowKey(rightTable, rightTable.FieldList(desc.Right.KeyFields), suggestion);
}

std::vector<TSuggestedMatch> TTextAutoMapper::SuggestMatches(TDataSet& leftTable, const TBindingDesc& desc,
                                                             TDataSet& rightTable) {
  std::vector<TSuggestedMatch> suggestions;
  if (leftTable.IsEmpty() || rightTable.IsEmpty()) return suggestions;
  const std::vector<TField*> rightFields = TextFields(rightTable, desc.Right);
  std::vector<TRowTexts> rightRows;
  rightRows.reserve(rightTable.RecordCount());
  for (int position = 0; position < rightTable.RecordCount(); ++position)
    rightRows.push_back(RowTexts(rightTable, rightFields, position));
  TRightIndex index(std::move(rightRows));

  const std::vector<TField*> leftFields = TextFields(leftTable, desc.Left);
  const std::vector<TField*> leftKeys = leftTable.FieldList(desc.Left.KeyFields);
  const std::vector<TField*> rightKeys = rightTable.FieldList(desc.Right.KeyFields);
  for (int position = 0; position < leftTable.RecordCount(); ++position) {
    if (IsMatchedRow(leftTable, position)) continue;
    const TRowTexts texts = RowTexts(leftTable, leftFields, position);
    if (texts.empty()) continue;
    const int suggestion = index.Suggest(texts);
    if (suggestion >= 0)
      suggestions.push_back({RowKey(leftTable, leftKeys, position), RowKey(rightTable, rightKeys, suggestion)});
  }
  return suggestions;
}

}  // namespace tai
