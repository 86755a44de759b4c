#include "app/commands/demosetupcommand.h"

#include "app/aloha/alohafiles.h"
#include "app/aloha/alohatavdata.h"
#include "app/commands/commandsupport.h"
#include "app/companysettings.h"
#include "app/commands/passwordprompt.h"
#include "app/team/mappinghome.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "common/binder/binder.h"
#include "common/tavapi/connectionsettings.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/stabletavapiconnection.h"
#include "common/tavapi/tavdata.h"

namespace tai {

namespace {

const char* const kUsage =
    "usage: tavlora-aloha-import demo-setup --server HOST:PORT --user NAME --password-stdin\n"
    "                                       --client CLIENT# --company COMPANY# FILE...\n"
    "Stores the connection settings (with the password) and maps the files' Aloha codes to the demo\n"
    "company's codes, as an operator would on the mapping pages. For the demo payroll server only.\n";

// The demo's mappings: Aloha field codes to E/D codes, Aloha job codes to
// the demo company's jobs and to its D/B/D/Ts (division to team).
const std::pair<int, const char*> kEDMatches[] = {
    {12, "E01"}, {13, "E02"}, {20, "E07"}, {21, "E08"}, {28, "E09"}, {29, "E10"},
};
// Keys carry no leading zeros, the form in which parsed records hold job codes.
const std::pair<const char*, const char*> kJobMatches[] = {
    {"10", "SERVER"}, {"20", "BARTENDER"}, {"30", "COOK"}, {"40", "HOST"}, {"50", "DISH"},
};
const std::pair<const char*, std::array<const char*, 4>> kJobDBDTMatches[] = {
    {"10", {"1", "10", "100", "B"}}, {"20", {"1", "11", "110", "A"}}, {"30", {"2", "20", "200", "A"}},
    {"40", {"1", "10", "101", "A"}}, {"50", {"2", "21", "210", "A"}},
};

// A view that only keeps the binder it is given, to make matches with it.
class TBinderHolder : public IVisualBinder {
 public:
  // The auto mapper is dropped, since matches here come from the fixed tables. A later binder
  // replaces the one kept, so GetBinder gives the latest.
  void SetBinder(std::shared_ptr<IBinder> binder, std::shared_ptr<IAutoMapper>) override { binder_ = std::move(binder); }
  std::shared_ptr<IBinder> GetBinder() const override { return binder_; }

 private:
  std::shared_ptr<IBinder> binder_;
};

// Matches a left key with a right key unless the left key is not on the
// page (a code the files do not use).
void Match(IBinder& binder, const Variant& left, const Variant& right) {
  TDataSet& leftTable = binder.GetLeftTable();
  // For example, with no job 50 in the files, the DISH match is left out.
  if (!leftTable.Lookup("CODE", left, "CODE").HasValue()) return;
  binder.AddMatch(left, right);
}

}  // namespace

int RunDemoSetupCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                        IkwSettings& settings, TRedirectionProvider redirection) {
  TTavAPIConnectionParam params;
  std::string client, company;
  bool passwordFromStdin = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--server" && hasValue) {
      if (!ParseServerArgument(args[++i], params, true)) {
        err << kUsage;
        return 2;
      }
    } else if (a == "--user" && hasValue) {
      params.Username = args[++i];
    } else if (a == "--client" && hasValue) {
      client = args[++i];
    } else if (a == "--company" && hasValue) {
      company = args[++i];
    } else if (a == "--password-stdin") {
      passwordFromStdin = true;
    } else if (a.size() > 1 && a[0] == '-') {
      err << "tavlora-aloha-import demo-setup: unexpected argument " << a << "\n" << kUsage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (params.APIServerAddress.empty() || params.Username.empty() || !passwordFromStdin || client.empty() ||
      company.empty() || files.empty()) {
    err << kUsage;
    return 2;
  }

  TCommonLoggerKeeper keeper;
  StartUserLogFileFromRedirection(keeper);
  ICommonLogger& logger = keeper.Logger();
  try {
    params.Password = ReadPasswordLine(in);
    params.SavePassword = true;
    SaveConnectionSettings(params, settings, *CommandSecretStore(logger));

    const std::vector<TAlohaBatch> batches = LoadAlohaFileSelection(logger, files);
    std::unique_ptr<TTavData> cache = NewAlohaTavData(keeper.LoggerPtr(), redirection, true);
    TTavData& data = *cache;
    data.Connect(params);
    if (!data.DatasetByName(kTmpClDesc.Name).Locate("CUSTOM_CLIENT_NUMBER", client) ||
        !data.DatasetByName(kTmpCoDesc.Name).Locate("CUSTOM_COMPANY_NUMBER", company))
      throw Exception(Format("Client %s has no company %s on the payroll server", {client, company}));
    const TTavCompanyDef def = data.GetCompany();

    auto edView = std::make_shared<TBinderHolder>();
    auto jobView = std::make_shared<TBinderHolder>();
    auto jobDBDTView = std::make_shared<TBinderHolder>();
    TMappingPageSet pageSet{TEDCodePage(edView), TJobsPage(jobView), TDBDTPage(true), TDBDTPage(false, jobDBDTView)};
    const TMappingPages pages = pageSet.Pages();
    TAlohaImportOptions options;
    options.TakeDBDTFromJobCodes = true;
    options.Summarize = true;
    const IMappingStorePtr mappings = OpenMappingStore(settings, *CommandSecretStore(logger));
    options = LoadCompanySettings(logger, *mappings, MappedCompany(data, def), options, data, pages, batches);
    options.TakeDBDTFromJobCodes = true;
    // Jobs are mapped down to the company's deepest D/B/D/T level.
    pages.JobToDBDT.SelectLevel(static_cast<int>(pages.JobToDBDT.LevelItems().size()) - 1);
    const std::pair<const char*, std::shared_ptr<TBinderHolder>> views[] = {
        {"E/D", edView}, {"job", jobView}, {"job to D/B/D/T", jobDBDTView}};
    for (const auto& [name, view] : views)
      if (!view->GetBinder()) throw Exception(Format("The demo company's %s mapping page could not be bound", {name}));

    for (const auto& [field, code] : kEDMatches) Match(*edView->GetBinder(), field, code);
    for (const auto& [job, description] : kJobMatches) Match(*jobView->GetBinder(), job, description);
    for (const auto& [job, levels] : kJobDBDTMatches)
      Match(*jobDBDTView->GetBinder(), job, Variant::Array({levels[0], levels[1], levels[2], levels[3]}));

    SaveCompanySettings(logger, *mappings, MappedCompany(data, def), options, pages);
    data.Disconnect();
    out << "Stored the connection settings and the mappings of company " << company << " (" << def.CoName << ").\n";
    return 0;
  } catch (const std::exception& e) {
    err << "error: " << OneLine(e.what()) << "\n";
    return 1;
  }
}

int RunDemoSetupCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                        std::ostream& err) {
  // Held here for the whole call, since the other overload takes only a reference.
  IkwSettingsPtr settings = NewApplicationSettings();
  return RunDemoSetupCommand(args, in, out, err, *settings);
}

}  // namespace tai
