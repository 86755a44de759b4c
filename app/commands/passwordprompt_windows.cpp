// Asking for a password on the console (CONIN$ and CONOUT$) with echo off.
// The console's own handles, not standard input and output: they may be
// redirected, and the console program is the one run from a command prompt.
#include "app/commands/passwordprompt.h"
#include "common/base/exceptions.h"
#include "common/base/widestring.h"

#include <windows.h>

#include <iterator>

namespace tai {

namespace {

class ConsoleHandle {
 public:
  explicit ConsoleHandle(const wchar_t* name)
      : handle_(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}
  ~ConsoleHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  ConsoleHandle(const ConsoleHandle&) = delete;
  ConsoleHandle& operator=(const ConsoleHandle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

void Write(HANDLE console, const std::wstring& text) {
  DWORD written = 0;
  ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

std::string AskPassword(const std::string& prompt) {
  ConsoleHandle in(L"CONIN$");
  ConsoleHandle out(L"CONOUT$");
  DWORD saved = 0;
  if (in.Get() == INVALID_HANDLE_VALUE || out.Get() == INVALID_HANDLE_VALUE || !::GetConsoleMode(in.Get(), &saved))
    throw Exception("No terminal to ask for the password on; give it with --password-stdin");
  // Whole lines, edited as usual, without echo.
  ::SetConsoleMode(in.Get(), (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                                 ENABLE_PROCESSED_INPUT);
  Write(out.Get(), WideFromUtf8(prompt));
  std::wstring line;
  wchar_t buffer[256];
  for (;;) {
    DWORD n = 0;
    if (!::ReadConsoleW(in.Get(), buffer, static_cast<DWORD>(std::size(buffer)), &n, nullptr) || n == 0) break;
    line.append(buffer, n);
    if (line.find(L'\n') != std::wstring::npos || line.find(L'\r') != std::wstring::npos) break;
  }
  ::SecureZeroMemory(buffer, sizeof buffer);
  Write(out.Get(), L"\r\n");
  ::SetConsoleMode(in.Get(), saved);
  const size_t end = line.find_first_of(L"\r\n");
  const std::string password = Utf8FromWide(std::wstring_view(line).substr(0, end));
  ::SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
  return password;
}

}  // namespace tai
