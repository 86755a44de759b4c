// Test helper: a Python peer (a TLS server written in Python) as a child
// process. The peer prints "PORT n", "CA file" and "CLIENT file" lines and
// then "READY" on its standard output; it stops when the helper closes its
// standard input. Linux runs it as a child process; a Windows test program
// under Wine starts it on the host through tests/common/peerlauncher.sh.
#pragma once

#ifdef _WIN32
#include "tests/common/pythonpeer_windows.h"
#else
#include "tests/common/pythonpeer_posix.h"
#endif
