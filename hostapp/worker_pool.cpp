#include "hostapp/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "hostapp/file_replace.h"
#include "hostapp/track_access.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The hidden command that starts the worker mode.
constexpr char kWorkerCommand[] = "__worker";

// Frame types.
constexpr uint8_t kSettingsFrame = 'S';  // host to worker: the settings stream
constexpr uint8_t kJobFrame = 'J';       // host to worker: job id, kind, path, numbers
constexpr uint8_t kNumbersFrame = 'N';   // worker to host: job id, the entry numbers
constexpr uint8_t kBeginFrame = 'B';     // worker to host: job id, the entry it starts
constexpr uint8_t kEntryFrame = 'E';     // worker to host: job id, one entry's report
constexpr uint8_t kDoneFrame = 'D';      // worker to host: job id, the job is complete

// One piece of work: a file, and the entries still to read (empty: all, found by the
// enumerator).
struct Job {
  size_t file = 0;
  WorkKind kind = WorkKind::kEntries;
  std::vector<int32_t> numbers;
};

// Requests a worker holds at most: the one it reads and the next, so that it goes on without
// waiting for the host between files.
constexpr size_t kJobsInFlight = 2;

struct SentJob {
  Job job;
  uint32_t id = 0;
};

struct Worker {
  pid_t pid = -1;
  int to_worker = -1;
  int from_worker = -1;
  std::string received;
  // In the order sent, which is the order the worker serves them: the front one is being
  // read, and the state below is its own.
  std::deque<SentJob> jobs;
  bool busy() const { return !jobs.empty(); }
  const Job& job() const { return jobs.front().job; }
  uint32_t job_id() const { return jobs.front().id; }
  bool numbers_known = false;
  std::vector<int32_t> numbers;  // entries of the job not yet begun
  bool in_entry = false;
  int32_t current = 0;  // the entry begun and not yet reported
  Clock::time_point deadline;
};

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// What the end of a worker says about it.
std::string DeathText(int status) {
  if (WIFSIGNALED(status))
    return std::string("the reader crashed (") + strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status))
    return "the reader stopped (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  return "the reader stopped";
}

class WorkerPool {
 public:
  WorkerPool(const WorkerPoolOptions& options, WorkKind kind, const std::vector<std::string>& paths,
             const std::function<void(size_t, size_t)>& file_done)
      : options_(options), kind_(kind), paths_(paths), file_done_(file_done),
        reports_(paths.size()), open_jobs_(paths.size(), 0) {}

