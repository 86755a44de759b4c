// Asking for a password on the console (CONIN$ and CONOUT$) with echo off.
// The console's own handles, not standard input and output: they may be
// redirected, and the console program is the one run from a command prompt.
#include "app/commands/passwordprompt.h"
#include "common/base/exceptions.h"
#include "common/base/widestring.h"

#include <windows.h>

#include <atomic>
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

// The console's mode outlives the program: Ctrl+C or Ctrl+Break at the
// prompt (or the console closing) ends the program as usual, but the echo
// comes back first, from the handler the system calls on a thread of its own.
std::atomic<HANDLE> promptInput{INVALID_HANDLE_VALUE};
std::atomic<DWORD> modeBeforePrompt{0};

BOOL WINAPI RestoreEchoWhenInterrupted(DWORD) {
  const HANDLE in = promptInput.exchange(INVALID_HANDLE_VALUE);
  if (in != INVALID_HANDLE_VALUE) ::SetConsoleMode(in, modeBeforePrompt.load());
  return FALSE;  // the next handler runs: the system's ends the program
}

// Echo off for as long as it lives, however the prompt ends.
class TEchoOff {
 public:
  TEchoOff(HANDLE in, DWORD saved) : in_(in), saved_(saved) {
    modeBeforePrompt = saved;
    promptInput = in;
    ::SetConsoleCtrlHandler(RestoreEchoWhenInterrupted, TRUE);
    // Whole lines, edited as usual, without echo.
    ::SetConsoleMode(in, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  }
  ~TEchoOff() {
    if (promptInput.exchange(INVALID_HANDLE_VALUE) != INVALID_HANDLE_VALUE) ::SetConsoleMode(in_, saved_);
    ::SetConsoleCtrlHandler(RestoreEchoWhenInterrupted, FALSE);
  }
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;
  // Ctrl+C or Ctrl+Break came: the program is ending.
  static bool Interrupted() { return promptInput.load() == INVALID_HANDLE_VALUE; }

 private:
  HANDLE in_;
  DWORD saved_;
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
  std::wstring line;
  {
    const TEchoOff echoOff(in.Get(), saved);
    Write(out.Get(), WideFromUtf8(prompt));
    wchar_t buffer[256];
    for (;;) {
      DWORD n = 0;
      if (!::ReadConsoleW(in.Get(), buffer, static_cast<DWORD>(std::size(buffer)), &n, nullptr) || n == 0) break;
      line.append(buffer, n);
      if (line.find(L'\n') != std::wstring::npos || line.find(L'\r') != std::wstring::npos) break;
    }
    ::SecureZeroMemory(buffer, sizeof buffer);
    Write(out.Get(), L"\r\n");
    if (TEchoOff::Interrupted()) {
      ::SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
      throw EAbort();  // silent: nothing more happens while the program ends
    }
  }
  const size_t end = line.find_first_of(L"\r\n");
  const std::string password = Utf8FromWide(std::wstring_view(line).substr(0, end));
  ::SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
  return password;
}

}  // namespace tai
