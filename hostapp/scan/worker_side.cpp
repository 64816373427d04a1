#include "hostapp/scan/worker_side.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "hostapp/host_objects/file_replace.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/scan/wire_format.h"
#include "hostapp/scan/worker_protocol.h"

namespace {

void Send(const std::string& frame) { WriteFully(STDOUT_FILENO, frame); }

// The worker's answer to one job.
void ServeJob(const ComponentModule& component, const JobFrame& job) {
  TrackPath track = MakeTrackPath(job.path);
  std::vector<int32_t> numbers = job.numbers;
  if (numbers.empty()) {
    numbers = SubsongNumbers(component, track);
    if (numbers.empty()) numbers.push_back(0);
    Send(NumbersFrame{job.id, numbers}.Encode());
  }
  for (int32_t number : numbers) {
    Send(BeginFrame{job.id, number}.Encode());
    EntryFrame answer;
    answer.id = job.id;
    answer.entry.number = number;
    if (job.kind == WorkKind::kTrackInfo) {
      OpenedTrack opened(track.full, number);
      answer.entry.problem = OpenTrackFile(component, track, kOpenFillInfo, &opened);
      if (answer.entry.problem.empty()) {
        answer.entry.length = opened.record.Length();
        answer.entry.meta = opened.record.Meta();
        answer.entry.info = opened.record.Info();
      }
    }
    Send(answer.Encode());
  }
  Send(DoneFrame{job.id}.Encode());
}

}  // namespace

int ServeWorkerRequests(const GlobalOptions& options, const std::string& parent) {
  // A worker never outlives the process that started it: the kernel kills it when that
  // process ends, and if it ended already, before this was set, the parent is another one.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (std::to_string(getppid()) != parent) return kExitFailure;
  // A crash here is expected on some files; it must not leave a core file behind.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  uint8_t type;
  std::string payload;
  SettingsFrame settings;
  if (!ReadFrame(STDIN_FILENO, &type, &payload) || type != SettingsFrame::kType ||
      !settings.Decode(payload))
    return kExitUsage;
  Session session;
  std::string problem;
  if (!session.StartWithStream(options, settings.stream, &problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  while (ReadFrame(STDIN_FILENO, &type, &payload)) {
    JobFrame job;
    if (type == JobFrame::kType && job.Decode(payload)) ServeJob(session.Component(), job);
  }
  return kExitOk;
}
