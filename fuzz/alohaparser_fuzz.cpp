// Any bytes as an Aloha export file: the parser either returns a batch or
// raises the program's exception; the SSN masking never fails.
#include <cstdint>
#include <string>

#include "app/aloha/alohaparser.h"
#include "app/aloha/alohassnmask.h"
#include "common/base/exceptions.h"
#include "common/logging/commonloggerkeeper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tai::TCommonLoggerKeeper keeper;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string masked = tai::MaskSsnInExportText(text);
  if (masked.size() != text.size()) __builtin_trap();
  try {
    tai::TAlohaBatch batch = tai::ParseAlohaExport(keeper.Logger(), text);
    (void)batch;
  } catch (const tai::Exception&) {
  }
  return 0;
}
