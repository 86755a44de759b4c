// Questions, information messages and error reports to the operator, behind
// one small interface: the window shows message boxes, the headless program
// and the tests put their own behind it.
#pragma once

#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace tai {

// The answer Enter gives to a question: No for a question whose Yes risks
// payroll data (importing again, another company's files, removing work).
enum class TDefaultAnswer { Yes, No };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // A modal confirmation with Yes and No; true for Yes. The default answer
  // is the one Enter gives.
  virtual bool Confirm(const std::string& text, TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes) = 0;
  // A final report with OK.
  virtual void Information(const std::string& text) = 0;
  virtual void Error(const std::string& text) = 0;
};

// The standard error report of an exception: its message as an error; the
// silent abort shows nothing.
void ShowException(IDialogs& dialogs, const std::exception& e);

// The dialogs of the program; without SetDialogs, the headless ones.
IDialogs& GetDialogs();
// Installs dialogs (null: back to the headless ones); returns the previous.
std::shared_ptr<IDialogs> SetDialogs(std::shared_ptr<IDialogs> dialogs);

// Without a display: every question is answered No (nothing is done on
// the operator's behalf); messages go to standard error.
class THeadlessDialogs : public IDialogs {
 public:
  bool Confirm(const std::string& text, TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes) override;
  void Information(const std::string& text) override;
  void Error(const std::string& text) override;
};

// For tests and scripts: answers questions from a queue (No when it is
// empty) and records everything shown.
class TScriptedDialogs : public IDialogs {
 public:
  struct Shown {
    enum Kind { Question, Information, Error } kind;
    std::string text;
    TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes;  // of a question
  };
  std::deque<bool> answers;  // next answers, Yes = true
  std::vector<Shown> shown;

  bool Confirm(const std::string& text, TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes) override;
  void Information(const std::string& text) override;
  void Error(const std::string& text) override;
};

}  // namespace tai
