// The player in a real terminal, as a person sees it: tmux, 40 columns wide, with an
// interactive shell, and SDL's disk driver standing in for the sound card.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "program_run.h"
#include "support/test_host.h"

namespace {

using namespace std::chrono_literals;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A tmux server of the test's own, with one window running an interactive shell.
class Tmux {
 public:
  Tmux(const std::string& socket, const std::string& shell, int columns)
      : tmux_("tmux -S " + Quoted(socket)) {
    Run("new-session -d -s t -x " + std::to_string(columns) + " -y 24 " + Quoted(shell));
  }
  ~Tmux() { Run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Types `text` as it is; `key` is a key by tmux's name ("Enter", "C-c").
  void Type(const std::string& text) { Run("send-keys -t t -l " + Quoted(text)); }
  void Key(const std::string& key) { Run("send-keys -t t " + key); }
  void Resize(int columns) { Run("resize-window -t t -x " + std::to_string(columns)); }
  std::string Screen() { return CommandOutput(tmux_ + " capture-pane -p -t t"); }

  // Waits up to `limit` for the screen to hold `text`.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  void Run(const std::string& command) {
    ASSERT_EQ(std::system((tmux_ + " " + command + " >/dev/null 2>&1").c_str()), 0) << command;
  }
  std::string tmux_;
};

std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The rows that show a play's status: "0:10.2 / 1:38.7  [1/2]".
std::vector<std::string> StatusRows(const std::string& screen) {
  static const std::regex status(R"(^[0-9]+:[0-9]{2}\.[0-9] / [0-9]+:[0-9]{2}\.[0-9])");
  std::vector<std::string> rows;
  for (const std::string& line : Lines(screen))
    if (std::regex_search(line, status)) rows.push_back(line);
  return rows;
}

size_t RowsInUse(const std::string& screen) {
  const std::vector<std::string> lines = Lines(screen);
  size_t used = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find_first_not_of(' ') != std::string::npos) used = i + 1;
  return used;
}

std::string LastRowInUse(const std::string& screen) {
  const std::vector<std::string> lines = Lines(screen);
  const size_t used = RowsInUse(screen);
  return used ? lines[used - 1] : std::string();
}

class TerminalPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CommandOutput("command -v tmux").empty()) GTEST_SKIP() << "tmux (package tmux) is missing";
    OPALSONG_CORPUS_FILE(smkerem, "SMKEREM.HSC");
    OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
    std::filesystem::copy_file(smkerem, sandbox.Work() + "/SMKEREM.HSC");
    std::filesystem::copy_file(vib, sandbox.Work() + "/VIB_VOL3.D00");
    const std::string bin = std::filesystem::path(OPALSONG_EXE).parent_path();
    // Only what the shell is given: no profile, a bare prompt, the disk "device".
    environment_ =
        "cd " + Quoted(sandbox.Work()) + " && exec env -i PATH=" + Quoted(bin + ":/usr/bin:/bin") +
        " HOME=" + Quoted(sandbox.Tmp()) + " TMPDIR=" + Quoted(sandbox.Tmp()) +
        " XDG_CONFIG_HOME=" + Quoted(sandbox.Tmp() + "/config") + " TERM=screen PS1='$ '" +
        " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quoted(sandbox.Work() + "/device.raw");
    shell_ = environment_ + " bash --norc --noprofile -i";
  }

  std::string Socket() const { return sandbox.Tmp() + "/tmux"; }

  // Starts `command` (two songs), with the terminal's modes kept before and after.
  void StartPlaying(Tmux* tmux, const std::string& command = "opalsong SMKEREM.HSC VIB_VOL3.D00") {
    ASSERT_TRUE(tmux->WaitFor("$")) << tmux->Screen();
    tmux->Type("clear; stty -g >modes-before; " + command +
               "; echo status=$?; stty -g >modes-after");
    tmux->Key("Enter");
    ASSERT_TRUE(tmux->WaitFor("[1/2]")) << tmux->Screen();
  }

  void ExpectModesBack() {
    const std::string before = LocalFileBytes(sandbox.Work() + "/modes-before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(LocalFileBytes(sandbox.Work() + "/modes-after"), before)
        << "the terminal's modes were not put back";
  }

  ProgramSandbox sandbox;
  std::string environment_;  // the start of a shell's command line: its folder and environment
  std::string shell_;        // bash
};

