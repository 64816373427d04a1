// The decoder instance: the emulator slot rule, opening (staging, recognition, subsong,
// timing), blocks and the end of the song, seeking, and what closing leaves behind.
#include "decoder/adlib_input.h"

#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/silentopl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "component/module_values.h"
#include "decoder/emulator_slot.h"
#include "host/class_guids.h"
#include "settings/integer_setting.h"
#include "support/adlib_input_internals.h"
#include "support/d00_fixture.h"
#include "support/file_size_limit.h"
#include "support/input_ref.h"
#include "support/recording_host_objects.h"
#include "support/scripted_player.h"
#include "support/test_host.h"

namespace {

using Internals = AdlibInputInternals;

// No loader of AdPlug recognises this, whatever the extension it is given here.
constexpr char kNoSong[] = "this is no song of any kind";

// Member order matters. songs picks its folder before temp redirects TMPDIR, and on the way out
// temp goes first, then the host, which checks that no reference is outstanding, and the songs
// last.
class DecoderTest : public ::testing::Test {
 protected:
  // The songs lie outside the temporary folder, so `temp` shows only staged copies.
  SongFolder songs;
  InstalledTestHost host;
  ScopedTempDir temp;

  // Builds the song and writes it to disk. A second call with the same name replaces the earlier
  // file.
  std::string Song(const D00Song& song, const std::string& name = "song.d00") {
    std::string path = songs.Write(name, BuildD00(song));
    EXPECT_FALSE(path.empty());
    return path;
  }

  // The record goes away when the call returns, so tests that check the written fields build their
  // own and call OpenTrack directly.
  static bool Open(AdlibInput& input, const std::string& path, OpenFlags flags,
                   int32_t number = 0) {
    RecordingTrackInfo info(path, number);
    return input.OpenTrack(nullptr, &info, flags);
  }

  // Counts exact matches of the text and checks on each match that it was printed at level 3.
  size_t MessagesSaying(const char* text) const {
    size_t count = 0;
    for (const ConsoleRecord& record : host.Messages()) {
      if (record.text == text) {
        EXPECT_EQ(record.level, 3);
        ++count;
      }
    }
    return count;
  }

  // Asks for blocks until the end, at most `limit`; every block must be whole. Answers the
  // number of blocks.
  static int BlocksUntilEnd(AdlibInput& input, int limit) {
    // The count excludes the final call that answers 0. A whole block is 8192 stereo frames of 16
    // bits, 8192 * 2 * 2 = 32768 bytes; anything else gives -1, which no expected count equals.
    for (int blocks = 0; blocks < limit; ++blocks) {
      void* buffer = nullptr;
      int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
      const int32_t result = input.get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels);
      if (result == 0) return blocks;
      EXPECT_EQ(result, 1);
      EXPECT_EQ(bytes, 32768);
      if (result != 1 || bytes != 32768) return -1;
    }
    ADD_FAILURE() << "no end after " << limit << " blocks";
    return limit;
  }
};

// --- The emulator slot ---

TEST_F(DecoderTest, SecondDecodingOpenIsRefusedWithTheMessageUntilTheFirstIsReleased) {
  const std::string path = Song({});
  InputRef first = NewInput();
  ASSERT_TRUE(Open(*first, path, kOpenDecode));
  EXPECT_EQ(MessagesSaying(kMultipleInstancesMessage), 0u);

  InputRef second = NewInput();
  EXPECT_FALSE(Open(*second, path, kOpenDecode));
  EXPECT_EQ(MessagesSaying(kMultipleInstancesMessage), 1u);
  // The total is checked too, so the refusal printed nothing besides its own message.
  EXPECT_EQ(host.Messages().size(), 1u);
  second.reset();

  // The refused instance is already gone, so it is this release that frees the slot for the third
  // one.
  first.reset();
  InputRef third = NewInput();
  EXPECT_TRUE(Open(*third, path, kOpenDecode));
  EXPECT_EQ(host.Messages().size(), 1u);
}

TEST_F(DecoderTest, RefusedDecodingOpenTouchesNoFile) {
  InputRef first = NewInput();
  ASSERT_TRUE(Open(*first, Song({}), kOpenDecode));

  // An archive member is reached through the host's file objects, so an attempt to open it would
  // be logged.
  host.AddArchiveMember("/music/songs.zip", "tune.d00", BuildD00({}));
  InputRef second = NewInput();
  EXPECT_FALSE(Open(*second, TestHost::MemberPath("/music/songs.zip", "tune.d00"), kOpenDecode));
  // Covers the first open as well: its plain local song must not have gone through the host's
  // files either.
  EXPECT_TRUE(host.AttemptedPaths().empty());
  EXPECT_TRUE(temp.LeftEmpty());
}

