#include "app/team/teamlearnedpairs.h"

#include <map>

#include "common/base/strutils.h"
#include "common/binder/matchtokens.h"

namespace tai {

namespace {

// Held by every change of the learned pairs.
constexpr const char* kPairsLock = "SELECT pg_advisory_xact_lock(7347215862)";

constexpr const char* kPairsOfKinds =
    "SELECT kind, left_text, code, description, count, refused, stamp, client FROM tavlora.learned_pair "
    "WHERE kind = ANY($1::text[]) ORDER BY stamp DESC, left_text, client, code, description_key";

// A pair's key in the table: kind, left text, client, code and the
// description as Auto-map compares it.
struct TPairKey {
  std::string Kind, Left, Client, Code, Description;
  auto operator<=>(const TPairKey&) const = default;
  // The columns in the table's key order: kind, left_text, client, code,
  // description_key.
  const std::string* Column(int index) const {
    const std::string* columns[] = {&Kind, &Left, &Client, &Code, &Description};
    return columns[index];
  }
};

TPairKey KeyOf(const std::string& kind, const TLearnedPair& pair) {
  return {kind, pair.Left, pair.Client, Trim(pair.Right.Code), NormalizedMatchText(pair.Right.Description)};
}

bool SameStored(const TLearnedPair& a, const TLearnedPair& b) {
  return a.Count == b.Count && a.Refused == b.Refused && a.Stamp == b.Stamp &&
         a.Right.Description == b.Right.Description;
}

// A text array of PostgreSQL's: every item quoted, with its quotes and
// backslashes escaped.
std::string TextArray(const std::vector<std::string>& items) {
  std::string array = "{";
  for (const std::string& item : items) {
    if (array.size() > 1) array += ",";
    array += '"';
    for (char c : item) {
      if (c == '"' || c == '\\') array += '\\';
      array += c;
    }
    array += '"';
  }
  return array + "}";
}

TLearnedPairsByKind Read(TPgConnection& connection, const std::vector<std::string>& kinds) {
  TLearnedPairsByKind pairs;
  for (const std::string& kind : kinds) pairs[kind];
  const TPgResult rows = connection.Exec(kPairsOfKinds, {TextArray(kinds)});
  for (int i = 0; i < rows.Rows(); ++i) {
    TLearnedPair pair;
    pair.Left = rows.Text(i, 1);
    pair.Right = {rows.Text(i, 2), rows.Text(i, 3)};
    pair.Count = static_cast<int>(rows.Integer(i, 4));
    pair.Refused = rows.Text(i, 5) == "t";
    pair.Stamp = rows.Integer(i, 6);
    pair.Client = rows.Text(i, 7);
    pairs[rows.Text(i, 0)].push_back(std::move(pair));
  }
  return pairs;
}

}  // namespace

std::vector<TLearnedPair> TTeamLearnedPairs::Load(const std::string& kind) {
  TLearnedPairsByKind pairs;
  session_->Use("What Auto-map learned could not be read",
                [&](TPgConnection& connection) { pairs = Read(connection, {kind}); });
  return std::move(pairs[kind]);
}

void TTeamLearnedPairs::Change(const std::vector<std::string>& kinds, const TChange& change) {
  session_->Use("What Auto-map learned could not be stored", [&](TPgConnection& connection) {
    InTransaction(connection, [&] {
      connection.Exec(kPairsLock);
      TLearnedPairsByKind pairs = Read(connection, kinds);
      std::map<TPairKey, TLearnedPair> before;
      for (const auto& [kind, ofKind] : pairs)
        for (const TLearnedPair& pair : ofKind) before.emplace(KeyOf(kind, pair), pair);
      if (!change(pairs)) return;
      std::map<TPairKey, const TLearnedPair*> after;
      for (const auto& [kind, ofKind] : pairs)
        for (const TLearnedPair& pair : ofKind) after.emplace(KeyOf(kind, pair), &pair);
      std::vector<std::string> gone[5];
      for (const auto& [key, pair] : before) {
        if (after.contains(key)) continue;
        for (int c = 0; c < 5; ++c) gone[c].push_back(*key.Column(c));
      }
      if (!gone[0].empty())
        connection.Exec(
            "DELETE FROM tavlora.learned_pair p USING unnest($1::text[], $2::text[], $3::text[], $4::text[], "
            "$5::text[]) AS d(kind, left_text, client, code, description_key) WHERE p.kind = d.kind AND "
            "p.left_text = d.left_text AND p.client = d.client AND p.code = d.code AND "
            "p.description_key = d.description_key",
            {TextArray(gone[0]), TextArray(gone[1]), TextArray(gone[2]), TextArray(gone[3]), TextArray(gone[4])});
      std::vector<std::string> changed[9];
      for (const auto& [key, pair] : after) {
        const auto old = before.find(key);
        if (old != before.end() && SameStored(old->second, *pair)) continue;
        for (int c = 0; c < 5; ++c) changed[c].push_back(*key.Column(c));
        changed[5].push_back(pair->Right.Description);
        changed[6].push_back(std::to_string(pair->Count));
        changed[7].push_back(pair->Refused ? "true" : "false");
        changed[8].push_back(std::to_string(pair->Stamp));
      }
      if (!changed[0].empty())
        connection.Exec(
            "INSERT INTO tavlora.learned_pair (kind, left_text, client, code, description_key, description, count, "
            "refused, stamp) SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::text[], "
            "$6::text[], $7::integer[], $8::boolean[], $9::bigint[]) "
            "ON CONFLICT (kind, left_text, client, code, description_key) DO UPDATE SET "
            "description = EXCLUDED.description, count = EXCLUDED.count, refused = EXCLUDED.refused, "
            "stamp = EXCLUDED.stamp",
            {TextArray(changed[0]), TextArray(changed[1]), TextArray(changed[2]), TextArray(changed[3]),
             TextArray(changed[4]), TextArray(changed[5]), TextArray(changed[6]), TextArray(changed[7]),
             TextArray(changed[8])});
    });
  });
}

int TTeamLearnedPairs::ForgetAll() {
  int forgotten = 0;
  session_->Use("What Auto-map learned could not be forgotten", [&](TPgConnection& connection) {
    InTransaction(connection, [&] {
      connection.Exec(kPairsLock);
      forgotten = static_cast<int>(connection.Exec("DELETE FROM tavlora.learned_pair").Affected());
    });
  });
  return forgotten;
}

}  // namespace tai
