#include "app/commands/importcommand.h"

#include "app/aloha/alohafiles.h"
#include "app/aloha/alohatavdata.h"
#include "app/commands/commandsupport.h"
#include "app/companysettings.h"
#include "app/importaction.h"
#include "app/importcheck.h"
#include "app/commands/passwordprompt.h"
#include "app/team/mappinghome.h"
#include "common/base/dialogs.h"
#include "common/base/format.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "common/tavapi/connectionsettings.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/stabletavapiconnection.h"
#include "common/tavapi/tavdata.h"

namespace tai {

namespace {

const char* const kUsage =
    "usage: tavlora-aloha-import import --client CLIENT# --company COMPANY# --batch BATCH#\n"
    "                                   [--yes] [--again] [--allow-damaged-journal] [--preview]\n"
    "                                   [--without-team-journal] [--password-stdin] FILE...\n"
    "Imports Aloha export files into a payroll batch with the company's stored options and mappings,\n"
    "connecting with the stored connection settings. CLIENT# and COMPANY# are the numbers users see;\n"
    "BATCH# is the batch's internal number. Questions are answered Yes only with --yes. Files whose\n"
    "content the import journal records as imported into the batch, or into another batch of the same\n"
    "company and payroll, before (answered, or perhaps received when the answer was lost) are sent\n"
    "again only with --again; --yes does not do that. A journal with damaged lines (one may be such a\n"
    "record) stops the import unless --allow-damaged-journal is given. See them with:\n"
    "tavlora-aloha-import journal --batch BATCH#. Once this computer has joined a team, the journal is\n"
    "the team's, in the team database: when it cannot be reached, nothing is sent unless\n"
    "--without-team-journal is given, which records the import on this PC and adds it to the team's\n"
    "journal once the database can be reached again. --preview sends\n"
    "nothing: it checks every file with the mappings and options, prints each file's counts and totals\n"
    "and every problem found, and then, when nothing stops the import, the timeclock import file.\n"
    "The password is the stored one, else read from standard input with --password-stdin, else asked\n"
    "on the terminal.\n"
    "Exit status: 0 all lines accepted (with --preview: nothing stops the import), 3 lines rejected,\n"
    "4 problems stop the import (--preview), 5 the journal holds an earlier import of the files into\n"
    "the batch or its payroll, or has damaged lines (nothing sent), 1 error, 2 usage error.\n";

struct Arguments {
  std::string client, company;
  int32_t batch = 0;
  bool yes = false, again = false, allowDamagedJournal = false, preview = false, passwordFromStdin = false,
       withoutTeamJournal = false;
  std::vector<std::string> files;
};

// Parses the arguments; false with the reason in `error`.
bool Parse(const std::vector<std::string>& args, Arguments& a, std::string& error) {
  bool haveBatch = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--client" && hasValue) {
      a.client = args[++i];
    } else if (arg == "--company" && hasValue) {
      a.company = args[++i];
    } else if (arg == "--batch" && hasValue) {
      int64_t n;
      if (!TryStrToInt64(args[++i], n) || n <= 0 || n > INT32_MAX) {
        error = "not a batch number: " + args[i];
        return false;
      }
      a.batch = static_cast<int32_t>(n);
      haveBatch = true;
    } else if (arg == "--yes") {
      a.yes = true;
    } else if (arg == "--again") {
      a.again = true;
    } else if (arg == "--allow-damaged-journal") {
      a.allowDamagedJournal = true;
    } else if (arg == "--without-team-journal") {
      a.withoutTeamJournal = true;
    } else if (arg == "--preview") {
      a.preview = true;
    } else if (arg == "--password-stdin") {
      a.passwordFromStdin = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unexpected argument " + arg;
      return false;
    } else {
      a.files.push_back(arg);
    }
  }
  if (a.client.empty() || a.company.empty() || !haveBatch || a.files.empty()) {
    error = "--client, --company, --batch and at least one file are needed";
    return false;
  }
  return true;
}

}  // namespace

int RunImportCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                     IkwSettings& settings, TRedirectionProvider redirection) {
  Arguments a;
  std::string usageError;
  if (!Parse(args, a, usageError)) {
    err << "tavlora-aloha-import import: " << usageError << "\n" << kUsage;
    return 2;
  }

  TCommonLoggerKeeper keeper;
  StartUserLogFileFromRedirection(keeper);
  ICommonLogger& logger = keeper.Logger();
  auto dialogs = std::make_shared<TCommandDialogs>(a.yes, out, err);
  TCommandUi ui(dialogs, err);
  try {
    const TTavAPIConnectionParam params = LoadCommandConnection(logger, settings, a.passwordFromStdin, in);

    const std::vector<TAlohaBatch> batches = LoadAlohaFileSelection(logger, a.files);

    std::unique_ptr<TTavData> cache = NewAlohaTavData(keeper.LoggerPtr(), redirection, true);
    TTavData& data = *cache;
    data.Connect(params);
    SelectBatch(data, a.client, a.company, a.batch);

    TMappingPageSet pageSet;
    const TMappingPages pages = pageSet.Pages();
    const TTavCompanyDef company = data.GetCompany();
    const IMappingStorePtr mappings = OpenMappingStore(settings, *CommandSecretStore(logger));
    const TAlohaImportOptions options = LoadCompanySettings(logger, *mappings, MappedCompany(data, company),
                                                            TAlohaImportOptions{}, data, pages, batches);

    if (a.preview) {
      const TImportCheck check = CheckLoadedFiles(logger, data, batches, options, pages);
      out << ImportCheckReport(check);
      const bool stops = check.StopsImport();
      if (!stops)
        out << "\nTimeclock import file:\n"
            << BuildTimeClockImportData(check.Lines, options.RateImport == kRateImportEmployeeRates, logger).FileText;
      data.Disconnect();
      return stops ? 4 : 0;
    }
    const TTimeClockImportOutcome outcome =
        RunImportAction(logger, settings, *mappings, data, batches, options, pages, nullptr,
                        {nullptr, CommandSecretStore(logger), CommandJournalAnswers(a.again, a.allowDamagedJournal),
                         a.withoutTeamJournal ? TRepeatImport::Again : TRepeatImport::Refuse});
    out << Format("Accepted %d, rejected %d of %d lines.", {outcome.Accepted, outcome.Rejected, outcome.Total})
        << "\n";
    if (!outcome.LogFile.empty()) out << "Server's import log:\n" << outcome.LogFile << "\n";
    data.Disconnect();
    return outcome.Rejected > 0 ? 3 : 0;
  } catch (const EImportRefusedByJournal& e) {
    err << e.Message() << JournalRefusalHint(e, "--again") << "\nStopped: nothing was sent.\n";
    return 5;
  } catch (const EAbort&) {
    if (!dialogs->Refused().empty()) err << "Stopped: nothing was sent.\n";
    return 1;
  } catch (const std::exception& e) {
    err << "error: " << OneLine(e.what()) << "\n";
    return 1;
  }
}

int RunImportCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // The pointer owns the settings store and keeps it alive until the call below has returned.
  IkwSettingsPtr settings = NewApplicationSettings();
  return RunImportCommand(args, in, out, err, *settings);
}

}  // namespace tai