TEST_F(DecoderTest, FailedDecodingOpenKeepsTheSlotUntilReleased) {
  const std::string garbage = songs.Write("noise.rad", kNoSong);
  InputRef failed = NewInput();
  EXPECT_FALSE(Open(*failed, garbage, kOpenDecode));
  EXPECT_TRUE(host.Messages().empty()) << "an unrecognised file is a silent failure";

  // The failed instance is still alive here, and although it has no song it keeps the slot.
  InputRef blocked = NewInput();
  EXPECT_FALSE(Open(*blocked, Song({}), kOpenDecode));
  EXPECT_EQ(MessagesSaying(kMultipleInstancesMessage), 1u);
  blocked.reset();

  failed.reset();
  InputRef next = NewInput();
  EXPECT_TRUE(Open(*next, Song({}), kOpenDecode));
}

TEST_F(DecoderTest, InformationOpensWorkWhileAnotherInstanceDecodes) {
  const std::string path = Song({});
  InputRef decoder = NewInput();
  ASSERT_TRUE(Open(*decoder, path, kOpenDecode));

  InputRef reader = NewInput();
  RecordingTrackInfo info(path, 0);
  EXPECT_TRUE(reader->OpenTrack(nullptr, &info, kOpenFillInfo));
  EXPECT_EQ(info.Info("codec"), "EdLib packed (version 4)");
  reader.reset();

  // The information instance's release left the decoder's slot alone.
  void* buffer = nullptr;
  int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  // Getting a block shows that the decoder's emulator still works, and the refusal below shows
  // that the slot is still marked as held.
  EXPECT_EQ(decoder->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels), 1);
  InputRef refused = NewInput();
  EXPECT_FALSE(Open(*refused, path, kOpenDecode));
  EXPECT_EQ(MessagesSaying(kMultipleInstancesMessage), 1u);
}

TEST_F(DecoderTest, ReleasingInstancesThatNeverHeldTheSlotLeavesItHeld) {
  const std::string path = Song({});
  InputRef decoder = NewInput();
  ASSERT_TRUE(Open(*decoder, path, kOpenDecode));

  NewInput().reset();  // never opened
  InputRef refused = NewInput();
  EXPECT_FALSE(Open(*refused, path, kOpenDecode));  // failed at its first step
  // This instance asked for the slot and did not get it, so its release must not free the other
  // one's claim.
  refused.reset();

  InputRef still_refused = NewInput();
  EXPECT_FALSE(Open(*still_refused, path, kOpenDecode));
  // One message from each of the two refused opens; releasing the first refused instance changed
  // nothing.
  EXPECT_EQ(MessagesSaying(kMultipleInstancesMessage), 2u);
}

TEST_F(DecoderTest, SecondOpenOnOneInstanceChangesNothing) {
  const std::string path = Song({});
  InputRef reader = NewInput();
  ASSERT_TRUE(Open(*reader, path, kOpenFillInfo));
  // The address is kept to show that the refused second open did not replace the player.
  CPlayer* player = Internals::Player(*reader).get();
  EXPECT_FALSE(Open(*reader, path, kOpenFillInfo));
  EXPECT_EQ(Internals::Player(*reader).get(), player);
  EXPECT_FALSE(Open(*reader, path, kOpenDecode)) << "the slot is free, but the instance is used";
  // The refused decoding open must not have attached an emulator to an instance opened for
  // information.
  EXPECT_EQ(Internals::DecodingEmulator(*reader), nullptr);

  InputRef decoder = NewInput();
  ASSERT_TRUE(Open(*decoder, path, kOpenDecode));
  EXPECT_FALSE(Open(*decoder, path, kOpenDecode));
  // The count covers the whole test, so the reader's refused decoding open above printed nothing:
  // it failed before asking for the slot.
  EXPECT_EQ(MessagesSaying(kMultipleInstancesMessage), 1u) << "its own claim holds the slot";
}

TEST_F(DecoderTest, OpenWithoutALocationFails) {
  InputRef input = NewInput();
  EXPECT_FALSE(input->OpenTrack(nullptr, nullptr, kOpenFillInfo));
}

// A core choice of 0 gives CEmuopl, and the nonzero choices tried, 1 and -7, give CKemuopl.
struct CoreCase {
  int32_t core_choice;
  bool second_core;
};

class CoreChoiceTest : public DecoderTest, public ::testing::WithParamInterface<CoreCase> {};

