// The host calls a service's operations by their position in its operation table, not by
// name: each slot of the decoder (0 to 13), the file type and the subsong enumerator is
// called here by its index, as the host does, and must be the operation the contract puts
// there. This reads the table as this platform's C++ ABI lays it out (one pointer per
// virtual operation, in declaration order, `this` passed first).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "decoder/adlib_input.h"
#include "decoder/extension_claims.h"
#include "decoder/subsong_enumerator.h"
#include "host/class_guids.h"
#include "support/adlib_input_internals.h"
#include "support/d00_fixture.h"
#include "support/recording_host_objects.h"
#include "support/test_host.h"

namespace {

// The operation in slot `index` of `object`'s table, called with `object` first.
template <class Result, class... Args>
Result CallSlot(void* object, int index, Args... args) {
  void** table = *static_cast<void***>(object);
  using Operation = Result (*)(void*, Args...);
  Operation operation;
  std::memcpy(&operation, &table[index], sizeof operation);
  return operation(object, args...);
}

class SlotOrderTest : public HostedTest {
 protected:
  SongFolder songs;
};

TEST_F(SlotOrderTest, DecoderSlotsZeroToThirteen) {
  D00Song three;
  three.subsong_rows = {2, 12, 28};
  const std::string path = songs.Write("song.d00", BuildD00(three));
  AdlibInput* input = static_cast<AdlibInput*>(CreateAdlibInput());
  ASSERT_NE(input, nullptr);

  EXPECT_EQ(CallSlot<int32_t>(input, 1), 2);                                   // AddReference
  EXPECT_EQ(CallSlot<int32_t>(input, 0), 1);                                   // ReleaseReference
  EXPECT_EQ(CallSlot<ServiceBase*>(input, 2, &class_guids::kDecoder), input);  // QueryService
  EXPECT_EQ(CallSlot<ServiceBase*>(input, 2, &class_guids::kFileType), nullptr);
  EXPECT_EQ(input->ReleaseReference(), 1);

  RecordingTrackInfo info(path, 2);
  EXPECT_TRUE((CallSlot<bool, HostFile*, TrackInfo*, uint32_t>(input, 3, nullptr, &info,
                                                               kOpenFillInfo | kOpenDecode)));
  EXPECT_EQ(info.MetaValues("tracknumber"), std::vector<std::string>{"2"});  // OpenTrack
  EXPECT_FALSE((CallSlot<bool, const char*, const char*>(input, 4, "audio/x-adlib", path.c_str())));
  EXPECT_TRUE((CallSlot<bool, const char*, const char*>(input, 5, path.c_str(), "d00")));
  EXPECT_FALSE((CallSlot<bool, const char*, const char*>(input, 5, path.c_str(), "mid")));
  EXPECT_EQ((CallSlot<int32_t, HostFile*, const TrackInfo*>(input, 6, nullptr, &info)), 1);
  EXPECT_TRUE(CallSlot<bool>(input, 7));  // NeedsReader
  RecordingAudioChunk chunk;
  EXPECT_EQ((CallSlot<int32_t, AudioChunk*>(input, 8, &chunk)), 1);  // RunBlock
  EXPECT_EQ(chunk.fills, 1);
  EXPECT_TRUE((CallSlot<bool, double>(input, 9, 0.0)));  // Seek
  EXPECT_TRUE(CallSlot<bool>(input, 10));                // CanSeek
  CallSlot<void>(input, 11);                             // Abort
  bool changed = true;
  double timestamp = -1;
  EXPECT_FALSE(
      (CallSlot<bool, TrackInfo*, bool*, double*>(input, 12, &info, &changed, &timestamp)));
  EXPECT_TRUE(changed) << "DynamicInfo writes nothing";
  EXPECT_EQ(timestamp, -1);
  void* buffer = nullptr;
  int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  EXPECT_EQ((CallSlot<int32_t, void**, int32_t*, int32_t*, int32_t*, int32_t*>(
                input, 13, &buffer, &bytes, &rate, &bits, &channels)),
            1);  // get_samples_pcm
  EXPECT_EQ(buffer, static_cast<const void*>(AdlibInputInternals::SampleBuffer(*input)));
  EXPECT_EQ(bytes, 32768);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(CallSlot<int32_t>(input, 0), 0);  // the last release closes and frees it
}

// The fixed answers do not depend on the instance's state: never opened, or open for
// information only.
TEST_F(SlotOrderTest, DecoderFixedAnswersHoldInEveryState) {
  const std::string path = songs.Write("song.d00", BuildD00({}));
  AdlibInput* fresh = static_cast<AdlibInput*>(CreateAdlibInput());
  AdlibInput* described = static_cast<AdlibInput*>(CreateAdlibInput());
  RecordingTrackInfo info(path, 0);
  ASSERT_TRUE(described->OpenTrack(nullptr, &info, kOpenFillInfo));
  const size_t writes = info.writes.size();
  for (AdlibInput* input : {fresh, described}) {
    EXPECT_FALSE((CallSlot<bool, const char*, const char*>(input, 4, nullptr, nullptr)));
    EXPECT_EQ((CallSlot<int32_t, HostFile*, const TrackInfo*>(input, 6, nullptr, nullptr)), 1);
    EXPECT_TRUE(CallSlot<bool>(input, 7));
    EXPECT_TRUE(CallSlot<bool>(input, 10));
    CallSlot<void>(input, 11);
    EXPECT_FALSE(
        (CallSlot<bool, TrackInfo*, bool*, double*>(input, 12, nullptr, nullptr, nullptr)));
  }
  EXPECT_EQ(info.writes.size(), writes) << "nothing more was written into the record";
  fresh->ReleaseReference();
  described->ReleaseReference();
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SlotOrderTest, FileTypeSlots) {
  AdlibFileType type;
  EXPECT_EQ(CallSlot<int32_t>(&type, 1), 1);
  EXPECT_EQ(CallSlot<int32_t>(&type, 0), 1);
  EXPECT_EQ(CallSlot<ServiceBase*>(&type, 2, &class_guids::kFileType), &type);
  EXPECT_EQ(CallSlot<uint32_t>(&type, 3), 1u);
  TextBuffer text;
  EXPECT_TRUE((CallSlot<bool, uint32_t, TextReceiver*>(&type, 4, 0u, &text)));
  EXPECT_EQ(text.Str(), "AdPlug files");
  EXPECT_TRUE((CallSlot<bool, uint32_t, TextReceiver*>(&type, 5, 0u, &text)));
  EXPECT_EQ(text.Str(), kFileTypeMask);
  EXPECT_FALSE((CallSlot<bool, uint32_t, TextReceiver*>(&type, 4, 1u, &text)));
}

TEST_F(SlotOrderTest, SubsongEnumeratorSlots) {
  D00Song three;
  three.subsong_rows = {2, 12, 28};
  const std::string path = songs.Write("three.d00", BuildD00(three));
  AdlibSubsongEnumerator enumerator;
  EXPECT_EQ(CallSlot<int32_t>(&enumerator, 1), 1);
  EXPECT_EQ(CallSlot<int32_t>(&enumerator, 0), 1);
  EXPECT_EQ(CallSlot<ServiceBase*>(&enumerator, 2, &class_guids::kSubsongEnumerator), &enumerator);
  RecordingLocationReceiver receiver;
  EXPECT_EQ((CallSlot<int32_t, const char*, LocationReceiver*, HostFile*>(
                &enumerator, 3, path.c_str(), &receiver, nullptr)),
            1);
  EXPECT_EQ(receiver.entries.size(), 3u);
}

}  // namespace
