// Damaged files through `opalsong info` and `opalsong play`, one process each: those of the
// shared hostile folder and the repository's own AdPlug crash inputs (tests/data/adplug-crashes,
// each named with the extension it was found under). Every run either refuses the file with a
// message naming it or plays it: no crash, no sanitizer report, no hang, anywhere in the
// process, AdPlug included. Then `opalsong scan` over the shared folder must get through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "damaged_files.h"
#include "limited_run.h"
#include "program_run.h"
#include "support/test_host.h"

namespace {

// Seconds: a guard against hangs, far above any run's time (under 1 s on an idle machine,
// under the sanitizers too) and above what a machine busy with other work stretches that to.
constexpr double kTimeLimit = 30;

bool HasSanitizerReport(const std::string& err) {
  return err.find("ERROR: AddressSanitizer") != std::string::npos ||
         err.find("ERROR: LeakSanitizer") != std::string::npos ||
         err.find("runtime error:") != std::string::npos;
}

TEST(HostileFiles, InfoAndPlayRefuseOrPlayWithoutAnyFault) {
  std::string missing;
  const std::vector<std::filesystem::path> files = DamagedFiles(&missing);
  if (!missing.empty()) {
    ASSERT_FALSE(SharedFilesRequired())
        << "shared hostile folder not found in " << missing << " and OPALSONG_REQUIRE_CORPUS=1";
    std::printf("hostile: shared folder not found in %s; only the repository's files\n",
                missing.c_str());
  }
  if (files.empty()) GTEST_SKIP() << "no damaged files to read";

  ProgramSandbox claims;
  const RunResult claimed = claims.Run(ClaimEveryExtension());
  ASSERT_EQ(claimed.status, 0) << claimed.err;

  int refused = 0, played = 0;
  double slowest = 0;
  for (const auto& file : files) {
    const std::string name = file.filename();
    for (const std::string command : {"info", "play"}) {
      ProgramSandbox sandbox;
      std::vector<std::string> args = {OPALSONG_EXE, "--config", claims.SettingsPath(), command,
                                       file.string()};
      if (command == "play") args.insert(args.end(), {"--seconds", "5", "-o", "out.wav"});
      const LimitedRun run = RunWithLimit(
          args, sandbox.Work(), {"TMPDIR=" + sandbox.Tmp(), "HOME=" + sandbox.Work()}, kTimeLimit);
      const char* outcome = run.timed_out                 ? "hang"
                            : HasSanitizerReport(run.err) ? "sanitizer report"
                            : run.signal != 0             ? "crash"
                            : run.status == 0             ? "played"
                            : run.status == 1             ? "refused"
                                                          : "unexpected status";
      std::printf("hostile: %-44s %-4s %-8s %.3f s\n", name.c_str(), command.c_str(), outcome,
                  run.seconds);
      slowest = std::max(slowest, run.seconds);
      const std::string what = name + " " + command + ": ";
      EXPECT_FALSE(run.timed_out) << what << "no answer in " << kTimeLimit << " s\n"
                                  << run.hung_stack;
      EXPECT_FALSE(HasSanitizerReport(run.err)) << what << run.err;
      EXPECT_EQ(run.signal, 0) << what << run.err;
      if (run.status == 1) {
        ++refused;
        EXPECT_NE(run.err.find("opalsong: " + file.string() + ": "), std::string::npos)
            << what << "no clear message: " << run.err;
      } else {
        EXPECT_EQ(run.status, 0) << what << run.err;
        ++played;
        if (command == "play") {  // a WAV file with audio: one of nothing is refused
          const std::string wav = LocalFileBytes(sandbox.Work() + "/out.wav");
          EXPECT_TRUE(wav.size() > 44 && wav.compare(0, 4, "RIFF") == 0) << what << "no audio";
        }
      }
      EXPECT_TRUE(sandbox.TmpEntries().empty()) << what << "left files";
    }
  }
  std::printf("hostile: %zu files, %d runs refused, %d played, slowest %.3f s\n", files.size(),
              refused, played, slowest);
}

TEST(HostileFiles, ScanSurvivesThemAll) {
  OPALSONG_HOSTILE_FILE(readme, "README.md");
  const size_t files = FilesIn(std::filesystem::path(readme).parent_path()).size();
  ProgramSandbox sandbox;
  const std::string folder = std::filesystem::path(readme).parent_path();
  const RunResult run = sandbox.Run({"scan", folder, "-o", "hostile.m3u8", "--timeout", "10"});
  // Written without the files AdPlug refuses, which the status says.
  ASSERT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("entries are not in the playlist (unreadable or timed out)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Scanned " + std::to_string(files) + " files"), std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::exists(sandbox.Work() + "/hostile.m3u8"));
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

// A timer word of 1 ticks the song at 1193182 Hz. Its length walk stops after 2^20 ticks,
// 0.88 s of song; walking on to the ten minutes (or until the sum stops growing, at 16.4 s)
// took over a second, and many times that under the sanitizers.
TEST(HostileFiles, SongLengthWalkStopsAtItsTickBound) {
  ProgramSandbox sandbox;
  const RunResult run = sandbox.Run(
      {"info", OPALSONG_SOURCE_DIR "/tests/data/adplug-crashes/lds-0076-timer-word-1.lds"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("length: 0.881 s"), std::string::npos) << run.out;
}

// One worker holds the file it reads and the next one: when a loader crashes the worker on the
// first, the second goes whole to a new worker and is read. The crash is preloaded, since no
// damaged file crashes AdPlug any more.
TEST(HostileFiles, ScanReadsTheFileQueuedBehindOneThatCrashedItsWorker) {
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  OPALSONG_CORPUS_FILE(hsc, "SMKEREM.HSC");
  ProgramSandbox sandbox;
  const std::string folder = sandbox.Work() + "/songs";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(hsc, folder + "/a-crash.hsc");
  std::filesystem::copy_file(vib, folder + "/b-queued.d00");
  std::filesystem::copy_file(hsc, folder + "/c-later.hsc");
  const LimitedRun run = RunWithLimit(
      {OPALSONG_EXE, "--config", sandbox.SettingsPath(), "scan", folder, "--jobs", "1", "-o",
       "songs.m3u8"},
      sandbox.Work(),
      ShimEnvironment(sandbox, OPALSONG_CRASH_SHIM, {"OPALSONG_CRASH_ON_OPEN=/a-crash."}), 60);
  ASSERT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find(folder + "/a-crash.hsc: unreadable"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 of 3 entries are not in the playlist"), std::string::npos) << run.err;
  const std::string playlist = LocalFileBytes(sandbox.Work() + "/songs.m3u8");
  EXPECT_EQ(playlist.find("a-crash.hsc"), std::string::npos) << playlist;
  const size_t queued = playlist.find("\n" + folder + "/b-queued.d00\n");
  const size_t later = playlist.find("\n" + folder + "/c-later.hsc\n");
  EXPECT_NE(queued, std::string::npos) << playlist;
  EXPECT_NE(later, std::string::npos) << playlist;
  EXPECT_LT(queued, later) << playlist;
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

// An entry that times out (a preloaded library makes AdPlug's open of it wait for ever, where
// "--timeout 0.001" would race a busy machine): the playlist is written with the other
// entries, and the last line and the status (3) say that one is missing.
TEST(HostileFiles, AScanWithAnEntryThatTimesOutWritesTheRestAndSaysSo) {
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  ProgramSandbox sandbox;
  const std::string folder = sandbox.Work() + "/songs";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(vib, folder + "/a-hangs.d00");
  std::filesystem::copy_file(vib, folder + "/b.d00");
  const LimitedRun run = RunWithLimit(
      {OPALSONG_EXE, "--config", sandbox.SettingsPath(), "scan", folder, "--timeout", "0.5", "-o",
       "songs.m3u8"},
      sandbox.Work(),
      ShimEnvironment(sandbox, OPALSONG_HANG_SHIM, {"OPALSONG_HANG_ON=/a-hangs.d00"}), 60);
  ASSERT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find(folder + "/a-hangs.d00: unreadable: no answer within 0.5 s"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("opalsong: 1 of 2 entries are not in the playlist (unreadable or timed "
                         "out)\n"),
            std::string::npos)
      << run.err;
  const std::string playlist = LocalFileBytes(sandbox.Work() + "/songs.m3u8");
  EXPECT_EQ(playlist.find("a-hangs.d00"), std::string::npos) << playlist;
  EXPECT_NE(playlist.find("\n" + folder + "/b.d00\n"), std::string::npos) << playlist;
}

}  // namespace
