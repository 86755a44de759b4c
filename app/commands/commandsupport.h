// What the commands that talk to the payroll server share: the server
// address, the stored connection settings with the password, questions
// answered by the command line, and the client, company and batch chosen by
// the numbers users see.
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "app/journal/importjournalguard.h"
#include "common/base/dialogs.h"
#include "common/base/kwsettings.h"
#include "common/logging/logger.h"
#include "common/tavapi/secretstore.h"
#include "common/tavapi/tavapiconnection.h"
#include "common/tavapi/tavdata.h"

namespace tai {

// "HOST" or "HOST:PORT" into the parameters; false for a port that is not a
// number from 1 to 65535, or a missing one when `portRequired`.
bool ParseServerArgument(const std::string& text, TTavAPIConnectionParam& params, bool portRequired = false);

// The secret store the commands keep and read a saved password in: the one
// set (tests set one held in memory), else the desktop's, made for the call.
ISecretStorePtr CommandSecretStore(ICommonLogger& logger);
// Sets it (nullptr: the desktop's again); returns the one set before.
ISecretStorePtr SetCommandSecretStore(ISecretStorePtr store);

// The stored connection settings, the password from the secret store (or
// an old form, see connectionsettings.h); without a saved password, the
// first line of `in` when `passwordFromStdin`, else one asked on the
// terminal. Raises when no server address or user name is stored.
TTavAPIConnectionParam LoadCommandConnection(ICommonLogger& logger, IkwSettings& settings, bool passwordFromStdin,
                                             std::istream& in);

// Questions answered by the command line (Yes only with --yes), each
// written to `err` with its answer; reports written to `out`.
class TCommandDialogs : public IDialogs {
 public:
  TCommandDialogs(bool yes, std::ostream& out, std::ostream& err) : yes_(yes), out_(out), err_(err) {}
  bool Confirm(const std::string& text, TDefaultAnswer = TDefaultAnswer::Yes) override;
  void Information(const std::string& text) override { out_ << text << "\n"; }
  void Error(const std::string& text) override { out_ << text << "\n"; }
  // The last question answered No (empty: none).
  const std::string& Refused() const { return refused_; }
  void ClearRefused() { refused_.clear(); }

 private:
  bool yes_;
  std::ostream& out_;
  std::ostream& err_;
  std::string refused_;
};

// While a command runs: its dialogs, and the waits written to `err`; the
// dialogs and the wait indicator of before are back afterwards.
class TCommandUi {
 public:
  TCommandUi(std::shared_ptr<IDialogs> dialogs, std::ostream& err);
  ~TCommandUi();
  TCommandUi(const TCommandUi&) = delete;
  TCommandUi& operator=(const TCommandUi&) = delete;

 private:
  std::shared_ptr<IDialogs> previous_;
};

// Makes the client, company (the numbers users see) and batch (its internal
// number) current; raises "Client %s is not on the payroll server", "Client
// %s has no company %s" or "Company %s has no payroll batch %d".
void SelectBatch(TTavData& data, const std::string& client, const std::string& company, int32_t batch);

// The journal's questions as the commands answer them: files imported
// before are sent again only when `again` says so, a journal with damaged
// lines is used only when `allowDamaged` says so; nothing is asked.
TJournalAnswers CommandJournalAnswers(bool again, bool allowDamaged);

// What to add to the journal's refusal for the operator: the option that
// answers Yes (`againOption` for files imported before,
// --allow-damaged-journal for damaged lines), after a blank, in brackets;
// nothing when another import recorded the files meanwhile.
std::string JournalRefusalHint(const EImportRefusedByJournal& refusal, const std::string& againOption);

}  // namespace tai
