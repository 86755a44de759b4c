/*
 * Gives the payroll commands their shared steps: reading a server address, getting connection
 * settings with a password, answering questions from the command line, and moving the data cache
 * to a chosen batch. The secret store can be replaced through one static pointer, which the
 * connection loader then uses. Dialogs and wait indicator are set through free functions, so a
 * guard object ties them to its own lifetime.
 */
#include "app/commands/commandsupport.h"

#include "app/commands/passwordprompt.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "common/tavapi/connectionsettings.h"
#include "common/tavapi/keychainsecretstore.h"

namespace tai {

bool ParseServerArgument(const std::string& text, TTavAPIConnectionParam& params, bool portRequired) {
  // Splits at the last colon: "host:8080" gives "host" and 8080. Without a colon the whole text is
  // the address and the port in the parameters stays as it was.
  const size_t colon = text.rfind(':');
  params.APIServerAddress = text.substr(0, colon);
  if (colon == std::string::npos) return !portRequired && !params.APIServerAddress.empty();
  int64_t port;
  if (!TryStrToInt64(text.substr(colon + 1), port) || port < 1 || port > 65535) return false;
  params.APIServerPort = static_cast<int32_t>(port);
  return !params.APIServerAddress.empty();
}

namespace {
ISecretStorePtr& SetStore() {
  static ISecretStorePtr store;
  return store;
}
}  // namespace

ISecretStorePtr CommandSecretStore(ICommonLogger& logger) {
  if (SetStore()) return SetStore();
  // The logger outlives the store: both belong to the command's call.
  return NewDesktopSecretStore(ICommonLoggerPtr(&logger, [](ICommonLogger*) {}));
}

ISecretStorePtr SetCommandSecretStore(ISecretStorePtr store) {
  // After the swap the parameter holds the store that was set before.
  std::swap(SetStore(), store);
  return store;
}

TTavAPIConnectionParam LoadCommandConnection(ICommonLogger& logger, IkwSettings& settings, bool passwordFromStdin,
                                             std::istream& in) {
  ApplyStoredApplicationKey(settings);
  TTavAPIConnectionParam params = LoadConnectionSettings(logger, settings, *CommandSecretStore(logger));
  // Checked before the password, so nobody is asked for one that could not be used.
  if (Trim(params.APIServerAddress).empty() || Trim(params.Username).empty())
    throw Exception("The connection settings are incomplete: no server address or user name is stored");
  if (params.Password.empty())
    params.Password = passwordFromStdin ? ReadPasswordLine(in) : AskPassword("Password for " + params.Username + ": ");
  return params;
}

bool TCommandDialogs::Confirm(const std::string& text, TDefaultAnswer) {
  err_ << text << (yes_ ? " [Yes: --yes]\n" : " [No: answer with --yes to proceed]\n");
  // A Yes does not clear an earlier refusal; that takes ClearRefused.
  if (!yes_) refused_ = text;
  return yes_;
}

TCommandUi::TCommandUi(std::shared_ptr<IDialogs> dialogs, std::ostream& err) : previous_(SetDialogs(std::move(dialogs))) {
  SetWaitIndicator(std::make_shared<TStreamWaitIndicator>(err));
}

TCommandUi::~TCommandUi() {
  SetWaitIndicator(nullptr);
  SetDialogs(previous_);
}

void SelectBatch(TTavData& data, const std::string& client, const std::string& company, int32_t batch) {
  if (!data.DatasetByName(kTmpClDesc.Name).Locate("CUSTOM_CLIENT_NUMBER", client))
    throw Exception(Format("Client %s is not on the payroll server", {client}));
  if (!data.DatasetByName(kTmpCoDesc.Name).Locate("CUSTOM_COMPANY_NUMBER", company))
    throw Exception(Format("Client %s has no company %s", {client, company}));
  TDataSet& payrolls = data.DatasetByName(kTmpPrDesc.Name);
  // Tries the batch list at each payroll and returns on the first match, which leaves both cursors
  // there. If the batch list is not registered, the walk finds nothing and ends in the exception.
  for (payrolls.First(); !payrolls.Eof(); payrolls.Next())
    if (data.HasDataset(kPrBatchDesc.Name) && data.DatasetByName(kPrBatchDesc.Name).Locate("PR_BATCH_NBR", batch))
      return;
  throw Exception(Format("Company %s has no payroll batch %d", {company, batch}));
}

TJournalAnswers CommandJournalAnswers(bool again, bool allowDamaged) {
  // The flags act separately: again false with allowDamaged true refuses files imported before but
  // accepts a damaged journal.
  return {again ? TRepeatImport::Again : TRepeatImport::Refuse, allowDamaged ? TRepeatImport::Again : TRepeatImport::Refuse};
}

std::string JournalRefusalHint(const EImportRefusedByJournal& refusal, const std::string& againOption) {
  switch (refusal.Reason()) {
    case EImportRefusedByJournal::TReason::ImportedBefore:
      return " [No: answer with " + againOption + " to import again]";
    case EImportRefusedByJournal::TReason::Damaged:
      return " [No: answer with --allow-damaged-journal to import all the same]";
    case EImportRefusedByJournal::TReason::Meanwhile:
      return {};
  }
  return {};
}

}  // namespace tai
