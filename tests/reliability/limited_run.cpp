// Spawning, waiting with a deadline, and a last look at a hung program.
#include "limited_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_host.h"

// Runs a program as a child process with its output sent to files, polls it until it ends or the
// deadline passes, and turns the wait status and the captured text into a LimitedRun. A child
// still running at the deadline is shown to gdb first, then killed and reaped. The environment
// helper builds the list that preloads a shim, and the runner lays such a list over the
// environment inherited from the test.
extern char** environ;

namespace {

// The '=' stays in the result, so "HOME=/x" gives "HOME=" and cannot match "HOMEDIR=". Without a
// '=', npos + 1 wraps to 0 and the name is empty.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

// The backtrace of every thread of `pid`, or the empty text without gdb.
std::string Backtrace(pid_t pid) {
  const char* gdb = "/usr/bin/gdb";
  if (access(gdb, X_OK) != 0) return "";
  const std::string out = "/tmp/opalsong-hung-" + std::to_string(pid) + ".txt";
  const std::string command = std::string(gdb) + " -p " + std::to_string(pid) +
                              " -batch -ex 'thread apply all bt' >" + out + " 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  std::string stack = LocalFileBytes(out);
  unlink(out.c_str());
  return stack;
}

}  // namespace

LimitedRun RunWithLimit(const std::vector<std::string>& args, const std::string& folder,
                        const std::vector<std::string>& environment, double seconds) {
  std::vector<std::string> env_texts = environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool overridden = false;
    for (const std::string& own : environment) overridden |= NameOf(own) == NameOf(entry);
    if (!overridden) env_texts.push_back(entry);
  }
  std::vector<char*> env;
  // Pointers are taken only once the list is complete, since a later push_back could move the
  // strings they point into.
  for (std::string& text : env_texts) env.push_back(text.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_texts = args;
  std::vector<char*> argv;
  for (std::string& arg : arg_texts) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const std::string out_path = folder + "/limited-run.stdout";
  const std::string err_path = folder + "/limited-run.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Actions run in the order added: the opens come first, so a relative `folder` in their paths is
  // still resolved from the caller's directory.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  LimitedRun run;
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = "cannot start " + args[0];
    return run;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timed_out = true;
      // gdb needs a live process, so this precedes the kill. Its time counts in `seconds`.
      run.hung_stack = Backtrace(pid);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only one of the two holds: an exit leaves `signal` at 0, a death by signal leaves `status` at
  // -1.
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = LocalFileBytes(out_path);
  run.err = LocalFileBytes(err_path);
  // Removed so that a caller comparing the folder's names before and after a run sees only the
  // program's own files.
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return run;
}

std::vector<std::string> ShimEnvironment(const ProgramSandbox& sandbox, const char* shim,
                                         std::vector<std::string> more) {
  // RunWithLimit drops an inherited entry that is overridden, so the old value is carried over
  // here: "a=1" becomes "a=1:verify_asan_link_order=0".
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The preloaded library comes before the sanitizer runtime; it calls on through it.
  const std::string asan_options =
      std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
  more.insert(more.end(), {"TMPDIR=" + sandbox.Tmp(), "HOME=" + sandbox.Work(),
                           std::string("LD_PRELOAD=") + shim, "ASAN_OPTIONS=" + asan_options});
  return more;
}
