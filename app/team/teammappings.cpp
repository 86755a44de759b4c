#include "app/team/teammappings.h"

#include <algorithm>

#include "app/aloha/alohaoptions.h"
#include "app/team/teamlearnedpairs.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

constexpr const char* kOptionsPage = "Options";

constexpr const char* kPageOf =
    "SELECT level, format, revision FROM tavlora.mapping_page "
    "WHERE server = $1 AND cl_nbr = $2 AND co_nbr = $3 AND page = $4";
constexpr const char* kMatchesOf =
    "SELECT packet FROM tavlora.mapping_match "
    "WHERE server = $1 AND cl_nbr = $2 AND co_nbr = $3 AND page = $4 AND level = $5 ORDER BY id";
// $1-$4 the page's key ($5 on: see each).
constexpr const char* kSetLevel =  // $5 the level, $6 the format at it
    "UPDATE tavlora.mapping_page SET level = $5, format = $6 "
    "WHERE server = $1 AND cl_nbr = $2 AND co_nbr = $3 AND page = $4";
constexpr const char* kSetFormat =  // $5
    "UPDATE tavlora.mapping_page SET format = $5 WHERE server = $1 AND cl_nbr = $2 AND co_nbr = $3 AND page = $4";
constexpr const char* kRemoveMatch =  // $5 level, $6 left key, $7 right key
    "DELETE FROM tavlora.mapping_match WHERE server = $1 AND cl_nbr = $2 AND co_nbr = $3 AND page = $4 "
    "AND level = $5 AND left_key = $6 AND right_key = $7";
constexpr const char* kFreeRightRow =  // $5 level, $6 right key, $7 the left key that takes it
    "DELETE FROM tavlora.mapping_match WHERE server = $1 AND cl_nbr = $2 AND co_nbr = $3 AND page = $4 "
    "AND level = $5 AND right_key = $6 AND left_key <> $7";
// $5 level, $6 left key, $7 right key, $8 left text, $9 right text, $10 the
// row's packet, $11 whether it replaces a match of the left row.
constexpr const char* kAddMatch =
    "INSERT INTO tavlora.mapping_match (server, cl_nbr, co_nbr, page, level, left_key, right_key, left_text, "
    "right_text, packet) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
    "ON CONFLICT (server, cl_nbr, co_nbr, page, level, left_key) DO UPDATE SET right_key = EXCLUDED.right_key, "
    "left_text = EXCLUDED.left_text, right_text = EXCLUDED.right_text, packet = EXCLUDED.packet "
    "WHERE mapping_match.right_key <> EXCLUDED.right_key AND $11::boolean";
constexpr const char* kSetOption =  // $1-$3 the company, $4 the name, $5 the value
    "INSERT INTO tavlora.mapping_option (server, cl_nbr, co_nbr, name, value) VALUES ($1, $2, $3, $4, $5) "
    "ON CONFLICT (server, cl_nbr, co_nbr, name) DO UPDATE SET value = EXCLUDED.value "
    "WHERE mapping_option.value <> EXCLUDED.value";
constexpr const char* kOptionsOf =
    "SELECT name, value FROM tavlora.mapping_option WHERE server = $1 AND cl_nbr = $2 AND co_nbr = $3";

TPgParams Params(const std::tuple<std::string, int32_t, int32_t, std::string>& key) {
  return {std::get<0>(key), std::to_string(std::get<1>(key)), std::to_string(std::get<2>(key)), std::get<3>(key)};
}

TPgParams With(TPgParams params, std::initializer_list<std::string> more) {
  params.insert(params.end(), more.begin(), more.end());
  return params;
}

// Reads in one snapshot, so that a page's row, its matches and its
// revision agree.
void InSnapshot(TPgConnection& connection, const std::function<void()>& body) {
  InTransaction(connection, [&] {
    connection.Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    body();
  });
}

bool Holds(const std::vector<TMatchRow>& rows, const TMatchRow& row) {
  return std::any_of(rows.begin(), rows.end(), [&](const TMatchRow& r) { return r.SameMatch(row); });
}

}  // namespace

std::string MappingsNoticeText(const TMappingsNotice& n) {
  return n.Server + "/" + std::to_string(n.ClNbr) + "/" + std::to_string(n.CoNbr) + " " + n.Page + " " + n.Origin;
}

