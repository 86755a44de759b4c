// A company's settings and mappings stored by "demo-setup" against a demo
// payroll server (the password "demo" on standard input), as an operator
// prepares a company before importing from a terminal.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/commands/demosetupcommand.h"
#include "tests/common/demoserver.h"

namespace tai::test {

inline ::testing::AssertionResult StoreDemoCompany(const DemoServer& server, IkwSettings& settings,
                                                   const TRedirectionProvider& redirection, const std::string& client,
                                                   const std::string& company, const std::string& sample) {
  std::istringstream in("demo\n");
  std::ostringstream out, err;
  const int status = RunDemoSetupCommand({"--server", "127.0.0.1:" + std::to_string(server.Port), "--user", "demo",
                                          "--password-stdin", "--client", client, "--company", company, sample},
                                         in, out, err, settings, redirection);
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "demo-setup of " << client << " " << company << " exited with " << status
                                       << ": " << err.str();
}

}  // namespace tai::test
