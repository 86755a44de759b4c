/*
 * Runs the check command on samples and on files written to a temporary folder, and compares its
 * status and its two output streams. Results and warnings go to the output stream, failures and
 * usage to the error stream. The status is 0 when all files are good, 1 when one fails and 2 for
 * wrong arguments.
 */
#include "app/commands/checkcommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/aloha/alohafixture.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

namespace fs = std::filesystem;

class CheckCommandTest : public ::testing::Test {
 protected:
  test::TempFolder folder;
  std::ostringstream out, err;
  std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }
};

TEST_F(CheckCommandTest, ReportsEachFileAndGoesOnAfterAFailure) {
  const std::string good = std::string(TAI_SOURCE_DIR) + "/samples/extpay.101";
  const std::string mismatch = Write("extpay.124", test::ExportFile({"B003000001"}));
  const std::string bad = Write("extpay.101", test::ExportFile({"B007"}));
  // The bad file stands between the other two, so the mismatch entry in the output shows that the
  // run went on after the failure.
  EXPECT_EQ(RunCheckCommand({good, bad, mismatch}, out, err), 1);
  EXPECT_EQ(out.str(), good + ": company \"101\", batch \"01\", 14 records\n" + mismatch +
                           ": company \"101\", batch \" 1\", 1 records\n"
                           "warning: Company code in the batch header record (101) doesn't match file extention (124)\n");
  EXPECT_EQ(err.str(), bad + ": error: Unknown field: 007\n");
}

TEST_F(CheckCommandTest, AllGoodIsZeroAndNoFilesIsAUsageError) {
  EXPECT_EQ(RunCheckCommand({std::string(TAI_SOURCE_DIR) + "/samples/extpay.202"}, out, err), 0);
  EXPECT_EQ(err.str(), "");
  std::ostringstream err2;
  EXPECT_EQ(RunCheckCommand({}, out, err2), 2);
  EXPECT_NE(err2.str().find("usage: tavlora-aloha-import check FILE..."), std::string::npos);
  // An unknown option is refused before any file is considered.
  EXPECT_EQ(RunCheckCommand({"--bogus", "x"}, out, err2), 2);
}

}  // namespace
}  // namespace tai
