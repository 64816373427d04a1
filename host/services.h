// The contract between the host and the component: every object that crosses the module
// boundary, declared once and shared by both sides so slot order and calling forms agree.
//
// Conventions for every operation below unless it says otherwise:
// - texts are zero-terminated UTF-8 and are only borrowed for the call;
// - an object handed out "with one reference" must be released by the receiver;
// - nothing throws across this boundary; failures are answers (false, 0, null, -1).
#pragma once

#include <cstdint>

#include "host/class_guids.h"
#include "host/guid.h"
#include "host/text.h"
#include "platform/win32_types.h"

// Every service instance begins with these three operations, in this slot order.
class ServiceBase {
 public:
  // Drops one reference; answers the count after it. At 0 a counted instance frees itself.
  // Static instances do not count and answer 1.
  virtual int32_t ReleaseReference() = 0;
  // Adds one reference; answers the count after it (1 for static instances).
  virtual int32_t AddReference() = 0;
  // Answers this instance with one more reference when `class_guid` names a class it
  // answers to, otherwise null.
  virtual ServiceBase* QueryService(const GUID* class_guid) = 0;

 protected:
  ~ServiceBase() = default;
};

// The base of every static service: one instance that lives as long as its module, so it
// keeps no count. Its reference operations do nothing and answer 1, and QueryService answers
// the instance itself for the class `*kAnswersTo` and null for every other GUID (for every
// GUID when `kAnswersTo` is null). Stateless, so any thread may call it.
template <class Interface, const GUID* kAnswersTo = nullptr>
class StaticService : public Interface {
 public:
  int32_t ReleaseReference() final { return 1; }
  int32_t AddReference() final { return 1; }
  ServiceBase* QueryService(const GUID* class_guid) final {
    if (kAnswersTo == nullptr || !class_guid || *class_guid != *kAnswersTo) return nullptr;
    return this;
  }
};

// ---------------------------------------------------------------------------------------
// Host objects the component calls.

// The host's service lookup. Called by the component from inside any host call, on that
// call's thread. Answers the instance of class `class_guid` at `index` with one reference,
// or null when there is none; an enumeration asks 0, 1, 2, ... until null.
class HostServices {
 public:
  virtual ServiceBase* Lookup(const GUID& class_guid, int32_t index) = 0;

 protected:
  ~HostServices() = default;
};

// Class {056B51C7-E78C-4A4E-B84E-6BFF3F8AB8F2}, index 0.
class ConsoleService : public ServiceBase {
 public:
  // Shows `text` at `level` with `source` (the component label; may be empty).
  virtual void Print(int32_t level, const char* text, const char* source) = 0;
};

// A file opened through the host's file layer. Single-threaded; released by its user.
class HostFile : public ServiceBase {
 public:
  // Opens `path` in `mode` (1 = read); answers whether it opened.
  virtual bool Open(const char* path, int32_t mode) = 0;
  // The size in bytes; the component uses the low 32 bits.
  virtual uint64_t Size() = 0;
  // Reads up to `count` bytes into `buffer`; answers the bytes read, 0 on failure.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
};

// Class {2FBCE1E5-902E-49E0-B9CF-CE0FBA765348}, indexes 0, 1, ... until null.
class FileSystemService : public ServiceBase {
 public:
  // Writes the canonical form of `path` into `out`; non-zero when it wrote one.
  virtual int32_t CanonicalForm(const char* path, TextReceiver* out) = 0;
  // Non-zero when this file system serves `path`.
  virtual int32_t Owns(const char* path) = 0;
  // A new, unopened file object for `path` with one reference, or null.
  virtual HostFile* CreateHostFile(const char* path) = 0;
};

// Where a track is: its path and its subsong number (0 when the component did not number it).
class TrackLocation {
 public:
  virtual const char* Path() const = 0;
  virtual void SetPath(const char* path) = 0;
  virtual int32_t SubsongNumber() const = 0;
  virtual void SetSubsongNumber(int32_t number) = 0;
  virtual ~TrackLocation() = default;
};

// The host's track-information record, written by the decoder's open.
class TrackInfo {
 public:
  // The track this record describes; owned by the record.
  virtual TrackLocation* Location() = 0;
  virtual uint32_t MetaCount() const = 0;
  virtual const char* MetaName(uint32_t index) const = 0;
  virtual void RemoveMeta(uint32_t index) = 0;
  // Adds a tag, keeping any of the same name already there.
  virtual void AddMeta(const char* name, const char* value) = 0;
  // Sets a technical field, replacing one of the same name.
  virtual void SetInfo(const char* name, const char* value) = 0;
  virtual void SetLength(double seconds) = 0;

 protected:
  ~TrackInfo() = default;
};

// Receives the entries of a subsong enumeration, once per entry. The location lives only
// for the call: the receiver copies what it keeps.
class LocationReceiver {
 public:
  virtual void Take(const TrackLocation* location) = 0;

 protected:
  ~LocationReceiver() = default;
};

// The host's audio chunk: keeps its own converted copy of interleaved integer PCM
// (here signed 16-bit little-endian).
class AudioChunk {
 public:
  virtual void Fill(const void* buffer, uint32_t byte_count, uint32_t sample_rate,
                    uint32_t channels, uint32_t bits_per_sample) = 0;

