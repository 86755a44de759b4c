// The program's normal logger wiring, for benchmarks that measure work as an
// import does it: a developer log writer over a memory stream and a user log
// writer over a list of entries, attached for this object's lifetime.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/base/memorystream.h"
#include "common/logging/commonloggerkeeper.h"

namespace tai::bench {

struct ProgramLogging {
  TCommonLoggerKeeper keeper;
  TMemoryStream devStream;
  std::vector<std::string> userEntries;
  ScopedEventSink dev{keeper.StatefulLogger(),
                      std::make_shared<TPlainTextDevLogWriter>(std::make_shared<TStreamLogOutput>(devStream))};
  ScopedEventSink user{keeper.StatefulLogger(),
                       std::make_shared<TPlainTextUserLogWriter>(std::make_shared<TStringsLogOutput>(userEntries))};

  ICommonLogger& Logger() { return keeper.Logger(); }
};

}  // namespace tai::bench
