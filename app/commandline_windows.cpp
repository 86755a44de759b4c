#include "app/commandline.h"
#include "common/base/widestring.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

namespace tai {

namespace {

UINT savedOutputCodePage = 0;

void RestoreOutputCodePage() { ::SetConsoleOutputCP(savedOutputCodePage); }

}  // namespace

// CommandLineToArgvW splits as the C runtime does (quotes and backslashes).
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return args;
}

void UseUtf8Console() {
  // No console (the window program, or output to a file or pipe only): the
  // bytes go as they are.
  const UINT current = ::GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8) return;
  if (!::SetConsoleOutputCP(CP_UTF8)) return;
  savedOutputCodePage = current;
  std::atexit(RestoreOutputCodePage);
}

}  // namespace tai
