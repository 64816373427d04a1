// An in-process stand-in for the player, for tests of the component's code: a console that
// records what it is told, a file system over real local files, and an in-memory archive
// file system whose members tests add byte by byte. Also a private temporary folder per test
// and a way to reach the shared song corpus.
//
// Typical use:
//
//   TEST(Staging, CopiesMember) {
//     InstalledTestHost host;          // StoreHostServices(&host) now, the previous one after
//     ScopedTempDir temp;              // $TMPDIR points at a fresh folder for this test
//     host.AddArchiveMember("/songs.zip", "dir/tune.ksm", bytes);
//     ... open "/songs.zip|dir/tune.ksm" through the component ...
//     EXPECT_TRUE(temp.LeftEmpty());   // nothing left behind
//   }
//
// Every host object handed out (console, file systems, files) is counted; a TestHost that is
// destroyed while the component still holds one adds a test failure naming them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/services.h"

// One message the component printed on the host console.
struct ConsoleRecord {
  int32_t level;
  std::string text;
  std::string source;
};

class TestHost : public HostServices {
 public:
  TestHost();
  virtual ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // Lookup answers: the console (class kConsole, index 0, unless turned off) and two file
  // systems (class kFileSystem: index 0 local files, index 1 the in-memory archives).
  ServiceBase* Lookup(const GUID& class_guid, int32_t index) override;

  // --- Console ---
  // Everything printed so far, in order.
  std::vector<ConsoleRecord> Messages() const;
  void ClearMessages();
  // With false the console is not registered: lookups of it answer null.
  void SetConsoleAvailable(bool available);

  // --- In-memory archives: members are reached as "ARCHIVE|MEMBER" ---
  // Adds (or replaces) a member. `member` may use '/' or '\' between its folders; both name
  // the same member, so "a.zip|dir\x" and "a.zip|dir/x" open the same bytes.
  void AddArchiveMember(const std::string& archive, const std::string& member,
                        const std::string& bytes);
  // Adds a member whose bytes are those of the real file at `local_path`; false when that
  // file cannot be read.
  bool AddArchiveMemberFromFile(const std::string& archive, const std::string& member,
                                const std::string& local_path);
  // "ARCHIVE|MEMBER".
  static std::string MemberPath(const std::string& archive, const std::string& member);

  // --- Faults, keyed by the full host path as the component opens it (archive members
  // with either separator). They apply to local files and archive members alike. ---
  // Every read of this file answers 0.
  void FailReadOf(const std::string& path);
  // The file reports `size` bytes, whatever it holds; reads still deliver only what is there.
  void ReportSizeOf(const std::string& path, uint64_t size);
  // The file system gives `canonical` as the canonical form of `path`.
  void SetCanonicalForm(const std::string& path, const std::string& canonical);
  // Called with the path of every file the component opens, before it is opened (for
  // example to make the writes of one copy fail). Set it before the component runs.
  std::function<void(const std::string& path)> on_open;

  // --- What the component did ---
  // The paths of every successful Open, in order (as the component passed them).
  std::vector<std::string> OpenedPaths() const;
  // Every path the component tried to open (successful or not), in order.
  std::vector<std::string> AttemptedPaths() const;
  // References the component holds on host objects right now (lookups and files not yet
  // released). 0 between the component's calls.
  int32_t OutstandingReferences() const;

 private:
  friend class TestConsole;
  friend class TestFileSystem;
  friend class TestFile;
  class Services;

  static std::string MemberKey(const std::string& path);
  bool FindArchiveMember(const std::string& path, std::string* bytes) const;

  mutable std::mutex mutex_;
  std::vector<ConsoleRecord> messages_;
  bool console_available_ = true;
  std::map<std::string, std::string> members_;  // MemberKey -> bytes
  std::set<std::string> failing_reads_;         // MemberKey of paths
  std::map<std::string, uint64_t> reported_sizes_;
  std::map<std::string, std::string> canonical_forms_;
  std::vector<std::string> opened_paths_;
  std::vector<std::string> attempted_paths_;
  std::atomic<int32_t> outstanding_{0};
  Services* services_;
};

