// Whether the test program runs under Wine: Wine's ntdll has a function of
// its own for its version, which Windows' has not.
#include "tests/common/base/linuxonly.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tai::test {

bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace tai::test
