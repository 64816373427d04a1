// The settings store is replaced atomically: the program is ended by SIGKILL at each moment
// of writing a new store (a preloaded library stops it there), and afterwards the store holds
// either the previous settings, whole, or the new ones, whole, and the next run reads it
// without complaint. The new store has no name until it is placed, so nothing else is left
// in its folder; on a file system without unnamed files (the library makes the program
// believe it is on one) it is SETTINGS.part-XXXXXX until then, left behind by the kill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/test_host.h"

namespace {

// Sets the environment that the next runs inherit, and puts it back afterwards.
class ScopedInterrupt {
 public:
  ScopedInterrupt(const std::string& store, const std::string& moment, bool named) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (asan) old_asan_ = asan;
    had_asan_ = asan != nullptr;
    // The preloaded library comes before the sanitizer runtime; it calls on through it.
    const std::string options =
        old_asan_ + (old_asan_.empty() ? "" : ":") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    setenv("LD_PRELOAD", OPALSONG_INTERRUPT_SHIM, 1);
    setenv("OPALSONG_INTERRUPT_PATH", store.c_str(), 1);
    setenv("OPALSONG_INTERRUPT_AT", moment.c_str(), 1);
    if (named) setenv("OPALSONG_INTERRUPT_NAMED", "1", 1);
  }
  ~ScopedInterrupt() {
    unsetenv("LD_PRELOAD");
    unsetenv("OPALSONG_INTERRUPT_PATH");
    unsetenv("OPALSONG_INTERRUPT_AT");
    unsetenv("OPALSONG_INTERRUPT_NAMED");
    if (had_asan_) {
      setenv("ASAN_OPTIONS", old_asan_.c_str(), 1);
    } else {
      unsetenv("ASAN_OPTIONS");
    }
  }
  ScopedInterrupt(const ScopedInterrupt&) = delete;
  ScopedInterrupt& operator=(const ScopedInterrupt&) = delete;

 private:
  std::string old_asan_;
  bool had_asan_ = false;
};

// The names in the store's folder but the store itself.
std::vector<std::string> OthersBeside(const std::string& store) {
  std::vector<std::string> names;
  const std::filesystem::path path(store);
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    if (entry.path() != path) names.push_back(entry.path().filename());
  return names;
}

TEST(StoreInterruption, AWriteEndedAtAnyMomentLeavesAWholeStore) {
  struct Moment {
    const char* name;
    bool replaced;  // whether the new store is in place when the program ends
  };
  const Moment moments[] = {
      {"created", false}, {"mid-write", false}, {"written", false},
      {"synced", false},  {"placed", true},
  };
  for (bool named : {false, true}) {
    for (const Moment& moment : moments) {
      const std::string what = std::string(moment.name) + (named ? ", named" : ", unnamed");
      ProgramSandbox sandbox;
      const RunResult first = sandbox.Run({"prefs", "--rate", "22050"});
      ASSERT_EQ(first.status, 0) << first.err;
      const std::string before = LocalFileBytes(sandbox.SettingsPath());
      ASSERT_EQ(before.size(), 101u);

      RunResult interrupted;
      {
        ScopedInterrupt interrupt(sandbox.SettingsPath(), moment.name, named);
        interrupted = sandbox.Run({"prefs", "--rate", "44100"});
      }
      EXPECT_EQ(interrupted.status, -1) << what << ": the program was not stopped there";

      const std::string after = LocalFileBytes(sandbox.SettingsPath());
      EXPECT_EQ(after.size(), 101u) << what;
      if (moment.replaced) {
        EXPECT_NE(after, before) << what;
      } else {
        EXPECT_EQ(after, before) << what << ": the previous store was changed";
      }
      // Only the named fallback can leave a file, and only before it takes the store's name.
      const std::vector<std::string> others = OthersBeside(sandbox.SettingsPath());
      if (named && !moment.replaced) {
        ASSERT_EQ(others.size(), 1u) << what;
        EXPECT_EQ(others[0].rfind("settings.bin.part-", 0), 0u) << what << ": " << others[0];
      } else {
        EXPECT_EQ(others, std::vector<std::string>()) << what;
      }

      const RunResult next = sandbox.Run({"prefs", "--json"});
      ASSERT_EQ(next.status, 0) << what << ": " << next.err;
      EXPECT_EQ(next.err.find("damaged"), std::string::npos) << what << ": " << next.err;
      const char* rate = moment.replaced ? "\"text\": \"44100\"" : "\"text\": \"22050\"";
      EXPECT_NE(next.out.find(rate), std::string::npos) << what << ": " << next.out;
    }
  }
}

}  // namespace
