// The emulator slot and reference counts under real threads (also run under ThreadSanitizer):
// of decoding opens that race, exactly one wins; information opens go on beside a decoder;
// references dropped on many threads tear an instance down exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "component/module_values.h"
#include "decoder/adlib_input.h"
#include "support/adlib_input_internals.h"
#include "support/d00_fixture.h"
#include "support/input_ref.h"
#include "support/recording_host_objects.h"
#include "support/test_host.h"

namespace {

// Lets a group of threads go at the same moment.
class StartGate {
 public:
  explicit StartGate(int threads) : waiting_(threads) {}
  // Each thread counts itself in, then spins until the count reaches zero. The number given to the
  // constructor must equal the number of arriving threads: with fewer arrivals they would spin
  // forever. The count is not reset, so a gate serves one start.
  void ArriveAndWait() {
    waiting_.fetch_sub(1);
    while (waiting_.load() > 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> waiting_;
};

class SlotRaceTest : public ::testing::TestWithParam<int> {
 protected:
  SongFolder songs;
  InstalledTestHost host;
  ScopedTempDir temp;
};

TEST_P(SlotRaceTest, RacingDecodingOpensHaveExactlyOneWinner) {
  const int threads = GetParam();
  const std::string path = songs.Write("song.d00", BuildD00({}));
  ASSERT_FALSE(path.empty());
  for (int round = 0; round < 25; ++round) {
    host.ClearMessages();
    std::vector<InputRef> inputs;
    for (int i = 0; i < threads; ++i) inputs.push_back(NewInput());
    // One char per thread, not vector<bool>, whose packed bits would make neighbouring threads
    // write to the same memory.
    std::vector<char> opened(threads, 0);
    StartGate gate(threads);
    std::vector<std::thread> racers;
    for (int i = 0; i < threads; ++i) {
      // The index is captured by value because the loop goes on changing its own while the threads
      // run.
      racers.emplace_back([&, i] {
        RecordingTrackInfo info(path, 0);
        gate.ArriveAndWait();
        opened[i] = inputs[i]->OpenTrack(nullptr, &info, kOpenDecode) ? 1 : 0;
      });
    }
    for (std::thread& racer : racers) racer.join();

    ASSERT_EQ(std::count(opened.begin(), opened.end(), 1), 1) << "round " << round;
    const std::vector<ConsoleRecord> messages = host.Messages();
    // Each losing open leaves one message, so 8 threads give 7. Clearing the messages at the top
    // of the round keeps earlier rounds out of this count.
    ASSERT_EQ(messages.size(), static_cast<size_t>(threads - 1));
    for (const ConsoleRecord& message : messages) {
      EXPECT_EQ(message.text, kMultipleInstancesMessage);
    }
    // Released together: the winner's release frees the slot for the next round.
  }
}

// Only the TEST_P case runs once per value; the TEST_F cases on this fixture have no parameter and
// must not call GetParam.
INSTANTIATE_TEST_SUITE_P(Threads, SlotRaceTest, ::testing::Values(2, 8));

TEST_F(SlotRaceTest, InformationOpensRunBesideADecodingThread) {
  const std::string path = songs.Write("song.d00", BuildD00({}));
  InputRef decoder = NewInput();
  RecordingTrackInfo decoder_info(path, 0);
  ASSERT_TRUE(decoder->OpenTrack(nullptr, &decoder_info, kOpenDecode));

  std::atomic<bool> reading{true};
  // Also the starting signal: the main thread waits for the first block, so the information opens
  // begin only once decoding is under way.
  std::atomic<int> blocks{0};
  std::thread decoding([&] {
    // A looping decoder: seek back whenever the song ends.
    while (reading.load()) {
      void* buffer = nullptr;
      int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
      if (decoder->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels) == 1) {
        blocks.fetch_add(1);
      } else {
        AdlibInputInternals::Blocks(*decoder).EndReached = false;
        decoder->Seek(0.0);
      }
    }
  });
  while (blocks.load() == 0) std::this_thread::yield();
  int information_opens = 0;
  for (int i = 0; i < 20; ++i) {
    InputRef reader = NewInput();
    RecordingTrackInfo info(path, 0);
    // Counted here and checked after the join, because a fatal assertion would leave the test with
    // the thread still joinable, and destroying such a thread ends the program.
    if (reader->OpenTrack(nullptr, &info, kOpenFillInfo)) ++information_opens;
  }
  reading.store(false);
  decoding.join();
  EXPECT_EQ(information_opens, 20);
  EXPECT_GT(blocks.load(), 0);
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SlotRaceTest, ReferencesDroppedOnManyThreadsTearDownOnce) {
  const std::string path = songs.Write("song.d00", BuildD00({}));
  constexpr int kThreads = 8;
  // Detached from its InputRef, so the references are dropped by hand. The one taken over here is
  // the first, and the loop from 1 adds seven more, giving one to each of the 8 threads.
  AdlibInput* input = NewInput().release();
  RecordingTrackInfo info(path, 0);
  ASSERT_TRUE(input->OpenTrack(nullptr, &info, kOpenDecode));
  for (int i = 1; i < kThreads; ++i) input->AddReference();

  // No release should return -1, so a slot left unwritten fails the comparison below.
  std::vector<int32_t> counts(kThreads, -1);
  StartGate gate(kThreads);
  std::vector<std::thread> releasers;
  for (int i = 0; i < kThreads; ++i) {
    releasers.emplace_back([&, i] {
      gate.ArriveAndWait();
      counts[i] = input->ReleaseReference();
    });
  }
  for (std::thread& releaser : releasers) releaser.join();

  // The threads finish in no fixed order, but their counts must sort to 0 through 7. Two releases
  // seeing the same count would leave a duplicate, and a single 0 means that just one thread
  // dropped the last reference.
  std::sort(counts.begin(), counts.end());
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(counts[i], i) << "each count seen once";
  // Torn down once: the slot is free again.
  InputRef next = NewInput();
  RecordingTrackInfo next_info(path, 0);
  EXPECT_TRUE(next->OpenTrack(nullptr, &next_info, kOpenDecode));
}

}  // namespace
