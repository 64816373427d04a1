// Running the built opalsong program as a user would: in a folder of the test's own, with
// its own home, configuration and temporary folders, output captured.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// `texts` as the array of pointers, ended by a null one, that posix_spawn takes for its
// arguments and environment; valid while `texts` lives and is not changed.
std::vector<char*> ExecStrings(std::vector<std::string>& texts);

// What a shell command prints on standard output, or the empty text when it cannot run.
std::string CommandOutput(const std::string& command);

struct RunResult {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// A private place to run in: ROOT/work is the current folder, ROOT/tmp is $TMPDIR, ROOT/home
// is $HOME and ROOT/config is $XDG_CONFIG_HOME.
class ProgramSandbox {
 public:
  ProgramSandbox();
  ~ProgramSandbox();
  ProgramSandbox(const ProgramSandbox&) = delete;
  ProgramSandbox& operator=(const ProgramSandbox&) = delete;

  // Runs opalsong with `args`, waiting for it to end. Its stdout is a file, or a pipe when
  // `stdout_pipe` (as in `opalsong ... | aplay`).
  RunResult Run(const std::vector<std::string>& args, bool stdout_pipe = false) const;
  // Where else its stdout may be: /dev/full (a full disk), or closed (">&-").
  enum class Stdout { kFile, kPipe, kFull, kClosed };
  RunResult Run(const std::vector<std::string>& args, Stdout stdout_to) const;

  const std::string& Work() const { return work_; }
  const std::string& Tmp() const { return tmp_; }
  // The default settings store inside the sandbox.
  std::string SettingsPath() const { return config_ + "/opalsong/settings.bin"; }
  // Everything left below Tmp().
  std::vector<std::string> TmpEntries() const;

 private:
  std::string root_, work_, tmp_, home_, config_;
};

// Sets environment variables for the runs of one test, and takes them away afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::string> names_;
};
