// What the decoder allocates, seen through a counting allocator: creating an instance is one
// allocation (the instance, with its block buffer inside); a decoding open allocates exactly
// what AdPlug's own emulator, load and rewind allocate; blocks allocate nothing; the last
// release frees all of it.
//
// AdPlug's CEmuopl grows three mix buffers of its own whenever one update call asks for more
// frames than any call before (the bare tick loop meets the same growth), so before blocks
// are counted its buffers are brought to a whole block's size with one update call.
//
// The global operator new and delete of this test program are replaced: they count, on the
// calling thread only and only while a CountedScope lives, and otherwise pass straight to
// malloc and free. While a FailingAllocation lives, the Nth allocation of its thread fails
// (the throwing forms throw std::bad_alloc), so every host-facing entry can be made to meet
// the end of memory at each of its allocations in turn.
#include <adplug/adplug.h>
#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "component/module_values.h"
#include "decoder/adlib_input.h"
#include "decoder/emulator_slot.h"
#include "decoder/subsong_enumerator.h"
#include "settings/integer_setting.h"
#include "support/adlib_input_internals.h"
#include "support/d00_fixture.h"
#include "support/recording_host_objects.h"
#include "support/test_host.h"

namespace {

struct AllocationCounts {
  long allocations = 0;
  long deallocations = 0;
  size_t bytes = 0;                   // asked for by the allocations
  AllocationCounts* outer = nullptr;  // the enclosing scope's counts, which count too
};

thread_local AllocationCounts* counting = nullptr;
thread_local long allocations_until_failure = 0;  // 0: none planned
thread_local bool allocation_failed = false;

void* Allocate(size_t size, size_t alignment) {
  if (allocations_until_failure > 0 && --allocations_until_failure == 0) {
    allocation_failed = true;
    return nullptr;
  }
  if (size == 0) size = 1;
  void* block = alignment > alignof(std::max_align_t)
                    ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                    : std::malloc(size);
  if (!block) return block;
  for (AllocationCounts* counts = counting; counts; counts = counts->outer) {
    ++counts->allocations;
    counts->bytes += size;
  }
  return block;
}

void Deallocate(void* block) {
  if (!block) return;
  for (AllocationCounts* counts = counting; counts; counts = counts->outer) {
    ++counts->deallocations;
  }
  std::free(block);
}

// Counts what the calling thread allocates and frees while it lives (and so do the scopes
// around it).
class CountedScope {
 public:
  explicit CountedScope(AllocationCounts& counts) : previous_(counting) {
    counts.outer = previous_;
    counting = &counts;
  }
  ~CountedScope() { counting = previous_; }
  CountedScope(const CountedScope&) = delete;
  CountedScope& operator=(const CountedScope&) = delete;

