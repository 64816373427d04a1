/*
 * Starts a worker as a fresh copy of this executable, with one pipe as its standard input and
 * another as its standard output. Start sends the settings and then the sandbox, so job frames
 * sent later through Send queue behind them. Receive collects raw answer bytes, leaving the caller
 * to split them into frames. Reap ends every life: it waits for the process, closes both pipes and
 * removes the staging folder.
 */
#include "hostapp/posix/worker_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "hostapp/host_objects/module_loader.h"
#include "hostapp/posix/descriptors.h"
#include "hostapp/posix/worker_side.h"
#include "hostapp/scan/worker_protocol.h"

extern char** environ;

namespace {

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace

WorkerProcess::~WorkerProcess() {
  if (pid_ > 0) Reap(true);
  CloseFd(&to_worker_);
  CloseFd(&from_worker_);
}

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::string& component_path,
                                                    const std::string& settings_stream,
                                                    const SandboxPolicy& sandbox,
                                                    std::string* problem) {
  std::unique_ptr<WorkerProcess> worker(new WorkerProcess);
  if (!worker->staging_.Create(problem)) return nullptr;
  int in[2], out[2];
  // Close-on-exec keeps these ends out of workers started later; a stray copy of a write end would
  // hide the end of input or output.
  if (pipe2(in, O_CLOEXEC) != 0) {
    *problem = strerror(errno);
    return nullptr;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    *problem = strerror(errno);
    close(in[0]), close(in[1]);
    return nullptr;
  }
  // The worker is told who started it, to end when that process does.
  std::string exe = OwnExecutablePath();
  std::vector<std::string> args = WorkerCommandLine(component_path);
  args.insert(args.begin(), exe);
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  int status = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // With our copy of the write end closed, the worker's death shows as end of file on out[0].
  close(out[1]);
  if (status != 0) {
    *problem = strerror(status);
    close(in[1]), close(out[0]);
    return nullptr;
  }
  worker->pid_ = pid;
  worker->to_worker_ = in[1];
  worker->from_worker_ = out[0];
  // Receive reads until the pipe is empty, so a blocking descriptor would hang it there.
  fcntl(worker->from_worker_, F_SETFL, fcntl(worker->from_worker_, F_GETFL) | O_NONBLOCK);
  worker->Send(SettingsFrame{settings_stream}.Encode());
  SandboxFrame confinement{sandbox};
  confinement.policy.staging = worker->staging_.Path();
  worker->Send(confinement.Encode());
  return worker;
}

void WorkerProcess::Send(const std::string& frame) {
  if (to_worker_ >= 0) WriteFully(to_worker_, frame);
}

bool WorkerProcess::Receive(std::string* received) {
  char block[65536];
  while (true) {
    ssize_t n = read(from_worker_, block, sizeof block);
    if (n > 0) {
      received->append(block, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // An empty pipe means the worker is still there; end of file or another error means it is
    // gone, though bytes appended before that still count.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

int WorkerProcess::Reap(bool kill_first) {
  int status = 0;
  if (pid_ > 0) {
    if (kill_first) kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Makes Running() false, and a second Reap neither kills nor waits but returns 0.
  pid_ = -1;
  CloseFd(&to_worker_);
  CloseFd(&from_worker_);
  staging_.Remove();
  return status;
}

void WorkerProcess::Retire(bool kill_first) {
  // Must come before the wait: an idle worker leaves only when its input ends.
  CloseFd(&to_worker_);
  Reap(kill_first);
}

std::string DeathText(int status) {
  // Tested before the general signal case, which would report it as a crash.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
    return "the reader was stopped by its sandbox (a forbidden system call)";
  if (WIFSIGNALED(status))
    return std::string("the reader crashed (") + strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status))
    return "the reader stopped (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  return "the reader stopped";
}
