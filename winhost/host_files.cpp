// The Windows test host's two file systems: local files through the wide Win32 API, and an
// archive stand-in. "FOLDER|MEMBER" is the file MEMBER ('/' or '\' inside it) of the local
// folder FOLDER, as if FOLDER were an archive. Faults, chosen by the member's name, stand for
// damaged archives: a name containing "unreadable" opens but reads nothing, one containing
// "oversized" reports twice its size and delivers the real bytes.
#include "hostapp/host_objects/host_files.h"

#include <cstring>
#include <new>
#include <string>

#include "host/class_guids.h"
#include "winhost/wide_text.h"

namespace {

// A file read through a Win32 handle; `fault` as the archive stand-in chose it.
class WindowsFile final : public HostFile {
 public:
  enum class Fault { kNone, kUnreadable, kOversized };
  explicit WindowsFile(std::wstring path, Fault fault = Fault::kNone)
      : path_(std::move(path)), fault_(fault) {}
  ~WindowsFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  int32_t ReleaseReference() override {
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) delete this;
    return count;
  }
  int32_t AddReference() override { return InterlockedIncrement(&references_); }
  ServiceBase* QueryService(const GUID*) override { return nullptr; }
  bool Open(const char*, int32_t mode) override {
    if (mode != 1 || handle_ != INVALID_HANDLE_VALUE) return false;
    handle_ = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION about;
    if (!GetFileInformationByHandle(handle_, &about) ||
        (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
      return false;
    }
    return true;
  }
  uint64_t Size() override {
    LARGE_INTEGER size{};
    if (handle_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle_, &size)) return 0;
    const uint64_t real = static_cast<uint64_t>(size.QuadPart);
    return fault_ == Fault::kOversized ? real * 2 : real;
  }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (handle_ == INVALID_HANDLE_VALUE || fault_ == Fault::kUnreadable) return 0;
    uint32_t done = 0;
    while (done < count) {
      DWORD got = 0;
      if (!ReadFile(handle_, static_cast<char*>(buffer) + done, count - done, &got, nullptr) ||
          got == 0) {
        break;
      }
      done += got;
    }
    return done;
  }

 private:
  std::wstring path_;
  Fault fault_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  volatile LONG references_ = 1;
};

bool IsMemberPath(const char* path) { return path && std::strchr(path, '|'); }

// Every path without '|', as a local file.
class LocalFileSystem final : public StaticService<FileSystemService, &class_guids::kFileSystem> {
 public:
  int32_t CanonicalForm(const char* path, TextReceiver* out) override {
    if (!path || !out || IsMemberPath(path)) return 0;
    out->Set(path);
    return 1;
  }
  int32_t Owns(const char* path) override { return path && !IsMemberPath(path); }
  HostFile* CreateHostFile(const char* path) override {
    return Owns(path) ? new (std::nothrow) WindowsFile(WideFromUtf8(path)) : nullptr;
  }
};

class ArchiveStandIn final : public StaticService<FileSystemService, &class_guids::kFileSystem> {
 public:
  int32_t CanonicalForm(const char*, TextReceiver*) override { return 0; }
  int32_t Owns(const char* path) override { return IsMemberPath(path); }
  HostFile* CreateHostFile(const char* path) override {
    if (!Owns(path)) return nullptr;
    std::string local = path;
    const size_t bar = local.find('|');
    local[bar] = '\\';
    WindowsFile::Fault fault = WindowsFile::Fault::kNone;
    const std::string member = local.substr(bar + 1);
    if (member.find("unreadable") != std::string::npos) fault = WindowsFile::Fault::kUnreadable;
    if (member.find("oversized") != std::string::npos) fault = WindowsFile::Fault::kOversized;
    return new (std::nothrow) WindowsFile(WideFromUtf8(local), fault);
  }
};

}  // namespace

FileSystemService& HostArchiveFiles() {
  static ArchiveStandIn archives;
  return archives;
}

FileSystemService& HostLocalFiles() {
  static LocalFileSystem local_files;
  return local_files;
}
