// Running a program with a time limit and a chosen environment, for runs that may crash or
// hang: the caller learns how it ended, and a hung program is described (by gdb, when the
// machine has it) before it is killed.
#pragma once

#include <string>
#include <vector>

#include "program_run.h"

struct LimitedRun {
  int status = -1;         // the exit status, or -1 when it did not exit
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // killed at the time limit
  std::string out;         // its standard output
  std::string err;         // its standard error
  std::string hung_stack;  // gdb's backtrace of the hung program, when one was taken
  double seconds = 0;      // from the start to the end (or the kill)
};

// Runs `args` (args[0] is the program, a path) in `folder` with `environment` added to (and
// overriding) the test's own. Kills it after `seconds`.
LimitedRun RunWithLimit(const std::vector<std::string>& args, const std::string& folder,
                        const std::vector<std::string>& environment, double seconds);

// The environment for a run with `shim` preloaded, in the sandbox's folders, with `more`.
std::vector<std::string> ShimEnvironment(const ProgramSandbox& sandbox, const char* shim,
                                         std::vector<std::string> more = {});
