// Explorer shows a file in its folder: the shell's own call for it, and where
// the shell does not offer that, "explorer.exe /select,"<file>"".
#include "common/base/childprocess.h"
#include "common/base/commonfunctions.h"
#include "common/base/widestring.h"
#include "common/gui/desktopshell.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

namespace tai {

namespace {

// The full name with backslashes, as the shell and Explorer read names.
std::wstring ShellName(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(PathFromUtf8(fileName), ec);
  if (ec) full = PathFromUtf8(fileName);
  std::wstring name = full.lexically_normal().native();
  for (wchar_t& c : name)
    if (c == L'/') c = L'\\';
  return name;
}

// The shell opens the folder in Explorer with the file selected; false when
// it cannot.
bool SelectInShell(const std::wstring& name) {
  // The window's thread has COM already; another thread gets it for the call.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  bool shown = false;
  if (PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(name.c_str())) {
    shown = SUCCEEDED(::SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
    ::ILFree(item);
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return shown;
}

// Starts Explorer with its own syntax, which no argument quoting rule
// describes: /select, and the name in double quotes. Explorer is not waited
// for.
void SelectWithExplorer(const std::wstring& name, const std::string& fileName) {
  wchar_t windows[MAX_PATH] = L"";
  const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    throw EOSError("Cannot open the folder of \"" + fileName + "\": " + SystemErrorText(::GetLastError()));
  const std::wstring explorer = std::wstring(windows) + L"\\explorer.exe";
  std::wstring commandLine = L"explorer.exe /select,\"" + name + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(explorer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    throw EOSError("Cannot open the folder of \"" + fileName + "\": explorer.exe could not be started: " +
                   SystemErrorText(::GetLastError()));
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

}  // namespace

void ShowFileInFolder(const std::string& fileName) {
  const std::wstring name = ShellName(fileName);
  if (SelectInShell(name)) return;
  SelectWithExplorer(name, fileName);
}

}  // namespace tai