 private:
  AllocationCounts* previous_;
};

// Makes allocation number `n` (from 1) of the calling thread fail while it lives.
class FailingAllocation {
 public:
  explicit FailingAllocation(long n) {
    allocation_failed = false;
    allocations_until_failure = n;
  }
  ~FailingAllocation() { allocations_until_failure = 0; }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

}  // namespace

void* operator new(size_t size) {
  void* block = Allocate(size, 0);
  if (!block) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) {
  void* block = Allocate(size, static_cast<size_t>(alignment));
  if (!block) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<size_t>(alignment));
}
void operator delete(void* block) noexcept { Deallocate(block); }
void operator delete[](void* block) noexcept { Deallocate(block); }
void operator delete(void* block, size_t) noexcept { Deallocate(block); }
void operator delete[](void* block, size_t) noexcept { Deallocate(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Deallocate(block); }
void operator delete(void* block, std::align_val_t) noexcept { Deallocate(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Deallocate(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { Deallocate(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { Deallocate(block); }

namespace {

constexpr int kCores[] = {0, 1};  // "opl2 core": CEmuopl, CKemuopl
constexpr int kRates[] = {48000, 44100};

// Songs of refresh rates from 5 Hz (most blocks without a tick) to 1000 Hz.
const char* const kSongs[] = {"CHILD1.XSM", "SMKEREM.HSC", "VIB_VOL3.D00", "WONDERIN.WLF",
                              "dro_v2.dro"};

// Enough blocks to pass the end of CHILD1.XSM (12.2 s) at both rates.
constexpr int kBlocks = 100;

DecoderService* NewDecoder(int core, int rate) {
  FrequencySetting.value = rate;
  Opl2CoreSetting.value = core;
  return CreateAdlibInput();
}

// What a decoding open cannot help allocating: AdPlug's emulator, its load of `path` (given
// as the host gives it, a C string) and the rewind to the first subsong.
AllocationCounts BareOpenAllocations(const char* path, int core, int rate) {
  AllocationCounts counts;
  {
    CountedScope scope(counts);
    std::unique_ptr<Copl> opl(core == 0 ? static_cast<Copl*>(new CEmuopl(rate, true, true))
                                        : static_cast<Copl*>(new CKemuopl(rate, true, true)));
    std::unique_ptr<CPlayer> player(CAdPlug::factory(path, opl.get()));
    if (player) {
      player->rewind(0);
      player->getrefresh();
    }
  }
  return counts;
}

TEST(Allocation, CreatingAnInstanceIsOneAllocationOfTheInstance) {
  AllocationCounts created;
  DecoderService* input = nullptr;
  {
    CountedScope scope(created);
    input = NewDecoder(0, 48000);
  }
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(created.allocations, 1);
  EXPECT_EQ(created.bytes, sizeof(AdlibInput));
  EXPECT_GE(sizeof(AdlibInput), kSampleBufferBytes);  // the block buffer is inside it

  AllocationCounts released;
  {
    CountedScope scope(released);
    input->ReleaseReference();
  }
  EXPECT_EQ(released.allocations, 0);
  EXPECT_EQ(released.deallocations, 1);
}

TEST(Allocation, DecodingOpenAllocatesOnlyWhatAdPlugDoesAndBlocksAllocateNothing) {
  InstalledTestHost host;
  for (const char* song : kSongs) {
    OPALSONG_CORPUS_FILE(path, song);
    for (int core : kCores) {
      for (int rate : kRates) {
        SCOPED_TRACE(std::string(song) + " core " + std::to_string(core) + " at " +
                     std::to_string(rate));
        const AllocationCounts bare = BareOpenAllocations(path.c_str(), core, rate);
        ASSERT_GT(bare.allocations, 0);

        AllocationCounts whole;  // from creation to the last release
        AllocationCounts opened;
        AllocationCounts blocks;
        int rendered = 0, ended = 0;
        {
          CountedScope whole_scope(whole);
          DecoderService* input = NewDecoder(core, rate);
          ASSERT_NE(input, nullptr);
          RecordingTrackInfo info(path, 0);
          {
            CountedScope scope(opened);
            ASSERT_TRUE(input->OpenTrack(nullptr, &info, kOpenDecode));
          }
          short scratch[kSamplesPerBlock];
          AdlibInputInternals::DecodingEmulator(*static_cast<AdlibInput*>(input))
              ->update(scratch, kFramesPerBlock);
          {
            CountedScope scope(blocks);
            for (int i = 0; i < kBlocks; ++i) {
              void* buffer = nullptr;
              int32_t bytes = 0, sample_rate = 0, bits = 0, channels = 0;
              const int32_t result =
                  input->get_samples_pcm(&buffer, &bytes, &sample_rate, &bits, &channels);
              if (result == 1) ++rendered;
              if (result == 0) ++ended;
            }
          }
          input->ReleaseReference();
        }
        EXPECT_EQ(opened.allocations, bare.allocations);
        EXPECT_GT(rendered, 0);
        EXPECT_EQ(blocks.allocations, 0) << rendered << " blocks";
        EXPECT_EQ(blocks.deallocations, 0);
        // Nothing outlives the instance.
        EXPECT_EQ(whole.deallocations, whole.allocations);
        if (std::string(song) == "CHILD1.XSM") {
          EXPECT_GT(ended, 0) << "the end of the song, and the calls after it, were not reached";
        }
      }
    }
  }
}

// --- The end of memory at every allocation of each host-facing entry ---

// Counts entries without allocating, so the host's side never meets the failure.
class CountingReceiver final : public LocationReceiver {
 public:
  void Take(const TrackLocation*) override { ++entries; }
  int entries = 0;
};

// Keeps the settings stream in fixed room.
class FixedSink final : public ByteSink {
 public:
  void Write(const void* bytes, uint32_t count) override {
    if (size + count > sizeof data) return;
    std::memcpy(data + size, bytes, count);
    size += count;
  }
  std::string Str() const { return std::string(reinterpret_cast<const char*>(data), size); }
  uint8_t data[256];
  uint32_t size = 0;
};

// Runs `entry` (n) with allocation n = 1, 2, 3, ... of the component's call failing (the
// entry makes its call under FailingAllocation (n) and answers with FailedAnswer) until a run
// meets no failure; `check` judges each answer. Every run must end with nothing held: the
// emulator slot free, no host object, nothing in the temporary folder (what is freed is
// LeakSanitizer's to check, in the sanitizer build). Answers the allocations of the call.
template <class Answer>
struct FailedAnswer {
  Answer answer;
  bool failed;  // the planned allocation was reached
};

template <class Entry, class Check>
long SweepAllocations(TestHost& host, ScopedTempDir& temp, Entry entry, Check check) {
  for (long n = 1;; ++n) {
    const auto run = entry(n);
    check(run.answer, run.failed);
    EXPECT_FALSE(ProcessEmulatorSlot.IsHeld()) << "allocation " << n;
    EXPECT_EQ(host.OutstandingReferences(), 0) << "allocation " << n;
    EXPECT_TRUE(temp.LeftEmpty()) << "allocation " << n;
    if (!run.failed || ::testing::Test::HasFailure()) return n - 1;
  }
}

// AdPlug leaks what it holds when an allocation inside its load fails (CAdPlug::factory
// deletes no player whose load threw, and a loader no stream it opened), so LeakSanitizer,
// in the sanitizer build, is not asked about what is allocated while a failure is planned.
// What the component holds is checked after each run (slot, host references, files), and
// leaks of its own on the paths without a failure by every other test.
class LeakCheckPause {
 public:
#if defined(__SANITIZE_ADDRESS__)
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
#else
  LeakCheckPause() = default;
#endif
  LeakCheckPause(const LeakCheckPause&) = delete;
  LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

// Calls `call` with allocation `n` failing.
template <class Call>
auto Failing(long n, Call call) -> FailedAnswer<decltype(call())> {
  [[maybe_unused]] LeakCheckPause pause;
  FailingAllocation failing(n);
  auto answer = call();
  return {answer, allocation_failed};
}

class OutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrequencySetting.value = 48000;
    Opl2CoreSetting.value = 0;
    D00Song three;
    three.subsong_rows = {2, 12, 28};
    song = songs.Write("three.d00", BuildD00(three));
    host.AddArchiveMember("/a.zip", "dir/three.d00", BuildD00(three));
  }
  SongFolder songs;
  InstalledTestHost host;
  ScopedTempDir temp;
  std::string song;
  const std::string member = TestHost::MemberPath("/a.zip", "dir/three.d00");
};

TEST_F(OutOfMemoryTest, DecoderCreateAnswersNull) {
  const long made = SweepAllocations(
      host, temp, [](long n) { return Failing(n, [] { return CreateAdlibInput(); }); },
      [](DecoderService* input, bool failed) {
        EXPECT_EQ(input == nullptr, failed);
        if (input) input->ReleaseReference();
      });
  EXPECT_EQ(made, 1);
}

// An open that meets the end of memory answers false, whatever it had done by then; its
// release then frees everything (the slot, the player, the staged copies).
TEST_F(OutOfMemoryTest, OpenTrackAnswersFalse) {
  for (const std::string& path : {song, member}) {
    for (OpenFlags flags : {kOpenFillInfo, kOpenDecode | kOpenFillInfo}) {
      SCOPED_TRACE(path + " with flags " + std::to_string(flags));
      const long made = SweepAllocations(
          host, temp,
          [&](long n) {
            DecoderService* input = CreateAdlibInput();
            RecordingTrackInfo info(path, 2);
            const auto run =
                Failing(n, [&] { return input->OpenTrack(nullptr, &info, flags) ? 1 : 0; });
            input->ReleaseReference();
            return run;
          },
          [](int opened, bool failed) {
            if (failed) {
              EXPECT_EQ(opened, 0) << "an open that met the end of memory succeeded";
            } else {
              EXPECT_EQ(opened, 1);
            }
          });
      EXPECT_GT(made, 10);
    }
  }
}

TEST_F(OutOfMemoryTest, EnumerateAnswersZeroWithNoEntry) {
  AdlibSubsongEnumerator enumerator;
  for (const std::string& path : {song, member}) {
    SCOPED_TRACE(path);
    SweepAllocations(
        host, temp,
        [&](long n) {
          CountingReceiver receiver;
          const auto run =
              Failing(n, [&] { return enumerator.Enumerate(path.c_str(), &receiver, nullptr); });
          return FailedAnswer<std::pair<int32_t, int>>{{run.answer, receiver.entries}, run.failed};
        },
        [](std::pair<int32_t, int> answer, bool failed) {
          if (answer.first == 1) {
            EXPECT_EQ(answer.second, 3);
          } else {
            EXPECT_TRUE(failed);
            EXPECT_EQ(answer.first, 0);
            EXPECT_EQ(answer.second, 0) << "entries were handed out before the failure";
          }
        });
  }
}

TEST_F(OutOfMemoryTest, CollectedSettingsEndAfterTheEntriesWritten) {
  FixedSink whole;
  CollectSettings(&whole);
  ASSERT_EQ(whole.size, 101u);
  SweepAllocations(
      host, temp,
      [](long n) {
        FixedSink sink;
        const auto run = Failing(n, [&] {
          CollectSettings(&sink);
          return 0;
        });
        return FailedAnswer<std::string>{sink.Str(), run.failed};
      },
      [&](const std::string& stream, bool failed) {
        if (!failed) {
          EXPECT_EQ(stream, whole.Str());
        }
        EXPECT_EQ(whole.Str().compare(0, stream.size(), stream), 0) << "not a prefix";
      });
}

TEST_F(OutOfMemoryTest, LabelWithoutMemoryIsUnset) {
  SetComponentLabel("foo_opalsong");
  {
    FailingAllocation failing(1);
    SetComponentLabel("a label never set before");
  }
  EXPECT_TRUE(allocation_failed);
  EXPECT_STREQ(ComponentLabel(), "");
  {
    FailingAllocation failing(1);
    SetComponentLabel("foo_opalsong");  // its copy is kept: nothing to allocate
  }
  EXPECT_FALSE(allocation_failed);
  EXPECT_STREQ(ComponentLabel(), "foo_opalsong");
  SetComponentLabel(nullptr);
}

}  // namespace
