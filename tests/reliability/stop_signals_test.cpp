// The program ended from outside. No worker outlives a scan: the program is ended while one
// of its workers hangs inside AdPlug (a preloaded library makes AdPlug's open of one file
// wait for ever), by SIGKILL, which it cannot catch, and by the signals it stops on. The test
// makes itself the subreaper of the program's descendants, so that a worker left behind
// would become its child and be found. And play stops on those signals with their status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "support/test_host.h"
#include "test_files.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts opalsong with `args` in `folder`, the hang library preloaded; stdout goes to
// `stdout_fd` and stderr to `stderr_fd`, or to files in `folder` when -1.
pid_t StartHanging(const std::vector<std::string>& args, const std::string& folder,
                   const std::string& hang_on, int stdout_fd = -1, int stderr_fd = -1) {
  std::vector<std::string> env_texts;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0) continue;
    env_texts.push_back(entry);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The preloaded library comes before the sanitizer runtime; it calls on through it.
  env_texts.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan + std::string(":") : "") +
                      "verify_asan_link_order=0");
  env_texts.push_back(std::string("LD_PRELOAD=") + OPALSONG_HANG_SHIM);
  env_texts.push_back("OPALSONG_HANG_ON=" + hang_on);
  std::vector<char*> env = ExecStrings(env_texts);
  std::vector<std::string> argv_texts = {OPALSONG_EXE};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv = ExecStrings(argv_texts);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder + "/stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (stderr_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The process id the hang library printed in the program's stderr file `err`, once it is
// there (waiting up to `seconds`); 0 if none came.
pid_t WaitForHang(const std::string& err, double seconds) {
  constexpr char kHanging[] = "hanging: ";
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    const std::string text = LocalFileBytes(err);
    const size_t at = text.find(kHanging);
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      const long pid = std::atol(text.c_str() + at + sizeof kHanging - 1);
      if (pid > 0) return static_cast<pid_t>(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// Waits up to `seconds` for `pid` to end; false (after killing it) when it did not.
bool EndsWithin(pid_t pid, double seconds, int* status) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, status, 0);
  return false;
}

// Starts play of `song` into a pipe that nobody reads (its other end in `*read_end`), and
// waits for its first bytes: they come after it watches for the signals (a slow start, under
// the sanitizers on a busy machine, must not see the signal before); the pipe fills soon
// after, and the program waits in its write. -1 when it could not be started.
pid_t StartPlayIntoPipe(const std::string& song, const std::string& folder, int* read_end) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t program = StartHanging({"play", song, "-o", "-"}, folder, "", ends[1]);
  close(ends[1]);
  *read_end = ends[0];
  pollfd first{ends[0], POLLIN, 0};
  EXPECT_EQ(poll(&first, 1, 30000), 1) << "play wrote nothing";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return program;
}

// Reaps whatever becomes this process's child within `seconds`: answers the processes that
// were still alive at the end (none, when no descendant survived).
std::vector<pid_t> Survivors(double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid < 0 && errno == ECHILD) return {};
    if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<pid_t> alive;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    long parent;
    if (rest >> state >> parent && parent == getpid())
      alive.push_back(static_cast<pid_t>(std::stol(entry.path().filename())));
  }
  for (pid_t pid : alive) kill(pid, SIGKILL);
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  return alive;
}

