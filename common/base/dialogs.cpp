/*
 * Keeps the one set of dialogs the program talks to and implements the two that need no window.
 * GetDialogs looks up the installed object at each call and falls back to a headless one.
 */
#include "common/base/dialogs.h"

#include <iostream>

#include "common/base/exceptions.h"

namespace tai {

namespace {
std::shared_ptr<IDialogs>& Installed() {
  static std::shared_ptr<IDialogs> dialogs;
  return dialogs;
}
}  // namespace

void ShowException(IDialogs& dialogs, const std::exception& e) {
  // Tests the dynamic type, so exceptions derived from EAbort stay silent too.
  if (dynamic_cast<const EAbort*>(&e)) return;
  dialogs.Error(e.what());
}

IDialogs& GetDialogs() {
  static THeadlessDialogs headless;
  return Installed() ? *Installed() : headless;
}

// Ownership of the previous dialogs passes to the caller; dropping the result may destroy them,
// and references from GetDialogs do not keep them alive.
std::shared_ptr<IDialogs> SetDialogs(std::shared_ptr<IDialogs> dialogs) {
  std::shared_ptr<IDialogs> previous = std::move(Installed());
  Installed() = std::move(dialogs);
  return previous;
}

bool THeadlessDialogs::Confirm(const std::string& text, TDefaultAnswer) {
  std::cerr << text << " [answered No]\n";
  return false;
}

void THeadlessDialogs::Information(const std::string& text) { std::cerr << text << "\n"; }

void THeadlessDialogs::Error(const std::string& text) { std::cerr << "error: " << text << "\n"; }

bool TScriptedDialogs::Confirm(const std::string& text, TDefaultAnswer defaultAnswer) {
  shown.push_back({Shown::Question, text, defaultAnswer});
  if (answers.empty()) return false;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void TScriptedDialogs::Information(const std::string& text) { shown.push_back({Shown::Information, text}); }

void TScriptedDialogs::Error(const std::string& text) { shown.push_back({Shown::Error, text}); }

}  // namespace tai
