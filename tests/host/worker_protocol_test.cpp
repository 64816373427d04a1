// The frames between the host and its workers, and the bookkeeping of the jobs a worker holds
// when it answers, crashes or is killed for its silence.
#include <gtest/gtest.h>

#include "hostapp/scan/job_book.h"
#include "hostapp/scan/wire_format.h"
#include "hostapp/scan/worker_protocol.h"

namespace {

// The payload of a whole encoded frame, checked to be of type `type`.
std::string PayloadOf(const std::string& frame, uint8_t type) {
  // TakeFrame removes what it reads from the buffer, so it works on a copy. An empty buffer
  // afterwards shows that the frame's stated size covers exactly its bytes.
  std::string buffer = frame, payload;
  uint8_t got = 0;
  EXPECT_TRUE(TakeFrame(&buffer, &got, &payload));
  EXPECT_EQ(got, type);
  EXPECT_TRUE(buffer.empty());
  return payload;
}

// Each frame goes through Encode, PayloadOf and Decode into a fresh object, so a field that either
// side drops or reorders shows up as a difference from the original.
TEST(WorkerFrames, EachFrameDecodesToWhatWasEncoded) {
  JobFrame job{7, WorkKind::kTrackInfo, "/a/b.zip|c.d00", {2, 3}};
  JobFrame job_back;
  ASSERT_TRUE(job_back.Decode(PayloadOf(job.Encode(), JobFrame::kType)));
  EXPECT_EQ(job_back.id, 7u);
  EXPECT_EQ(job_back.kind, WorkKind::kTrackInfo);
  EXPECT_EQ(job_back.path, job.path);
  EXPECT_EQ(job_back.numbers, job.numbers);

  EntryFrame entry;
  entry.id = 9;
  // The negative number and the newline inside a value must both survive. The length is later
  // compared with EXPECT_EQ, so the double has to come back exactly, not merely close.
  entry.entry = EntryReport{-1, "bad", 36.085, {{"title", "Volly3"}}, {{"codec", "x\ny"}}};
  EntryFrame entry_back;
  ASSERT_TRUE(entry_back.Decode(PayloadOf(entry.Encode(), EntryFrame::kType)));
  EXPECT_EQ(entry_back.id, 9u);
  EXPECT_EQ(entry_back.entry.number, -1);
  EXPECT_EQ(entry_back.entry.problem, "bad");
  EXPECT_EQ(entry_back.entry.length, 36.085);
  EXPECT_EQ(entry_back.entry.meta, entry.entry.meta);
  EXPECT_EQ(entry_back.entry.info, entry.entry.info);

  NumbersFrame numbers{3, {1, 2, 3}}, numbers_back;
  ASSERT_TRUE(numbers_back.Decode(PayloadOf(numbers.Encode(), NumbersFrame::kType)));
  EXPECT_EQ(numbers_back.numbers, numbers.numbers);
  // The explicit size of 3 is needed because the stream starts with a NUL byte, where a plain C
  // string would end.
  SettingsFrame settings{std::string("\0\1\2", 3)}, settings_back;
  ASSERT_TRUE(settings_back.Decode(PayloadOf(settings.Encode(), SettingsFrame::kType)));
  EXPECT_EQ(settings_back.stream, settings.stream);
}

// Starts from a payload that decodes and spoils it one way at a time: cut short, an unknown kind,
// a false count, and a frame missing its last byte.
TEST(WorkerFrames, ACutOrLyingFrameIsRefused) {
  const std::string job = PayloadOf(JobFrame{1, WorkKind::kEntries, "/x.hsc", {4}}.Encode(), 'J');
  // Tries each proper prefix, from no bytes to one byte short, so a cut inside any field has to be
  // noticed.
  for (size_t size = 0; size < job.size(); ++size) {
    JobFrame cut;
    EXPECT_FALSE(cut.Decode(job.substr(0, size))) << "cut at " << size;
  }
  std::string bad_kind = job;
  // Byte 4 comes right after the four-byte id and holds the kind; 9 is a value Decode must reject.
  bad_kind[4] = 9;
  JobFrame refused;
  EXPECT_FALSE(refused.Decode(bad_kind));
  // A count of numbers far beyond what follows.
  NumbersFrame numbers;
  // Four bytes of id, then a count with all bits set and no numbers behind it. Decode has to check
  // the count against the bytes left. The size 8 keeps the NUL bytes in the string.
  EXPECT_FALSE(numbers.Decode(std::string("\1\0\0\0\xff\xff\xff\xff", 8)));
  // A frame not yet whole stays in the buffer.
  std::string buffer = DoneFrame{5}.Encode();
  // The whole done frame is nine bytes. With one gone, TakeFrame must fail and leave the other
  // eight, so that the rest can be appended when it arrives.
  buffer.pop_back();
  uint8_t type;
  std::string payload;
  EXPECT_FALSE(TakeFrame(&buffer, &type, &payload));
  EXPECT_EQ(buffer.size(), 8u);
}

// Two entries in each list show that the folders, the files and the staging path stay apart. Since
// the staging path comes last, cuts inside it must be refused too, not read as a shorter path.
TEST(WorkerFrames, TheSandboxFrameCarriesThePolicyWholeAndACutOneIsRefused) {
  SandboxFrame sandbox;
  sandbox.policy = {{"/music/adlib", "/"}, {"/music/songs.zip", "/music/link.hsc"}, "/tmp/w"};
  const std::string payload = PayloadOf(sandbox.Encode(), SandboxFrame::kType);
  SandboxFrame back;
  ASSERT_TRUE(back.Decode(payload));
  EXPECT_EQ(back.policy.read_folders, sandbox.policy.read_folders);
  EXPECT_EQ(back.policy.read_files, sandbox.policy.read_files);
  EXPECT_EQ(back.policy.staging, sandbox.policy.staging);
  for (size_t size = 0; size < payload.size(); ++size) {
    SandboxFrame cut;
    EXPECT_FALSE(cut.Decode(payload.substr(0, size))) << "cut at " << size;
  }
}

// One answer from a worker, as the tables below write it. kBegin and kEntry use number, kNumbers
// uses numbers, and kDone uses neither.
struct Step {
  enum Kind { kNumbers, kBegin, kEntry, kDone } kind;
  int32_t number = 0;
  std::vector<int32_t> numbers = {};
};

// Encodes a step as the worker would send it for job id, so the tests feed HeldJobs real frame
// bytes. Fields of an entry other than its number keep their defaults.
std::string FrameFor(uint32_t id, const Step& step) {
  switch (step.kind) {
    case Step::kNumbers: return NumbersFrame{id, step.numbers}.Encode();
    case Step::kBegin: return BeginFrame{id, step.number}.Encode();
    case Step::kEntry: {
      EntryFrame frame;
      frame.id = id;
      frame.entry.number = step.number;
      return frame.Encode();
    }
    case Step::kDone: return DoneFrame{id}.Encode();
  }
  // Reached only if kind holds none of the four values, since each case returns.
  return std::string();
}

// A worker holds job 1 (file 0, `numbers` asked for) and job 2 (file 1), answers `steps` for
// job 1 and is then lost.
TEST(HeldJobs, ALostWorkerChargesOnlyTheEntryItWasReading) {
  struct Case {
    const char* what;
    std::vector<int32_t> asked;  // the entries job 1 asks for (none: all)
    std::vector<Step> steps;
    std::string file_problem;                // expected for file 0
    std::vector<int32_t> failed;             // expected unreadable entries of file 0
    std::vector<int32_t> requeued;           // expected entries of file 0 queued again
  };
  // For "between entries", 1 to 3 are announced and 1 is reported, so the loss is charged to 2,
  // the next one due, though it never began; only 3 is queued again. With entries 2 and 3 asked
  // for and no answer yet, 2 is charged in the same way. Only when no entry is known does the
  // whole file get the problem.
  const Case cases[] = {
      {"before its entries are known", {}, {}, "lost", {}, {}},
      {"inside the first of three", {}, {{Step::kNumbers, 0, {1, 2, 3}}, {Step::kBegin, 1}},
       "", {1}, {2, 3}},
      {"between entries", {},
       {{Step::kNumbers, 0, {1, 2, 3}}, {Step::kBegin, 1}, {Step::kEntry, 1}},
       "", {2}, {3}},
      {"inside the last", {},
       {{Step::kNumbers, 0, {1, 2}}, {Step::kBegin, 1}, {Step::kEntry, 1}, {Step::kBegin, 2}},
       "", {2}, {}},
      {"after the last entry, before done", {},
       {{Step::kNumbers, 0, {0}}, {Step::kBegin, 0}, {Step::kEntry, 0}}, "", {}, {}},
      {"a job of known entries, before any answer", {2, 3}, {}, "", {2}, {3}},
  };
  for (const Case& c : cases) {
    HeldJobs held;
    // The first field is the file's index and the last argument the job's id. They differ on
    // purpose, so a mix-up of the two would show.
    held.Add(Job{0, WorkKind::kTrackInfo, c.asked}, 1);
    held.Add(Job{1, WorkKind::kTrackInfo, {}}, 2);
    size_t entries = 0;
    for (const Step& step : c.steps) {
      std::string buffer = FrameFor(1, step), payload;
      uint8_t type;
      ASSERT_TRUE(TakeFrame(&buffer, &type, &payload));
      HeldJobs::Answer answer = held.Apply(type, payload);
      EXPECT_EQ(answer.begun, step.kind == Step::kBegin) << c.what;
      entries += answer.has_entry;
    }
    JobLoss loss = held.Lose("lost");
    EXPECT_TRUE(held.Empty()) << c.what;
    EXPECT_EQ(loss.file, 0u) << c.what;
    EXPECT_EQ(loss.file_problem, c.file_problem) << c.what;
    std::vector<int32_t> failed;
    for (const EntryReport& entry : loss.failed) {
      failed.push_back(entry.number);
      EXPECT_EQ(entry.problem, "lost") << c.what;
    }
    EXPECT_EQ(failed, c.failed) << c.what;
    std::vector<Job> requeued;
    // An empty list in a Job asks for all entries, so when nothing is left the expected result is
    // no job at all, not a job with an empty list.
    if (!c.requeued.empty()) requeued.push_back(Job{0, WorkKind::kTrackInfo, c.requeued});
    EXPECT_EQ(loss.requeue, requeued) << c.what;
    // The job held behind is sent again whole, never charged.
    EXPECT_EQ(loss.resend, std::vector<Job>{(Job{1, WorkKind::kTrackInfo, {}})}) << c.what;
  }
}

// Sends the same entry frame for job 2 before and after job 1 is done: ignored the first time,
// accepted the second. Only the job at the front may be answered.
TEST(HeldJobs, AnswersOfAnotherJobChangeNothingAndDoneStartsTheNext) {
  HeldJobs held;
  held.Add(Job{0, WorkKind::kEntries, {}}, 1);
  held.Add(Job{1, WorkKind::kEntries, {}}, 2);
  auto apply = [&held](uint32_t id, const Step& step) {
    std::string buffer = FrameFor(id, step), payload;
    uint8_t type = 0;
    TakeFrame(&buffer, &type, &payload);
    return held.Apply(type, payload);
  };
  HeldJobs::Answer stray = apply(2, {Step::kEntry, 5});  // job 2 is not being read yet
  EXPECT_FALSE(stray.has_entry);
  // Done removes job 1, which leaves one job held and moves job 2 to the front.
  EXPECT_FALSE(apply(1, {Step::kDone}).has_entry);
  EXPECT_EQ(held.Count(), 1u);
  HeldJobs::Answer entry = apply(2, {Step::kEntry, 5});
  EXPECT_TRUE(entry.has_entry);
  // The answer names file 1, the index given to Add, and not the job id 2 that the frame carried.
  EXPECT_EQ(entry.file, 1u);
  EXPECT_EQ(entry.entry.number, 5);
  HeldJobs::Answer done = apply(2, {Step::kDone});
  EXPECT_TRUE(done.done);
  EXPECT_FALSE(done.begun);
  EXPECT_TRUE(held.Empty());
}

}  // namespace
