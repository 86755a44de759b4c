/*
 * Runs a child process on POSIX systems with its standard streams tied to two pipes. RunProcess
 * sets up the pipes and the spawn actions, starts the child, closes its own copies of the child's
 * ends, lets Exchange move the data, and then reaps the child. That order matters: the end of the
 * output is seen only once no process holds the pipe's write end.
 */
#include "common/base/childprocess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tai {

namespace {

class Pipe {
 public:
  Pipe() {
    // O_CLOEXEC keeps these descriptors out of the started program, while the copies that dup2
    // makes on 0, 1 and 2 stay open. Otherwise the child would hold the write end of its own input
    // and never see that input end.
    if (::pipe2(fds_, O_CLOEXEC) != 0) throw EOSError(std::string("Cannot create a pipe: ") + ::strerror(errno));
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  // Setting the descriptor to -1 makes a second close do nothing, so the destructor may follow an
  // explicit CloseRead or CloseWrite.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Writes the input and reads the output at the same time, so that a child
// that writes much before it reads cannot block both sides.
std::string Exchange(Pipe& in, Pipe& out, const std::string& input) {
  std::string output;
  size_t written = 0;
  // Empty input is closed at once, so the child reads end of file. Otherwise the write end becomes
  // non-blocking, because a blocking write larger than the pipe's free room would stop this loop
  // from reading output.
  if (input.empty())
    in.CloseWrite();
  else
    ::fcntl(in.Write(), F_SETFL, ::fcntl(in.Write(), F_GETFL) | O_NONBLOCK);
  char buffer[16384];
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = {out.Read(), POLLIN, 0};
    // Once the input is closed, only the output is polled, so count also tells whether fds[1] is
    // filled in.
    if (in.Write() >= 0) fds[count++] = {in.Write(), POLLOUT, 0};
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(in.Write(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EINTR && errno != EAGAIN) written = input.size();  // the child closed its input
      if (written >= input.size()) in.CloseWrite();
    }
    // A hang-up can arrive with output still in the pipe, so reading goes on until read returns 0.
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      ssize_t n = ::read(out.Read(), buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        break;
      }
    }
  }
  return output;
}

}  // namespace

TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::string& workDir) {
  Pipe in, out;
  SpawnActions actions;
  ::posix_spawn_file_actions_adddup2(actions.Get(), in.Read(), STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.Get(), out.Write(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.Get(), out.Write(), STDERR_FILENO);
  if (!workDir.empty()) ::posix_spawn_file_actions_addchdir_np(actions.Get(), workDir.c_str());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // A child that ends before it has read all of its input must not end us.
  struct sigaction ignore {}, previous {};
  // With SIGPIPE ignored, writing to a closed pipe fails with EPIPE instead, which Exchange takes
  // as the end of the input.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), environ);
  if (rc != 0) {
    ::sigaction(SIGPIPE, &previous, nullptr);
    throw EOSError("Cannot run \"" + program + "\": " + ::strerror(rc));
  }
  // While the parent held these ends, Exchange would never read end of file, nor would a write
  // fail after the child closed its input.
  in.CloseRead();
  out.CloseWrite();
  TProcessResult result;
  result.Output = Exchange(in, out, input);
  // Exchange may stop with input left over when the child closes its output first; closing here
  // lets a child still reading reach the end, so the wait below can finish.
  in.CloseWrite();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ::sigaction(SIGPIPE, &previous, nullptr);
      throw EOSError("Cannot wait for \"" + program + "\": " + ::strerror(errno));
    }
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  // A child ended by signal 9 gives 128 + 9 = 137.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tai
