/*
 * Connects to the payroll server with settings from the command line and prints each client
 * followed by its companies. Arguments are checked in full before logging starts, the password is
 * read or the server is called. Errors from the password, the connection and the listing are
 * caught in one place, and waits are shown on the error stream meanwhile.
 */
#include "app/commands/companiescommand.h"

#include <iomanip>

#include "app/aloha/alohatavdata.h"
#include "app/commands/commandsupport.h"
#include "app/commands/passwordprompt.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/stabletavapiconnection.h"
#include "common/tavapi/tavdata.h"

namespace tai {

namespace {

const char* const kUsage =
    "usage: tavlora-aloha-import companies --server HOST[:PORT] --user NAME [--password-stdin]\n"
    "Connects to the payroll server and lists its clients and their companies.\n"
    "The password is read from standard input with --password-stdin, else asked on the terminal.\n";

}  // namespace

int RunCompaniesCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                        TRedirectionProvider redirection) {
  TTavAPIConnectionParam params;
  bool passwordFromStdin = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option given last has no value and falls through to the unexpected argument branch: a
    // closing "--user" is reported by name and returns 2.
    const bool hasValue = i + 1 < args.size();
    if (a == "--server" && hasValue) {
      if (!ParseServerArgument(args[++i], params)) {
        err << "tavlora-aloha-import companies: not a server address: " << args[i] << "\n" << kUsage;
        return 2;
      }
    } else if (a == "--user" && hasValue) {
      params.Username = args[++i];
    } else if (a == "--password-stdin") {
      passwordFromStdin = true;
    } else {
      err << "tavlora-aloha-import companies: unexpected argument " << a << "\n" << kUsage;
      return 2;
    }
  }
  if (params.APIServerAddress.empty() || params.Username.empty()) {
    err << kUsage;
    return 2;
  }

  TCommonLoggerKeeper keeper;
  StartUserLogFileFromRedirection(keeper);
  SetWaitIndicator(std::make_shared<TStreamWaitIndicator>(err));
  try {
    // Read inside the try, so a failure here also removes the wait indicator and returns 1.
    params.Password = passwordFromStdin ? ReadPasswordLine(in) : AskPassword("Password for " + params.Username + ": ");
    // With false, the extra lists of the main window are not registered; the listing needs just
    // clients and companies.
    std::unique_ptr<TTavData> cache = NewAlohaTavData(keeper.LoggerPtr(), redirection, false);
    TTavData& data = *cache;
    data.Connect(params);
    TDataSet& clients = data.DatasetByName("TMP_CL");
    TDataSet& companies = data.DatasetByName("TMP_CO");
    for (clients.First(); !clients.Eof(); clients.Next()) {
      out << clients.FieldByName("CUSTOM_CLIENT_NUMBER").AsString() << "  " << clients.FieldByName("NAME").AsString()
          << "\n";
      // First starts the companies again for each client, since the pass before ended at Eof.
      for (companies.First(); !companies.Eof(); companies.Next())
        out << "  " << companies.FieldByName("CUSTOM_COMPANY_NUMBER").AsString() << "  "
            << companies.FieldByName("NAME").AsString() << "\n";
    }
    data.Disconnect();
  } catch (const std::exception& e) {
    // Both ways out take the indicator off, as it writes to the caller's error stream, which may
    // not outlive this call.
    SetWaitIndicator(nullptr);
    err << "error: " << OneLine(e.what()) << "\n";
    return 1;
  }
  SetWaitIndicator(nullptr);
  return 0;
}

}  // namespace tai
