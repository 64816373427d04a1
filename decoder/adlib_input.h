// The decoder: one counted instance per track. It opens the track through AdPlug, on the
// process-wide emulator when it decodes and on a silent one when it only describes the
// track, renders PCM blocks, seeks, and on its last release undoes everything it set up.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/staging.h"
#include "decoder/tick_schedule.h"
#include "host/services.h"

class Copl;
class CPlayer;
class CSilentopl;

constexpr uint32_t kSampleBufferBytes = 65536;

class AdlibInput final : public DecoderService {
 public:
  // Copies the two settings; the count starts at 1.
  AdlibInput(int32_t sample_rate, int32_t core_choice);
  AdlibInput(const AdlibInput&) = delete;
  AdlibInput& operator=(const AdlibInput&) = delete;

  int32_t ReleaseReference() override;
  int32_t AddReference() override;
  ServiceBase* QueryService(const GUID* class_guid) override;
  bool OpenTrack(HostFile* reader, TrackInfo* info, OpenFlags flags) override;
  bool AcceptsContentType(const char* content_type, const char* path) override;
  bool AcceptsFileName(const char* path, const char* extension) override;
  int32_t WriteTags(HostFile* file, const TrackInfo* info) override;
  bool NeedsReader() override;
  int32_t RunBlock(AudioChunk* chunk) override;
  bool Seek(double seconds) override;
  bool CanSeek() override;
  void Abort() override;
  bool DynamicInfo(TrackInfo* info, bool* track_changed, double* timestamp) override;
  int32_t get_samples_pcm(void** buffer, int32_t* byte_count, int32_t* sample_rate,
                          int32_t* bits_per_sample, int32_t* channels) override;

  // Describes the loaded song in `info` (needs `Player`); always true.
  bool FillTrackInfo(TrackInfo* info);

 private:
  // The tests' one way in (tests/support/adlib_input_internals.h): they read the fields, and
  // plant a player and an emulator in a fresh instance to drive the block loop.
  friend struct AdlibInputInternals;

  ~AdlibInput();
  // Player first, then the slot's emulator, the silent one, then the staged files.
  void Close();
  bool OpenTrackSteps(TrackInfo* info, OpenFlags flags);

  std::unique_ptr<CPlayer> Player;  // built by OpenTrack on the emulator below
  const int32_t CoreChoice;         // "opl2 core": 0 CEmuopl, any other value CKemuopl
  short SampleBuffer[kSampleBufferBytes / sizeof(short)];  // a block uses its first 32768 bytes
  BlockState Blocks;         // EndReached and the tick schedule, set by a decoding open
  const int32_t SampleRate;  // "frequency", Hz
  StagedCopies Staged;       // StagedTrackPath, StagedCompanionPath and their folder
  std::unique_ptr<CSilentopl> SilentEmulator;  // the emulator of an information-only open
  volatile LONG ReferenceCount = 1;
  // The slot's emulator while this instance owns it (the slot destroys it). Blocks are
  // rendered only with it, so an information-only instance renders none.
  Copl* DecodingEmulator = nullptr;
  bool OpenCalled = false;  // one OpenTrack per instance
};

// The decoder service's create operation: a new instance with one reference, or null when
// memory is exhausted. The settings are copied now and never read again by the instance.
DecoderService* CreateAdlibInput();
