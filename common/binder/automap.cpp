/*
 * Turns a mapper's suggestions into matches and reports the result. AutoMap counts the unmatched
 * left rows, asks the mapper, thins out rival suggestions where the right side is unique, adds the
 * rest through the binder and then tells the mapper what was added. RemoveCurrentMatch is the way
 * back: it removes a match and lets the mapper decide whether that counts as a refusal. Both read
 * what they need from the tables before changing them, because a change to the matches also
 * changes which rows are in view.
 */
#include "common/binder/automap.h"

#include <algorithm>
#include <map>
#include <vector>

#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "common/binder/boundtable.h"
#include "common/binder/datasetguards.h"
#include "common/binder/matchdictionary.h"
#include "common/binder/rowtexts.h"

namespace tai {

namespace {

// How a row reads in the log: its display values.
std::string RowText(TDataSet& table, const TBoundTableDesc& side, const Variant& key) {
  // A single display field comes back as a plain value, several as an array.
  const Variant values = table.Lookup(side.KeyFields, key, side.DisplayFields);
  if (!values.IsArray()) return Trim(values.AsString());
  std::vector<std::string> texts;
  for (const Variant& value : values.Items()) {
    std::string text = Trim(value.AsString());
    // A side may show its key among its display fields: said once.
    if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(std::move(text));
  }
  return JoinStrings(texts, " ");
}

int UnmatchedRows(const TDataSet& table) {
  int count = 0;
  // Each row is asked, because a side that is not unique keeps its matched rows in view and the
  // row count alone would include them.
  for (int position = 0; position < table.RecordCount(); ++position) count += IsMatchedRow(table, position) ? 0 : 1;
  return count;
}

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Works in two passes, since the scores of a right row must be complete before any of its
// suggestions is judged. Scores 0.9 and 0.75 for one right row keep the first, with a lead of
// 0.15; 0.9 and 0.85 lose both, and so does a tie.
void KeepOneSuggestionPerRightRow(std::vector<TSuggestedMatch>& suggestions) {
  std::map<std::string, std::vector<double>> scores;  // by right key, strongest first
  for (const TSuggestedMatch& match : suggestions) scores[KeyText(match.RightKey)].push_back(match.Score);
  for (auto& [key, list] : scores) std::sort(list.rbegin(), list.rend());
  std::erase_if(suggestions, [&](const TSuggestedMatch& match) {
    const std::vector<double>& list = scores[KeyText(match.RightKey)];
    if (list.size() == 1) return false;
    // The small tolerance lets a lead of exactly 0.1 count: 0.9 - 0.8 in doubles comes out
    // slightly below 0.1.
    return match.Score != list[0] || list[0] - list[1] < kClearLeadForOneRow - 1e-9;
  });
}

TAutoMapOutcome AutoMap(ICommonLogger& logger, IBinder& binder, IAutoMapper& mapper) {
  LogBlock block(logger, "User clicked \"Auto-map\"");
  WaitScope wait("Matching codes...");
  for (const std::string& problem : MatchDictionaryProblems())
    logger.LogWarning("Auto-map words: " + problem + "; the line is not used");
  TAutoMapOutcome outcome;
  const TBindingDesc desc = binder.GetBindingDesc();
  TDataSet& left = binder.GetLeftTable();
  TDataSet& right = binder.GetRightTable();
  // Counted before anything is added; the number left for the operator is worked out from it at
  // the end.
  const int unmatched = UnmatchedRows(left);
  std::vector<TSuggestedMatch> suggestions = mapper.SuggestMatches(left, desc, right);

  if (desc.Right.Unique) KeepOneSuggestionPerRightRow(suggestions);
  std::vector<std::string> lines;
  // The log lines are made while the suggested rows are still unmatched; afterwards a unique side
  // hides them and they could not be looked up by key. lines[i] belongs to suggestions[i].
  for (const TSuggestedMatch& match : suggestions) {
    std::string line = Format("\"%s\" matched to \"%s\"", {RowText(left, desc.Left, match.LeftKey),
                                                            RowText(right, desc.Right, match.RightKey)});
    if (!match.Reason.empty()) line += " (" + match.Reason + ")";
    lines.push_back(std::move(line));
  }
  {
    // The grids repaint and the filters hide the matched rows once, at the end.
    TControlsDisabled matchesDisabled(binder.GetMatchTable());
    // The guards end in reverse order, so the filters are back on before the controls are enabled
    // and the grids repaint.
    TControlsDisabled leftDisabled(left);
    TControlsDisabled rightDisabled(right);
    TFilteringOff leftUnfiltered(left);
    TFilteringOff rightUnfiltered(right);
    for (size_t i = 0; i < suggestions.size(); ++i) {
      binder.AddMatch(suggestions[i].LeftKey, suggestions[i].RightKey);
      logger.LogEvent(lines[i]);
      ++outcome.Added;
      outcome.Learned += suggestions[i].Learned ? 1 : 0;
    }
  }
  mapper.NoteAutoMapped(suggestions);
  // With 10 unmatched rows before and 7 matches added, 3 are left.
  outcome.Left = unmatched - outcome.Added;
  logger.LogEvent(AutoMapMessage(outcome));
  return outcome;
}

// Added 3, Learned 1 and Left 2 give "Auto-map added 3 matches (1 learned from earlier matches); 2
// codes are left to map by hand."
std::string AutoMapMessage(const TAutoMapOutcome& outcome) {
  if (outcome.Added == 0 && outcome.Left == 0) return "Every code is matched already.";
  std::string text = outcome.Added == 0 ? "Auto-map found no clear match"
                                        : "Auto-map added " + Counted(outcome.Added, "match", "matches");
  if (outcome.Learned > 0)
    text += outcome.Learned == outcome.Added ? (outcome.Added == 1 ? ", learned from an earlier match"
                                                                   : ", all learned from earlier matches")
                                             : " (" + std::to_string(outcome.Learned) + " learned from earlier matches)";
  if (outcome.Left > 0) text += "; " + Counted(outcome.Left, "code is", "codes are") + " left to map by hand";
  return text + ".";
}

void RemoveCurrentMatch(ICommonLogger& logger, IBinder& binder, IAutoMapper* mapper) {
  TDataSet& matches = binder.GetMatchTable();
  const TBindingDesc desc = binder.GetBindingDesc();
  // An empty match table still goes to RemoveMatch, so that its assertion reports the missing row.
  if (matches.IsEmpty() || mapper == nullptr) {
    binder.RemoveMatch();
    return;
  }
  // The keys are read from the match row now, because RemoveMatch deletes it.
  const Variant leftKey = matches.FieldValues(PrefixFieldNames(kLeftPrefix, desc.Left.KeyFields));
  const Variant rightKey = matches.FieldValues(PrefixFieldNames(kRightPrefix, desc.Right.KeyFields));
  // Both rows show again once the match is gone (a unique side hides its
  // matched rows).
  binder.RemoveMatch();
  if (!mapper->NoteRemoved(binder.GetLeftTable(), desc, binder.GetRightTable(), leftKey, rightKey)) return;
  logger.LogEvent(Format("Auto-map will not match \"%s\" with \"%s\" again: the match it added was removed",
                         {RowText(binder.GetLeftTable(), desc.Left, leftKey),
                          RowText(binder.GetRightTable(), desc.Right, rightKey)}));
}

}  // namespace tai
