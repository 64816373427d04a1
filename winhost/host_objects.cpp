/*
 * Answers the component's requests for host services with objects built on Win32 and the standard
 * library. WindowsHost::Lookup hands out the console or one of two file systems by class and
 * index, and a file system turns a path it owns into a HostFile, which must be opened before Size
 * or Read gives anything but zero. A '|' in the path decides the owner, so no path belongs to
 * both. The track record and the chunk store what they are given for reading back.
 */
#include "winhost/host_objects.h"

#include <cstdio>
#include <cstring>
#include <new>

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
  // The count starts at 1 for whoever receives the new file, and the last release deletes it. The
  // result comes from the local count because the members are gone by then.
  int32_t ReleaseReference() override {
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) delete this;
    return count;
  }
  int32_t AddReference() override { return InterlockedIncrement(&references_); }
  ServiceBase* QueryService(const GUID*) override { return nullptr; }
  // The path argument is ignored in favour of the one given at construction. A failed attempt
  // leaves the handle invalid, so Open can be tried again, but a file that is already open refuses
  // a second Open.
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
    // A 1000-byte file then claims 2000, while Read still ends after 1000.
    return fault_ == Fault::kOversized ? real * 2 : real;
  }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (handle_ == INVALID_HANDLE_VALUE || fault_ == Fault::kUnreadable) return 0;
    uint32_t done = 0;
    // ReadFile may deliver less than was asked, so it is repeated until the buffer is full; an
    // error or the end of the file leaves a short count.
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

ServiceBase* Answer(ServiceBase* self, const GUID* asked, const GUID& own) {
  if (!asked || *asked != own) return nullptr;
  self->AddReference();
  return self;
}

}  // namespace

ServiceBase* StderrConsole::QueryService(const GUID* class_guid) {
  return Answer(this, class_guid, class_guids::kConsole);
}

void StderrConsole::Print(int32_t, const char* text, const char* source) {
  if (source && *source) {
    std::fprintf(stderr, "[%s] %s\n", source, text ? text : "");
  } else {
    std::fprintf(stderr, "%s\n", text ? text : "");
  }
}

ServiceBase* LocalFileSystem::QueryService(const GUID* class_guid) {
  return Answer(this, class_guid, class_guids::kFileSystem);
}

int32_t LocalFileSystem::CanonicalForm(const char* path, TextReceiver* out) {
  if (!path || !out || std::strchr(path, '|')) return 0;
  out->Set(path);
  return 1;
}

int32_t LocalFileSystem::Owns(const char* path) { return path && !std::strchr(path, '|'); }

HostFile* LocalFileSystem::CreateHostFile(const char* path) {
  return Owns(path) ? new (std::nothrow) WindowsFile(WideFromUtf8(path)) : nullptr;
}

ServiceBase* ArchiveStandIn::QueryService(const GUID* class_guid) {
  return Answer(this, class_guid, class_guids::kFileSystem);
}

int32_t ArchiveStandIn::Owns(const char* path) { return path && std::strchr(path, '|'); }

HostFile* ArchiveStandIn::CreateHostFile(const char* path) {
  if (!Owns(path)) return nullptr;
  std::string local = path;
  const size_t bar = local.find('|');
  // Owns has made sure that a bar exists, and the first one becomes the separator: "C:\set|a/b.x"
  // opens "C:\set\a/b.x", with "a/b.x" searched for the fault words.
  local[bar] = '\\';
  WindowsFile::Fault fault = WindowsFile::Fault::kNone;
  const std::string member = local.substr(bar + 1);
  if (member.find("unreadable") != std::string::npos) fault = WindowsFile::Fault::kUnreadable;
  if (member.find("oversized") != std::string::npos) fault = WindowsFile::Fault::kOversized;
  return new (std::nothrow) WindowsFile(WideFromUtf8(local), fault);
}

ServiceBase* WindowsHost::Lookup(const GUID& class_guid, int32_t index) {
  ServiceBase* found = nullptr;
  if (class_guid == class_guids::kConsole && index == 0) found = &console_;
  if (class_guid == class_guids::kFileSystem && index == 0) found = &archives_;
  if (class_guid == class_guids::kFileSystem && index == 1) found = &local_files_;
  // The services are members of the host and ignore reference counts, so a pointer from here must
  // not outlive the host.
  if (found) found->AddReference();
  return found;
}

const char* TrackRecord::MetaName(uint32_t index) const {
  return index < meta_.size() ? meta_[index].first.c_str() : nullptr;
}

void TrackRecord::RemoveMeta(uint32_t index) {
  // Later entries move down by one, so a caller that removes while counting upwards must look at
  // the same index again.
  if (index < meta_.size()) meta_.erase(meta_.begin() + index);
}

void TrackRecord::AddMeta(const char* name, const char* value) {
  meta_.emplace_back(name ? name : "", value ? value : "");
}

void TrackRecord::SetInfo(const char* name, const char* value) {
  const std::string key = name ? name : "";
  // Setting a name again replaces its value, whereas AddMeta appends a second entry for a repeated
  // name.
  for (auto& field : info_) {
    if (field.first == key) {
      field.second = value ? value : "";
      return;
    }
  }
  info_.emplace_back(key, value ? value : "");
}

void Chunk::Fill(const void* buffer, uint32_t byte_count, uint32_t rate, uint32_t channel_count,
                 uint32_t bits) {
  const char* bytes_in = static_cast<const char*>(buffer);
  // A null buffer stores no bytes, whatever the count, but the format below is still taken over.
  bytes.assign(bytes_in, bytes_in + (buffer ? byte_count : 0));
  sample_rate = rate;
  channels = channel_count;
  bits_per_sample = bits;
}
