// What the workers' sandbox adds to each system call a worker makes for a song: the calls of
// one file's reading (open, stat, seeks, reads, close, beneath the song's folder), timed in a
// child process as it is and in one that has entered the sandbox, in alternation, in processor
// time (what a busy machine disturbs least). A scan's own wall times vary from run to run by
// more than the sandbox costs; this, times the calls a worker makes per file (strace -c), and
// against its processor time per file, bounds what the sandbox can cost a scan.
//
//   opalsong_sandbox_calls FOLDER_WITH_A_FILE [ROUNDS]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapp/posix/worker_sandbox.h"

namespace {

constexpr int kLoops = 200000;
constexpr int kCallsPerLoop = 7;  // openat, fstatat, two lseeks, two reads, close

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Nanoseconds per call, or a negative number when the child failed.
double TimeCalls(const std::string& file, const SandboxPolicy* sandbox) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(pipe_fds[0]);
    std::string problem;
    if (sandbox && !EnterSandbox(*sandbox, &problem)) {
      std::fprintf(stderr, "sandbox: %s\n", problem.c_str());
      _exit(1);
    }
    char buffer[4096];
    struct stat st{};
    const double start = CpuSeconds();
    for (int i = 0; i < kLoops; ++i) {
      const int fd = openat(AT_FDCWD, file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) _exit(1);
      if (fstatat(AT_FDCWD, file.c_str(), &st, 0) != 0) _exit(1);
      (void)!read(fd, buffer, sizeof buffer);
      (void)!lseek(fd, 0, SEEK_END);
      (void)!lseek(fd, 0, SEEK_SET);
      (void)!read(fd, buffer, sizeof buffer);
      close(fd);
    }
    const double ns = (CpuSeconds() - start) * 1e9 / (kLoops * kCallsPerLoop);
    (void)!write(pipe_fds[1], &ns, sizeof ns);
    _exit(0);
  }
  close(pipe_fds[1]);
  double ns = -1;
  if (read(pipe_fds[0], &ns, sizeof ns) != sizeof ns) ns = -1;
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ns : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: opalsong_sandbox_calls FOLDER_WITH_A_FILE [ROUNDS]\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  std::string file;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) {
      file = entry.path().string();
      break;
    }
  StagingFolder staging;
  std::string problem;
  if (file.empty() || !staging.Create(&problem)) {
    std::fprintf(stderr, "no file in %s, or no staging folder: %s\n", folder.c_str(),
                 problem.c_str());
    return 1;
  }
  SandboxPolicy policy = PolicyForPaths({file});
  policy.staging = staging.Path();

  std::vector<double> plain, confined;
  for (int round = 0; round < rounds; ++round) {
    const double a = TimeCalls(file, nullptr), b = TimeCalls(file, &policy);
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "a timing child failed\n");
      return 1;
    }
    plain.push_back(a);
    confined.push_back(b);
  }
  std::printf("sandbox: %s\n", SupportText(ProbeSandboxSupport()).c_str());
  std::printf("per call, processor time, median of %d rounds of %d calls: unconfined %.1f ns, "
              "confined %.1f ns, added %.1f ns\n",
              rounds, kLoops * kCallsPerLoop, Median(plain), Median(confined),
              Median(confined) - Median(plain));
  return 0;
}
