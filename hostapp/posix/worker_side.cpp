#include "hostapp/posix/worker_side.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "hostapp/posix/descriptors.h"
#include "hostapp/posix/worker_sandbox.h"
#include "hostapp/scan/job_serving.h"
#include "hostapp/scan/wire_format.h"
#include "hostapp/scan/worker_protocol.h"

namespace {

constexpr char kWorkerCommand[] = "__worker";

bool ReadFully(int fd, char* at, size_t count) {
  while (count > 0) {
    ssize_t n = read(fd, at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// One whole frame from the blocking `fd`; false at the end of the stream or on error.
bool ReadFrame(int fd, uint8_t* type, std::string* payload) {
  char header[kFrameHeaderBytes];
  if (!ReadFully(fd, header, sizeof header)) return false;
  *type = static_cast<uint8_t>(header[0]);
  payload->resize(FramePayloadLength(header));
  return payload->empty() || ReadFully(fd, payload->data(), payload->size());
}

// Each step of a job as a frame on stdout, at once, so that the host times every entry.
class FrameAnswers final : public JobAnswers {
 public:
  explicit FrameAnswers(uint32_t id) : id_(id) {}
  void Numbers(const std::vector<int32_t>& numbers) override {
    Send(NumbersFrame{id_, numbers}.Encode());
  }
  void Begin(int32_t number) override { Send(BeginFrame{id_, number}.Encode()); }
  void Entry(const EntryReport& entry) override { Send(EntryFrame{id_, entry}.Encode()); }

 private:
  static void Send(const std::string& frame) { WriteFully(STDOUT_FILENO, frame); }
  uint32_t id_;
};

}  // namespace

std::vector<std::string> WorkerCommandLine(const std::string& component_path) {
  return {"--component", component_path, kWorkerCommand, std::to_string(getpid())};
}

bool IsWorkerCommandLine(const std::vector<std::string>& args) {
  return args.size() == 4 && args[0] == "--component" && args[2] == kWorkerCommand;
}

int ServeWorkerRequests(const std::vector<std::string>& args) {
  // A worker never outlives the process that started it: the kernel kills it when that
  // process ends, and if it ended already, before this was set, the parent is another one.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (std::to_string(getppid()) != args[3]) return kExitFailure;
  // A crash here is expected on some files; it must not leave a core file behind.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  uint8_t type;
  std::string payload;
  SettingsFrame settings;
  if (!ReadFrame(STDIN_FILENO, &type, &payload) || type != SettingsFrame::kType ||
      !settings.Decode(payload))
    return kExitUsage;
  GlobalOptions options;
  options.component_path = args[1];
  Session session;
  std::string problem;
  if (!session.StartWithStream(options, settings.stream, &problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  // From here on the worker reads files it was handed by the host, which may be hostile.
  SandboxFrame sandbox;
  if (!ReadFrame(STDIN_FILENO, &type, &payload) || type != SandboxFrame::kType ||
      !sandbox.Decode(payload))
    return kExitUsage;
  if (!EnterSandbox(sandbox.policy, &problem)) {
    PrintError("the worker's sandbox could not be set up: " + problem);
    return kExitFailure;
  }
  while (ReadFrame(STDIN_FILENO, &type, &payload)) {
    JobFrame job;
    if (type != JobFrame::kType || !job.Decode(payload)) continue;
    FrameAnswers answers(job.id);
    ServeJob(session.Component(), job.kind, job.path, job.numbers, &answers);
    WriteFully(STDOUT_FILENO, DoneFrame{job.id}.Encode());
  }
  return kExitOk;
}
