// The decoder through the DLL in a Windows process, for what the Linux suite checks on the
// module there: subsong entries that each open their own subsong, the one emulator that only
// one decoding open at a time may hold, and the companions of ".ksm" and ".sci" songs staged
// from a zip.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "component/module_values.h"
#include "host/class_guids.h"
#include "hostapp/output/audio_output.h"
#include "module_fixture.h"
#include "support/d00_fixture.h"
#include "support/recording_host_objects.h"

namespace {

struct Release {
  void operator()(ServiceBase* service) const { service->ReleaseReference(); }
};
using Decoder = std::unique_ptr<DecoderService, Release>;

class DecoderThroughDll : public LoadedModule {
 protected:
  Decoder NewDecoder() {
    return Decoder(static_cast<DecoderService*>(module_.Create(class_guids::kDecoder)));
  }
  // A new decoder opened on `path`, subsong `number`, with `flags`; null when the open fails.
  Decoder Open(const std::string& path, OpenFlags flags, int32_t number = 0,
               TrackRecord* record = nullptr) {
    TrackRecord own;
    if (!record) record = &own;
    record->Location()->SetPath(path.c_str());
    record->Location()->SetSubsongNumber(number);
    Decoder decoder = NewDecoder();
    if (!decoder || !decoder->OpenTrack(nullptr, record, flags)) return nullptr;
    return decoder;
  }
  // The blocks the decoder renders until it reports the end (at most `limit`).
  static int BlocksToTheEnd(DecoderService* decoder, int limit = 1000) {
    AudioBlock chunk;
    int blocks = 0;
    while (blocks < limit && decoder->RunBlock(&chunk) == 1) ++blocks;
    return blocks;
  }
  // How many times the component printed `text`, each at level 3 with its label.
  size_t MessagesSaying(const std::string& text) const {
    size_t count = 0;
    for (const RecordingConsole::Message& message : fixture_host_.console.messages) {
      if (message.text != text) continue;
      EXPECT_EQ(message.level, 3);
      EXPECT_EQ(message.source, "foo_opalsong");
      ++count;
    }
    return count;
  }
};

std::string MetaValue(const TrackRecord& record, const std::string& name) {
  for (const auto& [key, value] : record.Meta()) {
    if (key == name) return value;
  }
  return "(none)";
}

TEST_F(DecoderThroughDll, AFileOfThreeSubsongsGivesThreeEntriesThatEachPlayTheirOwn) {
  D00Song song;
  song.subsong_rows = {2, 12, 28};
  TestFolder folder("subsongs");
  const std::string path = folder.Write("three.d00", BuildD00(song));
  ASSERT_FALSE(path.empty());

  auto* enumerator =
      static_cast<SubsongEnumeratorService*>(module_.Create(class_guids::kSubsongEnumerator));
  ASSERT_NE(enumerator, nullptr);
  RecordingLocationReceiver receiver;
  EXPECT_EQ(enumerator->Enumerate(path.c_str(), &receiver, nullptr), 1);
  using Entries = std::vector<std::pair<std::string, int32_t>>;
  ASSERT_EQ(receiver.entries, (Entries{{path, 1}, {path, 2}, {path, 3}}));

  // The d00 player reports the end at tick rows + 3, and at 48000 Hz ticks are 4800 frames
  // apart, so the end falls in block (rows + 3) * 4800 / 8192: 3, 9 and 19 blocks.
  const int blocks[] = {3, 9, 19};
  for (const auto& [entry_path, number] : receiver.entries) {
    SCOPED_TRACE("entry " + std::to_string(number));
    TrackRecord record;
    Decoder decoder = Open(entry_path, kOpenFillInfo | kOpenDecode, number, &record);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(MetaValue(record, "tracknumber"), std::to_string(number));
    EXPECT_DOUBLE_EQ(record.Length(),
                     D00SubsongMilliseconds(song.subsong_rows[number - 1], song.refresh) / 1000.0);
    EXPECT_EQ(BlocksToTheEnd(decoder.get()), blocks[number - 1]);
  }

  // A file of one subsong is not split.
  RecordingLocationReceiver single;
  const std::string one = folder.Write("one.d00", BuildD00(D00Song{}));
  EXPECT_EQ(enumerator->Enumerate(one.c_str(), &single, nullptr), 0);
  EXPECT_TRUE(single.entries.empty());
}

TEST_F(DecoderThroughDll, OnlyOneDecodingOpenHoldsTheEmulatorUntilItIsReleased) {
  RequireCorpus();
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string song = CorpusPath("VIB_VOL3.D00");
  Decoder first = Open(song, kOpenDecode);
  ASSERT_TRUE(first);
  EXPECT_EQ(MessagesSaying(kMultipleInstancesMessage), 0u);

  EXPECT_FALSE(Open(song, kOpenFillInfo | kOpenDecode));
  EXPECT_EQ(MessagesSaying(kMultipleInstancesMessage), 1u);
  // An open for information only needs no emulator of the slot's, and its release leaves the
  // slot to its owner.
  EXPECT_TRUE(Open(song, kOpenFillInfo));
  AudioBlock chunk;
  EXPECT_EQ(first->RunBlock(&chunk), 1);

  first.reset();
  Decoder next = Open(song, kOpenDecode);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->RunBlock(&chunk), 1);
  EXPECT_EQ(fixture_host_.console.messages.size(), 1u);
}