TEST_P(CoreChoiceTest, SelectsTheEmulator) {
  InputRef input = NewInput(48000, GetParam().core_choice);
  ASSERT_TRUE(Open(*input, Song({}), kOpenDecode));
  ASSERT_NE(Internals::DecodingEmulator(*input), nullptr);
  if (GetParam().second_core) {
    // The two emulators share a base class, so the cast to the concrete type tells which one was
    // built.
    EXPECT_NE(dynamic_cast<CKemuopl*>(Internals::DecodingEmulator(*input)), nullptr);
  } else {
    EXPECT_NE(dynamic_cast<CEmuopl*>(Internals::DecodingEmulator(*input)), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Cores, CoreChoiceTest,
                         ::testing::Values(CoreCase{0, false}, CoreCase{1, true},
                                           CoreCase{-7, true}));

// The settings are process-wide values. Changing them between the two creations shows that each
// instance keeps what it saw when it was made.
TEST_F(DecoderTest, SettingsAreCopiedWhenTheInstanceIsCreated) {
  FrequencySetting.value = 44100;
  Opl2CoreSetting.value = 1;
  InputRef before = InputRef(static_cast<AdlibInput*>(CreateAdlibInput()));
  FrequencySetting.value = 22050;
  Opl2CoreSetting.value = 0;
  InputRef after = InputRef(static_cast<AdlibInput*>(CreateAdlibInput()));
  // Later tests in the same process share this value, so it is set to 48000 again; the core
  // setting was left at 0 above.
  FrequencySetting.value = 48000;

  ASSERT_TRUE(before && after);
  EXPECT_EQ(Internals::SampleRate(*before), 44100);
  EXPECT_EQ(Internals::CoreChoice(*before), 1);
  EXPECT_EQ(Internals::SampleRate(*after), 22050);
  EXPECT_EQ(Internals::CoreChoice(*after), 0);
  // Creation hands over one reference, which InputRef takes without adding another.
  EXPECT_EQ(Internals::ReferenceCount(*before), 1);
}

// No emulator sounds at a rate of 0 or below, and ticking the player every 1/4096 frame
// would stall the host for seconds per block: the decoding open fails as one whose emulator
// cannot be built (slot free, no message); information opens still describe the song.
TEST_F(DecoderTest, DecodingOpenAtARateOfZeroOrBelowFailsAndLeavesTheSlotFree) {
  const std::string path = Song({});
  for (int32_t rate : {0, -48000}) {
    // Stays alive until the end of the round, so the decoding open below can succeed only if the
    // failed open itself gave the slot back. A file that is not recognised behaves differently and
    // keeps the slot until release.
    InputRef refused = NewInput(rate);
    EXPECT_FALSE(Open(*refused, path, kOpenDecode)) << rate;
    InputRef described = NewInput(rate);
    EXPECT_TRUE(Open(*described, path, kOpenFillInfo)) << rate;
    InputRef decoding = NewInput(48000);
    EXPECT_TRUE(Open(*decoding, path, kOpenDecode)) << "the slot stayed free at " << rate;
  }
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_TRUE(temp.LeftEmpty());
}

TEST_F(DecoderTest, QueryServiceCountsOnlyItsOwnClass) {
  InputRef input = NewInput();
  EXPECT_EQ(input->QueryService(&class_guids::kConsole), nullptr);
  // A query for a foreign class answers null and must not add a reference.
  EXPECT_EQ(Internals::ReferenceCount(*input), 1);
  EXPECT_EQ(input->QueryService(&class_guids::kDecoder), input.get());
  EXPECT_EQ(Internals::ReferenceCount(*input), 2);
  // The count goes from 2 to 1, up to 2 and back to 1. The last reference belongs to InputRef,
  // which gives it up at the end of the test.
  EXPECT_EQ(input->ReleaseReference(), 1) << "not torn down while referenced";
  EXPECT_EQ(input->AddReference(), 2);
  EXPECT_EQ(input->ReleaseReference(), 1);
}

// --- Opening ---

// Three subsongs of different lengths: 2, 12 and 28 rows at 10 Hz. The d00 player reports the
// end at tick rows + 3, and at 48000 Hz ticks are 4800 frames apart, so the end falls in
// block (rows + 3) * 4800 / 8192: the subsongs give 3, 9 and 19 blocks.
struct SubsongCase {
  int32_t number;
  int blocks;
};

class SubsongSelectionTest : public DecoderTest,
                             public ::testing::WithParamInterface<SubsongCase> {};

TEST_P(SubsongSelectionTest, NumberKPlaysSubsongKMinusOne) {
  D00Song song;
  song.subsong_rows = {2, 12, 28};
  InputRef input = NewInput();
  ASSERT_TRUE(Open(*input, Song(song), kOpenDecode, GetParam().number));
  // For number 2 the end is at tick 15, frame 15 * 4800 = 72000. 72000 / 8192 is 8.79, which lies
  // in the ninth block.
  EXPECT_EQ(BlocksUntilEnd(*input, 100), GetParam().blocks);
}

// Numbers 0, 1 and -4 expect the same 3 blocks: anything below 1 plays the first subsong.
INSTANTIATE_TEST_SUITE_P(Numbers, SubsongSelectionTest,
                         ::testing::Values(SubsongCase{0, 3}, SubsongCase{1, 3}, SubsongCase{2, 9},
                                           SubsongCase{3, 19}, SubsongCase{-4, 3}));

TEST_F(DecoderTest, DecodingOpenStartsTheTickScheduleOneIntervalAhead) {
  D00Song song;
  song.refresh = 70;
  InputRef decoder = NewInput();
  ASSERT_TRUE(Open(*decoder, Song(song), kOpenDecode | kOpenFillInfo));
  // The rate in steps of 1/4096 frame: 48000 * 4096 = 196608000.
  EXPECT_EQ(Internals::Blocks(*decoder).RateFixed, 196608000.0f);
  // One interval at 70 Hz: 196608000 / 70 = 2808685.7, cut to 2808685, or about 685.7 frames.
  EXPECT_EQ(Internals::Blocks(*decoder).TickAccumulator, 2808685u);

  InputRef reader = NewInput();
  ASSERT_TRUE(Open(*reader, Song(song), kOpenFillInfo));
  // An information open renders nothing, so its schedule stays at zero.
  EXPECT_EQ(Internals::Blocks(*reader).RateFixed, 0.0f);
  EXPECT_EQ(Internals::Blocks(*reader).TickAccumulator, 0u);
}

// Renders up to limit blocks and reduces each to one 64-bit number, so two renderings can be
// compared block by block without keeping 32768 bytes for each.
std::vector<uint64_t> BlockDigests(AdlibInput& input, int limit) {
  // The MAME core draws its rhythm noise from rand(): the same seed gives the same sound.
  std::srand(1);
  std::vector<uint64_t> digests;
  for (int i = 0; i < limit; ++i) {
    void* buffer = nullptr;
    int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    // The end of the song and an error both stop the loop, so callers check that enough blocks
    // came back.
    if (input.get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels) != 1) break;
    uint64_t digest = 14695981039346656037ull;  // FNV-1a
    const unsigned char* data = static_cast<const unsigned char*>(buffer);
    for (int32_t b = 0; b < bytes; ++b) digest = (digest ^ data[b]) * 1099511628211ull;
    digests.push_back(digest);
  }
  return digests;
}

// An Adlib Tracker song (".sng", 1000 rows of 9 channels, 4 bytes a cell) and its instrument
// file (".ins", 9 instruments of 2 operators with 13 16-bit fields each), which AdPlug's
// loader opens beside the song by the song's own name.
std::string AdTrackSong() {
  // 1000 rows * 9 channels * 4 bytes = 36000 bytes; cells left at zero hold no note.
  std::string song(36000, '\0');
  for (int row = 0; row < 1000; row += 4) {
    // Puts a note in every fourth row and moves it across the channels. Row 4 uses channel 4: cell
    // 4 * 9 + 4 = 40, byte 160, with the letter at index 4, "G".
    char* cell = &song[static_cast<size_t>(row * 9 + row % 9) * 4];
    cell[0] = "CDEFGAB"[row % 7];
    cell[1] = ' ';
    cell[2] = 4;  // octave
  }
  return song;
}

std::string AdTrackInstruments() {
  std::string bank;
  // 9 * 2 * 13 = 234 fields of two bytes make a bank of 468 bytes.
  for (int field = 0; field < 9 * 2 * 13; ++field) {
    // Fields 7 and 10 of each operator get 12, field 9 gets 4 and the other ten get 1.
    const int value = (field % 13 == 7 || field % 13 == 10) ? 12 : field % 13 == 9 ? 4 : 1;
    bank += static_cast<char>(value);
    // The high byte follows the low one, and no value here needs it.
    bank += '\0';
  }
  return bank;
}

// The names of every companion staged beside the track.
std::vector<std::string> CompanionNames(const StagedCopies& copies) {
  std::vector<std::string> names;
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is the name.
  auto name_of = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  if (!copies.StagedCompanionPath.Empty())
    names.push_back(name_of(copies.StagedCompanionPath.Str()));
  for (const TextBuffer& path : copies.LoaderCompanionPaths) names.push_back(name_of(path.Str()));
  return names;
}

struct CompanionSong {
  const char* track;
  const char* companion;
  bool from_corpus;  // otherwise the Adlib Tracker song above
};

class ArchivedCompanionTest : public DecoderTest,
                              public ::testing::WithParamInterface<CompanionSong> {
 protected:
  // The track's and the companion's local files, or skipped.
  void SetUp() override {
    const CompanionSong& c = GetParam();
    if (!c.from_corpus) {
      track = songs.Write(c.track, AdTrackSong());
      // Both files go into the same folder, where the loader looks for the instruments beside the
      // song.
      companion = songs.Write(c.companion, AdTrackInstruments());
      return;
    }
    track = SharedFilePath("corpus", c.track);
    companion = SharedFilePath("corpus", c.companion);
    if (track.empty() || companion.empty()) {
      // FAIL and GTEST_SKIP both return from SetUp, and GoogleTest then leaves out the test body.
      if (SharedFilesRequired()) FAIL() << c.track << " or " << c.companion << " not in the corpus";
      GTEST_SKIP() << c.track << " or " << c.companion << " not in the corpus; skipped";
    }
  }
  std::string track, companion;
  const std::string archive = "/music/games.zip";
};

TEST_P(ArchivedCompanionTest, DecodesAsTheSameSongFromPlainFiles) {
  const CompanionSong& c = GetParam();
  std::vector<uint64_t> plain;
  {
    // The inner scope releases this instance at its end. The archive run below also decodes and
    // would be refused while the slot is held.
    InputRef input = NewInput();
    ASSERT_TRUE(Open(*input, track, kOpenDecode));
    // A plain local file is played where it lies, so neither the track nor a companion is copied.
    EXPECT_TRUE(Internals::Staged(*input).StagedTrackPath.Empty());
    EXPECT_TRUE(CompanionNames(Internals::Staged(*input)).empty());
    plain = BlockDigests(*input, 2000);
  }
  // Guards the comparison below: two empty or very short renderings would match without proving
  // anything.
  ASSERT_GT(plain.size(), 10u);

  ASSERT_TRUE(host.AddArchiveMemberFromFile(archive, std::string("games/") + c.track, track));
  ASSERT_TRUE(
      host.AddArchiveMemberFromFile(archive, std::string("games/") + c.companion, companion));
  {
    InputRef input = NewInput();
    ASSERT_TRUE(
        Open(*input, TestHost::MemberPath(archive, std::string("games/") + c.track), kOpenDecode));
    // The copy must keep the companion's own name, because the loader finds the file by that name.
    EXPECT_EQ(CompanionNames(Internals::Staged(*input)), std::vector<std::string>{c.companion});
    // BlockDigests seeds rand() again on each call, so equal songs give equal digests. Comparing
    // whole vectors checks the length as well.
    EXPECT_EQ(BlockDigests(*input, 2000), plain);
  }
  // Checked after the instance is released, since the staged copies exist for as long as it lives.
  EXPECT_TRUE(temp.LeftEmpty());
  EXPECT_EQ(host.OutstandingReferences(), 0);
  EXPECT_TRUE(host.Messages().empty());
}

// Without its companion in the archive the song fails as before, and nothing is left.
TEST_P(ArchivedCompanionTest, FailsWithoutItsCompanionAndLeavesNothing) {
  const CompanionSong& c = GetParam();
  ASSERT_TRUE(host.AddArchiveMemberFromFile(archive, std::string("games/") + c.track, track));
  {
    InputRef input = NewInput();
    // The loader cannot finish without the companion, so the open fails although the track itself
    // was staged.
    EXPECT_FALSE(
        Open(*input, TestHost::MemberPath(archive, std::string("games/") + c.track), kOpenDecode));
  }
  EXPECT_TRUE(temp.LeftEmpty());
  EXPECT_TRUE(host.Messages().empty());
  // The companion was looked for once, in the track's own archive folder.
  const std::vector<std::string> attempted = host.AttemptedPaths();
  // Exactly one attempt: none would mean that the companion was not looked for, two that the
  // search was repeated.
  EXPECT_EQ(std::count(attempted.begin(), attempted.end(),
                       TestHost::MemberPath(archive, std::string("games/") + c.companion)),
            1);
}

INSTANTIATE_TEST_SUITE_P(Songs, ArchivedCompanionTest,
                         ::testing::Values(CompanionSong{"BEGIN.KSM", "insts.dat", true},
                                           CompanionSong{"ice_thnk.sci", "icepatch.003", true},
                                           CompanionSong{"HIP_D.ROL", "standard.bnk", true},
                                           CompanionSong{"tune.sng", "tune.ins", false}));

// A companion whose copy cannot be written whole is reported, and the open goes on: AdPlug's
// loader decides what to make of the partial copy, which is deleted at close.
TEST_F(DecoderTest, FailedWriteOfTheCompanionIsReportedAndTheOpenGoesOn) {
  OPALSONG_CORPUS_FILE(track, "BEGIN.KSM");
  OPALSONG_CORPUS_FILE(bank, "insts.dat");
  ASSERT_TRUE(host.AddArchiveMemberFromFile("/a.zip", "ken/BEGIN.KSM", track));
  ASSERT_TRUE(host.AddArchiveMemberFromFile("/a.zip", "ken/insts.dat", bank));
  // The host calls this before it opens a file, so the limit starts with the companion and does
  // not touch writes made earlier.
  host.on_open = [](const std::string& path) {
    // "insts.dat" has 9 characters, and the path must be longer, so the name has to come after a
    // folder or archive part.
    if (path.size() > 9 && path.compare(path.size() - 9, 9, "insts.dat") == 0) {
      LimitTemporaryFileSize(100);
    }
  };
  {
    InputRef input = NewInput();
    const bool opened =
        Open(*input, TestHost::MemberPath("/a.zip", "ken/BEGIN.KSM"), kOpenFillInfo);
    LimitTemporaryFileSize(-1);
    EXPECT_EQ(MessagesSaying(kWriteFileErrorMessage), 1u);
    EXPECT_EQ(host.Messages().size(), 1u);
    ASSERT_FALSE(Internals::Staged(*input).StagedCompanionPath.Empty());
    // The copy stops exactly at the 100-byte limit, and the partial file stays on disk while the
    // instance lives.
    EXPECT_EQ(LocalFileBytes(Internals::Staged(*input).StagedCompanionPath.Str()).size(), 100u);
    EXPECT_TRUE(opened) << "the loader read the partial bank and went on";
    EXPECT_NE(Internals::Player(*input), nullptr);
  }
  EXPECT_TRUE(temp.LeftEmpty());
}

TEST_F(DecoderTest, UnreadableArchiveMemberFailsTheOpenAndLeavesNothing) {
  const std::string member = TestHost::MemberPath("/a.zip", "tune.d00");
  host.AddArchiveMember("/a.zip", "tune.d00", BuildD00({}));
  // The member still opens and reports its real size, but each read delivers 0 bytes, so the
  // failure shows up during copying and not at the open of the member.
  host.FailReadOf(member);
  {
    InputRef input = NewInput();
    EXPECT_FALSE(Open(*input, member, kOpenDecode | kOpenFillInfo));
  }
  EXPECT_TRUE(temp.LeftEmpty());
  EXPECT_TRUE(host.Messages().empty());
}

// --- Blocks ---

TEST_F(DecoderTest, BlocksAreWholeUntilTheEndAndThenThereAreNoMore) {
  D00Song song;
  // Two rows end at tick 5. At 44100 Hz ticks are 4410 frames apart, so the end is at frame 22050,
  // and 22050 / 8192 = 2.69 lies in the third block.
  song.subsong_rows = {2};
  InputRef input = NewInput(44100);
  ASSERT_TRUE(Open(*input, Song(song), kOpenDecode));
  int blocks = 0;
  for (;; ++blocks) {
    void* buffer = nullptr;
    // The -1 values are not valid answers, so a call that leaves them alone can be told from one
    // that writes zeros.
    int32_t bytes = -1, rate = -1, bits = -1, channels = -1;
    const int32_t result = input->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels);
    if (result == 0) {
      EXPECT_EQ(buffer, nullptr) << "the out values are left alone at the end";
      EXPECT_EQ(bytes, -1);
      break;
    }
    ASSERT_EQ(result, 1);
    // The host gets a pointer to the instance's own buffer and not a copy.
    EXPECT_EQ(buffer, static_cast<const void*>(Internals::SampleBuffer(*input)));
    EXPECT_EQ(bytes, 32768);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(channels, 2);
    // Ends the test if the song does not stop; the loop has no other bound.
    ASSERT_LT(blocks, 100);
  }
  // The song ends at its fifth tick, 0.5 s in: in the third block.
  EXPECT_EQ(blocks, 3);
  EXPECT_TRUE(Internals::Blocks(*input).EndReached);

  void* buffer = nullptr;
  int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  EXPECT_EQ(input->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels), 0);
  // The seek itself still succeeds; it is the next request for a block that shows the song is
  // over.
  EXPECT_TRUE(input->Seek(0.0));
  EXPECT_EQ(input->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels), 0)
      << "a seek does not bring an ended song back";
}