  std::vector<FileReport> Run() {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);  // a worker that died must not take us along
    for (size_t i = 0; i < paths_.size(); ++i) Queue(Job{i, kind_, {}});
    while (!pending_.empty() || BusyCount() > 0) {
      if (!Dispatch()) break;
      Wait();
    }
    for (auto& worker : workers_) Retire(worker.get(), false);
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
    for (const auto& worker : workers_) busy += worker->busy();
    return busy;
  }

  // Hands pending jobs to idle workers, starting new ones up to the limit. False when no
  // worker can be started at all; the jobs left are then reported unreadable.
  bool Dispatch() {
    // Idle workers first, then new ones, then a next request for each.
    for (auto& worker : workers_)
      if (!worker->busy() && !pending_.empty()) Send(worker.get());
    while (!pending_.empty() && static_cast<int>(workers_.size()) < options_.jobs) {
      std::unique_ptr<Worker> worker = Spawn();
      if (!worker) break;
      workers_.push_back(std::move(worker));
      Send(workers_.back().get());
    }
    for (size_t held = 1; held < kJobsInFlight; ++held)
      for (auto& worker : workers_)
        if (worker->jobs.size() == held && !pending_.empty()) Send(worker.get());
    if (workers_.empty() && !pending_.empty()) {
      while (!pending_.empty()) {
        Job job = pending_.front();
        pending_.pop_front();
        FailJob(job, !job.numbers.empty(), false, 0, job.numbers,
                "no worker process could be started: " + spawn_problem_);
      }
      return false;
    }
    return true;
  }

  std::unique_ptr<Worker> Spawn() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
      spawn_problem_ = strerror(errno);
      return nullptr;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
      spawn_problem_ = strerror(errno);
      close(in[0]), close(in[1]);
      return nullptr;
    }
    std::string exe = OwnExecutablePath();
    std::vector<std::string> args = {exe, "--component", options_.component_path, kWorkerCommand};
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
    close(out[1]);
    if (status != 0) {
      spawn_problem_ = strerror(status);
      close(in[1]), close(out[0]);
      return nullptr;
    }
    auto worker = std::make_unique<Worker>();
    worker->pid = pid;
    worker->to_worker = in[1];
    worker->from_worker = out[0];
    fcntl(worker->from_worker, F_SETFL, fcntl(worker->from_worker, F_GETFL) | O_NONBLOCK);
    PayloadWriter settings;
    settings.PutText(options_.settings_stream);
    WriteFully(worker->to_worker, settings.Frame(kSettingsFrame));
    return worker;
  }

  void Send(Worker* worker) {
    Job job = std::move(pending_.front());
    pending_.pop_front();
    worker->jobs.push_back(SentJob{job, ++last_job_id_});
    if (worker->jobs.size() == 1) Begin(worker);
    PayloadWriter request;
    request.PutU32(worker->jobs.back().id);
    request.PutU8(static_cast<uint8_t>(job.kind));
    request.PutText(paths_[job.file]);
    request.PutU32(static_cast<uint32_t>(job.numbers.size()));
    for (int32_t number : job.numbers) request.PutI32(number);
    // A worker that cannot take the request is dead; reading its end will tell.
    WriteFully(worker->to_worker, request.Frame(kJobFrame));
  }

  // The front job becomes the one being read: its time starts now.
  void Begin(Worker* worker) {
    const Job& job = worker->job();
    worker->numbers_known = !job.numbers.empty();
    worker->numbers = job.numbers;
    worker->in_entry = false;
    worker->deadline = Clock::now() + Limit();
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
      if (!worker->busy()) continue;
      fds.push_back(pollfd{worker->from_worker, POLLIN, 0});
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
      if (worker->busy() && worker->pid > 0 && now >= worker->deadline) {
        kill(worker->pid, SIGKILL);
        std::string text = "no answer within " + SecondsText(options_.time_limit);
        Lost(worker, text);
      }
    }
    Prune();
  }

  static std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
  }

  void Receive(Worker* worker) {
    char block[65536];
    while (true) {
      ssize_t n = read(worker->from_worker, block, sizeof block);
      if (n > 0) {
        worker->received.append(block, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // The end of its output: the worker is gone.
      HandleFrames(worker);
      if (worker->busy()) {
        int status = Reap(worker, false);
        Lost(worker, DeathText(status));
      } else {
        Reap(worker, false);
      }
      return;
    }
    HandleFrames(worker);
  }

  void HandleFrames(Worker* worker) {
    uint8_t type;
    std::string payload;
    while (worker->busy() && TakeFrame(&worker->received, &type, &payload)) {
      PayloadReader reader(payload);
      uint32_t id;
      if (!reader.GetU32(&id) || id != worker->job_id()) continue;
      FileReport& report = reports_[worker->job().file];
      if (type == kNumbersFrame) {
        uint32_t count;
        reader.GetU32(&count);
        worker->numbers.clear();
        for (uint32_t i = 0; i < count; ++i) {
          int32_t number;
          if (reader.GetI32(&number)) worker->numbers.push_back(number);
        }
        worker->numbers_known = true;
      } else if (type == kBeginFrame) {
        int32_t number = 0;
        reader.GetI32(&number);
        worker->in_entry = true;
        worker->current = number;
        auto found = std::find(worker->numbers.begin(), worker->numbers.end(), number);
        if (found != worker->numbers.end()) worker->numbers.erase(found);
        worker->deadline = Clock::now() + Limit();
      } else if (type == kEntryFrame) {
        EntryReport entry;
        reader.GetI32(&entry.number);
        reader.GetText(&entry.problem);
        reader.GetF64(&entry.length);
        reader.GetFields(&entry.meta);
        reader.GetFields(&entry.info);
        auto found = std::find(worker->numbers.begin(), worker->numbers.end(), entry.number);
        if (found != worker->numbers.end()) worker->numbers.erase(found);
        worker->in_entry = false;
        report.entries.push_back(std::move(entry));
      } else if (type == kDoneFrame) {
        size_t file = worker->job().file;
        worker->jobs.pop_front();
        if (worker->busy()) Begin(worker);
        JobClosed(file);
      }
    }
  }

  // The worker died or was killed in the middle of its job: the entry it was reading is
  // unreadable, and the entries after it go to another worker, as do the jobs it held next
  // (not begun: their answers come only after the front job's end).
  void Lost(Worker* worker, const std::string& why) {
    if (worker->pid > 0) Reap(worker, true);
    for (size_t i = worker->jobs.size(); i-- > 1;) pending_.push_front(worker->jobs[i].job);
    Job job = worker->job();
    worker->jobs.clear();
    FailJob(job, worker->numbers_known, worker->in_entry, worker->current, worker->numbers, why);
  }

  // Closes `job` as failed for `why`. Before its entries are known the whole file is lost;
  // after, the entry being read (or, between entries, the next one) is, and `rest` is queued.
  void FailJob(const Job& job, bool entries_known, bool in_entry, int32_t current,
               std::vector<int32_t> rest, const std::string& why) {
    FileReport& report = reports_[job.file];
    if (!entries_known) {
      report.problem = why;
    } else if (in_entry || !rest.empty()) {
      if (!in_entry) {
        current = rest.front();
        rest.erase(rest.begin());
      }
      EntryReport failed;
      failed.number = current;
      failed.problem = why;
      report.entries.push_back(failed);
      if (!rest.empty()) Queue(Job{job.file, job.kind, rest});
    }
    JobClosed(job.file);
  }

  void JobClosed(size_t file) {
    if (--open_jobs_[file] == 0) {
      ++files_done_;
      if (file_done_) file_done_(files_done_, paths_.size());
    }
  }

  // Waits for the worker's end (killing it first when `kill_first`); answers its status.
  int Reap(Worker* worker, bool kill_first) {
    int status = 0;
    if (worker->pid > 0) {
      if (kill_first) kill(worker->pid, SIGKILL);
      while (waitpid(worker->pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    worker->pid = -1;
    CloseFd(&worker->to_worker);
    CloseFd(&worker->from_worker);
    return status;
  }

  // Ends an idle worker: closing its requests makes it leave.
  void Retire(Worker* worker, bool kill_first) {
    CloseFd(&worker->to_worker);
    Reap(worker, kill_first);
  }

  void Prune() {
    std::vector<std::unique_ptr<Worker>> alive;
    for (auto& worker : workers_)
      if (worker->pid > 0) alive.push_back(std::move(worker));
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
};

// The worker's answer to one job.
void ServeJob(const ComponentModule& component, uint32_t id, WorkKind kind,
              const std::string& path, std::vector<int32_t> numbers) {
  auto send = [](const PayloadWriter& payload, uint8_t type) {
    WriteFully(STDOUT_FILENO, payload.Frame(type));
  };
  TrackPath track = MakeTrackPath(path);
  if (numbers.empty()) {
    numbers = SubsongNumbers(component, track);
    if (numbers.empty()) numbers.push_back(0);
    PayloadWriter found;
    found.PutU32(id);
    found.PutU32(static_cast<uint32_t>(numbers.size()));
    for (int32_t number : numbers) found.PutI32(number);
    send(found, kNumbersFrame);
  }
  for (int32_t number : numbers) {
    PayloadWriter begin;
    begin.PutU32(id);
    begin.PutI32(number);
    send(begin, kBeginFrame);
    EntryReport entry;
    entry.number = number;
    if (kind == WorkKind::kTrackInfo) {
      OpenedTrack opened(track.full, number);
      entry.problem = OpenTrackFile(component, track, kOpenFillInfo, &opened);
      if (entry.problem.empty()) {
        entry.length = opened.record.Length();
        entry.meta = opened.record.Meta();
        entry.info = opened.record.Info();
      }
    }
    PayloadWriter answer;
    answer.PutU32(id);
    answer.PutI32(entry.number);
    answer.PutText(entry.problem);
    answer.PutF64(entry.length);
    answer.PutFields(entry.meta);
    answer.PutFields(entry.info);
    send(answer, kEntryFrame);
  }
  PayloadWriter done;
  done.PutU32(id);
  send(done, kDoneFrame);
}

}  // namespace

std::vector<FileReport> ReadInWorkers(const WorkerPoolOptions& options, WorkKind kind,
                                      const std::vector<std::string>& paths,
                                      const std::function<void(size_t, size_t)>& file_done) {
  WorkerPool pool(options, kind, paths, file_done);
  return pool.Run();
}

int ServeWorkerRequests(const GlobalOptions& options) {
  // A crash here is expected on some files; it must not leave a core file behind.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  uint8_t type;
  std::string payload;
  if (!ReadFrame(STDIN_FILENO, &type, &payload) || type != kSettingsFrame) return kExitUsage;
  std::string stream;
  PayloadReader settings(payload);
  settings.GetText(&stream);
  Session session;
  std::string problem;
  if (!session.StartWithStream(options, stream, &problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  while (ReadFrame(STDIN_FILENO, &type, &payload)) {
    if (type != kJobFrame) continue;
    PayloadReader reader(payload);
    uint32_t id, count;
    uint8_t kind;
    std::string path;
    if (!reader.GetU32(&id) || !reader.GetU8(&kind) || !reader.GetText(&path) ||
        !reader.GetU32(&count))
      continue;
    std::vector<int32_t> numbers;
    for (uint32_t i = 0; i < count; ++i) {
      int32_t number;
      if (reader.GetI32(&number)) numbers.push_back(number);
    }
    ServeJob(session.Component(), id, static_cast<WorkKind>(kind), path, numbers);
  }
  return kExitOk;
}

WorkerPoolOptions WorkerPoolOptionsFor(const Session& session) {
  WorkerPoolOptions options;
  options.jobs = DefaultWorkerCount();
  options.component_path = session.Options().component_path;
  options.settings_stream = session.Store().Bytes();
  return options;
}

int DefaultWorkerCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

const char* WorkerCommandName() { return kWorkerCommand; }
