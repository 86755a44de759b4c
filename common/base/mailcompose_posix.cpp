/*
 * Turns a message into an argument list, runs the compose program with it and judges the outcome
 * by the exit status. A program that cannot be run and status 3 both end in ENoMailProgram, other
 * non-zero statuses in a plain Exception; a normal return means status 0.
 */
#include "common/base/mailcompose.h"

#include <vector>

#include "common/base/childprocess.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// Lines are returned trimmed and in order, so blanks around an address or a file path are dropped.
std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(text))
    if (!Trim(line).empty()) lines.push_back(Trim(line));
  return lines;
}

}  // namespace

std::string MailComposeErrorText(int code) {
  switch (code) {
    case 0:
      return {};
    case 1:
      return "The mail program refused the message; no message was sent.";
    case 2:
      return "The specified attachment was not found. No message was sent.";
    case 3:
      return "No mail program was found to compose the message; no message was sent.";
    case 4:
      return "The mail program could not open a new message; no message was sent.";
    case 5:
      return "The specified attachment could not be open; no message was sent.";
    default:
      return "The mail program failed (exit code " + std::to_string(code) + "); no message was sent.";
  }
}

void SendMail(const std::string& recipients, const std::string& subject, const std::string& body,
              const std::string& attachments, const std::string& program) {
  // The subject is passed even when empty, while an empty body is left out altogether.
  std::vector<std::string> args = {"--utf8", "--subject", subject};
  if (!body.empty()) {
    args.push_back("--body");
    args.push_back(body);
  }
  // Each file gets an --attach of its own.
  for (const std::string& file : NonBlankLines(attachments)) {
    args.push_back("--attach");
    args.push_back(file);
  }
  // Each recipient as the value of an option, so that no address is ever
  // read as an option of the program.
  for (const std::string& address : NonBlankLines(recipients)) {
    args.push_back("--to");
    args.push_back(address);
  }
  TProcessResult result;
  // Only the run is inside the try: ENoMailProgram is itself an EOSError, so throwing it for
  // status 3 in here would wrap its message a second time.
  try {
    result = RunProcess(program, args);
  } catch (const EOSError& e) {
    throw ENoMailProgram("No mail program was found to compose the message (" + std::string(e.what()) +
                         "); no message was sent.");
  }
  // xdg-email's 3: no program to compose mail with.
  if (result.ExitCode == 3) throw ENoMailProgram(MailComposeErrorText(result.ExitCode));
  if (result.ExitCode != 0) throw Exception(MailComposeErrorText(result.ExitCode));
}

}  // namespace tai
