// The bookkeeping of the jobs one worker holds, apart from the process: which job and entry
// it is reading, what its answers report, and what is lost and what goes back to the queue
// when it dies or is killed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "hostapp/scan/worker_protocol.h"

// One piece of work: a file (its index in the scan), and the entries still to read (empty:
// all, found by the enumerator).
struct Job {
  size_t file = 0;
  WorkKind kind = WorkKind::kEntries;
  std::vector<int32_t> numbers;
  bool operator==(const Job& other) const {
    return file == other.file && kind == other.kind && numbers == other.numbers;
  }
};

// What a lost job leaves: the whole file unreadable (before its entries were known), or one
// entry unreadable and the entries after it to be read by another worker.
struct JobLoss {
  size_t file = 0;
  std::string file_problem;            // set when not even the file's entries are known
  std::vector<EntryReport> failed;     // the entry being read (or, between entries, the next)
  std::vector<Job> requeue;            // the job's entries still to read, after the queue
  std::vector<Job> resend;             // jobs held behind it, not begun: before the queue
};

// The loss of `job` for `why`, at a point where its entries are `known` or not, an entry
// `current` is being read (`in_entry`) or not, and `rest` are the entries not yet begun.
JobLoss LostJob(const Job& job, bool known, bool in_entry, int32_t current,
                std::vector<int32_t> rest, const std::string& why);

// The jobs sent to one worker, in the order it serves them; the front one is being read.
class HeldJobs {
 public:
  // What one answer did.
  struct Answer {
    bool begun = false;    // an entry or the next job started: its time starts now
    bool has_entry = false;
    EntryReport entry;     // an entry of the front job's file, when has_entry
    bool done = false;     // the front job completed (and is no longer held)
    size_t file = 0;       // the file of the entry or of the completed job
  };

  void Add(const Job& job, uint32_t id);
  bool Empty() const { return jobs_.empty(); }
  size_t Count() const { return jobs_.size(); }

  // Applies a frame of type `type` from the worker. Frames of another job than the front
  // one, and malformed ones, change nothing.
  Answer Apply(uint8_t type, const std::string& payload);

  // The worker is gone in the middle of its front job: the loss of that job, and the jobs
  // held behind it to resend (not begun: their answers come only after the front job's
  // end). Nothing is held afterwards.
  JobLoss Lose(const std::string& why);

 private:
  struct Sent {
    Job job;
    uint32_t id = 0;
  };
  void BeginFront();

  std::deque<Sent> jobs_;
  bool numbers_known_ = false;
  std::vector<int32_t> numbers_;  // entries of the front job not yet begun
  bool in_entry_ = false;
  int32_t current_ = 0;           // the entry begun and not yet reported
};
