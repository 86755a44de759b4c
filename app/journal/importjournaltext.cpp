// The journal's entries in the operator's words: the answer an import got
// and the question asked before importing the same files again.
#include <algorithm>
#include <filesystem>

#include "app/journal/importjournal.h"
#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

std::string CheckLines(int count) { return Format("%d check line%s", {count, count == 1 ? "" : "s"}); }

// "a", "a and b", "a, b and c".
std::string Enumerate(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // The separator goes in front of an item, so a single item gets none and an empty list gives
    // an empty text; with two items, i = 1 is already the last and gets " and ".
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The error without its closing full stop, inside a sentence.
std::string Inner(const std::string& error) {
  // Full stops and spaces are stripped in any mix, so "Timed out. ." becomes "Timed out"; a text
  // made of nothing else ends up empty.
  std::string text = OneLine(error);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// Who recorded a record of the team's journal, where the team shares one:
// " by anna on PC-7 (database role anna)". A PC's own journal is one user's:
// nothing.
std::string RecordedBy(const TJournalEntry& entry) {
  if (entry.DatabaseRole.empty()) return {};
  return Format(" by %s on %s (database role %s)", {entry.OsUser.empty() ? "an unknown user" : entry.OsUser,
                                                    entry.Computer.empty() ? "an unknown computer" : entry.Computer,
                                                    entry.DatabaseRole});
}

// Files are matched by their SHA256 text and not by name, so a renamed copy still counts as the
// same file.
bool Holds(const std::vector<TJournalFile>& files, const std::string& sha256) {
  return std::any_of(files.begin(), files.end(), [&](const TJournalFile& f) { return f.SHA256 == sha256; });
}

}  // namespace

// The text carries no closing full stop, because EarlierImportsSentences puts its own after it.
std::string JournalAnswerText(const TJournalEntry& entry) {
  switch (entry.State) {
    case TJournalState::Answered:
      // Tested before the accepted count, so an answer with no lines at all reads "0 check lines
      // accepted".
      if (entry.Rejected <= 0) return CheckLines(entry.Accepted) + " accepted";
      // With 0 accepted and 3 rejected this gives "all 3 check lines rejected"; a single line has
      // its own wording because "all 1" would read badly.
      if (entry.Accepted <= 0) return entry.Rejected == 1 ? "1 check line rejected" : Format("all %d check lines rejected", {entry.Rejected});
      return Format("%s accepted, %d rejected", {CheckLines(entry.Accepted), entry.Rejected});
    case TJournalState::NoAnswer:
      return "no answer was recorded, so the server may have received it";
    case TJournalState::Failed:
      return "the import failed (" + Inner(entry.Error) + "), and the server may have received it";
    case TJournalState::NotSent:
      return "the import failed before it reached the server (" + Inner(entry.Error) + ")";
  }
  // Reached only by a State outside the four cases above.
  return {};
}

namespace {

// One sentence for each earlier entry, naming its files; `named` counts the
// files named.
std::string EarlierImportsSentences(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files,
                                    size_t& named) {
  // Each file by its latest entry; one sentence for each of those entries,
  // in the order they were made, naming its files.
  std::vector<std::pair<const TJournalEntry*, std::vector<std::string>>> sentences;
  named = 0;
  for (const TJournalFile& file : files) {
    auto latest = std::find_if(earlier.rbegin(), earlier.rend(),
                               [&](const TJournalEntry& e) { return Holds(e.Files, file.SHA256); });
    if (latest == earlier.rend()) continue;
    const TJournalEntry* entry = &*latest;
    auto sentence = std::find_if(sentences.begin(), sentences.end(), [&](const auto& s) { return s.first == entry; });
    if (sentence == sentences.end()) sentence = sentences.insert(sentences.end(), {entry, {}});
    sentence->second.push_back(file.SHA256);
    ++named;
  }
  std::sort(sentences.begin(), sentences.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::string question;
  for (const auto& [entry, hashes] : sentences) {
    // The names they were sent under, in the entry's order.
    std::vector<std::string> names;
    for (const TJournalFile& sent : entry->Files)
      if (std::find(hashes.begin(), hashes.end(), sent.SHA256) != hashes.end())
        names.push_back(Utf8FromPath(PathFromUtf8(sent.Name).filename()));
    const bool answered = entry->State == TJournalState::Answered;
    question += Format("%s %s %s batch %d on %s at %s%s: %s. ",
                       {Enumerate(names), names.size() == 1 ? "was" : "were", answered ? "imported into" : "sent to",
                        entry->Batch, entry->When.substr(0, 10), entry->When.substr(11, 5), RecordedBy(*entry),
                        JournalAnswerText(*entry)});
  }
  return question;
}

}  // namespace

std::string RepeatImportQuestion(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files) {
  size_t named = 0;
  const std::string sentences = EarlierImportsSentences(earlier, files, named);
  // Only a count of exactly one takes the singular; when nothing matched, the question stands
  // alone with "them".
  return sentences + (named == 1 ? "Import it again?" : "Import them again?");
}

std::string OtherBatchQuestion(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files,
                               int batch) {
  size_t named = 0;
  const std::string sentences = EarlierImportsSentences(earlier, files, named);
  return sentences + Format("Import %s into batch %d as well?", {named == 1 ? "it" : "them", batch});
}

std::string EarlierImportsText(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files) {
  size_t named = 0;
  std::string sentences = EarlierImportsSentences(earlier, files, named);
  while (!sentences.empty() && sentences.back() == ' ') sentences.pop_back();
  return sentences;
}

std::string ImportedMeanwhileText(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files) {
  size_t named = 0;
  const std::string sentences = EarlierImportsSentences(earlier, files, named);
  return sentences + "Another import recorded " + (named == 1 ? "it" : "them") +
         " while this one was being prepared, so nothing was sent.";
}

std::string DamagedJournalText(const std::string& path, const std::vector<TJournalDamage>& damaged) {
  if (damaged.size() == 1)
    return Format("The import journal \"%s\" has a damaged line (line %d: %s), which may be the record of an "
                  "earlier import of these files.",
                  {path, damaged.front().Line, damaged.front().Reason});
  std::vector<std::string> lines;
  for (const TJournalDamage& damage : damaged) lines.push_back(std::to_string(damage.Line));
  return Format("The import journal \"%s\" has %d damaged lines (lines %s), which may hold the record of an earlier "
                "import of these files.",
                {path, static_cast<int>(damaged.size()), Enumerate(lines)});
}

}  // namespace tai