std::optional<TMappingsNotice> ReadMappingsNotice(const std::string& payload) {
  const std::vector<std::string> words = SplitString(payload, ' ');
  if (words.size() != 3) return std::nullopt;
  const std::vector<std::string> place = SplitString(words[0], '/');
  if (place.size() != 3 || place[0].empty()) return std::nullopt;
  TMappingsNotice notice;
  try {
    notice.ClNbr = std::stoi(place[1]);
    notice.CoNbr = std::stoi(place[2]);
  } catch (...) {
    return std::nullopt;
  }
  if (std::to_string(notice.ClNbr) != place[1] || std::to_string(notice.CoNbr) != place[2]) return std::nullopt;
  notice.Server = place[0];
  notice.Page = words[1];
  notice.Origin = words[2];
  return notice;
}

bool NoticeConcerns(const TMappingsNotice& notice, const TMappedCompany& company) {
  return notice.Server == company.Server && notice.ClNbr == company.Company.ClNbr &&
         (notice.CoNbr == 0 || notice.CoNbr == company.Company.CoNbr);
}

TTeamMappingStore::TTeamMappingStore(TPgAddress address)
    : TTeamMappingStore(std::make_shared<TTeamSession>(std::move(address))) {}

TTeamMappingStore::TTeamMappingStore(std::shared_ptr<TTeamSession> session) : session_(std::move(session)) {}

std::string TTeamMappingStore::Where() const { return session_->Where(); }

TTeamMappingStore::TPageKey TTeamMappingStore::KeyOf(const TMappedCompany& company, TMappingPageKind page) {
  const int32_t coNbr = page == TMappingPageKind::EDCodes ? 0 : company.Company.CoNbr;
  return {company.Server, company.Company.ClNbr, coNbr, MappingPageName(page)};
}

TTeamMappingStore::TPageKey TTeamMappingStore::OptionsKey(const TMappedCompany& company) {
  return {company.Server, company.Company.ClNbr, company.Company.CoNbr, kOptionsPage};
}

std::string TTeamMappingStore::LoadPage(const TMappedCompany& company, TMappingPageKind page) {
  const TPageKey key = KeyOf(company, page);
  TKnownPage known;
  std::string text;
  session_->Use("The mappings could not be read", [&](TPgConnection& connection) {
    InSnapshot(connection, [&] {
      const TPgResult row = connection.Exec(kPageOf, Params(key));
      if (row.Rows() == 0) return;
      const int level = static_cast<int>(row.Integer(0, 0));
      known.Revision = row.Integer(0, 2);
      const TPgResult matches = connection.Exec(kMatchesOf, With(Params(key), {std::to_string(level)}));
      std::vector<std::string> packets;
      for (int i = 0; i < matches.Rows(); ++i) packets.push_back(matches.Text(i, 0));
      text = JoinMatchTable(page, level, row.Text(0, 1), packets);
      known.Table = text.empty() ? TMatchTable{level, {}, {}} : SplitMatchTable(page, text);
    });
  });
  pages_[key] = std::move(known);
  return text;
}

bool TTeamMappingStore::HasPage(const TMappedCompany& company, TMappingPageKind page) {
  bool has = false;
  session_->Use("The mappings could not be read", [&](TPgConnection& connection) {
    has = connection.Exec(kPageOf, Params(KeyOf(company, page))).Rows() > 0;
  });
  return has;
}

TTeamMappingStore::TLockedPage TTeamMappingStore::LockPage(TPgConnection& connection, const TPageKey& key, int level,
                                                           const std::string& format) {
  TLockedPage locked;
  locked.Made = connection
                    .Exec("INSERT INTO tavlora.mapping_page (server, cl_nbr, co_nbr, page, level, format) "
                          "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
                          With(Params(key), {std::to_string(level), format}))
                    .Affected() == 1;
  const TPgResult row = connection.Exec(std::string(kPageOf) + " FOR UPDATE", Params(key));
  locked.Level = static_cast<int>(row.Integer(0, 0));
  locked.Revision = locked.Made ? 0 : row.Integer(0, 2);
  return locked;
}

