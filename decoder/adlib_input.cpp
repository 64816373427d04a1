// The decoder instance: open, blocks, seek, track information and close.
#include "decoder/adlib_input.h"

#include <adplug/adplug.h>
#include <adplug/silentopl.h>

#include <new>

#include "component/module_values.h"
#include "decoder/emulator_slot.h"
#include "decoder/extension_claims.h"
#include "decoder/staging_provider.h"
#include "decoder/track_info.h"
#include "host/class_guids.h"
#include "settings/integer_setting.h"

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

// The player's position for a seek: negative and undefined times go to the start, and times
// beyond what CPlayer::seek can be told stop at its largest count.
uint32_t SeekMilliseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  const double milliseconds = seconds * kMillisecondsPerSecond;
  if (milliseconds >= static_cast<double>(UINT32_MAX)) return UINT32_MAX;
  return static_cast<uint32_t>(milliseconds);
}

}  // namespace

AdlibInput::AdlibInput(int32_t sample_rate, int32_t core_choice)
    : CoreChoice(core_choice), SampleRate(sample_rate) {}

AdlibInput::~AdlibInput() = default;

int32_t AdlibInput::ReleaseReference() {
  const LONG count = InterlockedDecrement(&ReferenceCount);
  if (count == 0) {
    Close();
    delete this;
  }
  return count;
}

int32_t AdlibInput::AddReference() { return InterlockedIncrement(&ReferenceCount); }

ServiceBase* AdlibInput::QueryService(const GUID* class_guid) {
  if (!class_guid || *class_guid != class_guids::kDecoder) return nullptr;
  AddReference();
  return this;
}

void AdlibInput::Close() {
  Player.reset();
  ProcessEmulatorSlot.Release(this);
  DecodingEmulator = nullptr;
  SilentEmulator.reset();
  Staged.Delete();
}

bool AdlibInput::OpenTrack(HostFile* /*reader*/, TrackInfo* info, OpenFlags flags) {
  try {
    return OpenTrackSteps(info, flags);
  } catch (...) {
    // Out of memory inside AdPlug (or our texts): the open fails as "no memory" would. A
    // player interrupted half-way cannot be trusted with blocks; close still frees the rest.
    Player.reset();
    return false;
  }
}

bool AdlibInput::OpenTrackSteps(TrackInfo* info, OpenFlags flags) {
  const bool decoding = (flags & kOpenDecode) != 0;
  if (OpenCalled) {
    // A second open would orphan the player and emulator of the first. A decoding one still
    // meets the slot rule: the slot is held, by this instance or another.
    if (decoding && ProcessEmulatorSlot.IsHeld()) {
      ConsoleMessage(kMessageLevel, kMultipleInstancesMessage);
    }
    return false;
  }
  OpenCalled = true;

  // 1. The emulator, settled before any file is touched.
  Copl* emulator = nullptr;
  if (decoding) {
    switch (ProcessEmulatorSlot.Claim(this, CoreChoice, SampleRate, &DecodingEmulator)) {
      case SlotClaim::kHeld:
        ConsoleMessage(kMessageLevel, kMultipleInstancesMessage);
        return false;
      case SlotClaim::kNoEmulator:
        return false;
      case SlotClaim::kClaimed:
        break;
    }
    emulator = DecodingEmulator;
  } else {
    SilentEmulator.reset(new (std::nothrow) CSilentopl);
    if (!SilentEmulator) return false;
    emulator = SilentEmulator.get();
  }

  // 2. The local file; archive members (and their companions) are staged.
  TrackLocation* location = info ? info->Location() : nullptr;
  const char* path = location ? location->Path() : nullptr;
  if (!path) return false;
  TextBuffer local_path;
  if (!ResolveTrackFile(path, Staged, local_path)) return false;

  // 3. Recognition, with the path in the form AdPlug's narrow fopen takes, which names the
  // same file or fails the open. A staged song's loader finds any further companion it asks
  // for staged beside it.
  std::string storage;
  const std::string* adplug_path = AdplugPathOf(local_path, Staged, storage);
  if (!adplug_path) return false;
  Player.reset(CAdPlug::factory(*adplug_path, emulator, CAdPlug::players,
                                StagingFileProvider(path, Staged, true)));
  if (!Player) return false;

  // 4. Entry k of a subsong enumeration plays AdPlug subsong k - 1; 0 stands for subsong 0.
  const int32_t number = location->SubsongNumber();
  Player->rewind(number >= 1 ? number - 1 : 0);

  // 5. Track information, read from the rewound player.
  if (flags & kOpenFillInfo) FillTrackInfo(info);

  // 6. The first tick falls one whole interval after the start of the first block.
  if (decoding) StartTickSchedule(Blocks, SampleRate, Player->getrefresh());
  return true;
}

