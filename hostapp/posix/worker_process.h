// One worker process: this program started again in its hidden worker mode, with a pipe for
// requests and one for answers and a staging folder of its own. It is started with the
// settings stream and its sandbox sent, and ends by retiring (its requests closed), by being
// killed, or by dying; its staging folder goes when it has ended.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "hostapp/posix/worker_sandbox.h"

class WorkerProcess {
 public:
  ~WorkerProcess();  // kills and reaps a process still running
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // Starts a worker that loads `component_path`, restores `settings_stream` and enters the
  // sandbox `sandbox` with a staging folder of its own. Null, with `problem` set, when it
  // cannot be started.
  static std::unique_ptr<WorkerProcess> Start(const std::string& component_path,
                                              const std::string& settings_stream,
                                              const SandboxPolicy& sandbox, std::string* problem);

  // Sends one whole frame; a worker that cannot take it is dead, which reading will tell.
  void Send(const std::string& frame);
  // Appends what the worker has written to `received`, without waiting. False when its
  // output has ended: the worker is gone.
  bool Receive(std::string* received);

  // Waits for the process's end (killing it first when `kill_first`); answers its status.
  int Reap(bool kill_first);
  // Ends an idle worker: closing its requests makes it leave.
  void Retire(bool kill_first);

  bool Running() const { return pid_ > 0; }
  int AnswerFd() const { return from_worker_; }

 private:
  WorkerProcess() = default;
  pid_t pid_ = -1;
  int to_worker_ = -1;
  int from_worker_ = -1;
  StagingFolder staging_;
};

// What the end of a worker (its wait status) says about the file it was reading.
std::string DeathText(int status);