int64_t TTeamMappingStore::ChangedPage(TPgConnection& connection, const TPageKey& key, const TLockedPage& locked,
                                       int64_t knownRevision) const {
  int64_t revision = 1;
  if (!locked.Made)
    revision = connection
                   .Exec("UPDATE tavlora.mapping_page SET revision = revision + 1 WHERE server = $1 AND cl_nbr = $2 "
                         "AND co_nbr = $3 AND page = $4 RETURNING revision",
                         Params(key))
                   .Integer(0, 0);
  connection.Exec("SELECT pg_notify($1, $2)",
                  {kMappingsChannel, MappingsNoticeText({std::get<0>(key), std::get<1>(key), std::get<2>(key),
                                                         std::get<3>(key), session_->Origin()})});
  // Another program changed the page since this store knew it: it stays
  // changed elsewhere until the page is loaded again.
  return locked.Made || locked.Revision == knownRevision ? revision : knownRevision;
}

void TTeamMappingStore::SavePage(const TMappedCompany& company, TMappingPageKind page, const std::string& text) {
  const TPageKey key = KeyOf(company, page);
  TMatchTable now = SplitMatchTable(page, text);
  const auto found = pages_.find(key);
  const TKnownPage known = found != pages_.end() ? found->second : TKnownPage{};
  const std::vector<TMatchRow> none;
  const std::vector<TMatchRow>& before = known.Table ? known.Table->Rows : none;
  const int beforeLevel = known.Table ? known.Table->Level : -1;
  // A match at another level is another match.
  const bool levelChanged = known.Table && beforeLevel != now.Level;
  std::vector<const TMatchRow*> removed, added;
  for (const TMatchRow& row : now.Rows)
    if (levelChanged || !Holds(before, row)) added.push_back(&row);
  // A left row mapped to another right row is one change: the match added
  // takes its place.
  const auto remapped = [&](const TMatchRow& row) {
    return !levelChanged &&
           std::any_of(added.begin(), added.end(), [&](const TMatchRow* a) { return a->LeftKey == row.LeftKey; });
  };
  for (const TMatchRow& row : before)
    if ((levelChanged || !Holds(now.Rows, row)) && !remapped(row)) removed.push_back(&row);
  const bool formatChanged = !known.Table || known.Table->Format != now.Format;
  if (removed.empty() && added.empty() && !levelChanged && !formatChanged) return;

  // A program that never loaded the page adds only the matches of rows the
  // team does not map; one that did replaces what it loaded.
  const bool replaces = found != pages_.end();
  int64_t revision = known.Revision;
  session_->Use("The mappings could not be saved", [&](TPgConnection& connection) {
    InTransaction(connection, [&] {
      NameTeamChanges(connection, session_->Origin(), &company);
      const TLockedPage locked = LockPage(connection, key, now.Level, now.Format);
      bool changed = locked.Made;
      const auto change = [&](const char* sql, std::initializer_list<std::string> more) {
        if (connection.Exec(sql, With(Params(key), more)).Affected() > 0) changed = true;
      };
      // The level changes where the operator changed it; a page another
      // program made meanwhile keeps its level.
      if (!locked.Made && levelChanged) {
        connection.Exec(kSetLevel, With(Params(key), {std::to_string(now.Level), now.Format}));
        changed = changed || locked.Level != now.Level;
      } else if (!locked.Made && formatChanged && locked.Level == now.Level) {
        connection.Exec(kSetFormat, With(Params(key), {now.Format}));
      }
      for (const TMatchRow* row : removed)
        change(kRemoveMatch, {std::to_string(beforeLevel), row->LeftKey, row->RightKey});
      for (const TMatchRow* row : added) {
        // On a D/B/D/T page a right row takes part in one match only: the
        // match added now takes it.
        if (IsDBDTPage(page) && replaces)
          change(kFreeRightRow, {std::to_string(now.Level), row->RightKey, row->LeftKey});
        change(kAddMatch, {std::to_string(now.Level), row->LeftKey, row->RightKey, row->LeftText, row->RightText,
                           row->Packet, replaces ? "true" : "false"});
      }
      if (changed) revision = ChangedPage(connection, key, locked, known.Revision);
    });
  });
  pages_[key] = {std::move(now), revision};
}

namespace {

TPgParams CompanyParams(const TMappedCompany& company) {
  return {company.Server, std::to_string(company.Company.ClNbr), std::to_string(company.Company.CoNbr)};
}

std::map<std::string, std::string> ReadOptions(TPgConnection& connection, const TMappedCompany& company) {
  std::map<std::string, std::string> values;
  const TPgResult rows = connection.Exec(kOptionsOf, CompanyParams(company));
  for (int i = 0; i < rows.Rows(); ++i) values[rows.Text(i, 0)] = rows.Text(i, 1);
  return values;
}

}  // namespace

