// Shared pieces of the benchmark programs.
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "decoder/adlib_input.h"
#include "settings/integer_setting.h"

// Finds songs, drives the component's decoder and turns benchmark timings into component-to-bare
// ratios. RunPairedBenchmarks adds default flags and runs what was registered; the reporter
// collects times by benchmark name as runs arrive, and matches the two sides only in Finalize,
// since interleaving can deliver them in any order. ComponentDecoder must be opened successfully
// before blocks are asked for, and its samples belong to the component.
const std::vector<BenchSong> kClaimedSongs = {
    {"SMKEREM.HSC", "18.2"},  {"PLAYMUS1.SNG", "70"}, {"WONDERIN.WLF", "700"},
    {"MARIO.A2M", "50"},      {"TU_BLESS.AMD", "50"}, {"VIB_VOL3.D00", "70"},
    {"BEGIN.KSM", "240"},     {"SNDTRACK.CMF", "96"}, {"ice_thnk.sci", "123"},
    {"DTM-TRK1.DTM", "18.2"}, {"ALLOYRUN.RAD", "50"}, {"inc.raw", "18.207"},
    {"flash.xad", "17.5"},    {"HIP_D.ROL", "8"},     {"CHILD1.XSM", "5"},
    {"dro_v2.dro", "1000"},
};

std::string CorpusPath(const char* file) {
  const char* root = std::getenv("OPALSONG_SHARED_DIR");
  std::string path = std::string(root && *root ? root : OPALSONG_SHARED_DIR) + "/corpus/" + file;
  // A missing or unreadable file gives the empty text, which the benchmarks turn into a skipped
  // run.
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

const char* CoreName(int core) { return core == kMameCore ? "mame" : "ken"; }

void LeanTrackInfo::AddMeta(const char* name, const char* value) {
  ++fields;
  bytes += std::strlen(name) + std::strlen(value);
}

void LeanTrackInfo::SetInfo(const char* name, const char* value) {
  ++fields;
  bytes += std::strlen(name) + std::strlen(value);
}

bool ComponentDecoder::Open(const std::string& path, int core, int rate) {
  Close();
  // Both settings are global and must be in place before the decoder is created; they keep these
  // values after Close.
  FrequencySetting.value = rate;
  Opl2CoreSetting.value = core;
  input_ = CreateAdlibInput();
  if (!input_) return false;
  LeanTrackInfo info(path);
  return input_->OpenTrack(nullptr, &info, kOpenDecode);
}

void ComponentDecoder::Close() {
  if (input_) input_->ReleaseReference();
  input_ = nullptr;
  // The pointer refers to a buffer obtained from the released decoder, so it must not outlive it.
  samples_ = nullptr;
}

int32_t ComponentDecoder::Block() {
  void* buffer = nullptr;
  int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  const int32_t result = input_->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels);
  // At the end or on failure the pointer keeps its earlier value, so callers check the result
  // before using Samples().
  if (result > 0) samples_ = static_cast<const short*>(buffer);
  return result;
}

// Takes the running hash and returns the new one, so blocks chain: start with kHashStart and pass
// each result to the next call. `count` is in samples, not frames: a stereo block of 8192 frames
// is 16384 samples, or 32768 bytes hashed.
uint64_t HashSamples(const short* samples, uint32_t count, uint64_t hash) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(samples);
  for (size_t i = 0; i < count * sizeof(short); ++i) {
    hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  return hash;
}

