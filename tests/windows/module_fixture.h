// The built foo_opalsong.dll, loaded as the Windows host loads it, for one test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapp/host_objects/component_module.h"
#include "hostapp/host_objects/host_services.h"
#include "hostapp/host_objects/track_info_record.h"
#include "stored_zip.h"

// The console messages the component printed, kept for the test and shown on stderr.
class RecordingConsole final : public StaticService<ConsoleService, &class_guids::kConsole> {
 public:
  struct Message {
    int32_t level;
    std::string text, source;
  };
  void Print(int32_t level, const char* text, const char* source) override;

  std::vector<Message> messages;
};

// The Windows host's services as the tests give them to the DLL: its console recorded, and
// stored zips served ahead of its own file systems.
class FixtureHost final : public HostServices {
 public:
  explicit FixtureHost(HostServices* windows) : windows_(windows) {}
  ServiceBase* Lookup(const GUID& class_guid, int32_t index) override;

  RecordingConsole console;
  StoredZipFiles zips;

 private:
  HostServices* windows_;
};

class LoadedModule : public ::testing::Test {
 protected:
  void SetUp() override;

  // The value of setting `key` in the stream the component collects now; -1 when absent.
  long long StoredSetting(const std::string& key) const;

  OpalsongHost host_;
  FixtureHost fixture_host_{&host_};
  ComponentModule module_;
};

// A loaded module with a top-level frame window for the preferences page to live in, as the
// host's preferences window gives it, and the page service. The frame, and any page in it,
// goes at the end of the test.
class ModuleWithFrame : public LoadedModule {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWND frame_ = nullptr;
  PreferencesPageService* service_ = nullptr;
};

// A fresh folder inside the temporary folder (UTF-8 path), removed with its contents at the
// end; `name` may hold any characters.
class TestFolder {
 public:
  explicit TestFolder(const std::string& name);
  ~TestFolder();
  const std::string& Path() const { return path_; }
  // Copies a song of the shared corpus into the folder under `name`; answers its path.
  std::string CopySong(const std::string& song, const std::string& name) const;
  // Writes `bytes` to the file `name` in the folder; answers its path (empty on failure).
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The names inside the folder.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// The temporary folder of this process (the TMP variable, which the host's temporary folder
// comes from), for as long as the object lives.
class TemporaryFolderAt {
 public:
  explicit TemporaryFolderAt(const std::string& folder);
  ~TemporaryFolderAt();

 private:
  bool had_;
  std::wstring old_;
};

// The shared corpus as a Windows path.
std::string CorpusPath(const std::string& song);
// A file of the project's source tree (`relative` with '/') as a Windows path.
std::string SourcePath(const std::string& relative);
// A zip that the build made of corpus songs (tests/windows/CMakeLists.txt), as a Windows path.
std::string StoredZipPath(const std::string& name);

// Skips the running test when the shared corpus is absent, or fails it when
// OPALSONG_REQUIRE_CORPUS=1, as the Linux suite does. From SetUp, that keeps the test's body
// from running; elsewhere the caller checks IsSkipped().
void RequireCorpus();