TEST_F(DecoderTest, RunBlockHandsEachBlockToTheHost) {
  D00Song song;
  song.subsong_rows = {2};
  InputRef input = NewInput();
  ASSERT_TRUE(Open(*input, Song(song), kOpenDecode));
  RecordingAudioChunk chunk;
  int blocks = 0;
  // An error answer of -1 would leave the loop too, and the block count after it then catches the
  // early stop.
  while (input->RunBlock(&chunk) == 1) {
    ++blocks;
    ASSERT_EQ(chunk.fills, blocks);
    ASSERT_EQ(chunk.bytes.size(), 32768u);
    // Checked at each block, before the next call renders over the buffer.
    EXPECT_EQ(std::memcmp(chunk.bytes.data(), Internals::SampleBuffer(*input), 32768), 0);
    EXPECT_EQ(chunk.sample_rate, 48000u);
    EXPECT_EQ(chunk.channels, 2u);
    EXPECT_EQ(chunk.bits_per_sample, 16u);
    ASSERT_LT(blocks, 100);
  }
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(input->RunBlock(&chunk), 0);
  EXPECT_EQ(chunk.fills, 3) << "nothing is handed over at the end";
}

TEST_F(DecoderTest, InstancesWithoutASongToDecodeHaveNoBlocks) {
  InputRef never_opened = NewInput();
  InputRef failed = NewInput();
  EXPECT_FALSE(Open(*failed, songs.Write("noise.rad", kNoSong), kOpenDecode));
  InputRef information_only = NewInput();
  ASSERT_TRUE(Open(*information_only, Song({}), kOpenFillInfo));

  RecordingAudioChunk chunk;
  // Three ways to have nothing to decode: not opened at all, opened without success, and opened
  // for information.
  for (AdlibInput* input : {never_opened.get(), failed.get(), information_only.get()}) {
    // Starts the count anew for each instance, so the two messages expected below come from its
    // own two requests.
    host.ClearMessages();
    void* buffer = nullptr;
    int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    // -1 stands for a request that cannot be served, as opposed to 0 at the regular end of a song.
    EXPECT_EQ(input->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels), -1);
    EXPECT_EQ(input->RunBlock(&chunk), -1);
    EXPECT_EQ(MessagesSaying(kNotStartedMessage), 2u) << "one message per request";
    EXPECT_FALSE(input->Seek(1.0));
  }
  EXPECT_EQ(chunk.fills, 0);
}

