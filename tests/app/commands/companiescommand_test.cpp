/*
 * Runs the companies command against a demo payroll server and checks the listing, the status and
 * the messages. The password arrives on the input stream, so a test can try a right or a wrong one
 * with the same arguments. Status 0 means a listing, 1 an error from the server and 2 wrong
 * arguments.
 */
#include "app/commands/companiescommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/common/demoserver.h"

namespace tai {
namespace {

TEST(CompaniesCommand, ListsTheClientsAndCompaniesOfTheServer) {
  test::DemoServer server;
  std::istringstream in("demo\n");
  std::ostringstream out, err;
  // The port is taken from the running server, so the arguments can only be built after it has
  // started.
  const std::vector<std::string> args = {"--server", "127.0.0.1:" + std::to_string(server.Port), "--user", "demo",
                                         "--password-stdin"};
  EXPECT_EQ(RunCompaniesCommand(args, in, out, err, server.Redirection()), 0) << err.str();
  EXPECT_EQ(out.str(),
            "HERON  Heron Restaurant Group\n"
            "  101  Heron Grill\n"
            "  202  Heron Grill Downtown\n"
            "BAYSIDE  Bayside Catering\n"
            "  301  Bayside Catering\n");
  EXPECT_NE(err.str().find("Getting data from Tavlora..."), std::string::npos);

  // A wrong password: the server's answer, status 1, and the password
  // nowhere in what was printed.
  std::istringstream wrong("s3cret-guess\n");
  std::ostringstream out2, err2;
  EXPECT_EQ(RunCompaniesCommand(args, wrong, out2, err2, server.Redirection()), 1);
  EXPECT_NE(err2.str().find("error: Tavlora server returned error: (802)"), std::string::npos) << err2.str();
  EXPECT_EQ(err2.str().find("s3cret-guess"), std::string::npos);
  EXPECT_EQ(out2.str(), "");
}

TEST(CompaniesCommand, UsageErrors) {
  // The input is empty and no server runs, so these cases must be refused on their arguments
  // alone.
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(RunCompaniesCommand({}, in, out, err), 2);
  EXPECT_EQ(RunCompaniesCommand({"--server", "host:notaport", "--user", "u"}, in, out, err), 2);
  EXPECT_EQ(RunCompaniesCommand({"--password", "x"}, in, out, err), 2);  // never on the command line
  EXPECT_NE(err.str().find("usage: tavlora-aloha-import companies"), std::string::npos);
}

}  // namespace
}  // namespace tai
