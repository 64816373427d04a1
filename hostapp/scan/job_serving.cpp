/*
 * Carries out one job against the component and reports its steps through JobAnswers, and fills in
 * the pool's options from a session. ServeJob settles the list of entries first, then takes them
 * in order, with a Begin before the work and an Entry after it.
 */
#include "hostapp/scan/job_serving.h"

#include "hostapp/host_objects/track_opening.h"
#include "hostapp/scan/workers.h"

void ServeJob(const ComponentModule& component, WorkKind kind, const std::string& path,
              const std::vector<int32_t>& asked, JobAnswers* answers) {
  TrackPath track = MakeTrackPath(path);
  std::vector<int32_t> numbers = asked;
  if (numbers.empty()) {
    numbers = SubsongNumbers(component, track);
    if (numbers.empty()) numbers.push_back(0);
    answers->Numbers(numbers);
  }
  for (int32_t number : numbers) {
    // Sent before the file is opened, so that a crash or hang in the component can be pinned on
    // this entry.
    answers->Begin(number);
    EntryReport entry;
    entry.number = number;
    // For other kinds the report carries the number alone, and the component opens nothing here.
    if (kind == WorkKind::kTrackInfo) {
      OpenedTrack opened(track.full, number);
      entry.problem = OpenTrackFile(component, track, kOpenFillInfo, &opened);
      if (entry.problem.empty()) {
        entry.length = opened.record.Length();
        entry.meta = opened.record.Meta();
        entry.info = opened.record.Info();
      }
    }
    answers->Entry(entry);
  }
}

WorkerPoolOptions WorkerPoolOptionsFor(const Session& session) {
  WorkerPoolOptions options;
  options.jobs = DefaultWorkerCount();
  options.component_path = session.Options().component_path;
  options.settings_stream = session.Stream();
  return options;
}
