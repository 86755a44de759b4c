#include "common/gui/errorboundary.h"

#include <exception>

#include "common/base/dialogs.h"

namespace tai {

void ShowCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      ShowException(GetDialogs(), e);
    } catch (...) {
      GetDialogs().Error("An unknown error occurred.");
    }
  } catch (...) {
    // The error box itself failed; there is nobody left to tell.
  }
}

void RunGuarded(const std::function<void()>& action) noexcept {
  try {
    action();
  } catch (...) {
    ShowCurrentException();
  }
}

}  // namespace tai