namespace {

// Sorts its own copy, leaving the caller's order alone. The list must not be empty. An even count
// averages the middle two: 1, 2, 3, 10 gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The console table as usual, then the ratios of the pairs.
class PairingReporter final : public benchmark::ConsoleReporter {
 public:
  PairingReporter(const char* bare_side, double target)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None),
        bare_side_(bare_side),
        target_(target) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failed_.push_back(run.run_name.function_name);
        continue;
      }
      // Adjusted times are per iteration in the run's own unit; dividing by the multiplier gives
      // seconds, so 250 microseconds becomes 250 / 1e6 = 0.00025. Both sides of a ratio then agree
      // even if their units differ.
      const double scale = benchmark::GetTimeUnitMultiplier(run.time_unit);
      Times& times = times_[run.run_name.function_name];
      times.family = run.family_index;
      times.repetitions = run.repetitions;
      if (run.run_type == Run::RT_Iteration) {
        times.cpu.push_back(run.GetAdjustedCPUTime() / scale);
        times.real.push_back(run.GetAdjustedRealTime() / scale);
      } else if (run.aggregate_name == "median") {
        times.median_cpu = run.GetAdjustedCPUTime() / scale;
        times.median_real = run.GetAdjustedRealTime() / scale;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    std::printf("\nratio = component / %s (medians; CPU time of the benchmark thread, wall time)\n",
                bare_side_.c_str());
    std::printf("%-48s %8s %8s %6s  %s\n", "pair", "cpu", "wall", "runs", "target");
    const std::string suffix = "/component";
    // In the order of registration, whatever order the interleaving ran them in.
    std::vector<std::pair<int64_t, std::string>> order;
    for (const auto& entry : times_) order.emplace_back(entry.second.family, entry.first);
    std::sort(order.begin(), order.end());
    int missed = 0;
    for (const auto& entry : order) {
      const std::string& name = entry.second;
      // The length check comes first because the subtraction below is unsigned and would wrap for
      // a shorter name.
      if (name.size() < suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      // For example, "info/inc.raw/component" gives the key "info/inc.raw", whose partner is
      // "info/inc.raw/load+songlength" when that is the bare side.
      const std::string key = name.substr(0, name.size() - suffix.size());
      auto bare = times_.find(key + "/" + bare_side_);
      // A component run whose bare side was filtered out or failed gets no ratio line.
      if (bare == times_.end()) continue;
      const Times& mine = times_[name];
      const double cpu = mine.Cpu() / bare->second.Cpu();
      const double real = mine.Real() / bare->second.Real();
      if (target_ <= 0) {
        std::printf("%-48s %8.4f %8.4f %6lld  none\n", key.c_str(), cpu, real,
                    static_cast<long long>(mine.repetitions));
        continue;
      }
      // Only the CPU ratio is judged; wall time is printed for information. With a target of 1.05,
      // 1.04 is met and 1.06 is missed.
      const bool met = cpu <= target_;
      if (!met) ++missed;
      std::printf("%-48s %8.4f %8.4f %6lld  <= %.2f %s\n", key.c_str(), cpu, real,
                  static_cast<long long>(mine.repetitions), target_, met ? "met" : "MISSED");
    }
    for (const std::string& name : failed_) std::printf("%-48s skipped or failed\n", name.c_str());
    if (target_ > 0) std::printf("pairs over the target: %d\n", missed);
    std::fflush(stdout);
  }

 private:
  struct Times {
    std::vector<double> cpu, real;
    // Negative means no median aggregate has arrived, as with a single repetition; Cpu() and
    // Real() then work out the median from the individual runs.
    double median_cpu = -1, median_real = -1;
    int64_t family = 0;
    int64_t repetitions = 1;
    double Cpu() const { return median_cpu >= 0 ? median_cpu : Median(cpu); }
    double Real() const { return median_real >= 0 ? median_real : Median(real); }
  };
  std::string bare_side_;
  double target_;
  std::map<std::string, Times> times_;
  std::vector<std::string> failed_;
};

}  // namespace

int RunPairedBenchmarks(int argc, char** argv, const char* bare_side, double target) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitions_given = false, min_time_given = false;
  for (int i = 1; i < argc; ++i) {
    // The lengths cover just the flag names, so any "=value" after them matches.
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitions_given = true;
    if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) min_time_given = true;
  }
  // Many short repetitions: on a shared machine the medians of many alternating short runs
  // agree far better than a few long ones.
  static char repetitions[] = "--benchmark_repetitions=20";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  static char min_time[] = "--benchmark_min_time=0.1";
  if (!repetitions_given) {
    // The defaults go right after the program name, ahead of the user's flags, so a user's own
    // setting for the same flag is parsed later and wins.
    args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
    if (!min_time_given) args.insert(args.begin() + 1, min_time);
  }
  int count = static_cast<int>(args.size());
  // Initialize removes the flags it knows and lowers `count`, so whatever is left is unrecognized
  // and ends the run with 1.
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  PairingReporter reporter(bare_side, target);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Missed targets and failed benchmarks show only in the printed report; the exit code stays 0.
  return 0;
}