bool AdlibInput::FillTrackInfo(TrackInfo* info) {
  if (!Player || !info) return true;  // nothing loaded, nothing to describe
  return ::FillTrackInfo(*Player, SampleRate, info);
}

bool AdlibInput::AcceptsContentType(const char*, const char*) { return false; }

bool AdlibInput::AcceptsFileName(const char* path, const char* extension) {
  return AcceptsFileNameTest(path, extension);
}

int32_t AdlibInput::WriteTags(HostFile*, const TrackInfo*) { return 1; }

bool AdlibInput::NeedsReader() { return true; }

int32_t AdlibInput::RunBlock(AudioChunk* chunk) {
  void* buffer = nullptr;
  int32_t byte_count = 0;
  int32_t sample_rate = 0;
  int32_t bits_per_sample = 0;
  int32_t channels = 0;
  const int32_t result =
      get_samples_pcm(&buffer, &byte_count, &sample_rate, &bits_per_sample, &channels);
  if (result > 0 && chunk) {
    chunk->Fill(buffer, static_cast<uint32_t>(byte_count), static_cast<uint32_t>(sample_rate),
                static_cast<uint32_t>(channels), static_cast<uint32_t>(bits_per_sample));
  }
  return result;
}

// Only an instance opened for decoding has blocks: one opened for information alone has no
// emulator that sounds (and no tick schedule), so it answers as one that was never started.
int32_t AdlibInput::get_samples_pcm(void** buffer, int32_t* byte_count, int32_t* sample_rate,
                                    int32_t* bits_per_sample, int32_t* channels) {
  if (!Player || !DecodingEmulator) {
    ConsoleMessage(kMessageLevel, kNotStartedMessage);
    return -1;
  }
  if (Blocks.EndReached) return 0;
  try {
    RenderBlock(*DecodingEmulator, *Player, Blocks, SampleBuffer);
  } catch (...) {
    // Out of memory inside AdPlug: the song cannot go on.
    Blocks.EndReached = true;
    return 0;
  }
  if (buffer) *buffer = SampleBuffer;
  if (byte_count) *byte_count = static_cast<int32_t>(kBytesPerBlock);
  if (sample_rate) *sample_rate = SampleRate;
  if (bits_per_sample) *bits_per_sample = static_cast<int32_t>(kBitsPerSample);
  if (channels) *channels = static_cast<int32_t>(kChannels);
  return 1;
}

// Seeking moves the player only: the pending frames before the next tick and the end flag
// stay as they were.
bool AdlibInput::Seek(double seconds) {
  if (!Player || !DecodingEmulator) return false;
  try {
    Player->seek(SeekMilliseconds(seconds));
  } catch (...) {
    Blocks.EndReached = true;
  }
  return true;
}

bool AdlibInput::CanSeek() { return true; }

void AdlibInput::Abort() {}

bool AdlibInput::DynamicInfo(TrackInfo*, bool*, double*) { return false; }

DecoderService* CreateAdlibInput() {
  return new (std::nothrow) AdlibInput(FrequencySetting.value.load(std::memory_order_relaxed),
                                       Opl2CoreSetting.value.load(std::memory_order_relaxed));
}
