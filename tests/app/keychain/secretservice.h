// Test helper: a session bus of the test's own (dbus-daemon, on a socket in
// a temporary folder, with no services to start on demand) and, on it,
// gnome-keyring's Secret Service with its login keyring created and
// unlocked, in a temporary home, its unlock prompts answered by the test's
// own prompter (unlockprompter.h). The process's environment points at them
// (DBUS_SESSION_BUS_ADDRESS, HOME and the XDG folders), so that set it up
// before anything uses D-Bus; the programs stop when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/base/childprocess.h"
#include "common/tavapi/secretstore.h"
#include "tests/app/keychain/unlockprompter.h"
#include "tests/common/base/tempfolder.h"

namespace tai::test {

class PrivateSecretService {
 public:
  // What is missing to run them here (empty: nothing).
  static std::string Missing(bool withKeyring) {
    std::vector<const char*> programs = {"dbus-daemon"};
    if (withKeyring) programs.insert(programs.end(), {"gnome-keyring-daemon", "secret-tool"});
    std::string missing;
    for (const char* program : programs)
      if (RunProcess("sh", {"-c", std::string("command -v ") + program}).ExitCode != 0)
        missing += std::string(missing.empty() ? "" : ", ") + program;
    return missing.empty() ? missing
                           : "not installed here: " + missing + " (Debian packages dbus-daemon, gnome-keyring, "
                                                                "libsecret-tools)";
  }

  // withKeyring false: a bus on which no secret store answers.
  explicit PrivateSecretService(bool withKeyring) {
    for (const char* dir : {"home", "home/.local/share", "home/.config", "home/.cache", "run", "bus"})
      std::filesystem::create_directories(folder_ / dir);
    ::chmod((folder_ / "run").c_str(), 0700);
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
        << (folder_ / "bus") << "</listen>\n  <auth>EXTERNAL</auth>\n"
        << "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for dbus-daemon");
    busPid_ = Start({"dbus-daemon", "--config-file=" + (folder_ / "bus.conf"), "--nofork", "--print-address=1"}, -1,
                    output[1]);
    ::close(output[1]);
    FILE* in = ::fdopen(output[0], "r");
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, in) != nullptr;
    std::fclose(in);
    Address = line;
    while (!Address.empty() && (Address.back() == '\n' || Address.back() == '\r')) Address.pop_back();
    if (!read || Address.empty()) {
      Stop();
      throw std::runtime_error("dbus-daemon gave no address");
    }

    ::setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_ / "home/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ / "home/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder_ / "home/.cache").c_str(), 1);
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                             "GNOME_KEYRING_CONTROL", "DISPLAY", "WAYLAND_DISPLAY"})
      ::unsetenv(name);
    if (!withKeyring) return;

    // The keyring's unlock prompts go to the test's own prompter
    // (unlockprompter.h), started on the bus before the keyring.
    const std::string prompter = UnlockPrompter::Start();
    if (!prompter.empty()) ::setenv("GNOME_KEYRING_TEST_PROMPTER", prompter.c_str(), 1);

    // The login keyring is made and unlocked with the password on standard
    // input.
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for gnome-keyring-daemon");
    keyringPid_ = Start({"gnome-keyring-daemon", "--unlock", "--components=secrets", "--foreground"}, input[0], -1);
    ::close(input[0]);
    const std::string password = kKeyringPassword;
    const bool written = ::write(input[1], password.data(), password.size()) == static_cast<ssize_t>(password.size());
    ::close(input[1]);
    if (!written) throw std::runtime_error("gnome-keyring-daemon took no password");
  }
  ~PrivateSecretService() { Stop(); }
  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  std::string Address;  // the bus's
  // The login keyring's password.
  static constexpr const char* kKeyringPassword = "keyring password of the test";

  bool HasKeyring() const { return keyringPid_ > 0; }

  // The entry's secret as secret-tool reads it from the store (empty: none).
  static std::string Lookup(const std::string& key) {
    const TProcessResult result =
        RunProcess("secret-tool", {"lookup", "user", key, "server", kSecretStoreService});
    return result.ExitCode == 0 ? result.Output : std::string();
  }
  // Locks the login keyring, as the desktop does when the screen locks or
  // after a while: the next use of it asks for its password (the prompter's
  // answer).
  static bool LockKeyring() {
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
    return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage;
  }
  // Keeps an entry as QtKeychain does, with secret-tool.
  static bool Store(const std::string& key, const std::string& secret) {
    return RunProcess("secret-tool", {"store", "--label=" + key, "user", key, "server", kSecretStoreService, "type",
                                      "plaintext"},
                      secret)
               .ExitCode == 0;
  }

 private:
  // The program, with its standard input and output on the given ends (-1:
  // the test's own); the pipes are closed on exec, so that it holds no other
  // end of them.
  static pid_t Start(const std::vector<std::string>& args, int in, int out) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
    if (pid == 0) {
      if (in >= 0) ::dup2(in, 0);
      if (out >= 0) ::dup2(out, 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  void Stop() {
    for (pid_t* pid : {&keyringPid_, &busPid_}) {
      if (*pid <= 0) continue;
      ::kill(*pid, SIGTERM);
      ::waitpid(*pid, nullptr, 0);
      *pid = -1;
    }
  }

  TempFolder folder_;
  pid_t busPid_ = -1;
  pid_t keyringPid_ = -1;
};

}  // namespace tai::test
