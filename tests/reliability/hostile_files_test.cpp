// Every damaged file of the shared hostile folder through `opalsong info` and `opalsong
// play`, one process each, classified as refused, played or a fault (a crash, a sanitizer
// report or a hang past the time limit). In a sanitizer build a fault's report shows where it
// happened, and gdb (when the machine has it) where a hung run was: the first frame outside
// the sanitizer runtime and the C and C++ runtimes must lie in AdPlug (or libbinio), never in
// our code. Then `opalsong scan` over the whole folder must survive them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "limited_run.h"
#include "program_run.h"
#include "support/test_host.h"

namespace {

constexpr double kTimeLimit = 10;  // seconds; every hostile run that ends takes well under one

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

struct Outcome {
  std::string kind;   // "refused", "played", "fault" or "hang"
  std::string where;  // for a fault: "AdPlug", "ours" or "unknown" (no report)
  std::string frame;  // the frame that decided `where`
};

bool IsRuntimeFrame(const std::string& frame) {
  for (const char* runtime : {"libasan", "libubsan", "liblsan", "libclang_rt", "sanitizer_common",
                              "/libc.so", "libstdc++", "libgcc_s", "__interceptor_", "__asan_"}) {
    if (frame.find(runtime) != std::string::npos) return true;
  }
  return false;
}

// AdPlug and libbinio are compiled into the component from the sources laid out in _deps/.
bool IsAdPlugFrame(const std::string& frame) {
  return frame.find("/_deps/adplug/") != std::string::npos ||
         frame.find("/_deps/libbinio/") != std::string::npos;
}

// The frame text of a stack line ("#N 0x... in FRAME" from a sanitizer, "#N 0x... in FRAME"
// or "#N FRAME" from gdb), or the empty text for any other line.
std::string FrameOf(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  const size_t digits = line.find_first_not_of("0123456789", at + 1);
  if (digits == at + 1 || digits == std::string::npos || line[digits] != ' ') return "";
  at = line.find_first_not_of(' ', digits);
  if (at == std::string::npos) return "";
  if (line.compare(at, 2, "0x") == 0) {
    const size_t in = line.find(" in ", at);
    if (in == std::string::npos) return "";
    at = in + 4;
  }
  return line.substr(at);
}

// The first frame of code in a stack, past the runtimes.
std::string FirstCodeFrame(const std::string& stack) {
  std::istringstream lines(stack);
  for (std::string line; std::getline(lines, line);) {
    const std::string frame = FrameOf(line);
    if (!frame.empty() && !IsRuntimeFrame(frame)) return frame;
  }
  return "";
}

Outcome Placed(const char* kind, const std::string& frame) {
  if (frame.empty()) return {kind, "unknown", ""};
  return {kind, IsAdPlugFrame(frame) ? "AdPlug" : "ours", frame};
}

// Reads a sanitizer report on stderr: UndefinedBehaviorSanitizer names a source line, the
// others a stack whose first frame of code decides.
Outcome ClassifyFault(const std::string& err) {
  const size_t undefined = err.find(": runtime error");
  if (undefined != std::string::npos) {
    const size_t line_start = err.rfind('\n', undefined) + 1;  // 0 when on the first line
    const std::string line = err.substr(line_start, err.find('\n', undefined) - line_start);
    const bool ours = !IsAdPlugFrame(line) && line.compare(0, 12, "/usr/include") != 0;
    return {"fault", ours ? "ours" : "AdPlug", line};
  }
  return Placed("fault", FirstCodeFrame(err));
}

bool HasSanitizerReport(const std::string& err) {
  return err.find("ERROR: AddressSanitizer") != std::string::npos ||
         err.find("ERROR: LeakSanitizer") != std::string::npos ||
         err.find("runtime error:") != std::string::npos;
}

Outcome Classify(const LimitedRun& run) {
  if (run.timed_out) return Placed("hang", FirstCodeFrame(run.hung_stack));
  if (HasSanitizerReport(run.err)) return ClassifyFault(run.err);
  if (run.signal != 0) return {"fault", "unknown", ""};
  if (run.status == 0) return {"played", "", ""};
  return {"refused", "", ""};
}

std::vector<std::filesystem::path> HostileFiles(const std::string& readme) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(readme).parent_path())) {
    if (entry.path().filename() != "README.md") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(HostileFiles, InfoAndPlayRefuseOrPlayAndAnyFaultLiesInAdPlug) {
  OPALSONG_HOSTILE_FILE(readme, "README.md");
  std::map<std::string, int> tally;
  for (const auto& file : HostileFiles(readme)) {
    const std::string name = file.filename();
    for (const char* command : {"info", "play"}) {
      ProgramSandbox sandbox;
      std::vector<std::string> args = {OPALSONG_EXE, "--config", sandbox.SettingsPath(), command,
                                       file.string()};
      if (std::string(command) == "play") args.insert(args.end(), {"-o", "out.wav"});
      const LimitedRun run = RunWithLimit(
          args, sandbox.Work(), {"TMPDIR=" + sandbox.Tmp(), "HOME=" + sandbox.Work()}, kTimeLimit);
      const Outcome outcome = Classify(run);
      ++tally[std::string(command) + " " + outcome.kind + (outcome.where.empty() ? "" : " in ") +
              outcome.where];
      std::printf("hostile: %-16s %-4s %s%s%s\n", name.c_str(), command, outcome.kind.c_str(),
                  outcome.where.empty() ? "" : (" in " + outcome.where).c_str(),
                  outcome.frame.empty() ? "" : (": " + outcome.frame).c_str());

      if (outcome.kind == "fault" || outcome.kind == "hang") {
        if (outcome.where != "unknown") {
          EXPECT_EQ(outcome.where, "AdPlug") << name << " " << command << ": " << run.err;
        } else {
          // Without a report or a stack there is no telling where; only the files that
          // crash AdPlug itself may end this way.
          EXPECT_EQ(name.rfind("i-110_", 0), 0u) << name << " " << command << ": " << run.err;
        }
        continue;
      }
      if (outcome.kind == "refused") {
        EXPECT_EQ(run.status, 1) << name << " " << command;
        EXPECT_NE(run.err.find("opalsong: " + file.string() + ": "), std::string::npos)
            << name << " " << command << " gave no clear message: " << run.err;
      }
      EXPECT_TRUE(sandbox.TmpEntries().empty()) << name << " " << command << " left files";
    }
  }
  std::string summary;
  for (const auto& [what, count] : tally) summary += "; " + what + ": " + std::to_string(count);
  std::printf("hostile: %s build%s\n", kSanitizerBuild ? "sanitizer" : "normal", summary.c_str());
}

TEST(HostileFiles, ScanSurvivesThemAll) {
  OPALSONG_HOSTILE_FILE(readme, "README.md");
  const size_t files = HostileFiles(readme).size();
  ProgramSandbox sandbox;
  const std::string folder = std::filesystem::path(readme).parent_path();
  const RunResult run = sandbox.Run({"scan", folder, "-o", "hostile.m3u8", "--timeout", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Scanned " + std::to_string(files) + " files"), std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::exists(sandbox.Work() + "/hostile.m3u8"));
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

}  // namespace
