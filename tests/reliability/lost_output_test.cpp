// Output that does not reach its place is never reported as success. Standard output on a full
// disk (/dev/full) or closed (">&-"): every command that prints ends with one line that says
// so, and exit 1. Files cut short by a limit on file sizes, as a full disk cuts them: the run
// fails and says why, the old file stays as it was and nothing is left beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "limited_run.h"
#include "program_run.h"
#include "support/test_host.h"

namespace {

size_t LinesWith(const std::string& text, const std::string& part) {
  size_t lines = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines += line.find(part) != std::string::npos;
  return lines;
}

TEST(LostOutput, StandardOutputThatTakesNothingFailsEveryCommandWithOneLine) {
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  const std::string corpus = std::filesystem::path(vib).parent_path();
  ProgramSandbox sandbox;
  const std::vector<std::vector<std::string>> commands = {
      {"scan", corpus},
      {"list", corpus},
      {"info", vib, "--json"},
      {"info", vib},
      {"prefs"},
      {"prefs", "--json"},
      {"--help"},
      {"scan", "--help"},
      {"--version"},
      {"play", vib, "-o", "-", "--seconds", "1"},
  };
  struct Output {
    ProgramSandbox::Stdout where;
    const char* reason;
  };
  for (const Output& output : {Output{ProgramSandbox::Stdout::kFull, "No space left on device"},
                               Output{ProgramSandbox::Stdout::kClosed, "Bad file descriptor"}}) {
    for (const std::vector<std::string>& args : commands) {
      std::string what;
      for (const std::string& arg : args) what += arg + " ";
      what += output.where == ProgramSandbox::Stdout::kFull ? "> /dev/full" : ">&-";
      const RunResult run = sandbox.Run(args, output.where);
      EXPECT_EQ(run.status, 1) << what << ": " << run.err;
      // play writes its audio itself and names standard output; everything else is
      // reported once, when the program ends.
      const std::string line = args[0] == "play"
                                   ? std::string("opalsong: cannot write to standard output: ")
                                   : std::string("opalsong: write error: ");
      EXPECT_NE(run.err.find(line + output.reason + "\n"), std::string::npos)
          << what << ": " << run.err;
      EXPECT_EQ(LinesWith(run.err, output.reason), 1u) << what << ": " << run.err;
      EXPECT_EQ(run.err.find("Scanned"), std::string::npos) << what << ": a summary of lost output";
    }
  }
  // Nothing printed, nothing lost: a closed standard output is no error by itself.
  const RunResult quiet = sandbox.Run({"-q", "play", vib, "--seconds", "1", "-o", "quiet.wav"},
                                      ProgramSandbox::Stdout::kClosed);
  EXPECT_EQ(quiet.status, 0) << quiet.err;
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename());
  return names;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each output is written once whole, which gives its size, and again under a limit of one
// byte less: the last write fails, wherever the writer makes it (FLAC's last frames come when
// libsndfile closes the file, after every sample was handed over). The settings store, of one
// size whatever it holds, is first written with other settings.
TEST(LostOutput, AFileCutShortFailsTheRunAndLeavesTheOldOneAlone) {
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  struct Case {
    const char* what;
    std::vector<std::string> args;  // written whole, then again cut short
    const char* output;
    std::vector<std::string> before;  // writes the old file instead, when the same run cannot
  };
  const std::vector<std::string> same;
  const Case cases[] = {
      {"a FLAC file", {"play", vib, "--seconds", "3", "-o", "x.flac"}, "x.flac", same},
      {"a WAV file", {"play", vib, "--seconds", "3", "-o", "x.wav"}, "x.wav", same},
      {"a playlist", {"scan", vib, "-o", "x.m3u8"}, "x.m3u8", same},
      {"the settings store",
       {"prefs", "--rate", "22050"},
       "settings.bin",
       {"prefs", "--rate", "44100"}},
      {"the page's drawing", {"prefs", "--render", "page.svg"}, "page.svg", same},
  };
  // A write past the limit fails with EFBIG instead of ending the process.
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  for (const Case& c : cases) {
    ProgramSandbox sandbox;
    const std::string work = sandbox.Work();
    const std::string store = work + "/settings.bin";
    const std::vector<std::string> environment = {"TMPDIR=" + sandbox.Tmp(), "HOME=" + work};
    auto command = [&](const std::vector<std::string>& args) {
      std::vector<std::string> line = {OPALSONG_EXE, "--config", store};
      line.insert(line.end(), args.begin(), args.end());
      return line;
    };
    const LimitedRun whole =
        RunWithLimit(command(c.before.empty() ? c.args : c.before), work, environment, 60);
    ASSERT_EQ(whole.status, 0) << c.what << ": " << whole.err;
    const std::string output = work + "/" + c.output;
    const std::string old = LocalFileBytes(output);
    ASSERT_FALSE(old.empty()) << c.what;
    const ino_t old_inode = InodeOf(output);
    const std::set<std::string> names = NamesIn(work);

    std::vector<std::string> limited = {"/usr/bin/prlimit",
                                        "--fsize=" + std::to_string(old.size() - 1)};
    const std::vector<std::string> args = command(c.args);
    limited.insert(limited.end(), args.begin(), args.end());
    const LimitedRun cut = RunWithLimit(limited, work, environment, 60);
    EXPECT_EQ(cut.status, 1) << c.what << ": " << cut.err;
    EXPECT_NE(cut.err.find("cannot write"), std::string::npos) << c.what << ": " << cut.err;
    EXPECT_NE(cut.err.find("File too large"), std::string::npos) << c.what << ": " << cut.err;
    EXPECT_TRUE(LocalFileBytes(output) == old) << c.what << ": the old file was changed";
    EXPECT_EQ(InodeOf(output), old_inode) << c.what << ": the old file was replaced";
    EXPECT_EQ(NamesIn(work), names) << c.what << ": a file was left beside it";
  }
  sigaction(SIGXFSZ, &previous, nullptr);
}

// Written over, a file keeps its permissions (a playlist shared with a group stays writable by
// it), through an unnamed new file and through the named one of a file system without them
// (the preloaded library makes the program believe it is on one); a new file gets the usual
// ones under the umask.
TEST(LostOutput, AFileWrittenOverKeepsItsPermissions) {
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  struct Case {
    const char* output;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"x.m3u8", {"scan", vib, "-o", "x.m3u8"}},
      {"x.flac", {"play", vib, "--seconds", "1", "-o", "x.flac"}},
      {"page.svg", {"prefs", "--render", "page.svg"}},
  };
  auto permissions = [](const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777;
  };
  const mode_t old_umask = umask(022);
  for (bool named : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.output) + (named ? ", named" : ", unnamed");
      ProgramSandbox sandbox;
      const std::string work = sandbox.Work();
      const std::string output = work + "/" + c.output;
      const std::vector<std::string> environment =
          named
              ? ShimEnvironment(sandbox, OPALSONG_INTERRUPT_SHIM,
                                {"OPALSONG_INTERRUPT_PATH=" + output, "OPALSONG_INTERRUPT_NAMED=1"})
              : std::vector<std::string>{"TMPDIR=" + sandbox.Tmp(), "HOME=" + work};
      std::vector<std::string> line = {OPALSONG_EXE, "--config", work + "/settings.bin"};
      line.insert(line.end(), c.args.begin(), c.args.end());
      const LimitedRun fresh = RunWithLimit(line, work, environment, 60);
      ASSERT_EQ(fresh.status, 0) << what << ": " << fresh.err;
      EXPECT_EQ(permissions(output), 0644u) << what << ": a new file";
      for (mode_t mode : {0664u, 0600u}) {
        ASSERT_EQ(chmod(output.c_str(), mode), 0);
        const LimitedRun over = RunWithLimit(line, work, environment, 60);
        ASSERT_EQ(over.status, 0) << what << ": " << over.err;
        EXPECT_EQ(permissions(output), mode)
            << what << " written over a file of mode 0" << std::oct << mode;
      }
    }
  }
  umask(old_umask);
}

}  // namespace