// --- Closing ---

// Records its own destruction: what was still there when it went.
template <class Base>
class DestructionWitness : public Base {
 public:
  template <class... Args>
  DestructionWitness(std::vector<std::string>* events, const std::string* staged, Args... args)
      : Base(args...), events_(events), staged_(staged) {}
  // Runs before the destructor of Base, so it sees the state at the moment the deletion starts.
  // The path is read through the pointer now, which lets a test fill it in after the open.
  ~DestructionWitness() override {
    std::string event = what;
    event += LocalFileExists(*staged_) ? ", copy there" : ", copy gone";
    event += ProcessEmulatorSlot.IsHeld() ? ", slot held" : ", slot free";
    events_->push_back(event);
  }
  const char* what = "?";

 private:
  std::vector<std::string>* events_;
  const std::string* staged_;
};

// Closing undoes the open in a fixed order: the player, then the emulator it was built on
// (the slot's, or the silent one), then the staged copies.
TEST_F(DecoderTest, ClosingDeletesThePlayerThenTheEmulatorThenTheFiles) {
  host.AddArchiveMember("/a.zip", "tune.d00", BuildD00({}));
  const std::string member = TestHost::MemberPath("/a.zip", "tune.d00");
  std::vector<std::string> events;
  std::string staged;
  // Declared before the instances that use it, because the scripted players keep a pointer to it.
  RecordingOpl clock;

  InputRef described = NewInput();
  ASSERT_TRUE(Open(*described, member, kOpenFillInfo));
  staged = Internals::Staged(*described).StagedTrackPath.Str();
  auto* player = new DestructionWitness<ScriptedPlayer>(&events, &staged, &clock);
  player->what = "player";
  // Deletes the player made by the open and puts the witness in its place. That must come before
  // the silent emulator is replaced, since the real player was built on it.
  Internals::Player(*described).reset(player);
  auto* silent = new DestructionWitness<CSilentopl>(&events, &staged);
  silent->what = "silent emulator";
  Internals::SilentEmulator(*described).reset(silent);
  described.reset();
  // The slot is free throughout, because an information open does not claim it, and the staged
  // copy outlives both objects.
  EXPECT_EQ(events, (std::vector<std::string>{"player, copy there, slot free",
                                              "silent emulator, copy there, slot free"}));
  EXPECT_FALSE(LocalFileExists(staged));

  events.clear();
  InputRef decoder = NewInput();
  ASSERT_TRUE(Open(*decoder, member, kOpenDecode));
  staged = Internals::Staged(*decoder).StagedTrackPath.Str();
  player = new DestructionWitness<ScriptedPlayer>(&events, &staged, &clock);
  player->what = "player";
  Internals::Player(*decoder).reset(player);
  decoder.reset();
  // The decoder's emulator is no witness, so a single event is expected. Its "slot held" shows
  // that the player goes before the slot is released.
  EXPECT_EQ(events, std::vector<std::string>{"player, copy there, slot held"});
  EXPECT_FALSE(ProcessEmulatorSlot.IsHeld());
  EXPECT_TRUE(temp.LeftEmpty());
}

