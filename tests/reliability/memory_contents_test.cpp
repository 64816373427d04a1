// What `opalsong` says of a song must come from the song alone, never from memory that nothing
// wrote: uninitialised bytes that AdPlug's loaders read turned into titles, lengths and
// instrument names that changed from one run to the next. The sanitizers do not see such reads,
// so two checks look for them, each in the build that can make it, over the repository's AdPlug
// crash inputs, the shared hostile files and the corpus songs (the extensions left unclaimed
// by default claimed too):
// - under AddressSanitizer, `info --json` run with the heap's new memory filled with 0, 190 and
//   then 255 prints the same, byte for byte, and ends the same;
// - without sanitizers, valgrind's memcheck finds no read of uninitialised memory (heap or
//   stack) in `info --json` or in a few seconds of `play`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "damaged_files.h"
#include "limited_run.h"
#include "program_run.h"
#include "support/test_host.h"

#if defined(__SANITIZE_ADDRESS__)
#define OPALSONG_ASAN 1
#elif defined(__SANITIZE_THREAD__)
#define OPALSONG_TSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OPALSONG_ASAN 1
#elif __has_feature(thread_sanitizer)
#define OPALSONG_TSAN 1
#endif
#endif

#if !defined(OPALSONG_TSAN)  // the thread build runs only the concurrency tests
namespace {

constexpr double kTimeLimit = 300;  // seconds for one run; a hang guard (valgrind is slow)

// The damaged files, then the corpus songs; fails the test (through `ok`) when a shared
// folder is missing and OPALSONG_REQUIRE_CORPUS=1.
std::vector<std::filesystem::path> SongsToRead(bool* ok) {
  *ok = true;
  std::string missing;
  std::vector<std::filesystem::path> files = DamagedFiles(&missing);
  const std::string corpus = SharedFilePath("corpus", "README.md");
  if (!corpus.empty()) {
    const auto songs = FilesIn(std::filesystem::path(corpus).parent_path());
    files.insert(files.end(), songs.begin(), songs.end());
  } else if (missing.empty()) {
    missing = SharedFilesRoot();
  }
  if (!missing.empty()) {
    std::printf("memory: shared folders not found in %s; only the repository's files\n",
                missing.c_str());
    if (SharedFilesRequired()) {
      ADD_FAILURE() << "shared folders not found in " << missing
                    << " and OPALSONG_REQUIRE_CORPUS=1";
      *ok = false;
    }
  }
  return files;
}

// Calls `work(i)` for every i below `count`, on as many threads as the machine has processors.
void ForEachInParallel(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) work(i);
    });
  }
  for (std::thread& thread : pool) thread.join();
}

// One run of opalsong with the claims of `settings`, in a sandbox of its own.
LimitedRun RunOpalsong(std::vector<std::string> prefix, const std::string& settings,
                       const std::vector<std::string>& command,
                       const std::vector<std::string>& environment) {
  ProgramSandbox sandbox;
  prefix.insert(prefix.end(), {OPALSONG_EXE, "--config", settings});
  prefix.insert(prefix.end(), command.begin(), command.end());
  std::vector<std::string> env = {"TMPDIR=" + sandbox.Tmp(), "HOME=" + sandbox.Work()};
  env.insert(env.end(), environment.begin(), environment.end());
  return RunWithLimit(prefix, sandbox.Work(), env, kTimeLimit);
}

std::string Outcome(const LimitedRun& run) {
  return "status " + std::to_string(run.status) + ", signal " + std::to_string(run.signal) +
         (run.timed_out ? ", timed out" : "") + "\n--- stdout\n" + run.out + "--- stderr\n" +
         run.err;
}

#if defined(OPALSONG_ASAN)

// The fill covers every buffer a loader allocates (the largest, a player's pattern tables, are
// about a megabyte; ASan's default fills only the first 4 KiB).
constexpr const char* kFillSize = "max_malloc_fill_size=268435456";

TEST(HeapFill, InfoIsTheSameWhateverTheHeapHeld) {
  bool ok = true;
  const std::vector<std::filesystem::path> files = SongsToRead(&ok);
  if (!ok) return;
  ProgramSandbox claims;
  const RunResult claimed = claims.Run(ClaimEveryExtension());
  ASSERT_EQ(claimed.status, 0) << claimed.err;

  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(given && *given ? given : "detect_leaks=1") + ":" +
                              kFillSize + ":malloc_fill_byte=";
  std::vector<std::string> differences(files.size());
  ForEachInParallel(files.size(), [&](size_t i) {
    const std::vector<std::string> info = {"info", "--json", files[i].string()};
    const LimitedRun first =
        RunOpalsong({}, claims.SettingsPath(), info, {"ASAN_OPTIONS=" + options + "0"});
    for (const char* fill : {"190", "255"}) {
      const LimitedRun other =
          RunOpalsong({}, claims.SettingsPath(), info, {"ASAN_OPTIONS=" + options + fill});
      if (Outcome(other) != Outcome(first)) {
        differences[i] = files[i].filename().string() + ": with the heap filled with 0:\n" +
                         Outcome(first) + "\nwith " + fill + ":\n" + Outcome(other);
        return;
      }
    }
  });
  size_t differing = 0;
  for (const std::string& difference : differences) {
    if (difference.empty()) continue;
    ++differing;
    ADD_FAILURE() << difference;
  }
  std::printf("heap fill: %zu files, %zu answer differently with the heap's contents\n",
              files.size(), differing);
}

#else

TEST(Memcheck, InfoAndPlayReadNoUninitialisedMemory) {
  const char* valgrind = "/usr/bin/valgrind";
  ASSERT_EQ(access(valgrind, X_OK), 0) << valgrind << " not found (scripts/common.sh installs it)";
  bool ok = true;
  const std::vector<std::filesystem::path> files = SongsToRead(&ok);
  if (!ok) return;
  ProgramSandbox claims;
  const RunResult claimed = claims.Run(ClaimEveryExtension());
  ASSERT_EQ(claimed.status, 0) << claimed.err;

  const std::vector<std::string> commands[] = {{"info", "--json"},
                                               {"play", "--seconds", "3", "-o", "out.wav"}};
  std::vector<std::string> reports(files.size() * 2);
  ForEachInParallel(reports.size(), [&](size_t i) {
    std::vector<std::string> command = commands[i % 2];
    command.insert(command.begin() + 1, files[i / 2].string());
    // Exit status 99 is valgrind's when it found an error; the log file holds only its reports.
    char log[] = "/tmp/opalsong-memcheck-XXXXXX";
    const int fd = mkstemp(log);
    if (fd < 0) {
      reports[i] = "cannot make a log file";
      return;
    }
    close(fd);
    const LimitedRun run = RunOpalsong({valgrind, "-q", "--error-exitcode=99",
                                        "--track-origins=yes", std::string("--log-file=") + log},
                                       claims.SettingsPath(), command, {});
    const std::string report = LocalFileBytes(log);
    unlink(log);
    if (run.status == 99 || run.signal != 0 || run.timed_out || !report.empty()) {
      reports[i] = files[i / 2].filename().string() + " " + command[0] + ": " + Outcome(run) +
                   "\n--- valgrind\n" + report;
    }
  });
  size_t failed = 0;
  for (const std::string& report : reports) {
    if (report.empty()) continue;
    ++failed;
    ADD_FAILURE() << report;
  }
  std::printf("memcheck: %zu files, %zu of %zu runs with errors\n", files.size(), failed,
              reports.size());
}

#endif

}  // namespace
#endif
