// Thousands of open and release cycles through every way an open can end, and information
// opens and enumerations on several threads while one instance decodes. After each cycle
// and each run: the emulator slot is free, nothing staged is left in $TMPDIR, the host holds
// no object for the component, and every instance was torn down by its last release.
//
// OPALSONG_STRESS_CYCLES sets the number of cycles (default 4000) for longer runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "component/module_values.h"
#include "decoder/adlib_input.h"
#include "decoder/emulator_slot.h"
#include "decoder/subsong_enumerator.h"
#include "support/adlib_input_internals.h"
#include "support/d00_fixture.h"
#include "support/file_size_limit.h"
#include "support/recording_host_objects.h"
#include "support/test_host.h"

namespace {

constexpr char kArchive[] = "/stress.zip";
constexpr char kNotASong[] = "not a song\n";  // refused by every AdPlug loader

int CyclesToRun() {
  const char* text = std::getenv("OPALSONG_STRESS_CYCLES");
  const int cycles = text ? std::atoi(text) : 0;
  return cycles > 0 ? cycles : 4000;
}

// A new instance as the host makes one: through the decoder service's create.
AdlibInput* NewInstance() { return static_cast<AdlibInput*>(CreateAdlibInput()); }

// Drops the caller's reference, which must be the last: the instance must be gone after it.
bool ReleasedForGood(DecoderService* input) { return input->ReleaseReference() == 0; }

class ReceivedEntries final : public LocationReceiver {
 public:
  void Take(const TrackLocation* location) override {
    numbers.push_back(location->SubsongNumber());
  }
  std::vector<int32_t> numbers;
};

class StressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local_song_ = songs_.Write("local.d00", BuildD00(D00Song{}));
    D00Song three;
    three.subsong_rows = {4, 6, 8};
    host_.AddArchiveMember(kArchive, "songs/three.d00", BuildD00(three));
    host_.AddArchiveMember(kArchive, "songs/junk.d00", kNotASong);
    host_.AddArchiveMember(kArchive, "songs/locked.d00", BuildD00(D00Song{}));
    host_.FailReadOf(Member("songs/locked.d00"));
    ASSERT_FALSE(local_song_.empty());
  }

  static std::string Member(const std::string& name) {
    return TestHost::MemberPath(kArchive, name);
  }

  // Opens a fresh instance on `path` with `flags`; answers the instance (never null).
  static AdlibInput* Open(const std::string& path, OpenFlags flags, bool* opened) {
    AdlibInput* input = NewInstance();
    RecordingTrackInfo info(path, 0);
    *opened = input->OpenTrack(nullptr, &info, flags);
    return input;
  }

  // What must hold between the component's calls, whatever the last one did.
  ::testing::AssertionResult NothingLeft() const {
    if (ProcessEmulatorSlot.IsHeld()) return ::testing::AssertionFailure() << "slot still held";
    if (host_.OutstandingReferences() != 0) {
      return ::testing::AssertionFailure()
             << host_.OutstandingReferences() << " host objects still held";
    }
    return temp_.LeftEmpty();
  }

  SongFolder songs_;  // before the temporary folder, so it lies outside it
  InstalledTestHost host_;
  ScopedTempDir temp_;
  std::string local_song_;
};

