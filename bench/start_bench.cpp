// From the command to the first block handed to the sound device: runs `opalsong play` on the
// built-in demo song ROUNDS times, as a user starts it (a new process each time, its own
// settings store, SDL's disk driver standing in for a sound card), and times each run from
// just before the program is started to its first SDL_QueueAudio, which a preloaded probe
// notes. The run is then stopped. Beside it, for scale, the same start of /bin/true to its
// end: what starting any program costs on this machine at this moment.
//
//   opalsong_start_bench [ROUNDS]   (default 30)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapp/demo/demo_song.h"

extern char** environ;

namespace {

int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env = extra_env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  // Its messages (SDL's about its disk driver, opalsong's about the stop) are not the bench's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// Milliseconds from before the start of `opalsong play SONG` to its first block at the device;
// negative when the program ended or stayed silent for 10 s without one.
double TimeToFirstBlock(const std::string& song, const std::string& home) {
  int probe[2];
  if (pipe2(probe, O_CLOEXEC) != 0) return -1;
  fcntl(probe[1], F_SETFD, 0);  // the program inherits the write end
  const std::vector<std::string> env = {
      "LD_PRELOAD=" OPALSONG_PROBE_PATH,     "OPALSONG_PROBE_FD=" + std::to_string(probe[1]),
      "SDL_AUDIODRIVER=disk",                "SDL_DISKAUDIOFILE=/dev/null",
      "XDG_CONFIG_HOME=" + home};
  const int64_t start = Now();
  const pid_t pid = Spawn({OPALSONG_EXE_PATH, "-q", "play", song}, env);
  close(probe[1]);
  int64_t first = 0;
  pollfd fd{probe[0], POLLIN, 0};
  if (pid > 0 && poll(&fd, 1, 10000) == 1 && read(probe[0], &first, sizeof first) != sizeof first)
    first = 0;
  close(probe[0]);
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return first > 0 ? static_cast<double>(first - start) / 1e6 : -1;
}

double TimeToEnd(const std::vector<std::string>& args) {
  const int64_t start = Now();
  const pid_t pid = Spawn(args, {});
  if (pid <= 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return static_cast<double>(Now() - start) / 1e6;
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const size_t n = ms.size();
  std::printf("%-46s median %7.2f ms   min %7.2f   90%% %7.2f   max %7.2f   (%zu runs)\n", what,
              n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2, ms.front(),
              ms[std::min(n - 1, n * 9 / 10)], ms.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  char pattern[] = "/tmp/opalsong-start-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  const DemoSongData demo = DemoSong();
  const std::string song = folder + "/" + demo.name;
  std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(demo.bytes),
                                              static_cast<std::streamsize>(demo.size));

  std::vector<double> first_block, bare_start;
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    // Alternating, so that both meet the same moments of a shared machine.
    const double ms = TimeToFirstBlock(song, folder);
    if (ms < 0) ++failed;
    else first_block.push_back(ms);
    bare_start.push_back(TimeToEnd({"/bin/true"}));
  }
  std::filesystem::remove_all(folder);
  std::ifstream load("/proc/loadavg");
  std::string line;
  std::getline(load, line);
  std::printf("load average: %s\n", line.c_str());
  if (first_block.empty()) {
    std::printf("no run reached the device (%d failed)\n", failed);
    return 1;
  }
  Report("opalsong play DEMO: command to first block", first_block);
  Report("/bin/true: start to end (for scale)", bare_start);
  std::sort(first_block.begin(), first_block.end());
  const double median = first_block[first_block.size() / 2];
  std::printf("target: first block under 50 ms: %s%s\n", median < 50 ? "met" : "MISSED",
              failed ? (" (" + std::to_string(failed) + " runs failed)").c_str() : "");
  return failed ? 1 : 0;
}
