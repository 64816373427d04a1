/*
 * Runs the program under test as a child process and hands back its exit status and output.
 * ProgramSandbox first makes a private folder tree; Run then builds the environment and argument
 * arrays, describes the child's descriptors as spawn actions, starts it, drains the pipe if there
 * is one, waits, and reads the captured files. Runs in one sandbox share its folders and capture
 * files, so they must not overlap. ScopedEnvironment changes this process's own environment, which
 * Run copies at each call.
 */
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
  pclose(pipe);
  return out;
}

std::vector<char*> ExecStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // These point into the strings themselves, so adding to `texts` afterwards could move them and
  // leave the pointers dangling.
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

ProgramSandbox::ProgramSandbox() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so `pattern`
  // afterwards holds the real folder name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/opalsong-e2e-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a folder for the test in " << pattern;
    return;
  }
  root_ = pattern;
  work_ = root_ + "/work";
  tmp_ = root_ + "/tmp";
  home_ = root_ + "/home";
  config_ = root_ + "/config";
  for (const std::string* folder : {&work_, &tmp_, &home_, &config_}) mkdir(folder->c_str(), 0700);
}

ProgramSandbox::~ProgramSandbox() {
  std::error_code error;
  // An empty root_ means the constructor made no folder. With the error_code overload, a failed
  // removal does not throw out of the destructor.
  if (!root_.empty()) std::filesystem::remove_all(root_, error);
}

RunResult ProgramSandbox::Run(const std::vector<std::string>& args, bool stdout_pipe) const {
  return Run(args, stdout_pipe ? Stdout::kPipe : Stdout::kFile);
}

RunResult ProgramSandbox::Run(const std::vector<std::string>& args, Stdout stdout_to) const {
  // The sandbox's three values go in first and inherited entries of the same names are skipped, so
  // each of these names occurs once.
  std::vector<std::string> env_texts = {"HOME=" + home_, "XDG_CONFIG_HOME=" + config_,
                                        "TMPDIR=" + tmp_};
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
        entry.rfind("TMPDIR=", 0) == 0)
      continue;
    env_texts.push_back(entry);
  }
  std::vector<char*> env = ExecStrings(env_texts);
  std::vector<std::string> argv_texts = {OPALSONG_EXE};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv = ExecStrings(argv_texts);

  std::string out_path = root_ + "/stdout", err_path = root_ + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  int pipe_ends[2] = {-1, -1};
  // If pipe2 fails, the last branch sends stdout to the file, and the ends still at -1 make the
  // code below read that file.
  if (stdout_to == Stdout::kPipe && pipe2(pipe_ends, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  } else if (stdout_to == Stdout::kFull) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  } else if (stdout_to == Stdout::kClosed) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
  RunResult result;
  pid_t pid;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the read loop, which otherwise would never
  // see end of file.
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  if (spawned != 0) {
    if (pipe_ends[0] >= 0) close(pipe_ends[0]);
    ADD_FAILURE() << "cannot start " << OPALSONG_EXE;
    return result;
  }
  if (pipe_ends[0] >= 0) {
    // Reading comes before waitpid: a child that fills the pipe blocks until someone reads, so
    // waiting first could hang both.
    char block[65536];
    ssize_t n;
    while ((n = read(pipe_ends[0], block, sizeof block)) > 0) result.out.append(block, n);
    close(pipe_ends[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const bool to_file = stdout_to != Stdout::kFull && stdout_to != Stdout::kClosed;
  // With kFull or kClosed `out` stays empty; the file could still hold an earlier run's output.
  if (pipe_ends[0] < 0 && to_file) result.out = ReadWhole(out_path);
  result.err = ReadWhole(err_path);
  return result;
}

std::vector<std::string> ProgramSandbox::TmpEntries() const {
  std::vector<std::string> entries;
  std::error_code error;
  // Folders are listed as well as files. An error ends the walk, keeping the entries found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(tmp_, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    entries.push_back(it->path().string());
  return entries;
}

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<const char*, std::string>> values) {
  for (const auto& [name, value] : values) {
    setenv(name, value.c_str(), 1);
    names_.push_back(name);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  // A variable that was set before is removed too, not given its earlier value back.
  for (const std::string& name : names_) unsetenv(name.c_str());
}