// A ".ksm" member gets "insts.dat" and a ".sci" member the first three bytes of its name
// followed by "patch.003", both from the member's own folder of the archive. The zips store
// their members (the build makes them with `zip -0`), as StoredZipFiles reads them.
struct CompanionCase {
  const char* zip;       // with the companion
  const char* bare_zip;  // the song alone
  const char* member;
  const char* companion;  // the member the staging asks the archive for
  const char* song;       // the same song in the corpus, its companion beside it
};

void PrintTo(const CompanionCase& c, std::ostream* out) { *out << c.zip << "|" << c.member; }

class Companions : public DecoderThroughDll, public ::testing::WithParamInterface<CompanionCase> {};

TEST_P(Companions, AreStagedFromTheSongsFolderOfTheZip) {
  RequireCorpus();
  if (IsSkipped() || HasFatalFailure()) return;
  const CompanionCase& c = GetParam();
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());

  AudioBlock local, member;
  {
    Decoder decoder = Open(CorpusPath(c.song), kOpenDecode);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->RunBlock(&local), 1);
  }
  {
    Decoder decoder = Open(StoredZipPath(c.zip) + "|" + c.member, kOpenDecode);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(fixture_host_.zips.opened, (std::vector<std::string>{c.member, c.companion}));
    EXPECT_EQ(temporary.Entries().size(), 1u) << "the private folder of the copies";
    ASSERT_EQ(decoder->RunBlock(&member), 1);
  }
  EXPECT_EQ(member.samples, local.samples) << "the song with its own companion";
  EXPECT_TRUE(temporary.Entries().empty());

  // Without the companion in the archive the loader refuses the song: it found no other.
  EXPECT_FALSE(Open(StoredZipPath(c.bare_zip) + "|" + c.member, kOpenDecode));
  EXPECT_TRUE(temporary.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    KsmAndSci, Companions,
    ::testing::Values(CompanionCase{"ken.zip", "ken-alone.zip", "music/BEGIN.KSM",
                                    "music/insts.dat", "BEGIN.KSM"},
                      CompanionCase{"sierra.zip", "sierra-alone.zip", "ice_thnk.sci",
                                    "icepatch.003", "ice_thnk.sci"}),
    [](const ::testing::TestParamInfo<CompanionCase>& info) {
      return std::string(info.index == 0 ? "Ksm" : "Sci");
    });

}  // namespace
