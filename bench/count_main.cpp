// Runs one kind of work a fixed number of times, with the component or with its bare
// counterpart, so that callgrind can count the instructions of exactly that work:
//
//   valgrind --tool=callgrind --toggle-collect=opalsong_counted_work
//     opalsong_bench_count decode component|bare SONG CORE RATE BLOCKS
//     opalsong_bench_count info component|bare SONG TIMES
//     opalsong_bench_count subsongs component|bare SONG TIMES
//
// Only opalsong_counted_work is counted: for decoding one block per call (the hash of the
// samples is taken outside it), otherwise one information open or one enumeration. Prints
// what it did, so that the two sides can be checked against each other.
#include <adplug/adplug.h>
#include <adplug/silentopl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bare_decoder.h"
#include "bench/bench_host.h"
#include "bench/bench_support.h"
#include "decoder/adlib_input.h"
#include "decoder/subsong_enumerator.h"

namespace {

enum class Work {
  kComponentBlock,
  kBareBlock,
  kComponentInfo,
  kBareInfo,
  kComponentSubsongs,
  kBareSubsongs
};

struct Context {
  std::string path;
  BareDecoder bare;
  ComponentDecoder component;
  LeanTrackInfo info{std::string()};
  AdlibSubsongEnumerator enumerator;
  uint64_t subsongs = 0;
};

class CountingReceiver final : public LocationReceiver {
 public:
  void Take(const TrackLocation*) override { ++entries; }
  uint64_t entries = 0;
};

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s decode component|bare SONG CORE RATE BLOCKS\n"
               "       %s info|subsongs component|bare SONG TIMES\n",
               program, program);
  return 2;
}

// One piece of the work; answers whether it succeeded.
__attribute__((noinline)) bool DoWork(Context* context, Work work) {
  switch (work) {
    case Work::kComponentBlock:
      return context->component.Block() > 0;
    case Work::kBareBlock:
      return context->bare.Block();
    case Work::kComponentInfo: {
      DecoderService* input = CreateAdlibInput();
      const bool opened = input && input->OpenTrack(nullptr, &context->info, kOpenFillInfo);
      if (input) input->ReleaseReference();
      return opened;
    }
    case Work::kBareInfo: {
      CSilentopl opl;
      std::unique_ptr<CPlayer> player(CAdPlug::factory(context->path, &opl));
      if (!player) return false;
      context->info.SetLength(player->songlength(0) / 1000.0);
      return true;
    }
    case Work::kComponentSubsongs: {
      CountingReceiver receiver;
      context->enumerator.Enumerate(context->path.c_str(), &receiver, nullptr);
      context->subsongs += receiver.entries;
      return true;
    }
    case Work::kBareSubsongs: {
      CSilentopl opl;
      std::unique_ptr<CPlayer> player(CAdPlug::factory(context->path, &opl));
      if (!player) return false;
      context->subsongs += player->getsubsongs() > 1 ? player->getsubsongs() : 0;
      return true;
    }
  }
  return false;
}

}  // namespace

// The counted region.
extern "C" __attribute__((noinline)) bool opalsong_counted_work(Context* context, Work work) {
  return DoWork(context, work);
}

int main(int argc, char** argv) {
  if (argc < 5) return Usage(argv[0]);
  const std::string kind = argv[1];
  const std::string side = argv[2];
  if (side != "component" && side != "bare") return Usage(argv[0]);
  const bool bare = side == "bare";
  BenchHost host;
  Context context;
  context.path = argv[3];
  context.info = LeanTrackInfo(context.path);

  if (kind == "decode") {
    if (argc != 7) return Usage(argv[0]);
    const int core = std::atoi(argv[4]);
    const int rate = std::atoi(argv[5]);
    const unsigned long wanted = std::strtoul(argv[6], nullptr, 10);
    const bool opened = bare ? context.bare.Open(context.path, core, rate)
                             : context.component.Open(context.path, core, rate);
    if (!opened) {
      std::fprintf(stderr, "%s does not open\n", context.path.c_str());
      return 1;
    }
    const Work work = bare ? Work::kBareBlock : Work::kComponentBlock;
    uint64_t hash = kHashStart;
    unsigned long blocks = 0;
    while (blocks < wanted && opalsong_counted_work(&context, work)) {
      hash = HashSamples(bare ? context.bare.Samples() : context.component.Samples(),
                         kBareFramesPerBlock * 2, hash);
      ++blocks;
    }
    std::printf("%lu blocks, hash %016llx\n", blocks, static_cast<unsigned long long>(hash));
    return 0;
  }

  if (argc != 5 || (kind != "info" && kind != "subsongs")) return Usage(argv[0]);
  const unsigned long times = std::strtoul(argv[4], nullptr, 10);
  const Work work = kind == "info" ? (bare ? Work::kBareInfo : Work::kComponentInfo)
                                   : (bare ? Work::kBareSubsongs : Work::kComponentSubsongs);
  // Once uncounted first, so that the process's one-time costs (binding AdPlug's and the
  // platform's symbols on first call, first allocations) stay out of the count.
  if (!DoWork(&context, work)) {
    std::fprintf(stderr, "%s: %s fails on %s\n", kind.c_str(), side.c_str(), context.path.c_str());
    return 1;
  }
  context.subsongs = 0;
  for (unsigned long i = 0; i < times; ++i) {
    if (!opalsong_counted_work(&context, work)) {
      std::fprintf(stderr, "%s: %s fails on %s\n", kind.c_str(), side.c_str(),
                   context.path.c_str());
      return 1;
    }
  }
  if (kind == "info") {
    std::printf("%lu opens, length %.3f s\n", times, context.info.length);
  } else {
    std::printf("%lu enumerations, %llu entries\n", times,
                static_cast<unsigned long long>(context.subsongs));
  }
  return 0;
}