 protected:
  ~AudioChunk() = default;
};

// Where the component writes its settings stream when the host collects it.
class ByteSink {
 public:
  virtual void Write(const void* bytes, uint32_t count) = 0;

 protected:
  ~ByteSink() = default;
};

// ---------------------------------------------------------------------------------------
// Services the component registers; the host calls them.

// A registration record, laid out for the host to read: the operation table, `next`, the
// class GUID, and for single-instance records the instance right behind the GUID.
class ServiceFactory {
 public:
  // A service instance with one reference for the caller, or null (no memory).
  virtual ServiceBase* Create() = 0;

  ServiceFactory* next = nullptr;
  GUID class_guid{};

 protected:
  ~ServiceFactory() = default;
};

// Class {10BB3EBD-DDF7-4975-A3CC-23084829453E}. Static; every query answers null.
class VersionInfoService : public ServiceBase {
 public:
  virtual void FileName(TextReceiver* out) = 0;
  virtual void ComponentName(TextReceiver* out) = 0;
  virtual void Version(TextReceiver* out) = 0;
  virtual void AboutText(TextReceiver* out) = 0;
};

// Class {95510C89-9968-4EBE-9968-5290CAAB39D2}. Static. Called on any host thread when a
// file is added to a playlist.
class SubsongEnumeratorService : public ServiceBase {
 public:
  // Hands `receiver` one entry per subsong, numbered from 1, and answers 1; answers 0 when
  // the file is not split. `file` is an open file for `path` or null; it is not released.
  virtual int32_t Enumerate(const char* path, LocationReceiver* receiver, HostFile* file) = 0;
};

// What DecoderService::OpenTrack is asked to do, one bit each; either bit may be set alone,
// or both, and other bits are ignored. Passed as a 32-bit unsigned number.
enum OpenFlags : uint32_t {
  kOpenFillInfo = 1,  // write the track's information into the TrackInfo record
  kOpenDecode = 2,    // blocks will be asked for: the open claims the one emulator
};
constexpr OpenFlags operator|(OpenFlags a, OpenFlags b) {
  return static_cast<OpenFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// Class {D63655B2-B0CE-4069-BDF9-E364E43FF23C}. One counted instance per track, created
// with count 1; the operations of one instance are called by one thread at a time.
class DecoderService : public ServiceBase {
 public:
  // Flags: 1 fill `info`, 2 open for decoding. `reader` is ignored. Answers whether a
  // player was built (and, for decoding, the emulator is this instance's).
  virtual bool OpenTrack(HostFile* reader, TrackInfo* info, OpenFlags flags) = 0;
  virtual bool AcceptsContentType(const char* content_type, const char* path) = 0;
  // Whether the component takes a file with this extension (no dot); the path is not read.
  virtual bool AcceptsFileName(const char* path, const char* extension) = 0;
  virtual int32_t WriteTags(HostFile* file, const TrackInfo* info) = 0;
  virtual bool NeedsReader() = 0;
  // One block into `chunk`: 1 a block, 0 the end of the song, -1 no song loaded.
  virtual int32_t RunBlock(AudioChunk* chunk) = 0;
  virtual bool Seek(double seconds) = 0;
  virtual bool CanSeek() = 0;
  virtual void Abort() = 0;
  virtual bool DynamicInfo(TrackInfo* info, bool* track_changed, double* timestamp) = 0;
  // The block as raw PCM: the buffer stays valid until the next call on this instance.
  virtual int32_t get_samples_pcm(void** buffer, int32_t* byte_count, int32_t* sample_rate,
                                  int32_t* bits_per_sample, int32_t* channels) = 0;
};

// Class {640E006E-2934-4D6C-8327-4FA9F341ECF2}. Static.
class FileTypeService : public ServiceBase {
 public:
  virtual uint32_t TypeCount() = 0;
  virtual bool TypeName(uint32_t index, TextReceiver* out) = 0;
  virtual bool TypeMask(uint32_t index, TextReceiver* out) = 0;
};

// Class {7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}. Static; every query answers null. Called on
// the host's user-interface thread.
class PreferencesPageService : public ServiceBase {
 public:
  // Creates the page's window as a child of `parent`; the host owns and destroys it.
  // Null when the window cannot be created.
  virtual HWND CreatePage(HWND parent) = 0;
  virtual const char* PageName() = 0;
  virtual const char* ParentName() = 0;
};

// The object the export answers; static, one per module.
class ComponentInterface {
 public:
  virtual int32_t Revision() = 0;                 // always 35
  virtual ServiceFactory* FirstService() = 0;     // head of the service list
  virtual void CollectSettings(ByteSink* sink) = 0;
  virtual void RestoreSettings(const void* bytes, uint32_t count) = 0;
  virtual void Reserved() = 0;                    // does nothing
  // The second text becomes the component label; the first is ignored.
  virtual void SetHostTexts(const char* first, const char* label) = 0;
  virtual void SetHostFlag(uint8_t flag) = 0;     // ignored

 protected:
  ~ComponentInterface() = default;
};

// The module's one export. Stores `instance` and `services` (again on every call) and
// answers the static interface.
// Exported with C linkage as "foobar2000_get_interface".
using GetInterfaceFunction = ComponentInterface* (*)(HostServices* services, HINSTANCE instance);
