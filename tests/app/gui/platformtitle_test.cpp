// The titles the desktop shows. Qt's X11 platform may write another title
// to the X server than the window's own (it appends the application's
// display name when one is set), and offscreen tests cannot see that: here
// the real windows are shown on a private X server (Xvfb) and their titles
// are read back from the server by another program (xprop), as a desktop
// reads them.
//
// This program has its own main: it starts the X server before the
// application object exists. Without Xvfb the tests are skipped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/gui/importcheckdlg.h"
#include "app/gui/mainfm.h"
#include "app/importcheck.h"
#include "common/base/appinfo.h"
#include "common/base/childprocess.h"
#include "common/gui/application.h"
#include "common/gui/qtdialogs.h"
#include "tests/common/gui/guifixture.h"

extern char** environ;

namespace tai {
namespace {

// A program on PATH, or "" when there is none.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string file = (dir.empty() ? "." : dir) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
  }
  return {};
}

// An X server of this program's own on a free display number, for as long
// as the program runs.
class TPrivateXServer {
 public:
  ~TPrivateXServer() { Stop(); }

  // Starts Xvfb and waits until it takes connections; false with the reason
  // in Problem() otherwise.
  bool Start() {
    const std::string program = FindProgram("Xvfb");
    if (program.empty()) {
      missing_ = true;
      problem_ = "Xvfb is not installed (Debian package xvfb): the title the desktop shows cannot be read";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) return Fail("no pipe for Xvfb's display number");
    // Xvfb picks a free display and writes its number to the pipe once it
    // takes connections.
    std::vector<std::string> args = {program, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      pid_ = -1;
      close(fds[0]);
      return Fail("Xvfb could not be started");
    }
    std::string number;
    QElapsedTimer timer;
    timer.start();
    while (number.find('\n') == std::string::npos && timer.elapsed() < 20000) {
      pollfd ready{fds[0], POLLIN, 0};
      if (poll(&ready, 1, 200) <= 0) continue;
      char buffer[32];
      const ssize_t got = read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return Fail("Xvfb did not report a display within 20 seconds");
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  const std::string& Display() const { return display_; }
  const std::string& Problem() const { return problem_; }
  bool Missing() const { return missing_; }

 private:
  bool Fail(const std::string& problem) {
    Stop();
    problem_ = problem;
    return false;
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string problem_;
  bool missing_ = false;
};

TPrivateXServer& XServer() {
  static TPrivateXServer server;
  return server;
}

// The text of a quoted xprop value, its escapes undone ("\"", "\\" and
// octal bytes "\342").
std::string Unquote(const std::string& quoted) {
  std::string text;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 2 >= quoted.size()) {
      text += quoted[i];
    } else if (quoted[i + 1] >= '0' && quoted[i + 1] <= '7') {
      size_t end = i + 1;
      int value = 0;
      while (end < quoted.size() - 1 && end < i + 4 && quoted[end] >= '0' && quoted[end] <= '7')
        value = value * 8 + (quoted[end++] - '0');
      text += static_cast<char>(value);
      i = end - 1;
    } else {
      text += quoted[++i];
    }
  }
  return text;
}

// A text property of a window as the X server holds it; nothing when the
// window does not have it.
std::optional<std::string> WindowProperty(WId window, const std::string& name) {
  const TProcessResult result = RunProcess("xprop", {"-id", std::to_string(window), name});
  const std::string& out = result.Output;
  const size_t start = out.find(name + "(");
  if (result.ExitCode != 0 || start == std::string::npos) return std::nullopt;
  const size_t equals = out.find(" = ", start);
  const size_t lineEnd = out.find('\n', start);
  if (equals == std::string::npos || equals > lineEnd) return std::nullopt;
  return Unquote(out.substr(equals + 3, lineEnd == std::string::npos ? std::string::npos : lineEnd - equals - 3));
}

// The title the desktop shows for a window: its _NET_WM_NAME, waited for
// up to five seconds to become `expected` (Qt writes it when the window is
// made); the last value read otherwise.
std::string PlatformTitle(QWidget* window, const std::string& expected) {
  std::string title;
  QElapsedTimer timer;
  timer.start();
  do {
    title = WindowProperty(window->winId(), "_NET_WM_NAME").value_or("(no _NET_WM_NAME)");
    if (title == expected) break;
    QTest::qWait(50);
  } while (timer.elapsed() < 5000);
  return title;
}

class PlatformTitleTest : public test::GuiFixture {
 protected:
  void SetUp() override {
    if (XServer().Missing()) GTEST_SKIP() << XServer().Problem();
    ASSERT_TRUE(XServer().Problem().empty()) << XServer().Problem();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_FALSE(FindProgram("xprop").empty()) << "xprop is not installed (Debian package x11-utils)";
  }

  // Expects the desktop to show exactly the window's own title, in the
  // current and the older title property alike.
  static void ExpectTitleAsShown(QWidget* window, const std::string& title) {
    EXPECT_EQ(window->windowTitle().toStdString(), title);
    EXPECT_EQ(PlatformTitle(window, title), title);
    if (auto legacy = WindowProperty(window->winId(), "WM_NAME")) {
      EXPECT_EQ(*legacy, title);
    }
  }
};

TEST_F(PlatformTitleTest, TheDesktopShowsTheMainWindowsCaptionAsItIs) {
  TMainFm window(Redirection());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ExpectTitleAsShown(&window, "Tavlora Aloha Import 1.4.0.2642 ");
}

TEST_F(PlatformTitleTest, TheDesktopShowsADialogsOwnTitle) {
  TMainFm window(Redirection());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  TImportCheckDlg dialog(TImportCheck{}, false, &window);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ExpectTitleAsShown(&dialog, "Check mappings");
}

// A message box names the program in its own title.
TEST_F(PlatformTitleTest, TheDesktopShowsAMessageBoxTitledWithTheApplicationTitle) {
  TMainFm window(Redirection());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The box is modal: it is looked at from inside its own event loop, then
  // closed.
  bool seen = false;
  QTimer poll;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto box = qobject_cast<QMessageBox*>(top);
      if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) continue;
      poll.stop();
      ExpectTitleAsShown(box, kApplicationTitle);
      seen = true;
      box->done(QMessageBox::Ok);
      return;
    }
    if (waited.elapsed() > 10000) {
      poll.stop();
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto box = qobject_cast<QMessageBox*>(top)) box->done(QMessageBox::Ok);
    }
  });
  poll.start(50);
  TQtDialogs().Error("The payroll server could not be reached.");
  EXPECT_TRUE(seen) << "no message box was shown";
}

}  // namespace
}  // namespace tai

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  const bool started = !GTEST_FLAG_GET(list_tests) && tai::XServer().Start();
  if (started) {
    qputenv("DISPLAY", QByteArray::fromStdString(tai::XServer().Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the tests skip or fail with the reason
  }
  int result = 0;
  {
    tai::TApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  tai::XServer().Stop();
  return result;
}
