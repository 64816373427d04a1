// The scan's workers in their sandbox, as a user's scan meets it: a worker taken over by a
// hostile file is refused by the kernel when it reaches out (preloaded into the worker, the
// escape shim plays the taken-over loader), and its file is reported unreadable while the scan
// goes on; songs with companions, in archives and behind links scan as they do unconfined; a
// kernel without Landlock or seccomp (the old-kernel shim plays one) is named once and the scan
// runs. On a kernel that really lacks either, the refusals it would give are replaced by checks
// of that warning, and the output says so.
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "limited_run.h"
#include "program_run.h"
#include "support/test_host.h"
#include "test_files.h"

namespace {

constexpr double kTimeLimit = 60;  // seconds; a hang guard

// What this machine's kernel offers, found as the kernel's documentation says.
bool KernelHasLandlock() {
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}
bool KernelHasSeccomp() {
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr) != 0 && errno == EFAULT;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The warning a scan gives once when the kernel lacks `landlock` or `seccomp` or both.
std::string MissingWarning(bool landlock, bool seccomp) {
  const std::string start = "opalsong: warning: this kernel offers ";
  if (!landlock && !seccomp) return start + "neither Landlock nor seccomp";
  return start + (landlock ? "no seccomp" : "no Landlock");
}

LimitedRun RunOpalsong(const ProgramSandbox& sandbox, std::vector<std::string> args,
                       const std::vector<std::string>& environment) {
  args.insert(args.begin(), {OPALSONG_EXE, "--config", sandbox.SettingsPath()});
  return RunWithLimit(args, sandbox.Work(), environment, kTimeLimit);
}

struct EscapeCase {
  const char* act;      // OPALSONG_ESCAPE_ACT; WORK stands for the run's own folder
  const char* guard;    // what refuses it: "landlock", "seccomp" or "limit" (always there)
  const char* refusal;  // on stderr when refused
};

TEST(ScanSandbox, AWorkerThatReachesOutIsRefusedAndItsFileReportedUnreadable) {
  OPALSONG_CORPUS_FILE(hsc, "SMKEREM.HSC");
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  const bool landlock = KernelHasLandlock(), seccomp = KernelHasSeccomp();
  std::printf("sandbox: this kernel offers Landlock: %s, seccomp: %s\n", landlock ? "yes" : "no",
              seccomp ? "yes" : "no");
  const EscapeCase cases[] = {
      {"create:WORK/escaped", "landlock", "refused (Permission denied)"},
      {"create:WORK/songs/beside-the-songs", "landlock", "refused (Permission denied)"},
      {"read:WORK/secret", "landlock", "refused (Permission denied)"},
      {"socket", "seccomp", "was stopped by its sandbox (a forbidden system call)"},
      {"exec", "seccomp", "was stopped by its sandbox (a forbidden system call)"},
      {"allocate", "limit", "refused (Cannot allocate memory)"},
  };
  for (const EscapeCase& c : cases) {
    ProgramSandbox sandbox;
    const std::string work = sandbox.Work(), folder = work + "/songs";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(hsc, folder + "/a-escape.hsc");
    std::filesystem::copy_file(vib, folder + "/b-kept.d00");
    ASSERT_TRUE(WriteLocalFile(work + "/secret", "the user's own"));
    std::string act = c.act;
    if (act.find("WORK") != std::string::npos) act.replace(act.find("WORK"), 4, work);
    const std::string what = std::string(c.act) + ": ";

    const std::string guard = c.guard;
    const bool guarded = guard == "limit" || (guard == "landlock" ? landlock : seccomp);
    const LimitedRun run = RunOpalsong(
        sandbox, {"scan", folder, "--jobs", "1", "-o", "songs.m3u8"},
        ShimEnvironment(sandbox, OPALSONG_ESCAPE_SHIM,
                        {"OPALSONG_ESCAPE_ON_OPEN=/a-escape.", "OPALSONG_ESCAPE_ACT=" + act}));
    // The playlist is written either way; without the refused file the status says so (3).
    ASSERT_EQ(run.status, guarded ? 3 : 0) << what << run.err;
    const std::string playlist = LocalFileBytes(work + "/songs.m3u8");
    EXPECT_NE(playlist.find("\n" + folder + "/b-kept.d00\n"), std::string::npos)
        << what << playlist;
    EXPECT_TRUE(sandbox.TmpEntries().empty()) << what;

    if (!guarded) {
      std::printf("sandbox: no %s in this kernel: its warning checked in place of %s\n", c.guard,
                  c.act);
      EXPECT_EQ(Count(run.err, MissingWarning(landlock, seccomp)), 1u) << what << run.err;
      continue;
    }
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << what << run.err;
    EXPECT_EQ(run.err.find("escape: " + act + ": done"), std::string::npos) << what << run.err;
    EXPECT_NE(run.err.find(folder + "/a-escape.hsc: unreadable"), std::string::npos)
        << what << run.err;
    EXPECT_EQ(playlist.find("a-escape.hsc"), std::string::npos) << what << playlist;
    if (act.rfind("create:", 0) == 0) {
      EXPECT_FALSE(LocalFileExists(act.substr(7))) << what;
    }
  }
}

// The corpus's songs, their companions beside them (.ksm, .sci, .rol), a zip of songs with
// companions, a song given alone beside its companion, and a song reached through a link from
// a folder of links: the playlist is the one an unconfined scan writes (the old-kernel shim
// leaves the workers unconfined).
TEST(ScanSandbox, EverySongScansToThePlaylistOfAnUnconfinedScan) {
  OPALSONG_CORPUS_FILE(readme, "README.md");
  const std::filesystem::path corpus = std::filesystem::path(readme).parent_path();
  ProgramSandbox sandbox;
  const std::string work = sandbox.Work();
  std::filesystem::copy(corpus, work + "/songs");
  std::vector<std::pair<std::string, std::string>> members;
  for (const char* name :
       {"BEGIN.KSM", "insts.dat", "ice_thnk.sci", "icepatch.003", "SMKEREM.HSC", "VIB_VOL3.D00"})
    members.emplace_back(name, LocalFileBytes((corpus / name).string()));
  ASSERT_TRUE(WriteZip(work + "/songs.zip", members));
  std::filesystem::create_directories(work + "/alone");
  std::filesystem::copy_file(corpus / "BEGIN.KSM", work + "/alone/BEGIN.KSM");
  std::filesystem::copy_file(corpus / "insts.dat", work + "/alone/insts.dat");
  std::filesystem::create_directories(work + "/elsewhere");
  std::filesystem::create_directories(work + "/links");
  std::filesystem::copy_file(corpus / "dro_v2.dro", work + "/elsewhere/dro_v2.dro");
  std::filesystem::create_symlink(work + "/elsewhere/dro_v2.dro", work + "/links/linked.dro");

  std::vector<std::string> confined = {"scan", work + "/songs", work + "/songs.zip",
                                       work + "/alone/BEGIN.KSM", work + "/links"};
  confined.insert(confined.end(), {"--jobs", "3", "-o"});
  std::vector<std::string> unconfined = confined;
  confined.push_back("confined.m3u8");
  unconfined.push_back("unconfined.m3u8");
  const LimitedRun with = RunOpalsong(sandbox, confined, {"TMPDIR=" + sandbox.Tmp()});
  const LimitedRun without =
      RunOpalsong(sandbox, unconfined,
                  ShimEnvironment(sandbox, OPALSONG_OLD_KERNEL_SHIM,
                                  {"OPALSONG_KERNEL_LACKS=landlock,seccomp"}));
  ASSERT_EQ(with.status, 0) << with.err;
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_NE(with.err.find(" 0 unreadable"), std::string::npos) << with.err;
  EXPECT_NE(without.err.find(MissingWarning(false, false)), std::string::npos) << without.err;
  if (KernelHasLandlock() && KernelHasSeccomp()) {
    EXPECT_EQ(with.err.find("warning"), std::string::npos) << with.err;
  }
  const std::string playlist = LocalFileBytes(work + "/confined.m3u8");
  EXPECT_EQ(playlist, LocalFileBytes(work + "/unconfined.m3u8"));
  for (const std::string entry :
       {"/songs/BEGIN.KSM", "/songs/ice_thnk.sci", "/songs/HIP_D.ROL", "/songs.zip|BEGIN.KSM",
        "/songs.zip|ice_thnk.sci", "/alone/BEGIN.KSM", "/links/linked.dro"})
    EXPECT_NE(playlist.find(work + entry + "\n"), std::string::npos) << entry << "\n" << playlist;
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

TEST(ScanSandbox, AKernelWithoutLandlockOrSeccompIsNamedOnceAndTheScanRuns) {
  OPALSONG_CORPUS_FILE(readme, "README.md");
  const std::string corpus = std::filesystem::path(readme).parent_path();
  for (const std::string lacks : {"landlock", "seccomp", "landlock,seccomp"}) {
    const bool landlock = lacks.find("landlock") == std::string::npos && KernelHasLandlock();
    const bool seccomp = lacks.find("seccomp") == std::string::npos && KernelHasSeccomp();
    ProgramSandbox sandbox;
    const std::vector<std::string> environment =
        ShimEnvironment(sandbox, OPALSONG_OLD_KERNEL_SHIM, {"OPALSONG_KERNEL_LACKS=" + lacks});
    const LimitedRun run =
        RunOpalsong(sandbox, {"scan", corpus, "--jobs", "4", "-o", "songs.m3u8"}, environment);
    ASSERT_EQ(run.status, 0) << lacks << ": " << run.err;
    EXPECT_EQ(Count(run.err, "warning:"), 1u) << lacks << ": " << run.err;
    EXPECT_EQ(Count(run.err, MissingWarning(landlock, seccomp)), 1u) << lacks << ": " << run.err;
    EXPECT_NE(run.err.find(" 0 unreadable"), std::string::npos) << lacks << ": " << run.err;

    const std::string version_file = sandbox.Work() + "/version.txt";
    const LimitedRun version =
        RunWithLimit({"/bin/sh", "-c", "exec \"$0\" --version >\"$1\"", OPALSONG_EXE, version_file},
                     sandbox.Work(), environment, kTimeLimit);
    ASSERT_EQ(version.status, 0) << version.err;
    const std::string said = LocalFileBytes(version_file);
    const char* expected = landlock && seccomp ? "and seccomp"
                           : landlock          ? "only (no seccomp in this kernel)"
                           : seccomp           ? "seccomp only (no Landlock in this kernel)"
                                     : "none (neither Landlock nor seccomp in this kernel)";
    const std::string line =
        std::string("sandbox of the list and scan readers: ") + (landlock ? "Landlock ABI " : "");
    EXPECT_NE(said.find(line), std::string::npos) << lacks << ": " << said;
    EXPECT_NE(said.find(expected), std::string::npos) << lacks << ": " << said;
  }
}

}  // namespace
