// Test helper: the XML-RPC peer of rpcpeer.py (Python's own xmlrpc.server
// over TLS with a throwaway CA) as a child process. It stops when this
// object closes its standard input.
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

extern char** environ;

namespace tai::test {

class RpcPeer {
 public:
  RpcPeer() {
    // Loopback calls must not go through a proxy of the environment.
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string python = TAI_PYTHON3;
    std::string script = std::string(TAI_SOURCE_DIR) + "/tests/xmlrpc/rpcpeer.py";
    char* argv[] = {python.data(), script.data(), nullptr};
    int rc = ::posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = ::fdopen(out[0], "r");
    if (rc != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + python);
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
    throw std::runtime_error("the XML-RPC peer did not start");
  }
  ~RpcPeer() { Stop(); }
  RpcPeer(const RpcPeer&) = delete;
  RpcPeer& operator=(const RpcPeer&) = delete;

  int Port = 0;
  std::string CaFile;
  std::string ClientCertFile;

 private:
  void Stop() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (output_ != nullptr) std::fclose(output_);
    output_ = nullptr;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

}  // namespace tai::test
