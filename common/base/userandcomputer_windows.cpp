#include "common/base/userandcomputer.h"

#include <windows.h>

#include "common/base/widestring.h"

namespace tai {

std::string OperatingSystemUser() {
  wchar_t name[257] = L"";
  DWORD size = 257;
  if (!::GetUserNameW(name, &size) || name[0] == L'\0') return "unknown";
  return Utf8FromWide(name);
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = L"";
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(name, &size) || name[0] == L'\0') return "unknown";
  return Utf8FromWide(name);
}

}  // namespace tai
