// Test helper: a test case that needs what only Linux has here (a POSIX
// shell driving the program, file modes, the XDG folders) is skipped on
// Windows, where it shows as skipped with the reason.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define TAI_LINUX_ONLY(why) GTEST_SKIP() << "Linux only: " << why
#else
#define TAI_LINUX_ONLY(why) static_cast<void>(0)
#endif
