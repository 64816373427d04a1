// Decoding speed: blocks per second from the component's get_samples_pcm next to the bare
// loop (the same emulator rendering the same frames, the same player ticked at the same frame
// positions, nothing else), for songs of low and high refresh rates, both emulator cores and
// two output rates. One iteration is one block of 8192 frames; every repetition renders the
// same stretch of the song (the cost of a block depends on what the song plays there), so
// the iteration count is fixed: $OPALSONG_BENCH_BLOCKS blocks, 256 by default.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "bench/bare_decoder.h"
#include "bench/bench_support.h"

namespace {

// From a tick every 9600 frames (no tick in most blocks) to 20 ticks a millisecond.
const BenchSong kDecodeSongs[] = {
    {"CHILD1.XSM", "5"},     {"SMKEREM.HSC", "18.2"}, {"VIB_VOL3.D00", "70"},
    {"WONDERIN.WLF", "700"}, {"dro_v2.dro", "1000"},
};
constexpr int kRates[] = {48000, 44100};
constexpr int kCores[] = {kMameCore, kKenCore};

// The blocks of one repetition. A song that ends sooner starts again (outside the timing).
uint32_t PassBlocks() {
  const char* text = std::getenv("OPALSONG_BENCH_BLOCKS");
  const long blocks = text ? std::atol(text) : 0;
  return blocks > 0 ? static_cast<uint32_t>(blocks) : 256;
}

// Hash of the first PassBlocks() blocks (fewer when the song ends first) and their count.
template <typename Decoder>
std::pair<uint64_t, uint32_t> HashOfStart(const std::string& path, int core, int rate) {
  Decoder decoder;
  if (!decoder.Open(path, core, rate)) return {0, 0};
  uint64_t hash = kHashStart;
  uint32_t blocks = 0;
  while (blocks < PassBlocks() && decoder.Block() > 0) {
    hash = HashSamples(decoder.Samples(), kBareFramesPerBlock * 2, hash);
    ++blocks;
  }
  return {hash, blocks};
}

// Whether the bare loop renders exactly the component's blocks; worked out once per song,
// core and rate (the benchmark function runs several times).
bool SameBlocks(const std::string& path, int core, int rate) {
  static std::map<std::string, bool> known;
  const std::string key = path + "/" + std::to_string(core) + "/" + std::to_string(rate);
  auto found = known.find(key);
  if (found != known.end()) return found->second;
  // One after the other: only one emulator may exist at a time.
  const auto component = HashOfStart<ComponentDecoder>(path, core, rate);
  const auto bare = HashOfStart<BareDecoder>(path, core, rate);
  const bool same = component.second > 0 && component == bare;
  known[key] = same;
  return same;
}

template <typename Decoder>
void Decode(benchmark::State& state, std::string path, int core, int rate) {
  if (path.empty()) {
    state.SkipWithError("song not found in the shared corpus");
    return;
  }
  if (!SameBlocks(path, core, rate)) {
    state.SkipWithError("the bare loop does not render the component's blocks");
    return;
  }
  Decoder decoder;
  if (!decoder.Open(path, core, rate)) {
    state.SkipWithError("the song does not open");
    return;
  }
  int64_t blocks = 0;
  for (auto _ : state) {
    if (!(decoder.Block() > 0)) {
      // The song ended: start again and render this iteration's block.
      state.PauseTiming();
      decoder.Open(path, core, rate);
      state.ResumeTiming();
      decoder.Block();
    }
    ++blocks;
    benchmark::DoNotOptimize(decoder.Samples());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(blocks);
  state.SetLabel("blocks");
}

}  // namespace

int main(int argc, char** argv) {
  for (const BenchSong& song : kDecodeSongs) {
    const std::string path = CorpusPath(song.file);
    for (int core : kCores) {
      for (int rate : kRates) {
        const std::string name = std::string("decode/") + song.file + "@" + song.refresh + "Hz/" +
                                 CoreName(core) + "/" + std::to_string(rate);
        benchmark::RegisterBenchmark((name + "/component").c_str(), Decode<ComponentDecoder>, path,
                                     core, rate)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(PassBlocks());
        benchmark::RegisterBenchmark((name + "/bare").c_str(), Decode<BareDecoder>, path, core,
                                     rate)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(PassBlocks());
      }
    }
  }
  return RunPairedBenchmarks(argc, argv, "bare", 1.02);
}
