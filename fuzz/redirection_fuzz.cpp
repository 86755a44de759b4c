// Reads arbitrary text as a redirection file and expands some of its
// aliases. Redirection errors are expected answers; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/exceptions.h"
#include "common/base/redirection.h"

namespace {

// Aliases the program asks for, and a few short ones the fuzzer finds easily.
const char* const kDirectoryAliases[] = {"Queries", "LogArchives", "A", "B", "D", "%A%"};
const char* const kFileAliases[] = {"Log", "SevenZipDll", "Certificate", "A", "F"};
constexpr size_t kMaxAliasesFromInput = 16;

template <class F>
void Try(F f) {
  try {
    f();
  } catch (const tai::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Try([&] {
    auto redirection = tai::KwCreate<tai::TGenericRedirection>(tai::ReadRedirectionSections(text));
    for (const char* alias : kDirectoryAliases) Try([&] { redirection->GetDirectory(alias); });
    for (const char* alias : kFileAliases) Try([&] { redirection->GetFileName(alias); });
    // And the aliases the input itself defines.
    size_t n = 0;
    for (const std::string& line : redirection->Directories()) {
      if (++n > kMaxAliasesFromInput) break;
      Try([&] { redirection->GetDirectory(line.substr(0, line.find('='))); });
    }
    n = 0;
    for (const std::string& line : redirection->Filenames()) {
      if (++n > kMaxAliasesFromInput) break;
      Try([&] { redirection->GetFileName(line.substr(0, line.find('='))); });
    }
    Try([&] { redirection->Report(); });
  });
  return 0;
}
