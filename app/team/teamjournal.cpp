#include "app/team/teamjournal.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "app/team/teamschema.h"
#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/sha256.h"
#include "common/base/userandcomputer.h"

namespace tai {

namespace {

// Thrown by Use to the call that made the operator choose this PC's
// journal: the call is made there. It never leaves this file.
struct ETeamJournalOnThisPc {};

// The records of both tables in the order they were made, with who made
// them as the database recorded it.
constexpr const char* kRecordsOf = R"sql(
  SELECT r.seq, r.record, r.import_id, r.db_role, r.os_user, r.pc FROM (
    SELECT i.seq, i.record, i.id AS import_id, i.db_role, i.os_user, i.pc, 0 AS kind
      FROM tavlora.journal_import i WHERE i.id IN (%s)
    UNION ALL
    SELECT o.seq, o.record, o.import_id, o.db_role, o.os_user, o.pc, 1
      FROM tavlora.journal_outcome o WHERE o.import_id IN (%s)
  ) r ORDER BY r.seq)sql";

// The imports of a server's client that hold one of the files ($1: their
// SHA-256 as an array, $2 the server, $3 the client).
constexpr const char* kRelatedImports =
    "SELECT f.import_id FROM tavlora.journal_file f JOIN tavlora.journal_import i ON i.id = f.import_id "
    "WHERE f.sha256 = ANY($1::text[]) AND i.server = $2 AND i.cl_nbr = $3";

std::string TextArray(const std::vector<TJournalFile>& files) {
  std::string array = "{";
  for (const TJournalFile& file : files) {
    if (array.size() > 1) array += ",";
    array += file.SHA256;  // hexadecimal digits only
  }
  return array + "}";
}

// The records read into entries: the text is the journal's own, so that it
// reads as a PC's journal does; the database's record of who made each
// entry stands over what the record says; a damaged record is named by its
// order number, and counts as allowed once the operator allowed it.
TJournalContents ReadRecords(const TPgResult& rows, const std::map<std::pair<int64_t, std::string>, std::string>& allowed) {
  std::string text;
  std::vector<int64_t> seqs;
  std::map<std::string, int> row;
  for (int i = 0; i < rows.Rows(); ++i) {
    text += rows.Text(i, 1) + "\n";
    seqs.push_back(rows.Integer(i, 0));
    row.emplace(rows.Text(i, 2), i);  // the first row of an import is its begin record
  }
  TJournalContents contents = ParseJournal(text);
  for (TJournalEntry& entry : contents.Entries) {
    const auto found = row.find(entry.Id);
    if (found == row.end()) continue;
    entry.DatabaseRole = rows.Text(found->second, 3);
    entry.OsUser = rows.Text(found->second, 4);
    entry.Computer = rows.Text(found->second, 5);
  }
  for (TJournalDamage& damage : contents.Damaged) {
    if (damage.Line < 1 || damage.Line > static_cast<int>(seqs.size())) continue;
    damage.Line = static_cast<int>(seqs[damage.Line - 1]);
    damage.AllowedWhen.clear();
    const auto allowance = allowed.find({damage.Line, damage.SHA256});
    if (allowance != allowed.end()) damage.AllowedWhen = allowance->second;
  }
  return contents;
}

std::map<std::pair<int64_t, std::string>, std::string> Allowances(TPgConnection& connection) {
  std::map<std::pair<int64_t, std::string>, std::string> allowed;
  const TPgResult rows = connection.Exec(
      "SELECT record_seq, sha256, to_char(recorded_at, 'YYYY-MM-DD HH24:MI:SS') FROM tavlora.journal_allowance");
  for (int i = 0; i < rows.Rows(); ++i) allowed.emplace(std::pair{rows.Integer(i, 0), rows.Text(i, 1)}, rows.Text(i, 2));
  return allowed;
}

TJournalContents Records(TPgConnection& connection, const std::string& imports, const TPgParams& params) {
  const std::string sql = Format(kRecordsOf, {imports, imports});
  return ReadRecords(connection.Exec(sql, params), Allowances(connection));
}

}  // namespace

TTeamImportJournal::TTeamImportJournal(TPgAddress address, std::string pendingPath, TWithoutTeamJournal withoutTeam)
    : address_(std::move(address)), pendingPath_(std::move(pendingPath)), withoutTeam_(std::move(withoutTeam)) {}

TTeamImportJournal::~TTeamImportJournal() = default;

std::string TTeamImportJournal::Where() const {
  if (OnThisPc()) return OnThisPc()->Where() + " (on this PC, while the team database cannot be reached)";
  return "the team database " + DescribePgAddress(address_.Uri);
}

TPgConnection& TTeamImportJournal::Connection() const {
  if (connection_ && connection_->Broken()) connection_.reset();
  if (!connection_) {
    auto connection = std::make_unique<TPgConnection>(address_);
    RequireUsableTeamSchema(*connection);
    connection_ = std::move(connection);
    AddPending(*connection_);
  }
  return *connection_;
}

