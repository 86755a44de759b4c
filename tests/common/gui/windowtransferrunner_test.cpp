// How the window waits for the payroll server, with exchanges made up for
// the test: one exchange at a time, and an application that quits during a
// wait neither spins nor leaves the exchange behind.
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "common/base/exceptions.h"
#include "common/gui/largewaitindicator.h"
#include "common/gui/qtdialogs.h"
#include "common/gui/tavapiclientmainfm.h"
#include "common/gui/windowtransferrunner.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

using namespace std::chrono_literals;

// The processor time this process has used, in seconds (std::clock counts
// the time on the wall on Windows).
double ProcessorSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100 ns ticks
#else
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

class TransferRunnerTest : public test::GuiFixture {
 protected:
  TransferRunnerTest() {
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }

  // An exchange that waits up to `longest` for the operator's Cancel.
  static TTransfer UntilCancelled(std::chrono::milliseconds longest) {
    return [longest](TTransferControl& control) -> std::string {
      const auto end = std::chrono::steady_clock::now() + longest;
      while (std::chrono::steady_clock::now() < end) {
        if (control.ShouldStop()) throw ECancelledByOperator();
        std::this_thread::sleep_for(10ms);
      }
      return "answered";
    };
  }

  // An import whose request has gone out and whose answer takes `wait`.
  static TTransfer SentImport(std::chrono::milliseconds wait) {
    return [wait](TTransferControl& control) -> std::string {
      control.MarkRequestSent();
      std::this_thread::sleep_for(wait);
      return "imported";
    };
  }

