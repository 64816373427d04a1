// An information open, as the host makes one for every file of a collection it scans:
// create a decoder, OpenTrack with flag 1 (which fills the track information through
// FillTrackInfo), release. Next to it, the bare AdPlug work it cannot avoid: a load through
// CAdPlug::factory on a silent emulator and CPlayer::songlength of the same file.
#include <adplug/adplug.h>
#include <adplug/silentopl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "decoder/adlib_input.h"

namespace {

void InfoOpenComponent(benchmark::State& state, std::string path) {
  if (path.empty()) {
    state.SkipWithError("song not found in the shared corpus");
    return;
  }
  LeanTrackInfo info(path);
  for (auto _ : state) {
    DecoderService* input = CreateAdlibInput();
    const bool opened = input && input->OpenTrack(nullptr, &info, kOpenFillInfo);
    if (input) input->ReleaseReference();
    if (!opened) {
      state.SkipWithError("the component does not open the song");
      return;
    }
  }
  benchmark::DoNotOptimize(info.bytes);
  state.counters["fields"] = static_cast<double>(info.fields) / state.iterations();
}

void LoadAndSonglength(benchmark::State& state, std::string path) {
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
    benchmark::DoNotOptimize(player->songlength(0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const BenchSong& song : kClaimedSongs) {
    const std::string path = CorpusPath(song.file);
    const std::string name = std::string("info/") + song.file;
    benchmark::RegisterBenchmark((name + "/component").c_str(), InfoOpenComponent, path)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/load+songlength").c_str(), LoadAndSonglength, path)
        ->Unit(benchmark::kMicrosecond);
  }
  return RunPairedBenchmarks(argc, argv, "load+songlength", 1.05);
}