std::map<std::string, std::string> TTeamMappingStore::OptionValues(const TMappedCompany& company) {
  std::map<std::string, std::string> values;
  session_->Use("The options could not be read",
                [&](TPgConnection& connection) { values = ReadOptions(connection, company); });
  return values;
}

bool TTeamMappingStore::HasOptions(const TMappedCompany& company) {
  bool has = false;
  session_->Use("The options could not be read", [&](TPgConnection& connection) {
    has = connection.Exec(kPageOf, Params(OptionsKey(company))).Rows() > 0;
  });
  return has;
}

TAlohaImportOptions TTeamMappingStore::LoadOptions(const TMappedCompany& company, bool defaultTakeDBDTFromJobCodes) {
  const TPageKey key = OptionsKey(company);
  TKnownOptions known;
  session_->Use("The options could not be read", [&](TPgConnection& connection) {
    InSnapshot(connection, [&] {
      const TPgResult row = connection.Exec(kPageOf, Params(key));
      known.Revision = row.Rows() > 0 ? row.Integer(0, 2) : 0;
      known.Values = ReadOptions(connection, company);
    });
  });
  const TAlohaImportOptions options = AlohaOptionsFromValues(*known.Values, defaultTakeDBDTFromJobCodes);
  options_[key] = std::move(known);
  return options;
}

void TTeamMappingStore::SaveOptions(const TMappedCompany& company, const TAlohaImportOptions& options) {
  const TPageKey key = OptionsKey(company);
  const auto found = options_.find(key);
  const TKnownOptions known = found != options_.end() ? found->second : TKnownOptions{};
  std::map<std::string, std::string> now;
  std::vector<std::pair<std::string, std::string>> changes;
  for (const auto& [name, value] : AlohaOptionValues(options)) {
    now[name] = value;
    const bool same = known.Values && known.Values->contains(name) && known.Values->at(name) == value;
    if (!same) changes.emplace_back(name, value);
  }
  if (changes.empty()) return;

  int64_t revision = known.Revision;
  session_->Use("The options could not be saved", [&](TPgConnection& connection) {
    InTransaction(connection, [&] {
      NameTeamChanges(connection, session_->Origin(), &company);
      const TLockedPage locked = LockPage(connection, key, 0, "");
      bool changed = locked.Made;
      for (const auto& [name, value] : changes)
        if (connection.Exec(kSetOption, With(CompanyParams(company), {name, value})).Affected() > 0) changed = true;
      if (changed) revision = ChangedPage(connection, key, locked, known.Revision);
    });
  });
  options_[key] = {std::move(now), revision};
}

std::shared_ptr<TMatchMemory> TTeamMappingStore::MatchMemory(const std::string& client) {
  return std::make_shared<TMatchMemory>(std::make_shared<TTeamLearnedPairs>(session_), client);
}

bool TTeamMappingStore::ChangedElsewhere(const TMappedCompany& company) {
  bool changed = false;
  session_->Use("The mappings could not be read", [&](TPgConnection& connection) {
    const TPgResult rows = connection.Exec(
        "SELECT co_nbr, page, revision FROM tavlora.mapping_page WHERE server = $1 AND cl_nbr = $2 AND "
        "co_nbr IN (0, $3)",
        CompanyParams(company));
    std::map<TPageKey, int64_t> stored;
    for (int i = 0; i < rows.Rows(); ++i)
      stored[{company.Server, company.Company.ClNbr, static_cast<int32_t>(rows.Integer(i, 0)), rows.Text(i, 1)}] =
          rows.Integer(i, 2);
    const auto differs = [&](const TPageKey& key, int64_t known) {
      const auto found = stored.find(key);
      return (found == stored.end() ? 0 : found->second) != known;
    };
    for (const auto& [key, known] : pages_)
      if (std::get<0>(key) == company.Server && std::get<1>(key) == company.Company.ClNbr &&
          (std::get<2>(key) == 0 || std::get<2>(key) == company.Company.CoNbr))
        changed = changed || differs(key, known.Revision);
    const auto options = options_.find(OptionsKey(company));
    if (options != options_.end()) changed = changed || differs(options->first, options->second.Revision);
  });
  return changed;
}

}  // namespace tai
