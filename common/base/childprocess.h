// Running another program and waiting for it: its arguments go to it as
// they are (no shell reads them), its standard input gets a text and is then
// closed, and its standard output and error are collected together.
#pragma once

#include <string>
#include <vector>

#include "common/base/exceptions.h"

namespace tai {

// A program that cannot be started or waited for.
class EOSError : public Exception {
 public:
  using Exception::Exception;
};

struct TProcessResult {
  int ExitCode = 0;    // the program's exit status; 128 + the signal when a signal ended it
  std::string Output;  // standard output and standard error, as written
};

// Runs `program` (a path, or a name looked up on PATH) with `args` in
// `workDir` (the current directory when empty) and waits until it ends.
// Raises EOSError when it cannot be started.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = {}, const std::string& workDir = {});

}  // namespace tai