// Installs `host` as the module's host services for its lifetime and puts back the
// previously stored services (usually none) after.
class ScopedHostInstall {
 public:
  explicit ScopedHostInstall(HostServices* host);
  ~ScopedHostInstall();
  ScopedHostInstall(const ScopedHostInstall&) = delete;
  ScopedHostInstall& operator=(const ScopedHostInstall&) = delete;

 private:
  HostServices* previous_;
};

// A TestHost that is installed while it lives.
class InstalledTestHost : public TestHost {
 public:
  InstalledTestHost() : install_(this) {}

 private:
  ScopedHostInstall install_;
};

// A fresh private folder for one test, made inside the real temporary folder, with $TMPDIR
// pointing at it while the object lives (tests run in parallel; each gets its own). The
// folder and anything in it are removed afterwards and $TMPDIR is restored.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Every file and folder below Path(), relative to it, sorted.
  std::vector<std::string> Entries() const;
  // Success when the folder is exactly as it was made: empty. The failure lists what is left.
  ::testing::AssertionResult LeftEmpty() const;
  // Points $TMPDIR somewhere else while the object lives (for example at MissingFolder()).
  void PointTmpdirAt(const std::string& folder);
  // A folder inside Path() that does not exist.
  std::string MissingFolder() const { return path_ + "/missing"; }

 private:
  std::string path_;
  bool had_tmpdir_ = false;
  std::string old_tmpdir_;
};

// Host, temporary folder and a clean console for each test.
class HostedTest : public ::testing::Test {
 protected:
  InstalledTestHost host;
  ScopedTempDir temp;
};

// --- Shared songs (../shared/corpus and ../shared/hostile) ---

// The path of `name` in the shared folder `folder` ("corpus" or "hostile"), or the empty text
// when it is not there. $OPALSONG_SHARED_DIR, when set, overrides the built-in location.
std::string SharedFilePath(const std::string& folder, const std::string& name);
// The folder that holds corpus/ and hostile/.
std::string SharedFilesRoot();
// True when OPALSONG_REQUIRE_CORPUS=1: a missing shared file is then a failure, not a skip.
bool SharedFilesRequired();

// In a test body (or a void helper): declares std::string `var` holding the path of the
// shared file, or skips the test with a clear message (fails when OPALSONG_REQUIRE_CORPUS=1).
#define OPALSONG_SHARED_FILE(var, folder, name)                                                    \
  const std::string var = SharedFilePath(folder, name);                                            \
  if (var.empty()) {                                                                               \
    if (SharedFilesRequired()) {                                                                   \
      FAIL() << "shared file " folder "/" << (name) << " not found in " << SharedFilesRoot()       \
             << " and OPALSONG_REQUIRE_CORPUS=1";                                                  \
    } else {                                                                                       \
      GTEST_SKIP() << "shared file " folder "/" << (name) << " not found in " << SharedFilesRoot() \
                   << "; skipped (fails with OPALSONG_REQUIRE_CORPUS=1)";                          \
    }                                                                                              \
  }
#define OPALSONG_CORPUS_FILE(var, name) OPALSONG_SHARED_FILE(var, "corpus", name)
#define OPALSONG_HOSTILE_FILE(var, name) OPALSONG_SHARED_FILE(var, "hostile", name)

// --- Small file helpers ---

// The whole content of a local file; false when it cannot be read.
bool ReadLocalFile(const std::string& path, std::string* bytes);
// The same, as a value: the empty text when the file cannot be read.
inline std::string LocalFileBytes(const std::string& path) {
  std::string bytes;
  return ReadLocalFile(path, &bytes) ? bytes : std::string();
}
// Writes a local file (created or replaced); false on failure.
bool WriteLocalFile(const std::string& path, const std::string& bytes);
bool LocalFileExists(const std::string& path);
