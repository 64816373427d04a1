// The Linux host's two file systems: local files through their descriptors, archive members
// read whole with libarchive when they are opened.
#include "hostapp/host_objects/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "host/class_guids.h"
#include "hostapp/host_objects/archives.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/posix/descriptors.h"

namespace {

// The reference counting that every file object shares; the last release frees it.
template <class Base>
class Counted : public Base {
 public:
  int32_t ReleaseReference() override {
    int32_t count = --count_;
    if (count == 0) delete this;
    return count;
  }
  int32_t AddReference() override { return ++count_; }
  ServiceBase* QueryService(const GUID*) override { return nullptr; }

 protected:
  virtual ~Counted() = default;

 private:
  std::atomic<int32_t> count_{1};
};

// A local file, read through its descriptor.
class LocalFile final : public Counted<HostFile> {
 public:
  bool Open(const char* path, int32_t mode) override {
    if (mode != 1 || fd_ >= 0) return false;
    int fd = open(path, kReadOpenFlags);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return false;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  uint64_t Size() override { return size_; }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (fd_ < 0) return 0;
    uint32_t done = 0;
    while (done < count) {
      ssize_t n = read(fd_, static_cast<char*>(buffer) + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return 0;
      if (n == 0) break;
      done += static_cast<uint32_t>(n);
    }
    return done;
  }

 private:
  ~LocalFile() override {
    if (fd_ >= 0) close(fd_);
  }
  int fd_ = -1;
  uint64_t size_ = 0;
};

// An archive member, held in memory from its open on.
class MemberFile final : public Counted<HostFile> {
 public:
  bool Open(const char* path, int32_t mode) override {
    if (mode != 1) return false;
    TrackPath track = MakeTrackPath(path);
    if (!track.IsMember()) return false;
    std::string problem;
    return ReadArchiveMember(track.archive, track.member, &bytes_, &problem);
  }
  uint64_t Size() override { return bytes_.size(); }
  uint32_t Read(void* buffer, uint32_t count) override {
    size_t n = std::min<size_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

bool IsMemberPath(const char* path) { return path && std::strchr(path, '|'); }

// Serves every path that contains '|': the member named after the first '|' of the archive
// named before it.
class ArchiveFileSystem final : public StaticService<FileSystemService, &class_guids::kFileSystem> {
 public:
  int32_t CanonicalForm(const char*, TextReceiver*) override { return 0; }
  int32_t Owns(const char* path) override { return IsMemberPath(path) ? 1 : 0; }
  HostFile* CreateHostFile(const char* path) override {
    if (!IsMemberPath(path)) return nullptr;
    return new (std::nothrow) MemberFile();
  }
};

// Serves every other path as a local file, opened read-only.
class LocalFileSystem final : public StaticService<FileSystemService, &class_guids::kFileSystem> {
 public:
  int32_t CanonicalForm(const char*, TextReceiver*) override { return 0; }
  int32_t Owns(const char* path) override { return path && !IsMemberPath(path) ? 1 : 0; }
  HostFile* CreateHostFile(const char* path) override {
    if (!path || IsMemberPath(path)) return nullptr;
    return new (std::nothrow) LocalFile();
  }
};

}  // namespace

FileSystemService& HostArchiveFiles() {
  static ArchiveFileSystem archives;
  return archives;
}

FileSystemService& HostLocalFiles() {
  static LocalFileSystem local_files;
  return local_files;
}