void TTeamImportJournal::Use(const std::function<void(TPgConnection&)>& work) const {
  bool reached = false;
  try {
    TPgWork::Run(
        [&]() -> TPgConnection& {
          TPgConnection& connection = Connection();
          reached = true;
          return connection;
        },
        work);
    asked_ = true;  // from here on a database that goes away stops the import
  } catch (const ETeamDatabaseError& e) {
    if (connection_ && connection_->Broken()) connection_.reset();
    const std::string reason = "The import journal in " + Where() + " cannot be used: " + e.Message();
    if (reached || asked_ || !withoutTeam_ || pendingPath_.empty()) throw EImportJournalError(reason);
    asked_ = true;
    if (!withoutTeam_(reason)) throw EImportJournalError(reason);
    onThisPc_ = std::make_unique<TImportJournal>(pendingPath_);
    throw ETeamJournalOnThisPc();
  }
}

TJournalContents TTeamImportJournal::Related(TPgConnection& connection, const std::string& server, int32_t clNbr,
                                             const std::vector<TJournalFile>& files) {
  return Records(connection, kRelatedImports, {TextArray(files), server, std::to_string(clNbr)});
}

TJournalContents TTeamImportJournal::All(TPgConnection& connection) {
  return Records(connection, "SELECT id FROM tavlora.journal_import", {});
}

TJournalContents TTeamImportJournal::Read() const {
  if (OnThisPc()) return OnThisPc()->Read();
  TJournalContents contents;
  try {
    Use([&](TPgConnection& connection) { contents = All(connection); });
  } catch (const ETeamJournalOnThisPc&) {
    return OnThisPc()->Read();
  }
  return contents;
}

TJournalContents TTeamImportJournal::List(const TJournalFilter& filter) const { return FilterJournal(Read(), filter); }

TEarlierImports TTeamImportJournal::EarlierImports(const std::string& server, const TTavPayrollBatchDef& batch,
                                                   const std::vector<TJournalFile>& files) const {
  if (OnThisPc()) return OnThisPc()->EarlierImports(server, batch, files);
  TEarlierImports earlier;
  try {
    Use([&](TPgConnection& connection) {
      earlier = FindEarlierImports(Related(connection, server, batch.ClNbr, files), server, batch, files);
    });
  } catch (const ETeamJournalOnThisPc&) {
    return OnThisPc()->EarlierImports(server, batch, files);
  }
  return earlier;
}

TJournalEntry TTeamImportJournal::Begin(const std::string& server, const TTavPayrollBatchDef& batch,
                                        const std::vector<TJournalFile>& files, int lines, const TRecheck& recheck) {
  if (OnThisPc()) return OnThisPc()->Begin(server, batch, files, lines, recheck);
  TJournalEntry entry = NewJournalEntry(server, batch, files, lines);
  asked_ = true;  // a journal that goes away now stops the import
  Use([&](TPgConnection& connection) {
    entry.DatabaseRole = connection.Role();
    try {
      InTransaction(connection, [&] {
        // One program at a time records imports of a company's payroll, on
        // every PC: the look below sees every entry recorded before, into
        // this batch or another of the payroll. The unique constraint holds
        // the promise all the same for a program that took no such turn.
        connection.Exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                        {server + "/" + std::to_string(batch.CoNbr) + "/" + std::to_string(batch.PrNbr)});
        if (recheck) recheck(Related(connection, server, batch.ClNbr, files));
        connection.Exec(
            "INSERT INTO tavlora.journal_import (id, server, cl_nbr, co_nbr, pr_nbr, batch, os_user, pc, record) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
            {entry.Id, server, std::to_string(batch.ClNbr), std::to_string(batch.CoNbr), std::to_string(batch.PrNbr),
             std::to_string(batch.PrBatchNbr), entry.OsUser, entry.Computer, JournalBeginLine(entry)});
        std::set<std::string> recorded;
        for (const TJournalFile& file : files) {
          if (!recorded.insert(file.SHA256).second) continue;  // the same content twice in one import
          // The how-manieth send of this content into this batch: two
          // programs that count the same are recorded only once.
          connection.Exec(
              "INSERT INTO tavlora.journal_file (import_id, server, co_nbr, pr_nbr, batch, sha256, send) "
              "SELECT $1, $2, $3, $4, $5, $6, coalesce(max(send), 0) + 1 FROM tavlora.journal_file "
              "WHERE server = $2 AND co_nbr = $3 AND pr_nbr = $4 AND batch = $5 AND sha256 = $6",
              {entry.Id, server, std::to_string(batch.CoNbr), std::to_string(batch.PrNbr),
               std::to_string(batch.PrBatchNbr), file.SHA256});
        }
      });
    } catch (const ETeamDatabaseError& e) {
      if (!e.IsUniqueViolation()) throw;
      // Another program recorded one of the files into the batch at the
      // same moment, and its entry came first: what the journal holds now
      // refuses this one.
      if (recheck) recheck(Related(connection, server, batch.ClNbr, files));
      throw ETeamDatabaseError("another import recorded these files into the batch at the same moment");
    }
  });
  return entry;
}

