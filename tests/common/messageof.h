// Test helper: the message of the error an action raises.
#pragma once

#include <functional>
#include <string>

#include "common/base/exceptions.h"

namespace tai::test {

// The message of the exception E (by default any of the program's) that the
// action raises, or "(nothing raised)"; an exception of another kind passes
// through and fails the test.
template <class E = Exception>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

}  // namespace tai::test
