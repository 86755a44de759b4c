// Test helper: a Python peer (a TLS server written in Python) as a child
// process. The peer prints "PORT n", "CA file" and "CLIENT file" lines and
// then "READY" on its standard output; it stops when this object closes its
// standard input.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tai::test {

class PythonPeer {
 public:
  // Runs the script (a path below the source tree) with the arguments and
  // waits until it is ready; `what` names the peer in the error raised when
  // it does not start.
  PythonPeer(const std::string& script, const std::vector<std::string>& scriptArgs, const std::string& what) {
    // Loopback calls must not go through a proxy of the environment.
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    std::vector<std::string> args = {TAI_PYTHON3, std::string(TAI_SOURCE_DIR) + "/" + script};
    args.insert(args.end(), scriptArgs.begin(), scriptArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = ::fdopen(out[0], "r");
    if (rc != 0) {
      pid_ = -1;
      Stop();
      throw std::runtime_error("cannot start " + args[0]);
    }
    char line[4096];
    while (std::fgets(line, sizeof line, output_) != nullptr) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text.rfind("PORT ", 0) == 0) Port = std::atoi(text.c_str() + 5);
      if (text.rfind("CA ", 0) == 0) CaFile = text.substr(3);
      if (text.rfind("CLIENT ", 0) == 0) ClientCertFile = text.substr(7);
      if (text == "READY") return;
    }
    Stop();
    throw std::runtime_error(what + " did not start");
  }
  ~PythonPeer() { Stop(); }
  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;

  int Port = 0;
  std::string CaFile;          // the peer's own CA: trust it to reach the peer
  std::string ClientCertFile;  // a client certificate with its key, by that CA

  // Stops the peer and waits for it.
  void Stop() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (output_ != nullptr) std::fclose(output_);
    output_ = nullptr;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

}  // namespace tai::test