void TTeamImportJournal::AddOutcome(const TJournalEntry& entry, const std::string& line) {
  asked_ = true;
  Use([&](TPgConnection& connection) {
    connection.Exec("INSERT INTO tavlora.journal_outcome (import_id, os_user, pc, record) VALUES ($1, $2, $3, $4)",
                    {entry.Id, OperatingSystemUser(), ComputerName(), line});
  });
}

void TTeamImportJournal::Complete(const TJournalEntry& entry, int accepted, int rejected) {
  if (OnThisPc()) return OnThisPc()->Complete(entry, accepted, rejected);
  AddOutcome(entry, JournalAnswerLine(entry, accepted, rejected));
}

void TTeamImportJournal::Fail(const TJournalEntry& entry, const std::string& error, bool mayHaveBeenReceived) {
  if (OnThisPc()) return OnThisPc()->Fail(entry, error, mayHaveBeenReceived);
  AddOutcome(entry, JournalErrorLine(entry, error, mayHaveBeenReceived));
}

std::vector<TJournalDamage> TTeamImportJournal::AllowDamaged(const std::vector<TJournalDamage>& damaged) {
  if (OnThisPc()) return OnThisPc()->AllowDamaged(damaged);
  std::vector<TJournalDamage> recorded;
  if (damaged.empty()) return recorded;
  asked_ = true;
  Use([&](TPgConnection& connection) {
    InTransaction(connection, [&] {
      const std::map<std::pair<int64_t, std::string>, std::string> allowed = Allowances(connection);
      for (const TJournalDamage& damage : damaged) {
        if (allowed.count({damage.Line, damage.SHA256})) continue;
        // Still there with the same text?
        const TPgResult there = connection.Exec(
            "SELECT record FROM tavlora.journal_import WHERE seq = $1 UNION ALL "
            "SELECT record FROM tavlora.journal_outcome WHERE seq = $1",
            {std::to_string(damage.Line)});
        if (there.Rows() != 1 || Sha256Hex(there.Text(0, 0)) != damage.SHA256) continue;
        recorded.push_back(damage);
        const std::string line = JournalAllowedLine(recorded.back());
        connection.Exec(
            "INSERT INTO tavlora.journal_allowance (record_seq, sha256, os_user, pc, record) VALUES ($1, $2, $3, $4, $5)",
            {std::to_string(damage.Line), damage.SHA256, OperatingSystemUser(), ComputerName(), line});
      }
    });
  });
  return recorded;
}

void TTeamImportJournal::AddPending(TPgConnection& connection) const {
  if (pendingPath_.empty() || !std::filesystem::exists(PathFromUtf8(pendingPath_))) return;
  const TImportJournal pending(pendingPath_);
  const TJournalContents contents = pending.Read();
  InTransaction(connection, [&] {
    for (const TJournalEntry& entry : contents.Entries) {
      if (connection.Exec("SELECT 1 FROM tavlora.journal_import WHERE id = $1", {entry.Id}).Rows() > 0) continue;
      connection.Exec(
          "INSERT INTO tavlora.journal_import (id, server, cl_nbr, co_nbr, pr_nbr, batch, os_user, pc, "
          "from_pc_journal, record) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, true, $9)",
          {entry.Id, entry.Server, std::to_string(entry.ClNbr), std::to_string(entry.CoNbr),
           std::to_string(entry.PrNbr), std::to_string(entry.Batch), entry.OsUser, entry.Computer,
           JournalBeginLine(entry)});
      std::set<std::string> recorded;
      for (const TJournalFile& file : entry.Files) {
        if (!recorded.insert(file.SHA256).second) continue;
        // What happened is recorded as it happened: as the next send.
        connection.Exec(
            "INSERT INTO tavlora.journal_file (import_id, server, co_nbr, pr_nbr, batch, sha256, send) "
            "SELECT $1, $2, $3, $4, $5, $6, coalesce(max(send), 0) + 1 FROM tavlora.journal_file "
            "WHERE server = $2 AND co_nbr = $3 AND pr_nbr = $4 AND batch = $5 AND sha256 = $6",
            {entry.Id, entry.Server, std::to_string(entry.CoNbr), std::to_string(entry.PrNbr),
             std::to_string(entry.Batch), file.SHA256});
      }
      if (entry.State == TJournalState::NoAnswer) continue;
      const std::string outcome =
          entry.State == TJournalState::Answered
              ? JournalAnswerLine(entry, entry.Accepted, entry.Rejected, entry.CompletedWhen)
              : JournalErrorLine(entry, entry.Error, entry.State == TJournalState::Failed, entry.CompletedWhen);
      connection.Exec("INSERT INTO tavlora.journal_outcome (import_id, os_user, pc, record) VALUES ($1, $2, $3, $4)",
                      {entry.Id, entry.OsUser, entry.Computer, outcome});
    }
  });
  // Every record is the team's now; the file goes (a new one is begun when
  // the database cannot be reached again).
  std::error_code ignored;
  std::filesystem::remove(PathFromUtf8(pendingPath_), ignored);
}

}  // namespace tai