// Ten seconds of play leave one status line; n plays the next song, a resize redraws the
// line in its new width, q stops with status 0, and what was typed meanwhile never reaches
// the shell.
TEST_F(TerminalPlay, OneStatusLineKeysActAndNothingTypedReachesTheShell) {
  Tmux tmux(Socket(), shell_, 40);
  StartPlaying(&tmux);
  std::this_thread::sleep_for(2s);
  const size_t rows_early = RowsInUse(tmux.Screen());
  tmux.Type("abc");  // no key of the player's
  std::this_thread::sleep_for(8s);
  std::string screen = tmux.Screen();
  std::vector<std::string> status = StatusRows(screen);
  ASSERT_EQ(status.size(), 1u) << screen;
  EXPECT_NE(status[0].find("/ 1:38.7  [1/2]"), std::string::npos) << status[0];
  EXPECT_GE(std::stod(status[0].substr(status[0].find(':') + 1)), 9.0)
      << status[0];  // ten seconds in
  EXPECT_EQ(RowsInUse(screen), rows_early) << "the redraws added lines:\n" << screen;

  tmux.Type("n");
  ASSERT_TRUE(tmux.WaitFor("Playing [2/2]")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("[2/2]  Volly3")) << tmux.Screen();
  screen = tmux.Screen();
  status = StatusRows(screen);
  ASSERT_EQ(status.size(), 1u) << screen;

  tmux.Resize(30);
  std::this_thread::sleep_for(1s);
  screen = tmux.Screen();
  status = StatusRows(screen);
  ASSERT_EQ(status.size(), 1u) << screen;
  EXPECT_LE(status[0].size(), 29u) << status[0];

  tmux.Type("xyz q");  // a pause, then the stop: no other key here is the player's
  ASSERT_TRUE(tmux.WaitFor("status=", 10s)) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("status=0"), std::string::npos) << tmux.Screen();
  // The prompt after it stands alone.
  std::this_thread::sleep_for(500ms);
  screen = tmux.Screen();
  EXPECT_EQ(LastRowInUse(screen), "$") << screen;
  ExpectModesBack();
}

// Ctrl-C stops at once: its message starts a line of its own, the status is 130, and the
// terminal is as it was.
TEST_F(TerminalPlay, CtrlCStopsWithItsMessageOnALineOfItsOwn) {
  Tmux tmux(Socket(), shell_, 40);
  StartPlaying(&tmux);
  std::this_thread::sleep_for(1s);
  tmux.Type("typed");
  tmux.Key("C-c");
  ASSERT_TRUE(tmux.WaitFor("status=")) << tmux.Screen();
  const std::string screen = tmux.Screen();
  bool own_line = false;
  for (const std::string& line : Lines(screen))
    own_line = own_line || line.rfind("opalsong: interrupted; playing stopped", 0) == 0;
  EXPECT_TRUE(own_line) << screen;
  EXPECT_TRUE(StatusRows(screen).empty()) << screen;
  EXPECT_NE(screen.find("status=130"), std::string::npos) << screen;
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(LastRowInUse(tmux.Screen()), "$") << tmux.Screen();
  ExpectModesBack();
}

// AdPlug crashing on the second song (made to, by a preloaded fopen, which comes some three
// seconds in, when the first is decoded to its end): the crash report's message starts a line
// of its own, and the terminal gets its modes back before the process ends by the signal. The
// shell is dash, which leaves the modes as a job leaves them (bash puts back its own after a
// job that a signal ended, and would hide a fault here).
TEST_F(TerminalPlay, ACrashWhileReadingASongPutsTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds report crashes themselves, without the crash report";
#endif
  if (CommandOutput("command -v dash").empty()) GTEST_SKIP() << "dash (package dash) is missing";
  std::filesystem::copy_file(sandbox.Work() + "/SMKEREM.HSC", sandbox.Work() + "/a-crash.hsc");
  Tmux tmux(Socket(), environment_ + " dash -i", 40);
  StartPlaying(&tmux, "LD_PRELOAD=" + Quoted(OPALSONG_CRASH_SHIM) +
                          " OPALSONG_CRASH_ON_OPEN=/a-crash. opalsong VIB_VOL3.D00 a-crash.hsc"
                          " --seconds 5");
  tmux.Type("abc");  // no key of the player's
  ASSERT_TRUE(tmux.WaitFor("status=", 10s)) << tmux.Screen();
  const std::string screen = tmux.Screen();
  bool own_line = false;
  for (const std::string& line : Lines(screen))
    own_line = own_line || line.rfind("opalsong: " + sandbox.Work(), 0) == 0;
  EXPECT_TRUE(own_line) << screen;
  EXPECT_NE(screen.find("crashed while reading it"), std::string::npos) << screen;
  EXPECT_NE(screen.find("status=139"), std::string::npos) << screen;  // SIGSEGV
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(LastRowInUse(tmux.Screen()), "$") << tmux.Screen();
  ExpectModesBack();
}

}  // namespace
