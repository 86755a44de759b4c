// The Python peer of a Windows test program under Wine (see pythonpeer.h):
// Wine starts programs of the host but cannot connect their standard input
// and output to the Windows program, so tests/common/peerlauncher.sh runs the
// peer with its input and output in files of a folder on the host, which the
// test reads through Wine's drive Z: (the host's root).
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/base/commonfunctions.h"

namespace tai::test {

// A host path as the Windows program reaches it: "/tmp/x" is "Z:\tmp\x".
inline std::string WindowsPathOfHost(const std::string& hostPath) {
  std::string path = "Z:" + hostPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// A path on drive Z: as the host knows it: "Z:/work/main" is "/work/main".
inline std::string HostPathOf(const std::string& windowsPath) {
  std::string path = windowsPath;
  if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

class PythonPeer {
 public:
  PythonPeer(const std::string& script, const std::vector<std::string>& scriptArgs, const std::string& what) {
    // Loopback calls must not go through a proxy of the environment.
    ::_putenv_s("NO_PROXY", "127.0.0.1,localhost");
    std::random_device random;
    hostFolder_ = "/tmp/tai-peer-" + std::to_string(random()) + std::to_string(random());
    folder_ = WindowsPathOfHost(hostFolder_);
    std::filesystem::create_directories(folder_);
    const std::string source = HostPathOf(TAI_SOURCE_DIR);
    std::vector<std::string> args = {"/bin/sh", source + "/tests/common/peerlauncher.sh", hostFolder_, TAI_PYTHON3,
                                     source + "/" + script};
    args.insert(args.end(), scriptArgs.begin(), scriptArgs.end());
    std::wstring command;
    for (const std::string& arg : args) {
      if (!command.empty()) command += L' ';
      command += L'"' + std::wstring(arg.begin(), arg.end()) + L'"';
    }
    // The launcher's standard handles are NUL: given this program's own, it
    // would hold them open after this program ends, and whoever reads this
    // program's output (a parent test) would wait for the peer's end.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(L"/bin/sh", command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &process);
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    if (!started) throw std::runtime_error("cannot start " + what + " through /bin/sh");
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream out(folder_ + "\\out");
      std::string line;
      bool ready = false;
      while (std::getline(out, line)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind("PORT ", 0) == 0) Port = std::atoi(line.c_str() + 5);
        if (line.rfind("CA ", 0) == 0) CaFile = WindowsPathOfHost(line.substr(3));
        // Schannel takes the client's certificate and key as PKCS #12,
        // which the peer writes beside the PEM form.
        if (line.rfind("CLIENT ", 0) == 0)
          ClientCertFile = Utf8FromPath(PathFromUtf8(WindowsPathOfHost(line.substr(7))).replace_filename("client.p12"));
        if (line == "READY") ready = true;
      }
      if (ready) return;
      if (std::filesystem::exists(folder_ + "\\done")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream err(folder_ + "\\err");
    std::stringstream reason;
    reason << err.rdbuf();
    Stop();
    throw std::runtime_error(what + " did not start: " + reason.str());
  }
  ~PythonPeer() { Stop(); }
  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;

  int Port = 0;
  std::string CaFile;          // the peer's own CA: trust it to reach the peer
  std::string ClientCertFile;  // a client certificate with its key, by that CA

  // Stops the peer and waits (ten seconds at most) until it has ended.
  void Stop() {
    if (folder_.empty()) return;
    std::ofstream(folder_ + "\\stop") << "stop\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(folder_ + "\\done") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }

 private:
  std::string hostFolder_;  // as the host knows it
  std::string folder_;      // as this program reaches it
};

}  // namespace tai::test
