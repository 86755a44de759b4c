#include "common/base/childprocess.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "common/base/widestring.h"

namespace tai {

namespace {

// Closes a handle on every way out.
class Handle {
 public:
  Handle() = default;
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return handle_; }
  HANDLE* Out() { return &handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

[[noreturn]] void Fail(const std::string& doing, const std::string& program, DWORD error) {
  throw EOSError(doing + " \"" + program + "\": " + SystemErrorText(error));
}

// One argument as the C runtime's command-line parser (and
// CommandLineToArgvW) reads it back: in double quotes when it is empty or
// holds a blank or a quote; a quote is escaped with a backslash, and
// backslashes are doubled where a quote follows them.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') quoted.append(backslashes * 2 + 1, L'\\');
    else quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// The program's own name is read up to its closing quote, without escapes;
// no file name holds a quote.
std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  if (program.find('"') != std::string::npos) throw EOSError("Cannot run \"" + program + "\": the name holds a quote");
  std::wstring line = L"\"" + WideFromUtf8(program) + L"\"";
  for (const std::string& arg : args) line += L" " + QuoteArgument(WideFromUtf8(arg));
  return line;
}

// Writes the input and closes the pipe; a child that ends (or closes its
// input) before it has read everything ends the writing.
void FeedInput(HANDLE pipe, const std::string& input) {
  size_t written = 0;
  while (written < input.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(input.size() - written, 1 << 20));
    DWORD n = 0;
    if (!::WriteFile(pipe, input.data() + written, chunk, &n, nullptr)) break;
    written += n;
  }
  ::CloseHandle(pipe);
}

// The attribute list that lets the child inherit exactly its two pipe
// ends, not every inheritable handle that another thread has open.
class InheritedHandles {
 public:
  InheritedHandles(HANDLE input, HANDLE output) : handles_{input, output} {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<char[]>(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) throw EOSError("Cannot prepare a child process");
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_, sizeof handles_,
                                     nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(list_);
      throw EOSError("Cannot prepare a child process");
    }
  }
  ~InheritedHandles() { ::DeleteProcThreadAttributeList(list_); }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  HANDLE handles_[2];
  std::unique_ptr<char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

// The program is found as CreateProcess finds the first name of a command
// line: a name without a path in the program's folder, the current folder,
// the system folders and then PATH, with ".exe" added when it has no
// extension.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::string& workDir) {
  std::wstring commandLine = CommandLine(program, args);

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle inRead, inWrite, outRead, outWrite;
  if (!::CreatePipe(inRead.Out(), inWrite.Out(), &inheritable, 0) ||
      !::CreatePipe(outRead.Out(), outWrite.Out(), &inheritable, 0))
    Fail("Cannot create a pipe for", program, ::GetLastError());
  // The parent's ends stay with the parent.
  ::SetHandleInformation(inWrite.Get(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(outRead.Get(), HANDLE_FLAG_INHERIT, 0);

  InheritedHandles inherited(inRead.Get(), outWrite.Get());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inRead.Get();
  startup.StartupInfo.hStdOutput = outWrite.Get();
  startup.StartupInfo.hStdError = outWrite.Get();
  startup.lpAttributeList = inherited.Get();

  const std::wstring folder = WideFromUtf8(workDir);
  PROCESS_INFORMATION process{};
  // No console window of its own: the window program has none to share.
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process))
    Fail("Cannot run", program, ::GetLastError());
  Handle processHandle;
  *processHandle.Out() = process.hProcess;
  ::CloseHandle(process.hThread);
  // Only the child holds these ends now: its end closes the pipes.
  inRead.Close();
  outWrite.Close();

  // The input goes from a thread of its own, so that a child that writes
  // much before it reads cannot block both sides.
  std::thread feeder(FeedInput, inWrite.Get(), input);
  *inWrite.Out() = nullptr;  // the feeder closes it

  TProcessResult result;
  char buffer[16384];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(outRead.Get(), buffer, sizeof buffer, &n, nullptr) || n == 0) break;
    result.Output.append(buffer, n);
  }
  feeder.join();
  DWORD exitCode = 0;
  if (::WaitForSingleObject(processHandle.Get(), INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(processHandle.Get(), &exitCode))
    Fail("Cannot wait for", program, ::GetLastError());
  result.ExitCode = static_cast<int>(exitCode);
  return result;
}

}  // namespace tai