  // Runs `act` inside the application's own event loop, which is told to
  // end after `quitAfterMs` (as the desktop's session ends it: exit, which
  // asks no window); returns when both are done.
  static void InTheApplicationLoop(const std::function<void()>& act, int quitAfterMs) {
    QTimer::singleShot(0, qApp, act);
    QTimer::singleShot(quitAfterMs, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  std::unique_ptr<TTavAPIClientMainFm> frame =
      std::make_unique<TTavAPIClientMainFm>(TTavAPIClientMainFm::TLogViewClass{}, Redirection());
};

TEST_F(TransferRunnerTest, AnExchangeStartedWhileOneIsOutIsRefusedAndNotRun) {
  ITransferRunnerPtr runner = GetTransferRunner();
  ASSERT_NE(dynamic_cast<TWindowTransferRunner*>(runner.get()), nullptr);
  bool secondRan = false;
  std::string secondError;
  QTimer::singleShot(TWindowTransferRunner::kCancelAfterMs + 200, [&] {
    TTransferControl control;
    try {
      runner->Run(control, [&](TTransferControl&) {
        secondRan = true;
        return std::string();
      });
    } catch (const EAssertionFailed& e) {
      secondError = e.Message();
    }
  });
  TTransferControl control;
  EXPECT_EQ(runner->Run(control, UntilCancelled(1200ms)), "answered");
  EXPECT_FALSE(secondRan);
  EXPECT_EQ(secondError, "A payroll server exchange was started while another one is still out");
  EXPECT_EQ(frame->LargeWaitIndicator().Form(), nullptr);
}

TEST_F(TransferRunnerTest, QuittingDuringACallCancelsIt) {
  bool cancelled = false;
  QElapsedTimer clock;
  clock.start();
  InTheApplicationLoop(
      [&] {
        TTransferControl control;
        try {
          GetTransferRunner()->Run(control, UntilCancelled(20s));
        } catch (const ECancelledByOperator&) {
          cancelled = true;
        }
      },
      TWindowTransferRunner::kCancelAfterMs + 300);
  EXPECT_TRUE(cancelled);
  EXPECT_LT(clock.elapsed(), 10'000);
  EXPECT_EQ(frame->LargeWaitIndicator().Form(), nullptr);
  EXPECT_FALSE(frame->LargeWaitIndicator().CancelOffered());
}

// Every event loop returns at once once the application quits: a wait that
// ran its loop again and again would take a whole core until the answer.
TEST_F(TransferRunnerTest, QuittingDuringASentImportWaitsForItsAnswerWithoutSpinning) {
  std::string answer;
  double cpu = 0;
  for (const int quitAfterMs : {100, TWindowTransferRunner::kCancelAfterMs + 300}) {
    InTheApplicationLoop(
        [&] {
          TTransferControl control(TTransferKind::Import);
          const double start = ProcessorSeconds();
          answer = GetTransferRunner()->Run(control, SentImport(2000ms));
          cpu = ProcessorSeconds() - start;
        },
        quitAfterMs);
    EXPECT_EQ(answer, "imported") << quitAfterMs;
    // A spinning wait uses about 2 s of processor time here.
    EXPECT_LT(cpu, 0.8) << quitAfterMs;
    EXPECT_EQ(frame->LargeWaitIndicator().Form(), nullptr);
  }
}

// The wait window stays until its wait ends: a window manager's close
// button (the platform's close request) changes nothing, and the main window
// takes no input meanwhile.
TEST_F(TransferRunnerTest, TheWaitWindowIgnoresCloseRequestsAndTheMainWindowTakesNoInput) {
  int clicks = 0;
  auto button = new QPushButton(QStringLiteral("Work"), frame->WorkPage());
  button->show();
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  bool stillShown = false;
  QTimer::singleShot(TWindowTransferRunner::kCancelAfterMs + 300, [&] {
    TWaitIndicatorForm* wait = frame->LargeWaitIndicator().Form();
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(wait->windowHandle(), nullptr);
    wait->windowHandle()->close();
    test::Settle();
    stillShown = wait->isVisible() && frame->LargeWaitIndicator().Form() == wait;
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
  });
  TTransferControl control;
  EXPECT_EQ(GetTransferRunner()->Run(control, UntilCancelled(1200ms)), "answered");
  EXPECT_TRUE(stillShown);
  EXPECT_EQ(clicks, 0);
  // Afterwards the window takes input as before.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

// A question asked during a wait (a box raised from the event loop) opens
// above the wait window and is answered as usual, with a click and with the
// keyboard; the main window still takes nothing.
TEST_F(TransferRunnerTest, AQuestionAskedDuringAWaitCanBeAnswered) {
  int clicks = 0;
  auto button = new QPushButton(QStringLiteral("Work"), frame->WorkPage());
  button->show();
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  std::vector<std::string> answers;
  std::atomic<bool> answered{false};
  // Answers the box that shows next by `answer`, or, when it cannot be
  // answered, gives up on it after a few seconds.
  auto answerNextBox = [](const std::function<void(QMessageBox&)>& answer) {
    QTimer::singleShot(200, [answer] {
      auto box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      QTimer::singleShot(3000, box, [box] { box->done(QMessageBox::Cancel); });
      answer(*box);
    });
  };
  QTimer::singleShot(TWindowTransferRunner::kCancelAfterMs + 200, [&] {
    ASSERT_NE(frame->LargeWaitIndicator().Form(), nullptr);
    TQtDialogs dialogs;
    answerNextBox([](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton); });
    answers.push_back(dialogs.Confirm("Clicked?", TDefaultAnswer::No) ? "Yes" : "No");
    answerNextBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Y, Qt::AltModifier); });
    answers.push_back(dialogs.Confirm("Typed?", TDefaultAnswer::No) ? "Yes" : "No");
    answerNextBox([&](QMessageBox& box) {
      QTest::mouseClick(button, Qt::LeftButton);  // the main window, under the box and the wait
      QTest::keyClick(&box, Qt::Key_Return);
    });
    dialogs.Error("An error during the wait");
    answers.push_back("closed");
    answered = true;
  });
  TTransferControl control;
  EXPECT_EQ(GetTransferRunner()->Run(control,
                                     [&](TTransferControl&) {
                                       const auto end = std::chrono::steady_clock::now() + 20s;
                                       while (!answered && std::chrono::steady_clock::now() < end)
                                         std::this_thread::sleep_for(10ms);
                                       return std::string("answered");
                                     }),
            "answered");
  EXPECT_EQ(answers, (std::vector<std::string>{"Yes", "Yes", "closed"}));
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace tai