TEST(StopSignals, NoWorkerOutlivesTheScanHoweverItEnds) {
  OPALSONG_CORPUS_FILE(hsc, "SMKEREM.HSC");
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  ProgramSandbox sandbox;
  const std::string work = sandbox.Work();
  std::filesystem::create_directories(work + "/songs");
  std::filesystem::copy_file(hsc, work + "/songs/a-hangs.hsc");
  std::filesystem::copy_file(vib, work + "/songs/b.d00");
  std::filesystem::copy_file(hsc, work + "/songs/c.hsc");
  const std::string old_list = "#EXTM3U\n#EXTINF:1,kept\n/kept.hsc\n";
  // SIGKILL leaves the workers' staging folders: in the sandbox, not in the real /tmp.
  ScopedEnvironment tmp({{"TMPDIR", sandbox.Tmp()}});
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

  struct Ending {
    int signal_number;
    int exit_status;  // -1: ended by the signal itself
  };
  for (const Ending& ending : {Ending{SIGKILL, -1}, Ending{SIGTERM, 143}, Ending{SIGHUP, 129},
                               Ending{SIGINT, 130}}) {
    SCOPED_TRACE(sigabbrev_np(ending.signal_number));
    std::ofstream(work + "/list.m3u8") << old_list;
    pid_t program = StartHanging({"scan", "songs", "--jobs", "2", "-o", "list.m3u8"}, work,
                                 "/a-hangs.hsc");
    ASSERT_GT(program, 0);
    pid_t worker = WaitForHang(work + "/stderr", 20);
    EXPECT_GT(worker, 0) << "no worker reached the hanging open";
    EXPECT_NE(worker, program);
    kill(program, ending.signal_number);
    int status = 0;
    if (!EndsWithin(program, 10, &status)) {
      ADD_FAILURE() << "the program did not end within 10 s of the signal";
      continue;
    }
    if (ending.exit_status < 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal_number);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ending.exit_status)
          << "status " << status << ": " << LocalFileBytes(work + "/stderr");
      EXPECT_NE(LocalFileBytes(work + "/stderr").find("list.m3u8 was left as it was"),
                std::string::npos)
          << LocalFileBytes(work + "/stderr");
    }
    EXPECT_EQ(Survivors(5), std::vector<pid_t>()) << "workers outlived the scan";
    EXPECT_EQ(LocalFileBytes(work + "/list.m3u8"), old_list);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Playing into a pipe that nobody reads: the program waits in its write when the signal
// comes, and still stops at once.
TEST(StopSignals, PlayStopsAtOnceWithTheSignalsStatus) {
  OPALSONG_CORPUS_FILE(hsc, "SMKEREM.HSC");
  ProgramSandbox sandbox;
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    int read_end = -1;
    pid_t program = StartPlayIntoPipe(hsc, sandbox.Work(), &read_end);
    ASSERT_GT(program, 0);
    kill(program, signal_number);
    int status = 0;
    EXPECT_TRUE(EndsWithin(program, 5, &status)) << "play did not stop";
    close(read_end);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal_number)
        << "status " << status;
    EXPECT_NE(LocalFileBytes(sandbox.Work() + "/stderr").find("interrupted"), std::string::npos)
        << LocalFileBytes(sandbox.Work() + "/stderr");
  }
}

// A signal ignored when the program starts, as nohup ignores SIGHUP and a script's background
// job SIGINT, stays ignored: play goes on through it, and still stops on another.
TEST(StopSignals, PlayGoesOnThroughASignalItWasStartedIgnoring) {
  OPALSONG_CORPUS_FILE(hsc, "SMKEREM.HSC");
  ProgramSandbox sandbox;
  for (int signal_number : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    struct sigaction ignore {}, kept {};
    ignore.sa_handler = SIG_IGN;
    sigaction(signal_number, &ignore, &kept);  // the child starts with it ignored
    int read_end = -1;
    pid_t program = StartPlayIntoPipe(hsc, sandbox.Work(), &read_end);
    sigaction(signal_number, &kept, nullptr);
    ASSERT_GT(program, 0);
    kill(program, signal_number);
    // A stop on it comes within milliseconds (the test above); this one must not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    if (waitpid(program, &status, WNOHANG) != 0) {
      ADD_FAILURE() << "play ended on the ignored signal: status " << status << ": "
                    << LocalFileBytes(sandbox.Work() + "/stderr");
      close(read_end);
      continue;
    }
    kill(program, SIGTERM);
    EXPECT_TRUE(EndsWithin(program, 5, &status)) << "play did not stop on SIGTERM";
    close(read_end);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << "status " << status;
  }
}

// Whether the file system of `folder` keeps a new file without a name until it is complete;
// where it does not, the program names the file and a kill leaves it behind.
bool HasUnnamedFiles(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Waits up to `seconds` until `pid` holds a file without a name in `folder` with at least
// `bytes` in it.
bool WritesUnnamedFile(pid_t pid, const std::string& folder, off_t bytes, double seconds) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const std::string unnamed = folder + "/#";  // as the kernel shows such a file
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), error);
      struct stat st {};
      if (target.rfind(unnamed, 0) == 0 && stat(entry.path().c_str(), &st) == 0 &&
          st.st_size >= bytes)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// SIGKILL, which nothing can catch, while play writes a FLAC file: the new file has no name
