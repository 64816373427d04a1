/*
 * Keeps the progress of one worker's jobs and turns its death into a loss report. Add queues jobs,
 * Apply moves the front job's state on with the worker's frames, and Lose hands that state to
 * LostJob, then empties the queue. The progress fields describe the front job alone, so BeginFront
 * resets them whenever another job comes to the front.
 */
#include "hostapp/scan/job_book.h"

#include <algorithm>

namespace {

void Forget(std::vector<int32_t>* numbers, int32_t number) {
  auto found = std::find(numbers->begin(), numbers->end(), number);
  if (found != numbers->end()) numbers->erase(found);
}

}  // namespace

JobLoss LostJob(const Job& job, bool known, bool in_entry, int32_t current,
                std::vector<int32_t> rest, const std::string& why) {
  JobLoss loss;
  loss.file = job.file;
  if (!known) {
    loss.file_problem = why;
    return loss;
  }
  if (!in_entry) {
    // With 3 and 4 left and no entry begun, 3 takes the blame and 4 is requeued.
    if (rest.empty()) return loss;  // between its last entry and its end: nothing is lost
    current = rest.front();
    rest.erase(rest.begin());
  }
  EntryReport failed;
  failed.number = current;
  failed.problem = why;
  loss.failed.push_back(failed);
  // An empty list in a Job means all entries, so requeuing one here would read the whole file
  // again.
  if (!rest.empty()) loss.requeue.push_back(Job{job.file, job.kind, rest});
  return loss;
}

void HeldJobs::Add(const Job& job, uint32_t id) {
  jobs_.push_back(Sent{job, id});
  if (jobs_.size() == 1) BeginFront();
}

void HeldJobs::BeginFront() {
  const Job& job = jobs_.front().job;
  // A job that names its entries gets no numbers frame, so they count as known from the start.
  numbers_known_ = !job.numbers.empty();
  numbers_ = job.numbers;
  in_entry_ = false;
  current_ = 0;
}

HeldJobs::Answer HeldJobs::Apply(uint8_t type, const std::string& payload) {
  Answer answer;
  uint32_t id = 0;
  if (jobs_.empty() || !FrameJobId(payload, &id) || id != jobs_.front().id) return answer;
  answer.file = jobs_.front().job.file;
  if (type == NumbersFrame::kType) {
    NumbersFrame frame;
    if (!frame.Decode(payload)) return answer;
    numbers_ = frame.numbers;
    numbers_known_ = true;
  } else if (type == BeginFrame::kType) {
    BeginFrame frame;
    if (!frame.Decode(payload)) return answer;
    in_entry_ = true;
    current_ = frame.number;
    // Taken out at its beginning, so that a loss during this entry does not requeue it as well.
    Forget(&numbers_, frame.number);
    answer.begun = true;
  } else if (type == EntryFrame::kType) {
    EntryFrame frame;
    if (!frame.Decode(payload)) return answer;
    Forget(&numbers_, frame.entry.number);
    in_entry_ = false;
    answer.has_entry = true;
    answer.entry = std::move(frame.entry);
  } else if (type == DoneFrame::kType) {
    // The file was copied into the answer above, because this pop destroys the job it came from.
    jobs_.pop_front();
    answer.done = true;
    if (!jobs_.empty()) {
      BeginFront();
      answer.begun = true;
    }
  }
  return answer;
}

JobLoss HeldJobs::Lose(const std::string& why) {
  // Needs at least one held job: front() on an empty queue is undefined.
  JobLoss loss = LostJob(jobs_.front().job, numbers_known_, in_entry_, current_, numbers_, why);
  for (size_t i = 1; i < jobs_.size(); ++i) loss.resend.push_back(jobs_[i].job);
  jobs_.clear();
  return loss;
}
