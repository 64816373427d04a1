/*
 * Loads the component DLL for the Windows tests, reads back the settings it stores, and gives the
 * tests scratch folders and song copies to work on. Paths are held as UTF-8 and widened just
 * before each Windows call. The host handed to the DLL answers some service lookups itself and
 * passes the rest to the Windows host. The scratch folders and the temporary-folder override meet
 * in the process-wide TMP variable, so the order in which a test creates them matters.
 */
#include "module_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/class_guids.h"
#include "hostapp/host_objects/module_loader.h"
#include "hostapp/host_objects/settings_store.h"
#include "winhost/wide_text.h"

namespace {

// Goes from the highest byte down: 2C 01 00 00 gives 0x12C, or 300. The cast stops a byte above
// 0x7F from sign-extending over the others. The caller must ensure that four bytes exist at `at`.
uint32_t ReadLe32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// Empties the folder depth first, because RemoveDirectoryW removes only an empty folder. A folder
// that does not exist is no error, and failed deletions go unreported.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Following these two would recurse into the same folder again or climb into its parent.
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(folder + L"\\" + name);
      } else {
        DeleteFileW((folder + L"\\" + name).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

// A path of the Unix file system as Wine shows it: the root is drive Z:.
std::string UnixPathOnZ(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

}  // namespace

// Null text or source is stored as an empty string, and the line is printed from that stored copy.
void RecordingConsole::Print(int32_t level, const char* text, const char* source) {
  messages.push_back({level, text ? text : "", source ? source : ""});
  std::fprintf(stderr, "[%s] %s\n", messages.back().source.c_str(), messages.back().text.c_str());
}

ServiceBase* FixtureHost::Lookup(const GUID& class_guid, int32_t index) {
  if (class_guid == class_guids::kConsole) return index == 0 ? &console : nullptr;
  // The zips take index 0, so the Windows host's file systems move up by one: index 2 here is its
  // index 1.
  if (class_guid == class_guids::kFileSystem) {
    return index == 0 ? &zips : windows_->Lookup(class_guid, index - 1);
  }
  return windows_->Lookup(class_guid, index);
}

void LoadedModule::SetUp() {
  std::string problem;
  ASSERT_TRUE(module_.Load(DefaultComponentPath(), &fixture_host_, &problem)) << problem;
}

void ModuleWithFrame::SetUp() {
  LoadedModule::SetUp();
  // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
  // checked here.
  if (HasFatalFailure()) return;
  WNDCLASSW frame_class{};
  frame_class.lpfnWndProc = DefWindowProcW;
  frame_class.hInstance = GetModuleHandleW(nullptr);
  frame_class.lpszClassName = L"PageTestFrame";
  RegisterClassW(&frame_class);  // fails harmlessly once the class exists
  frame_ = CreateWindowExW(0, L"PageTestFrame", L"", WS_OVERLAPPEDWINDOW, 0, 0, 420, 400,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(frame_, nullptr);
  service_ = static_cast<PreferencesPageService*>(module_.Create(class_guids::kPreferencesPage));
  ASSERT_NE(service_, nullptr);
}

// GoogleTest calls this even after SetUp failed, when there may be no frame.
void ModuleWithFrame::TearDown() {
  if (frame_) DestroyWindow(frame_);
}

// Walks records of key length, key, value size and value. With key "ab" and a 4-byte value, the
// size is at 6, the value at 10 and the next record at 14. Values are read unsigned, so -1 can
// only mean that no 4-byte value has this key.
long long LoadedModule::StoredSetting(const std::string& key) const {
  ByteCollector stream;
  module_.Interface()->CollectSettings(&stream);
  const std::string& bytes = stream.data;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const uint32_t key_length = ReadLe32(bytes, at);
    const std::string name = bytes.substr(at + 4, key_length);
    at += 4 + key_length;
    const uint32_t size = ReadLe32(bytes, at);
    at += 4;
    if (name == key && size == 4) return ReadLe32(bytes, at);
    at += size;
  }
  return -1;
}

// GetTempPathW consults TMP first and ends its answer with a backslash. The process id keeps
// parallel runs apart, but two live folders of one name in a process would share a path.
TestFolder::TestFolder(const std::string& name) {
  wchar_t temporary[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temporary);
  path_ = Utf8FromWide(temporary) + "opalsong-test-" + std::to_string(GetCurrentProcessId()) +
          "-" + name;
  RemoveTree(WideFromUtf8(path_));
  CreateDirectoryW(WideFromUtf8(path_).c_str(), nullptr);
}

TestFolder::~TestFolder() { RemoveTree(WideFromUtf8(path_)); }

// `name` may contain subfolders, which must already exist; an existing target is overwritten.
std::string TestFolder::CopySong(const std::string& song, const std::string& name) const {
  const std::string target = path_ + "\\" + name;
  CopyFileW(WideFromUtf8(CorpusPath(song)).c_str(), WideFromUtf8(target).c_str(), FALSE);
  // The corpus may be read-only, and a copy keeps that attribute, which would keep the copy
  // from being deleted with the folder.
  SetFileAttributesW(WideFromUtf8(target).c_str(), FILE_ATTRIBUTE_NORMAL);
  return target;
}

// Returns an empty string on failure, a short write included.
std::string TestFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string target = path_ + "\\" + name;
  HANDLE file = CreateFileW(WideFromUtf8(target).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok ? target : std::string();
}

// Lists the top level only, subfolders included; a folder that cannot be searched also gives an
// empty list.
std::vector<std::string> TestFolder::Entries() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideFromUtf8(path_ + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

TemporaryFolderAt::TemporaryFolderAt(const std::string& folder) {
  wchar_t old[MAX_PATH] = L"";
  had_ = GetEnvironmentVariableW(L"TMP", old, MAX_PATH) > 0;
  old_ = old;
  SetEnvironmentVariableW(L"TMP", WideFromUtf8(folder).c_str());
}

TemporaryFolderAt::~TemporaryFolderAt() {
  // A null value deletes the variable, restoring the unset state.
  SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr);
}

std::string CorpusPath(const std::string& song) {
  return UnixPathOnZ(OPALSONG_SHARED_DIR "/corpus/" + song);
}

std::string SourcePath(const std::string& relative) {
  return UnixPathOnZ(OPALSONG_SOURCE_DIR "/" + relative);
}

std::string StoredZipPath(const std::string& name) {
  return UnixPathOnZ(OPALSONG_STORED_ZIPS "/" + name);
}

// FAIL and GTEST_SKIP leave only this function, so a caller must check IsSkipped() and
// HasFatalFailure() before going on.
void RequireCorpus() {
  const std::string probe = CorpusPath("VIB_VOL3.D00");
  if (GetFileAttributesW(WideFromUtf8(probe).c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const char* required = std::getenv("OPALSONG_REQUIRE_CORPUS");
  if (required && std::string(required) == "1") {
    FAIL() << "no corpus song " << probe << " and OPALSONG_REQUIRE_CORPUS=1";
  }
  GTEST_SKIP() << "no corpus song " << probe << "; skipped (fails with OPALSONG_REQUIRE_CORPUS=1)";
}
