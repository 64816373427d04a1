// The subsong enumeration, as the host asks it when a file is added to a playlist (no file
// handed over, so the component opens the path through the host), next to a bare AdPlug load
// of the same file on a silent emulator with CPlayer::getsubsongs.
#include <adplug/adplug.h>
#include <adplug/silentopl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_host.h"
#include "bench/bench_support.h"
#include "decoder/subsong_enumerator.h"

namespace {

class CountingReceiver final : public LocationReceiver {
 public:
  void Take(const TrackLocation*) override { ++entries; }
  uint64_t entries = 0;
};

void EnumerateComponent(benchmark::State& state, std::string path) {
  if (path.empty()) {
    state.SkipWithError("song not found in the shared corpus");
    return;
  }
  BenchHost host;
  AdlibSubsongEnumerator enumerator;
  CountingReceiver receiver;
  for (auto _ : state) {
    benchmark::DoNotOptimize(enumerator.Enumerate(path.c_str(), &receiver, nullptr));
  }
  benchmark::DoNotOptimize(receiver.entries);
}

void LoadAndSubsongs(benchmark::State& state, std::string path) {
  if (path.empty()) {
    state.SkipWithError("song not found in the shared corpus");
    return;
  }
  for (auto _ : state) {
    CSilentopl opl;
    std::unique_ptr<CPlayer> player(CAdPlug::factory(path, &opl));
    if (!player) {
      state.SkipWithError("AdPlug does not load the song");
      return;
    }
    benchmark::DoNotOptimize(player->getsubsongs());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const BenchSong& song : kClaimedSongs) {
    const std::string path = CorpusPath(song.file);
    const std::string name = std::string("subsongs/") + song.file;
    benchmark::RegisterBenchmark((name + "/component").c_str(), EnumerateComponent, path)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/load").c_str(), LoadAndSubsongs, path)
        ->Unit(benchmark::kMicrosecond);
  }
  // No target is set for the enumeration.
  return RunPairedBenchmarks(argc, argv, "load", 0);
}
