/*
 * Runs real child processes to check how RunProcess passes arguments and input and returns output
 * and exit code, then checks SendMail, which relies on an outside program. The Linux tests use
 * shell tools. The others start this test program again with TAI_CHILD set: RunProcessChild.Run
 * then acts as the child, and ChildResult cuts its framed answer out of the output. For SendMail,
 * a small script records its arguments and exits with a chosen status.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include "common/base/widestring.h"
#endif

#include "common/base/childprocess.h"
#include "common/base/commonfunctions.h"
#include "common/base/mailcompose.h"
#include "tests/common/base/systemtext.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/tempfolder.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

using test::MessageOf;
using test::TempFolder;

TEST(RunProcess, InputOutputStatusAndFolder) {
  TAI_LINUX_ONLY("a POSIX shell script as the child");
  TempFolder dir;
  // Input reaches the program and is closed after it; both output streams
  // are collected; the status comes back; the folder is the one given.
  TProcessResult r = RunProcess("sh", {"-c", "read line; echo \"got $line\"; echo oops >&2; pwd; exit 3"},
                                "hello\n", dir.Path());
  // A status other than 0 is returned to the caller, not raised as an error.
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(r.Output, "got hello\noops\n" + dir.Path() + "\n");
}

TEST(RunProcess, ArgumentsReachTheProgramAsTheyAre) {
  TAI_LINUX_ONLY("printf, cat and true as the child");
  // printf repeats its format for each argument, so the brackets show where each one begins and
  // ends, even an empty one. "$HOME" stays as it is because no shell is in between.
  TProcessResult r = RunProcess("printf", {"[%s]", "a b", "$HOME", "; rm -rf x", ""});
  EXPECT_EQ(r.Output, "[a b][$HOME][; rm -rf x][]");
}

TEST(RunProcess, LargeInputAndOutputDoNotBlock) {
  TAI_LINUX_ONLY("printf, cat and true as the child");
  // A mebibyte is more than a pipe holds by default. If all input were written before any output
  // was read, cat would wait for its reader and the parent for cat, without end.
  const std::string big(1 << 20, 'x');
  TProcessResult r = RunProcess("cat", {}, big);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output.size(), big.size());
}

TEST(RunProcess, AProgramThatDoesNotReadItsInput) {
  TAI_LINUX_ONLY("printf, cat and true as the child");
  // The child may end while input is still being written; the broken pipe must neither raise nor
  // end the test program.
  TProcessResult r = RunProcess("true", {}, std::string(1 << 20, 'x'));
  EXPECT_EQ(r.ExitCode, 0);
}

// The child of the tests below on every platform: this test program itself,
// run with TAI_CHILD set. What it gives back is framed by "<<" and ">>" in
// its output, apart from what the test framework prints.
TEST(RunProcessChild, Run) {
  const char* mode = std::getenv("TAI_CHILD");
  // In an ordinary run the variable is not set, so this test is skipped and starts nothing.
  if (!mode) GTEST_SKIP() << "run by the tests below";
  std::string out;
  if (std::string(mode) == "args") {
#ifdef _WIN32
    // The arguments as Windows passed them (UTF-16), not in the ANSI code page.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> argv;
    for (int i = 0; i < count; ++i) argv.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
#else
    const std::vector<std::string> argv = ::testing::internal::GetArgvs();
#endif
    bool after = false;
    // The comparison comes after the append, so the "--" itself and the test framework's options
    // before it are left out.
    for (const std::string& arg : argv) {
      if (after) out += "[" + arg + "]";
      if (arg == "--") after = true;
    }
  } else if (std::string(mode) == "cat") {
#ifdef _WIN32
    ::_setmode(::_fileno(stdin), _O_BINARY);
#endif
    // Reads to the end of the input, so the child finishes only once the parent has closed its
    // side.
    out.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  std::printf("<<%s>>\n", out.c_str());
  std::fflush(stdout);
}

// What the child framed.
std::string ChildResult(const std::string& mode, const std::vector<std::string>& args, const std::string& input = "") {
  // The filter makes the child run that single test; without it, the child would run the tests
  // that start children again.
  std::vector<std::string> all = {"--gtest_filter=RunProcessChild.Run", "--"};
  all.insert(all.end(), args.begin(), args.end());
  // Must be set before RunProcess, as the child inherits it from this process.
  test::ScopedEnv child("TAI_CHILD", mode);
  const TProcessResult r = RunProcess(ModuleFileName(), all, input);
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  // Searching for the last ">>" keeps an answer that contains ">>" whole. For "<<[a b]>>" begin is
  // 0 and end is 7, so 5 characters are taken from position 2.
  const size_t begin = r.Output.find("<<"), end = r.Output.rfind(">>");
  return begin == std::string::npos || end == std::string::npos ? "(nothing) " + r.Output
                                                                  : r.Output.substr(begin + 2, end - begin - 2);
}

TEST(RunProcess, ArgumentsReachTheChildAsTheyAreOnEveryPlatform) {
  // Windows passes arguments as one command line, so quotes, backslashes at the end or before a
  // quote, and empty arguments arrive unchanged only if they are quoted correctly.
  EXPECT_EQ(ChildResult("args", {"a b", "$HOME", "; rm -rf x", "", "say \"hi\"", "C:\\dir\\", "tab\there",
                                 "Caf\xC3\xA9 Nord", "%PATH%", "a\\\"b"}),
            "[a b][$HOME][; rm -rf x][][say \"hi\"][C:\\dir\\][tab\there][Caf\xC3\xA9 Nord][%PATH%][a\\\"b]");
}

TEST(RunProcess, LargeInputAndOutputDoNotBlockOnEveryPlatform) {
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(ChildResult("cat", {}, big).size(), big.size());
  // A child that does not read its input.
  EXPECT_EQ(ChildResult("none", {}, big), "");
}

TEST(RunProcess, AMissingProgramRaises) {
  EXPECT_EQ(MessageOf<EOSError>([] { RunProcess("/no/such/program", {}); }),
            "Cannot run \"/no/such/program\": " + test::NoSuchFileText());
}

// A stand-in for xdg-email that records its arguments, one per line, and
// ends with the status it is told.
std::string FakeMailProgram(const TempFolder& dir, int status) {
  // The script overwrites the args file on each run, so the file shows the last call alone.
  std::string name = dir.Write("fake-xdg-email", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                                     dir.Path() + "/args\"\nexit " + std::to_string(status) + "\n");
  // RunProcess starts the file itself, so it needs the execute permission.
  RunProcess("chmod", {"+x", name});
  return name;
}

TEST(SendMail, HandsRecipientsSubjectAndAttachmentsToTheMailProgram) {
  TAI_LINUX_ONLY("a POSIX shell script as the child");
  TempFolder dir;
  std::string program = FakeMailProgram(dir, 0);
  // Recipients and attachments are given one per line: empty lines are skipped, spaces around an
  // address are trimmed, and a space inside a path stays. The address starting with "-" follows
  // its own "--to". An empty body adds no argument.
  SendMail("support@example.com\n\n  -x@example.com \n", "Debug log - A, 2026.12.15 10:30", "",
           "/tmp/a b.7z\n", program);
  EXPECT_EQ(RunProcess("cat", {dir / "args"}).Output,
            "--utf8\n--subject\nDebug log - A, 2026.12.15 10:30\n--attach\n/tmp/a b.7z\n"
            "--to\nsupport@example.com\n--to\n-x@example.com\n");
}

TEST(SendMail, EachFailureOfTheMailProgramHasAClearMessage) {
  TAI_LINUX_ONLY("a POSIX shell script as the child");
  TempFolder dir;
  // Only a missing mail program is ENoMailProgram: the archive is then
  // offered another way.
  struct Case {
    int status;
    std::string message;
    bool noMailProgram;
  } cases[] = {
      {1, "The mail program refused the message; no message was sent.", false},
      {2, "The specified attachment was not found. No message was sent.", false},
      {3, "No mail program was found to compose the message; no message was sent.", true},
      {4, "The mail program could not open a new message; no message was sent.", false},
      {5, "The specified attachment could not be open; no message was sent.", false},
      {9, "The mail program failed (exit code 9); no message was sent.", false},
  };
  for (const Case& c : cases) {
    std::string program = FakeMailProgram(dir, c.status);
    // Each case sends twice, once for the message and once for the type of the exception.
    EXPECT_EQ(MessageOf([&] { SendMail("a@b.c", "S", "", "/x", program); }), c.message);
    bool noMailProgram = false;
    try {
      SendMail("a@b.c", "S", "", "/x", program);
    } catch (const ENoMailProgram&) {
      // This handler stands before the one for Exception, so other failures leave the flag false.
      noMailProgram = true;
    } catch (const Exception&) {
    }
    EXPECT_EQ(noMailProgram, c.noMailProgram) << c.status;
  }
  // A program that cannot be started counts as a missing mail program, as status 3 does, and the
  // message carries the system's reason.
  EXPECT_EQ(MessageOf([&] { SendMail("a@b.c", "S", "", "/x", "/no/xdg-email"); }),
            "No mail program was found to compose the message (Cannot run \"/no/xdg-email\": No such file or "
            "directory); no message was sent.");
  EXPECT_THROW(SendMail("a@b.c", "S", "", "/x", "/no/xdg-email"), ENoMailProgram);
}

}  // namespace
}  // namespace tai
