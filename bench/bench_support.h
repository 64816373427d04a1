// What the benchmark programs share: where the corpus is, which songs they play, a lean
// track-information record, the component's decoder driven as the host drives it, and a
// reporter that pairs each measurement of the component with its bare counterpart and
// prints their ratio.
//
// Naming: every benchmark is "GROUP/.../SIDE", where SIDE is "component" or the bare side's
// name; the reporter pairs names that differ only in SIDE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/services.h"

// A corpus song and the refresh rate its README gives (for the labels only).
struct BenchSong {
  const char* file;
  const char* refresh;  // Hz, as text
};

// The songs a collection scan meets in the corpus: every one whose extension is claimed by
// default (so ".mid", ".s3m" and ".m" are left out) and that is a song, not a companion.
extern const std::vector<BenchSong> kClaimedSongs;

// The path of `file` in the shared corpus, or the empty text when it is not there.
// $OPALSONG_SHARED_DIR overrides the location the build gives.
std::string CorpusPath(const char* file);

// Emulator cores by the "opl2 core" value.
constexpr int kMameCore = 0;
constexpr int kKenCore = 1;
const char* CoreName(int core);  // "mame" or "ken"

class BenchLocation final : public TrackLocation {
 public:
  explicit BenchLocation(std::string path) : path_(std::move(path)) {}
  const char* Path() const override { return path_.c_str(); }
  void SetPath(const char* path) override { path_ = path ? path : ""; }
  int32_t SubsongNumber() const override { return 0; }
  void SetSubsongNumber(int32_t) override {}

 private:
  std::string path_;
};

// Keeps only the size of what it is told, so that the host's side of a record costs next to
// nothing and the measurement is the component's. `bytes` is there to be looked at.
class LeanTrackInfo final : public TrackInfo {
 public:
  explicit LeanTrackInfo(std::string path) : location_(std::move(path)) {}
  TrackLocation* Location() override { return &location_; }
  uint32_t MetaCount() const override { return 0; }
  const char* MetaName(uint32_t) const override { return nullptr; }
  void RemoveMeta(uint32_t) override {}
  void AddMeta(const char* name, const char* value) override;
  void SetInfo(const char* name, const char* value) override;
  void SetLength(double seconds) override { length = seconds; }

  uint64_t fields = 0;
  uint64_t bytes = 0;
  double length = -1;

 private:
  BenchLocation location_;
};

// The component's decoder as the host drives it: created after the two settings are set,
// opened for decoding, asked for blocks through get_samples_pcm, released.
class ComponentDecoder {
 public:
  ComponentDecoder() = default;
  ~ComponentDecoder() { Close(); }
  ComponentDecoder(const ComponentDecoder&) = delete;
  ComponentDecoder& operator=(const ComponentDecoder&) = delete;

  bool Open(const std::string& path, int core, int rate);
  void Close();
  // 1 a block, 0 the end, -1 not started (as get_samples_pcm answers).
  int32_t Block();
  const short* Samples() const { return samples_; }

 private:
  DecoderService* input_ = nullptr;
  const short* samples_ = nullptr;
};

// The FNV-1a hash of `count` samples, to tell two renderings apart.
uint64_t HashSamples(const short* samples, uint32_t count, uint64_t hash);
constexpr uint64_t kHashStart = 1469598103934665603ull;

// Runs the registered benchmarks with a console table followed by one line per pair:
// the component's time divided by the bare side's, from the medians over repetitions (CPU
// time of the benchmark thread, and wall time), against `target` (none when 0). Without
// --benchmark_repetitions on the command line it runs 20 repetitions of at least 0.1 s,
// randomly interleaved, so that the two sides of a pair are measured alternately in the
// same process.
int RunPairedBenchmarks(int argc, char** argv, const char* bare_side, double target);
