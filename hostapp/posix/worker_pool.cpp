// The worker processes of a scan or a list, and the scheduling of their jobs.
#include "hostapp/scan/workers.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>

#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/scan/job_book.h"
#include "hostapp/scan/wire_format.h"
#include "hostapp/posix/worker_process.h"
#include "hostapp/posix/worker_sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

// Requests a worker holds at most: the one it reads and the next, so that it goes on without
// waiting for the host between files.
constexpr size_t kJobsInFlight = 2;

struct Worker {
  std::unique_ptr<WorkerProcess> process;
  std::string received;
  HeldJobs jobs;
  Clock::time_point deadline;  // of the entry or job being read
};

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

class WorkerPool {
 public:
  WorkerPool(const WorkerPoolOptions& options, WorkKind kind, const std::vector<std::string>& paths,
             const std::function<void(size_t, size_t)>& file_done)
      : options_(options), kind_(kind), paths_(paths), file_done_(file_done),
        reports_(paths.size()), open_jobs_(paths.size(), 0), sandbox_(PolicyForPaths(paths)) {}

  std::vector<FileReport> Run() {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);  // a worker that died must not take us along
    const std::string missing = MissingProtectionText(ProbeSandboxSupport());
    if (!paths_.empty() && !missing.empty()) PrintWarning(missing);
    for (size_t i = 0; i < paths_.size(); ++i) Queue(Job{i, kind_, {}});
    while ((!pending_.empty() || BusyCount() > 0) && StopSignal() == 0) {
      if (!Dispatch()) break;
      Wait();
    }
    // Asked to stop: no worker is left reading.
    for (auto& worker : workers_) worker->process->Retire(StopSignal() != 0);
    sigaction(SIGPIPE, &previous, nullptr);
    return std::move(reports_);
  }

 private:
  void Queue(Job job) {
    ++open_jobs_[job.file];
    pending_.push_back(std::move(job));
  }

  size_t BusyCount() const {
    size_t busy = 0;
    for (const auto& worker : workers_) busy += !worker->jobs.Empty();
    return busy;
  }

  // Hands pending jobs to idle workers, starting new ones up to the limit. False when no
  // worker can be started at all; the jobs left are then reported unreadable.
  bool Dispatch() {
    // Idle workers first, then new ones, then a next request for each.
    for (auto& worker : workers_)
      if (worker->jobs.Empty() && !pending_.empty()) Send(worker.get());
    while (!pending_.empty() && static_cast<int>(workers_.size()) < options_.jobs) {
      auto worker = std::make_unique<Worker>();
      worker->process =
          WorkerProcess::Start(options_.component_path, options_.settings_stream, sandbox_,
                               &spawn_problem_);
      if (!worker->process) break;
      workers_.push_back(std::move(worker));
      Send(workers_.back().get());
    }
    for (size_t held = 1; held < kJobsInFlight; ++held)
      for (auto& worker : workers_)
        if (worker->jobs.Count() == held && !pending_.empty()) Send(worker.get());
    if (workers_.empty() && !pending_.empty()) {
      while (!pending_.empty()) {
        Job job = pending_.front();
        pending_.pop_front();
        Apply(LostJob(job, !job.numbers.empty(), false, 0, job.numbers,
                      "no worker process could be started: " + spawn_problem_));
      }
      return false;
    }
    return true;
  }

  void Send(Worker* worker) {
    Job job = std::move(pending_.front());
    pending_.pop_front();
    const uint32_t id = ++last_job_id_;
    if (worker->jobs.Empty()) worker->deadline = Clock::now() + Limit();
    worker->jobs.Add(job, id);
    worker->process->Send(JobFrame{id, job.kind, paths_[job.file], job.numbers}.Encode());
  }

  Clock::duration Limit() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options_.time_limit));
  }

  // Waits for answers, or for the nearest deadline.
  void Wait() {
    std::vector<pollfd> fds;
    std::vector<Worker*> polled;
    Clock::time_point nearest = Clock::time_point::max();
    for (auto& worker : workers_) {
      if (worker->jobs.Empty()) continue;
      fds.push_back(pollfd{worker->process->AnswerFd(), POLLIN, 0});
      polled.push_back(worker.get());
      nearest = std::min(nearest, worker->deadline);
    }
    if (fds.empty()) return;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - Clock::now());
    int timeout = static_cast<int>(std::max<int64_t>(0, wait.count() + 1));
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) return;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (ready > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) Receive(polled[i]);
    }
    Clock::time_point now = Clock::now();
    for (Worker* worker : polled) {
      if (!worker->jobs.Empty() && worker->process->Running() && now >= worker->deadline) {
        worker->process->Reap(true);
        Apply(worker->jobs.Lose("no answer within " + SecondsText(options_.time_limit)));
      }
    }
    Prune();
  }

  void Receive(Worker* worker) {
    const bool alive = worker->process->Receive(&worker->received);
    uint8_t type;
    std::string payload;
    while (!worker->jobs.Empty() && TakeFrame(&worker->received, &type, &payload)) {
      HeldJobs::Answer answer = worker->jobs.Apply(type, payload);
      if (answer.has_entry) reports_[answer.file].entries.push_back(std::move(answer.entry));
      if (answer.begun) worker->deadline = Clock::now() + Limit();
      if (answer.done) JobClosed(answer.file);
    }
    if (alive) return;
    // The end of its output: the worker is gone.
    const int status = worker->process->Reap(false);
    if (!worker->jobs.Empty()) Apply(worker->jobs.Lose(DeathText(status)));
  }

  // Records what a lost job leaves and closes it.
  void Apply(JobLoss loss) {
    FileReport& report = reports_[loss.file];
    if (!loss.file_problem.empty()) report.problem = loss.file_problem;
    for (EntryReport& failed : loss.failed) report.entries.push_back(std::move(failed));
    for (Job& job : loss.requeue) Queue(std::move(job));
    for (size_t i = loss.resend.size(); i-- > 0;) pending_.push_front(std::move(loss.resend[i]));
    JobClosed(loss.file);
  }

  void JobClosed(size_t file) {
    if (--open_jobs_[file] == 0) {
      ++files_done_;
      if (file_done_) file_done_(files_done_, paths_.size());
    }
  }

  void Prune() {
    std::vector<std::unique_ptr<Worker>> alive;
    for (auto& worker : workers_)
      if (worker->process->Running()) alive.push_back(std::move(worker));
    workers_ = std::move(alive);
  }

  const WorkerPoolOptions& options_;
  WorkKind kind_;
  const std::vector<std::string>& paths_;
  const std::function<void(size_t, size_t)>& file_done_;
  std::vector<FileReport> reports_;
  std::vector<int> open_jobs_;  // per file: jobs queued or running
  size_t files_done_ = 0;
  std::deque<Job> pending_;
  std::vector<std::unique_ptr<Worker>> workers_;
  uint32_t last_job_id_ = 0;
  std::string spawn_problem_;
  const SandboxPolicy sandbox_;  // of every worker, each with its own staging folder
};

}  // namespace

std::vector<FileReport> ReadInWorkers(const Session&, const WorkerPoolOptions& options,
                                      WorkKind kind,
                                      const std::vector<std::string>& paths,
                                      const std::function<void(size_t, size_t)>& file_done) {
  WorkerPool pool(options, kind, paths, file_done);
  return pool.Run();
}

std::string ReadersSandbox() { return SupportText(ProbeSandboxSupport()); }

int DefaultWorkerCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}
