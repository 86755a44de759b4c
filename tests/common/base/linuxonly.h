// Test helpers: a test case that needs what only Linux has here (a POSIX
// shell driving the program, file modes, the XDG folders) is skipped on
// Windows; one that needs what Wine does not do as Windows does (Schannel's
// own check of a server's chain) is skipped under Wine. Both show as skipped
// with the reason.
#pragma once

#include <gtest/gtest.h>

namespace tai::test {

// Whether this Windows program runs under Wine (underwine.cpp, in every test
// program).
bool UnderWine();

}  // namespace tai::test

#ifdef _WIN32
#define TAI_LINUX_ONLY(why) GTEST_SKIP() << "Linux only: " << why
#else
#define TAI_LINUX_ONLY(why) static_cast<void>(0)
#endif

#define TAI_NOT_UNDER_WINE(why) \
  if (::tai::test::UnderWine()) GTEST_SKIP() << "Not under Wine: " << why