// --- Seeking, on a scripted player planted in a fresh instance ---

class PlantedPlayerTest : public DecoderTest {
 protected:
  // Sets up by hand what Seek and the block loop need and skips OpenTrack, so no song file is read
  // and the process slot is not claimed.
  void SetUp() override {
    player = new ScriptedPlayer(&opl);
    player->refresh = 1000.0f;  // one millisecond per tick, so a seek's ticks count its ms
    Internals::Player(*input).reset(player);  // owned by the instance from here on
    Internals::DecodingEmulator(*input) = &opl;
    Internals::Blocks(*input).RateFixed = RateFixedOf(48000);
    // 1000 whole frames are pending until the next tick. At 1000 Hz a regular interval is 48
    // frames, so a schedule that was restarted would be noticed.
    Internals::Blocks(*input).TickAccumulator = 1000u << 12;
  }

  RecordingOpl opl;  // outlives the instance
  InputRef input = NewInput();
  ScriptedPlayer* player = nullptr;
};

struct SeekCase {
  double seconds;
  uint64_t milliseconds;
};

class SeekTest : public PlantedPlayerTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekTest, SeeksToTheWholeMillisecondAndKeepsTheSchedule) {
  // Pretends that five ticks have passed. Without a rewind the count after the seek would be five
  // too high.
  player->ticks_since_rewind = 5;
  Internals::Blocks(*input).EndReached = false;
  EXPECT_TRUE(input->Seek(GetParam().seconds));
  EXPECT_EQ(player->rewinds, std::vector<int>{-1}) << "the current subsong is rewound";
  // One tick lasts one millisecond, so the number of ticks since the rewind is the position
  // reached.
  EXPECT_EQ(player->ticks_since_rewind, GetParam().milliseconds);
  EXPECT_EQ(Internals::Blocks(*input).TickAccumulator, 1000u << 12);
  EXPECT_FALSE(Internals::Blocks(*input).EndReached);
  EXPECT_EQ(opl.frames_rendered, 0u) << "a seek renders nothing";
}

// Fractions are cut off and not rounded: 1.9999 s is 1999.9 ms and gives 1999, and 0.0009 s gives
// 0. Negative positions go to the start.
INSTANTIATE_TEST_SUITE_P(Positions, SeekTest,
                         ::testing::Values(SeekCase{-5.0, 0}, SeekCase{0.0, 0},
                                           SeekCase{1.9999, 1999}, SeekCase{2.5, 2500},
                                           SeekCase{0.0009, 0}));

TEST_F(PlantedPlayerTest, FirstTickAfterASeekComesAfterTheFramesPendingBefore) {
  ASSERT_TRUE(input->Seek(0.25));
  // Drops the 250 ticks that the seek made at frame 0, so the first entry left comes from the
  // block.
  player->tick_frames.clear();
  RecordingAudioChunk chunk;
  ASSERT_EQ(input->RunBlock(&chunk), 1);
  ASSERT_FALSE(player->tick_frames.empty());
  // The 1000 frames pending before the seek are rendered first, and the tick follows them.
  EXPECT_EQ(player->tick_frames.front(), 1000u);
}

}  // namespace