// One cycle of each kind, in turn; each says what it expects of the open and the console.
TEST_F(StressTest, OpenAndReleaseCyclesThroughEveryOutcome) {
  const int cycles = CyclesToRun();
  std::map<std::string, int> outcomes;
  const std::vector<std::string> no_messages;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    host_.ClearMessages();
    std::vector<std::string> want_messages;
    std::string kind;
    bool opened = false;
    switch (cycle % 8) {
      case 0: {  // decoded: blocks, a seek, the release
        kind = "decoded";
        AdlibInput* input = Open(local_song_, kOpenDecode | kOpenFillInfo, &opened);
        EXPECT_TRUE(opened);
        RecordingAudioChunk chunk;
        EXPECT_EQ(input->RunBlock(&chunk), 1);
        EXPECT_TRUE(input->Seek(0.25));
        input->RunBlock(&chunk);
        EXPECT_TRUE(ReleasedForGood(input));
        break;
      }
      case 1: {  // described: an archive member staged, read and released
        kind = "described member";
        AdlibInput* input = Open(Member("songs/three.d00"), kOpenFillInfo, &opened);
        EXPECT_TRUE(opened);
        EXPECT_FALSE(AdlibInputInternals::Staged(*input).StagedTrackPath.Empty());
        EXPECT_TRUE(ReleasedForGood(input));
        break;
      }
      case 2: {  // unclaimed: refused by extension, nothing opened
        kind = "unclaimed";
        const size_t attempts = host_.AttemptedPaths().size();
        AdlibInput* input = NewInstance();
        EXPECT_FALSE(input->AcceptsFileName("/music/tune.mid", "mid"));
        AdlibSubsongEnumerator enumerator;
        ReceivedEntries entries;
        EXPECT_EQ(enumerator.Enumerate(Member("songs/tune.mid").c_str(), &entries, nullptr), 0);
        EXPECT_EQ(host_.AttemptedPaths().size(), attempts);
        EXPECT_TRUE(ReleasedForGood(input));
        break;
      }
      case 3: {  // unreadable member: the open fails, the claimed slot goes at the release
        kind = "unreadable member";
        AdlibInput* input = Open(Member("songs/locked.d00"), kOpenDecode, &opened);
        EXPECT_FALSE(opened);
        EXPECT_TRUE(ReleasedForGood(input));
        break;
      }
      case 4: {  // unrecognised: AdPlug refuses the staged copy
        kind = "unrecognised";
        AdlibInput* input = Open(Member("songs/junk.d00"), kOpenDecode | kOpenFillInfo, &opened);
        EXPECT_FALSE(opened);
        EXPECT_TRUE(ReleasedForGood(input));
        break;
      }
      case 5: {  // slot busy: a second decoding open is refused with its message
        kind = "slot busy";
        AdlibInput* first = Open(local_song_, kOpenDecode, &opened);
        EXPECT_TRUE(opened);
        bool second_opened = true;
        AdlibInput* second = Open(Member("songs/three.d00"), kOpenDecode, &second_opened);
        EXPECT_FALSE(second_opened);
        EXPECT_TRUE(AdlibInputInternals::Staged(*second).StagedTrackPath.Empty())
            << "staged behind a held slot";
        want_messages.push_back(kMultipleInstancesMessage);
        EXPECT_TRUE(ReleasedForGood(second));
        EXPECT_TRUE(ReleasedForGood(first));
        break;
      }
      case 6: {  // failed write: the copy cannot be written; the partial one goes at release
        kind = "failed write";
        LimitTemporaryFileSize(cycle % 3 == 0 ? 0 : 16);
        AdlibInput* input = Open(Member("songs/three.d00"), kOpenDecode, &opened);
        LimitTemporaryFileSize(-1);
        EXPECT_FALSE(opened);
        want_messages.push_back(kWriteFileErrorMessage);
        EXPECT_TRUE(ReleasedForGood(input));
        break;
      }
      case 7: {  // enumerated: three entries; the copy is gone before the first
        kind = "enumerated member";
        AdlibSubsongEnumerator enumerator;
        ReceivedEntries entries;
        EXPECT_EQ(enumerator.Enumerate(Member("songs/three.d00").c_str(), &entries, nullptr), 1);
        EXPECT_EQ(entries.numbers, (std::vector<int32_t>{1, 2, 3}));
        break;
      }
    }
    ++outcomes[kind];
    std::vector<std::string> messages;
    for (const ConsoleRecord& record : host_.Messages()) messages.push_back(record.text);
    EXPECT_EQ(messages, want_messages) << kind << " cycle " << cycle;
    ASSERT_TRUE(NothingLeft()) << "after the " << kind << " cycle " << cycle;
  }
  std::string summary;
  for (const auto& [kind, count] : outcomes) summary += " " + kind + " " + std::to_string(count);
  std::printf("stress: %d open and release cycles:%s\n", cycles, summary.c_str());
}

// Information opens, member and local, and enumerations on several threads while one
// instance decodes; their decoding opens meet the held slot and are refused.
TEST_F(StressTest, InformationAndEnumerationsBesideADecoder) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 60;
  D00Song long_song;
  long_song.subsong_rows = {31};
  long_song.refresh = 1;
  const std::string long_path = songs_.Write("long.d00", BuildD00(long_song));
  ASSERT_FALSE(long_path.empty());

  bool opened = false;
  AdlibInput* decoder = Open(long_path, kOpenDecode, &opened);
  ASSERT_TRUE(opened);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread decoding([&] {
    RecordingAudioChunk chunk;
    while (!stop.load() && decoder->RunBlock(&chunk) == 1) blocks.fetch_add(1);
  });

  std::atomic<int> failures{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      AdlibSubsongEnumerator enumerator;
      for (int round = 0; round < kRounds; ++round) {
        bool ok = false;
        const std::string& path = (round + t) % 2 ? local_song_ : Member("songs/three.d00");
        AdlibInput* info = Open(path, kOpenFillInfo, &ok);
        if (!ok || !ReleasedForGood(info)) failures.fetch_add(1);

        ReceivedEntries entries;
        if (enumerator.Enumerate(Member("songs/three.d00").c_str(), &entries, nullptr) != 1 ||
            entries.numbers.size() != 3) {
          failures.fetch_add(1);
        }
        if (enumerator.Enumerate(local_song_.c_str(), &entries, nullptr) != 0)
          failures.fetch_add(1);

        AdlibInput* second = Open(Member("songs/three.d00"), kOpenDecode, &ok);
        if (ok) failures.fetch_add(1);
        refused.fetch_add(1);
        if (!ReleasedForGood(second)) failures.fetch_add(1);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  stop.store(true);
  decoding.join();
  EXPECT_TRUE(ReleasedForGood(decoder));

  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(blocks.load(), 0);
  int refusals = 0;
  for (const ConsoleRecord& record : host_.Messages()) {
    EXPECT_EQ(record.text, kMultipleInstancesMessage);
    ++refusals;
  }
  EXPECT_EQ(refusals, refused.load());
  EXPECT_TRUE(NothingLeft());
  std::printf(
      "stress: %d threads x %d rounds of information opens and enumerations beside %d "
      "decoded blocks\n",
      kThreads, kRounds, blocks.load());
}

}  // namespace