// yet, so the folder holds the old file alone, as it was.
TEST(StopSignals, SigkillWhilePlayWritesAFileLeavesOnlyTheOldOne) {
  OPALSONG_CORPUS_FILE(cmf, "SNDTRACK.CMF");  // ten minutes of song: written for seconds
  ProgramSandbox sandbox;
  const std::string work = sandbox.Work();
  if (!HasUnnamedFiles(work)) GTEST_SKIP() << "no unnamed files on the file system of " << work;
  std::ofstream(work + "/x.flac") << "old";
  const pid_t program = StartHanging({"play", cmf, "-o", "x.flac"}, work, "");
  ASSERT_GT(program, 0);
  // Well into the audio, past the header and the tags.
  EXPECT_TRUE(WritesUnnamedFile(program, work, 256 * 1024, 20)) << "play wrote no new file";
  kill(program, SIGKILL);
  int status = 0;
  ASSERT_TRUE(EndsWithin(program, 10, &status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  EXPECT_EQ(NamesIn(work), (std::vector<std::string>{"stderr", "stdout", "x.flac"}));
  EXPECT_EQ(LocalFileBytes(work + "/x.flac"), "old");
}

// A scan whose messages go to a reader that has gone (as in "2>&1 | head -1") is ended by
// SIGPIPE at its first message, an unreadable file, after the new playlist was begun: nothing
// of that is left, and the old playlist stays.
TEST(StopSignals, AScanEndedBySigpipeLeavesOnlyTheOldPlaylist) {
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  ProgramSandbox sandbox;
  const std::string work = sandbox.Work();
  if (!HasUnnamedFiles(work)) GTEST_SKIP() << "no unnamed files on the file system of " << work;
  std::filesystem::create_directories(work + "/songs");
  std::filesystem::copy_file(vib, work + "/songs/b.d00");
  std::ofstream(work + "/songs/a.rad") << "not a song at all";
  const std::string old_list = "#EXTM3U\n#EXTINF:1,kept\n/kept.hsc\n";
  std::ofstream(work + "/old.m3u8") << old_list;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);  // nobody reads the messages
  const pid_t program =
      StartHanging({"scan", "songs", "-o", "old.m3u8", "--jobs", "1"}, work, "", -1, ends[1]);
  close(ends[1]);
  ASSERT_GT(program, 0);
  int status = 0;
  ASSERT_TRUE(EndsWithin(program, 30, &status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
  EXPECT_EQ(NamesIn(work), (std::vector<std::string>{"old.m3u8", "songs", "stdout"}));
  EXPECT_EQ(LocalFileBytes(work + "/old.m3u8"), old_list);
}

// The reader of the program's output leaves (`| head`): the program still ends by SIGPIPE,
// without a word, but only after removing what it staged: an archive member's copy, the demo
// song, the workers' folders.
TEST(StopSignals, AReaderThatLeavesEndsTheRunBySigpipeWithNothingLeftBehind) {
  OPALSONG_CORPUS_FILE(hsc, "SMKEREM.HSC");
  ProgramSandbox sandbox;
  const std::string work = sandbox.Work();
  ASSERT_TRUE(WriteZip(work + "/songs.zip", {{"tune.hsc", LocalFileBytes(hsc)}}));
  std::filesystem::create_directories(work + "/songs");
  std::filesystem::copy_file(hsc, work + "/songs/a.hsc");
  ScopedEnvironment tmp({{"TMPDIR", sandbox.Tmp()}});
  const std::vector<std::vector<std::string>> runs = {{"play", "songs.zip|tune.hsc", "-o", "-"},
                                                      {"demo", "-o", "-"},
                                                      {"list", "songs", "songs.zip"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0]);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // the reader left
    const pid_t program = StartHanging(args, work, "", ends[1]);
    close(ends[1]);
    ASSERT_GT(program, 0);
    int status = 0;
    ASSERT_TRUE(EndsWithin(program, 30, &status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
    const std::string err = LocalFileBytes(work + "/stderr");
    for (const char* word : {"interrupted", "stopped", "error"})
      EXPECT_EQ(err.find(word), std::string::npos) << err;
    EXPECT_EQ(sandbox.TmpEntries(), std::vector<std::string>()) << "left behind";
  }
}

}  // namespace
