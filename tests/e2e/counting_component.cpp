// A component that stands between a host and the real foo_opalsong.so and counts, as lines
// appended to the file $OPALSONG_COUNT_FILE: "decoder" for every decoder instance the host
// creates, "open" for every OpenTrack and "enumerate" for every Enumerate. Those two calls
// are the component's only two that load a song through AdPlug (CAdPlug::factory), so their
// sum is the number of AdPlug loads. Lines are appended whole, so a scan's worker processes,
// which load this component too, add to one count. Everything else is handed through.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/class_guids.h"
#include "host/services.h"

namespace {

// The count file, opened when the component is loaded: a scan's worker may open no file
// outside its staging folder once it reads songs, but it still writes to what it holds.
int CountFile() {
  static const int fd = [] {
    const char* file = std::getenv("OPALSONG_COUNT_FILE");
    return file && *file ? open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
  }();
  return fd;
}

void Count(const char* what) {
  const int fd = CountFile();
  if (fd < 0) return;
  char line[32];
  const size_t n = std::strlen(what);
  std::memcpy(line, what, n);
  line[n] = '\n';
  ssize_t ignored = write(fd, line, n + 1);
  (void)ignored;
}

class CountedDecoder final : public DecoderService {
 public:
  explicit CountedDecoder(DecoderService* real) : real_(real) {}
  int32_t ReleaseReference() override {
    const int32_t count = real_->ReleaseReference();
    if (count == 0) delete this;
    return count;
  }
  int32_t AddReference() override { return real_->AddReference(); }
  ServiceBase* QueryService(const GUID* class_guid) override {
    return real_->QueryService(class_guid);
  }
  bool OpenTrack(HostFile* reader, TrackInfo* info, OpenFlags flags) override {
    Count("open");
    return real_->OpenTrack(reader, info, flags);
  }
  bool AcceptsContentType(const char* type, const char* path) override {
    return real_->AcceptsContentType(type, path);
  }
  bool AcceptsFileName(const char* path, const char* extension) override {
    return real_->AcceptsFileName(path, extension);
  }
  int32_t WriteTags(HostFile* file, const TrackInfo* info) override {
    return real_->WriteTags(file, info);
  }
  bool NeedsReader() override { return real_->NeedsReader(); }
  int32_t RunBlock(AudioChunk* chunk) override { return real_->RunBlock(chunk); }
  bool Seek(double seconds) override { return real_->Seek(seconds); }
  bool CanSeek() override { return real_->CanSeek(); }
  void Abort() override { real_->Abort(); }
  bool DynamicInfo(TrackInfo* info, bool* changed, double* timestamp) override {
    return real_->DynamicInfo(info, changed, timestamp);
  }
  int32_t get_samples_pcm(void** buffer, int32_t* bytes, int32_t* rate, int32_t* bits,
                          int32_t* channels) override {
    return real_->get_samples_pcm(buffer, bytes, rate, bits, channels);
  }

 private:
  ~CountedDecoder() = default;
  DecoderService* real_;
};

class CountedEnumerator final : public SubsongEnumeratorService {
 public:
  explicit CountedEnumerator(SubsongEnumeratorService* real) : real_(real) {}
  int32_t ReleaseReference() override { return real_->ReleaseReference(); }
  int32_t AddReference() override { return real_->AddReference(); }
  ServiceBase* QueryService(const GUID* class_guid) override {
    return real_->QueryService(class_guid);
  }
  int32_t Enumerate(const char* path, LocationReceiver* receiver, HostFile* file) override {
    Count("enumerate");
    return real_->Enumerate(path, receiver, file);
  }

 private:
  SubsongEnumeratorService* real_;
};

// One record standing for a real one.
class CountedRecord final : public ServiceFactory {
 public:
  void Wrap(ServiceFactory* real) {
    real_ = real;
    class_guid = real->class_guid;
  }
  ServiceBase* Create() override {
    ServiceBase* made = real_->Create();
    if (!made) return nullptr;
    if (class_guid == class_guids::kDecoder) {
      Count("decoder");
      return new (std::nothrow) CountedDecoder(static_cast<DecoderService*>(made));
    }
    if (class_guid == class_guids::kSubsongEnumerator) {
      // The enumerator is one static service: so is its stand-in.
      static CountedEnumerator enumerator(static_cast<SubsongEnumeratorService*>(made));
      return &enumerator;
    }
    return made;
  }

 private:
  ServiceFactory* real_ = nullptr;
};

class CountedInterface final : public ComponentInterface {
 public:
  void Wrap(ComponentInterface* real) {
    real_ = real;
    size_t count = 0;
    for (ServiceFactory* record = real->FirstService(); record && count < kRecords;
         record = record->next)
      records_[count++].Wrap(record);
    for (size_t i = 0; i + 1 < count; ++i) records_[i].next = &records_[i + 1];
    first_ = count ? &records_[0] : nullptr;
  }
  int32_t Revision() override { return real_->Revision(); }
  ServiceFactory* FirstService() override { return first_; }
  void CollectSettings(ByteSink* sink) override { real_->CollectSettings(sink); }
  void RestoreSettings(const void* bytes, uint32_t count) override {
    real_->RestoreSettings(bytes, count);
  }
  void Reserved() override { real_->Reserved(); }
  void SetHostTexts(const char* first, const char* label) override {
    real_->SetHostTexts(first, label);
  }
  void SetHostFlag(uint8_t flag) override { real_->SetHostFlag(flag); }

 private:
  static constexpr size_t kRecords = 16;
  ComponentInterface* real_ = nullptr;
  CountedRecord records_[kRecords];
  ServiceFactory* first_ = nullptr;
};

CountedInterface counted;

}  // namespace

// The real component is given its own instance handle (its load address, as the host gives
// it), so that it finds its own resources.
extern "C" __attribute__((visibility("default"))) ComponentInterface* foobar2000_get_interface(
    HostServices* services, HINSTANCE) {
  CountFile();
  static void* real = dlopen(OPALSONG_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
  link_map* map = nullptr;
  if (!real || dlinfo(real, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  auto get_interface =
      reinterpret_cast<GetInterfaceFunction>(dlsym(real, "foobar2000_get_interface"));
  ComponentInterface* interface =
      get_interface ? get_interface(services, reinterpret_cast<HINSTANCE>(map->l_addr)) : nullptr;
  if (!interface) return nullptr;
  counted.Wrap(interface);
  return &counted;
}
