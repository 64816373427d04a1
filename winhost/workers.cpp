// The Windows test host reads every file in its own process, one after the other: it is a
// test host, and a file that crashes AdPlug takes it down (the Linux host's workers exist for
// that). There is no time limit.
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/scan/job_serving.h"
#include "hostapp/scan/workers.h"

namespace {

class ReportAnswers final : public JobAnswers {
 public:
  explicit ReportAnswers(FileReport* report) : report_(report) {}
  void Numbers(const std::vector<int32_t>&) override {}
  void Begin(int32_t) override {}
  void Entry(const EntryReport& entry) override { report_->entries.push_back(entry); }

 private:
  FileReport* report_;
};

}  // namespace

std::vector<FileReport> ReadInWorkers(const Session& session, const WorkerPoolOptions&,
                                      WorkKind kind, const std::vector<std::string>& paths,
                                      const std::function<void(size_t, size_t)>& file_done) {
  std::vector<FileReport> reports(paths.size());
  for (size_t i = 0; i < paths.size() && StopSignal() == 0; ++i) {
    ReportAnswers answers(&reports[i]);
    ServeJob(session.Component(), kind, paths[i], {}, &answers);
    if (file_done) file_done(i + 1, paths.size());
  }
  return reports;
}

int DefaultWorkerCount() { return 1; }

std::string ReadersSandbox() { return "none (the files are read in this process)"; }
