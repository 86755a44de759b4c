// tavlora-aloha-import: imports Aloha payroll export files into a payroll
// batch on a Tavlora payroll server.
#include <iostream>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/commands/checkcommand.h"
#include "app/commands/companiescommand.h"
#include "app/commands/demosetupcommand.h"
#include "app/commands/forgetmatchescommand.h"
#include "app/gui/runwindow.h"
#include "app/commands/importallcommand.h"
#include "app/commands/importcommand.h"
#include "app/commands/journalcommand.h"
#include "app/commands/teamcommand.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/memorytuning.h"
#include "common/base/redirection.h"
#include "common/binder/matchdictionary.h"
#include "xmlrpc/rpccaller.h"

namespace {

const char* const kUsage =
    "usage: tavlora-aloha-import [COMMAND [ARGS...]]\n"
    "\n"
    "Without a command the program opens its window (it needs a display).\n"
    "\n"
    "Commands (they need no display):\n"
    "  check FILE...   load Aloha export files (extpay*.*) as the import does and report\n"
    "                  their company code, batch ID and record count, or the fault found\n"
    "  import --client CLIENT# --company COMPANY# --batch BATCH# [--yes] [--again] [--preview] FILE...\n"
    "                  import Aloha export files into a payroll batch with the company's stored\n"
    "                  options and mappings (see: tavlora-aloha-import import --help); files the\n"
    "                  import journal holds as imported into the batch are sent again only with\n"
    "                  --again (exit status 5 without it)\n"
    "  journal [--batch BATCH#] [--file FILE]\n"
    "                  list the imports the import journal records, with the server's answers\n"
    "  import-all MANIFEST [--preview] [--yes] [--again] [--password-stdin] [--report FILE]\n"
    "                  import the files of many companies, each line of a CSV manifest\n"
    "                  (client,company,batch,files) into its batch, with one login\n"
    "  forget-matches  forget what Auto-map learned from the matches kept and removed\n"
    "  companies --server HOST[:PORT] --user NAME [--password-stdin]\n"
    "                  connect to the payroll server and list its clients and companies\n"
    "  team setup|join --database URI [--password-stdin]\n"
    "                  create or upgrade a bureau's team database (setup), or make this computer\n"
    "                  use it (join); team status, team leave (see: tavlora-aloha-import team --help)\n"
    "  --help          show this text\n";

}  // namespace

int main(int argc, char** argv) {
  tai::KeepLargeAllocationsForReuse();
  // libcurl's global set-up on the main thread, before any worker exists.
  tai::InitialiseHttpClient();
  tai::InitWorkDir();
  // A bureau's own Auto-map words, beside its settings.
  tai::SetMatchWordsFile(tai::MatchWordsFileName());
  std::vector<std::string> args = tai::CommandLineArguments(argc, argv);
  if (args.empty()) return tai::RunWindow(argc, argv, std::cerr);
  tai::UseUtf8Console();
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "check") return tai::RunCheckCommand(args, std::cout, std::cerr);
  if (command == "import") return tai::RunImportCommand(args, std::cin, std::cout, std::cerr);
  if (command == "journal") return tai::RunJournalCommand(args, std::cout, std::cerr);
  if (command == "import-all") return tai::RunImportAllCommand(args, std::cin, std::cout, std::cerr);
  if (command == "demo-setup") return tai::RunDemoSetupCommand(args, std::cin, std::cout, std::cerr);
  if (command == "forget-matches") return tai::RunForgetMatchesCommand(args, std::cout, std::cerr);
  if (command == "companies") return tai::RunCompaniesCommand(args, std::cin, std::cout, std::cerr);
  if (command == "team") return tai::RunTeamCommand(args, std::cin, std::cout, std::cerr);
  std::cerr << "tavlora-aloha-import: unknown command " << command << "\n\n" << kUsage;
  return 2;
}
