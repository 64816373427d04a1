// The benchmarks' host objects.
#include "bench/bench_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "component/module_values.h"
#include "host/class_guids.h"

namespace {

// Gives the component just enough of a host to run in a benchmark. While a BenchHost exists,
// Lookup answers index 0 of the console and file system classes with two static objects, and
// anything else with null. The file system hands out unopened files, which the receiver opens,
// reads through a descriptor and releases.
class SilentConsole final : public StaticService<ConsoleService> {
 public:
  void Print(int32_t, const char*, const char*) override {}
};

class LocalFile final : public HostFile {
 public:
  ~LocalFile() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  int32_t ReleaseReference() override {
    const int32_t count = --count_;
    // The count starts at 1 for the creator, so the release matching creation deletes the object
    // and closes its descriptor. The local copy is returned because the member is gone by then.
    if (count == 0) delete this;
    return count;
  }
  int32_t AddReference() override { return ++count_; }
  ServiceBase* QueryService(const GUID*) override { return nullptr; }

  bool Open(const char* path, int32_t mode) override {
    // A file opens once and for reading only: another mode, a null path or an already open
    // descriptor fails.
    if (mode != 1 || descriptor_ >= 0 || !path) return false;
    descriptor_ = open(path, O_RDONLY | O_CLOEXEC);
    return descriptor_ >= 0;
  }
  uint64_t Size() override {
    struct stat status;
    return descriptor_ >= 0 && fstat(descriptor_, &status) == 0
               ? static_cast<uint64_t>(status.st_size)
               : 0;
  }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (descriptor_ < 0) return 0;
    const ssize_t got = read(descriptor_, buffer, count);
    // A failed read and the end of the file both come back as 0 bytes.
    return got > 0 ? static_cast<uint32_t>(got) : 0;
  }

 private:
  int32_t count_ = 1;
  int descriptor_ = -1;
};

class LocalFileSystem final : public StaticService<FileSystemService> {
 public:
  int32_t CanonicalForm(const char*, TextReceiver*) override { return 0; }
  int32_t Owns(const char* path) override { return path && path[0] == '/'; }
  HostFile* CreateHostFile(const char*) override { return new (std::nothrow) LocalFile; }
};

SilentConsole console;
LocalFileSystem local_files;

}  // namespace

BenchHost::BenchHost() { StoreHostServices(this); }

BenchHost::~BenchHost() { StoreHostServices(nullptr); }

ServiceBase* BenchHost::Lookup(const GUID& class_guid, int32_t index) {
  if (index != 0) return nullptr;
  if (class_guid == class_guids::kConsole) return &console;
  if (class_guid == class_guids::kFileSystem) return &local_files;
  return nullptr;
}
