// The import journal's lock between two programs on Windows (LockFileEx):
// two processes write entries into one journal at the same moment, every
// entry whole on its own line; and of two that import the same files into
// the same batch, the one that looks under the lock after the other wrote
// refuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/journal/importjournal.h"
#include "common/base/childprocess.h"
#include "common/base/commonfunctions.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

TTavPayrollBatchDef Batch() {
  TTavPayrollBatchDef batch;
  batch.ClNbr = 1;
  batch.CustomClNbr = "HERON";
  batch.CoNbr = 1;
  batch.CustomCoNbr = "101";
  batch.CoName = "Heron Grill";
  batch.PrNbr = 1;
  batch.PrBatchNbr = 2;
  return batch;
}

const TJournalFile kWeek = {"C:\\Aloha\\Café Nord\\extpay.101", std::string(64, 'a')};

// One of the programs below, run by the test through this test program.
TEST(JournalLockProgram, Writer) {
  const char* journal = std::getenv("TAI_JOURNAL");
  const char* mode = std::getenv("TAI_JOURNAL_MODE");
  if (!journal || !mode) GTEST_SKIP() << "run by the tests below";
  TImportJournal file(journal);
  if (std::string(mode) == "many") {
    for (int i = 0; i < 40; ++i) file.Begin("127.0.0.1:9943", Batch(), {{"extpay." + std::to_string(i), std::string(64, 'b')}}, i);
    return;
  }
  // "once": the entry only when no import of the files is recorded yet; a
  // pause first, so that both programs have looked before either writes.
  ::Sleep(300);
  try {
    file.Begin("127.0.0.1:9943", Batch(), {kWeek}, 47, [](const TJournalContents& now) {
      if (!FindEarlierImports(now, "127.0.0.1:9943", Batch(), {kWeek}).SameBatch.empty())
        throw Exception("refused: imported meanwhile");
    });
    std::printf("sent\n");
  } catch (const Exception& e) {
    std::printf("%s\n", e.what());
  }
}

TProcessResult RunWriter(const std::string& journal, const std::string& mode) {
  ::SetEnvironmentVariableW(L"TAI_JOURNAL", std::wstring(journal.begin(), journal.end()).c_str());
  ::SetEnvironmentVariableW(L"TAI_JOURNAL_MODE", std::wstring(mode.begin(), mode.end()).c_str());
  return RunProcess(ModuleFileName(), {"--gtest_filter=JournalLockProgram.Writer"});
}

TEST(JournalLock, TwoProgramsWritingAtOnceKeepEveryEntryWhole) {
  test::TempFolder dir;
  const std::string path = dir / "journal/imports.journal";
  TProcessResult a, b;
  std::thread first([&] { a = RunWriter(path, "many"); });
  std::thread second([&] { b = RunWriter(path, "many"); });
  first.join();
  second.join();
  EXPECT_EQ(a.ExitCode, 0) << a.Output;
  EXPECT_EQ(b.ExitCode, 0) << b.Output;
  const TJournalContents contents = TImportJournal(path).Read();
  EXPECT_TRUE(contents.Damaged.empty());
  EXPECT_EQ(contents.Entries.size(), 80u);
}

TEST(JournalLock, OfTwoProgramsImportingTheSameFilesOneWritesItsEntry) {
  test::TempFolder dir;
  const std::string path = dir / "imports.journal";
  TProcessResult a, b;
  std::thread first([&] { a = RunWriter(path, "once"); });
  std::thread second([&] { b = RunWriter(path, "once"); });
  first.join();
  second.join();
  const std::string both = a.Output + b.Output;
  EXPECT_NE(both.find("sent"), std::string::npos) << both;
  EXPECT_NE(both.find("refused: imported meanwhile"), std::string::npos) << both;
  EXPECT_EQ(TImportJournal(path).Read().Entries.size(), 1u);
}

}  // namespace
}  // namespace tai
