// The import journal in the team database: the same records as a PC's
// journal, kept where every clerk's program looks, so that of any number of
// programs on any number of PCs that import the same file into the same
// batch at the same moment exactly one sends. The promise is the database's:
// each file of an import is recorded under a unique constraint on (payroll
// server, company, payroll, batch, file's SHA-256, the how-manieth send of it
// into that batch), in the same transaction that looks once more at what
// the journal holds; the program that comes second is refused. For the
// clerks' role the records can be added and read, never changed.
//
// Every call runs as team database work (TPgWork: from the window on a
// worker under the wait window, with Cancel). A database that cannot be
// reached raises EImportJournalError with the reason, so that nothing is
// sent.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "app/journal/importjournal.h"
#include "app/team/pgconnection.h"

namespace tai {

// What the operator said to an import while the team database cannot be
// reached: given the reason, true records it on this PC, to be added to the
// team's journal when the database can be reached again; false sends
// nothing.
using TWithoutTeamJournal = std::function<bool(const std::string& reason)>;

class TTeamImportJournal : public IImportJournal {
 public:
  // Connects at the first call, and again when the connection broke. Once
  // connected, the imports recorded on this PC while the database could not
  // be reached (in `pendingPath`, a journal file) are added to the team's
  // journal, and the file goes. When the database cannot be reached at the
  // first call, `withoutTeam` (when given) may let this object record on
  // this PC, in the file at `pendingPath`, for the rest of its life.
  explicit TTeamImportJournal(TPgAddress address, std::string pendingPath = {}, TWithoutTeamJournal withoutTeam = {});
  ~TTeamImportJournal() override;

  // "the team database postgresql://anna@db.example.com/tavlora"
  std::string Where() const override;
  TJournalContents Read() const override;
  TJournalContents List(const TJournalFilter& filter) const override;
  TEarlierImports EarlierImports(const std::string& server, const TTavPayrollBatchDef& batch,
                                 const std::vector<TJournalFile>& files) const override;
  TJournalEntry Begin(const std::string& server, const TTavPayrollBatchDef& batch,
                      const std::vector<TJournalFile>& files, int lines, const TRecheck& recheck = {}) override;
  void Complete(const TJournalEntry& entry, int accepted, int rejected) override;
  void Fail(const TJournalEntry& entry, const std::string& error, bool mayHaveBeenReceived) override;
  std::vector<TJournalDamage> AllowDamaged(const std::vector<TJournalDamage>& damaged) override;

 private:
  // Runs `work` with the connection as team database work; a database
  // error becomes EImportJournalError.
  void Use(const std::function<void(TPgConnection&)>& work) const;
  // The records of the imports of the server's client that hold one of
  // the files (with their outcomes), or all records.
  static TJournalContents Related(TPgConnection& connection, const std::string& server, int32_t clNbr,
                                  const std::vector<TJournalFile>& files);
  static TJournalContents All(TPgConnection& connection);
  void AddOutcome(const TJournalEntry& entry, const std::string& line);
  // The database's connection, the schema checked; raises
  // ETeamDatabaseError.
  TPgConnection& Connection() const;
  // Adds the records of the PC's pending journal to the team's, then
  // removes the file.
  void AddPending(TPgConnection& connection) const;
  // The PC's pending journal, once the operator chose it; null until then.
  IImportJournal* OnThisPc() const { return onThisPc_.get(); }

  TPgAddress address_;
  std::string pendingPath_;
  TWithoutTeamJournal withoutTeam_;
  mutable std::unique_ptr<TPgConnection> connection_;
  mutable std::unique_ptr<TImportJournal> onThisPc_;
  mutable bool asked_ = false;
};

}  // namespace tai
