// The contract between the host and the component: every object that crosses the module
// boundary, declared once and shared by both sides so that slot order and calling forms
// agree. Both sides call these objects only through their operation tables, by position, so
// the order of the virtual operations below is binding and new ones may only be appended.
//
// Each operation says who calls it, on which thread, who owns what it passes and what its
// answers mean. What holds for every operation unless it says otherwise:
// - Texts are zero-terminated UTF-8. A text passed in is only borrowed for the call: the
//   callee copies what it keeps. A text handed out through a TextReceiver belongs to the
//   receiver's owner.
// - An object handed out "with one reference" belongs to the receiver, which must release
//   it exactly once (ServiceBase::ReleaseReference; host/service_ref.h holds one). The
//   component releases every host object it looks up or opens before the call of its own
//   in which it did so returns.
// - Nothing throws across this boundary: failures are answers (false, 0, null, -1), and an
//   entry of the component turns every failure of its own, no memory included, into its
//   answer. (The component still holds host objects so that one that throws is released.)
// - "Any thread" means the host may call from several threads at once; "one thread at a
//   time" means the host serialises the calls, not that they come from one thread.
// - The component never calls the host except from inside a call the host made into it,
//   on that call's thread.
#pragma once

#include <cstdint>

#include "host/class_guids.h"
#include "host/guid.h"
#include "host/text.h"
#include "platform/win32_types.h"

// Every service instance, the host's and the component's, begins with these three
// operations, in this slot order. Called by whoever holds a reference, on any thread.
class ServiceBase {
 public:
  // Drops one of the caller's references; answers the count after it. At 0 a counted
  // instance frees itself, on the thread of that release. Static instances do not count
  // and answer 1.
  virtual int32_t ReleaseReference() = 0;
  // Adds one reference for the caller; answers the count after it (1 for static instances).
  virtual int32_t AddReference() = 0;
  // Answers this instance with one more reference for the caller when `class_guid` names
  // the class it answers to, otherwise null (and no reference). `class_guid` is borrowed
  // and may be null, which names no class.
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

// The host's service lookup, handed to the component by the export and kept until unload
// (never released). Called by the component from inside any host call, on that call's
// thread, so on any thread.
class HostServices {
 public:
  // The instance of class `class_guid` at `index`, with one reference for the caller, or
  // null when there is none. An enumeration of one class asks for 0, 1, 2, ... until null.
  virtual ServiceBase* Lookup(const GUID& class_guid, int32_t index) = 0;

 protected:
  ~HostServices() = default;
};

// Class {056B51C7-E78C-4A4E-B84E-6BFF3F8AB8F2}, index 0. Looked up by the component for each
// message (ConsoleMessage) and released right after it; on any thread.
class ConsoleService : public ServiceBase {
 public:
  // Shows `text` at `level` (the component's messages are all level 3) with `source`, the
  // component label (empty while the host has set none). Both texts are borrowed.
  virtual void Print(int32_t level, const char* text, const char* source) = 0;
};

// A file opened through the host's file layer, made by FileSystemService::CreateHostFile
// with one reference for the component. The component calls it from one thread (the one
// that opened it) and releases it before the call that opened it returns; a file the host
// itself passes in (SubsongEnumeratorService::Enumerate) stays the host's.
class HostFile : public ServiceBase {
 public:
  // Called once, right after the file is made, with the canonical path and mode 1 (read).
  // True when the file is open; the component then uses it, otherwise releases it.
  virtual bool Open(const char* path, int32_t mode) = 0;
  // The size in bytes of the open file; the component uses the low 32 bits and refuses a
  // size that does not fit them.
  virtual uint64_t Size() = 0;
  // Reads up to `count` bytes into `buffer` (the caller's, at least `count` bytes); answers
  // the bytes read, 0 on failure or at the end. The component reads a whole file with one
  // call: 0 fails the read, and a shorter answer is taken as all the file holds.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
};

// Class {2FBCE1E5-902E-49E0-B9CF-CE0FBA765348}, indexes 0, 1, ... until null. Looked up by
// the component's OpenHostFile on the thread of a decoder's open or of an enumeration, and
// released before it returns.
class FileSystemService : public ServiceBase {
 public:
  // Writes the canonical form of `path` into `out` (the component's receiver, empty) and
  // answers non-zero, or answers 0 and leaves it. The first file system that answers
  // non-zero decides the canonical form; without one the path is used as it is.
  virtual int32_t CanonicalForm(const char* path, TextReceiver* out) = 0;
  // Non-zero when this file system serves `path`. The first one that does makes the file;
  // no other one is asked.
  virtual int32_t Owns(const char* path) = 0;
  // A new, unopened file object for `path` with one reference for the caller, or null.
  virtual HostFile* CreateHostFile(const char* path) = 0;
};

// Where a track is: its path (a location path; "ARCHIVE|MEMBER" for an archive member, and
// the folder part of a member's path followed by another name is the path of that sibling
// member) and its subsong number. The host's locations belong to its TrackInfo; the
// component's (SubsongLocation) live only for one LocationReceiver::Take. Called on the
// thread of the call it was handed to.
class TrackLocation {
 public:
  // The path, owned by the location and unchanged while it lives.
  virtual const char* Path() const = 0;
  // The host's own use; the component never calls it, and its locations ignore it.
  virtual void SetPath(const char* path) = 0;
  // Entry k of a subsong enumeration (from 1) is AdPlug's subsong k - 1; 0 is an entry the
  // component did not number, which stands for subsong 0.
  virtual int32_t SubsongNumber() const = 0;
  // The host's own use; the component never calls it, and its locations ignore it.
  virtual void SetSubsongNumber(int32_t number) = 0;
  virtual ~TrackLocation() = default;
};

// The host's track-information record for one track, passed to DecoderService::OpenTrack
// and owned by the host. The component reads its location and, with kOpenFillInfo, writes
// into it during that call, on that call's thread; it keeps no pointer to it afterwards.
// Every text passed in is copied by the record.
class TrackInfo {
 public:
  // The track this record describes, owned by the record; null when it has none.
  virtual TrackLocation* Location() = 0;
  // The meta fields (tags), in the order added: their count, the name of field `index`
  // (owned by the record, valid until it changes; null past the end), and its removal (the
  // fields behind it move down by one; the component passes only indexes below the count).
  virtual uint32_t MetaCount() const = 0;
  virtual const char* MetaName(uint32_t index) const = 0;
  virtual void RemoveMeta(uint32_t index) = 0;
  // Adds a tag, keeping any of the same name already there.
  virtual void AddMeta(const char* name, const char* value) = 0;
  // Sets a technical field, replacing one of the same name.
  virtual void SetInfo(const char* name, const char* value) = 0;
  // The length in seconds.
  virtual void SetLength(double seconds) = 0;

 protected:
  ~TrackInfo() = default;
};

// Receives the entries of a subsong enumeration: called by the component inside
// SubsongEnumeratorService::Enumerate, on that call's thread, once per entry in ascending
// number. The location lives only for the call: the receiver copies what it keeps.
class LocationReceiver {
 public:
  virtual void Take(const TrackLocation* location) = 0;

 protected:
  ~LocationReceiver() = default;
};

// The host's audio chunk, passed to DecoderService::RunBlock: the component fills it once per
// block, on the decoding thread. The chunk keeps its own converted copy of the interleaved
// integer PCM it is given (here signed 16-bit little-endian), so `buffer` is only borrowed.
class AudioChunk {
 public:
  virtual void Fill(const void* buffer, uint32_t byte_count, uint32_t sample_rate,
                    uint32_t channels, uint32_t bits_per_sample) = 0;

 protected:
  ~AudioChunk() = default;
};

// Where the component writes its settings stream when the host collects it
// (ComponentInterface::CollectSettings), on that call's thread. The bytes are borrowed.
class ByteSink {
 public:
  virtual void Write(const void* bytes, uint32_t count) = 0;

 protected:
  ~ByteSink() = default;
};

// ---------------------------------------------------------------------------------------
// Services the component registers; the host calls them.

// A registration record, laid out for the host to read: the operation table, `next`, the
// class GUID, and for single-instance records the instance right behind the GUID. The
// records are static data of the component, linked at load and never unlinked; the host
// walks them from ComponentInterface::FirstService on any thread.
class ServiceFactory {
 public:
  // Called by the host, on any thread, as often as it needs. Answers a service instance
  // with one reference for the caller: the record's own instance for a single-instance
  // record, a new counted one (count 1) for the decoder's; null when memory is exhausted.
  virtual ServiceBase* Create() = 0;

  ServiceFactory* next = nullptr;  // the next record, null at the end of the list
  GUID class_guid{};               // which kind of service the host takes it for

 protected:
  ~ServiceFactory() = default;
};

// Class {10BB3EBD-DDF7-4975-A3CC-23084829453E}. Static; every query answers null. Called by
// the host on any thread; each operation sets the text of `out`, the host's receiver.
class VersionInfoService : public ServiceBase {
 public:
  // The component label the host assigned (ComponentInterface::SetHostTexts); the empty
  // text while it has set none.
  virtual void FileName(TextReceiver* out) = 0;
  virtual void ComponentName(TextReceiver* out) = 0;  // "Opalsong decoder"
  virtual void Version(TextReceiver* out) = 0;        // "1.0.3"
  virtual void AboutText(TextReceiver* out) = 0;      // four lines, no line feed at the end
};

// Class {95510C89-9968-4EBE-9968-5290CAAB39D2}. Static. Called by the host when a file is
// added to a playlist, on any thread, also while decoders play.
class SubsongEnumeratorService : public ServiceBase {
 public:
  // Hands `receiver` one entry per subsong of the file at `path`, numbered from 1, each with
  // `path` unchanged, and answers 1; answers 0 and hands out nothing when the file is not
  // split (not claimed, not readable, not recognised, or one subsong). `file` is an open
  // file for `path` from the host, or null: it is neither read nor released (the host's);
  // without it the component opens the path through the host only to see that it opens.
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

// Class {D63655B2-B0CE-4069-BDF9-E364E43FF23C}. One counted instance per track, created by
// the record's Create with count 1. The host calls the operations of one instance one at a
// time (slots 3 to 13), while references may be added and released on any thread; the
// release that brings the count to 0 closes the instance (player, emulator, staged files)
// on its thread. Several instances may run at once on different threads; only one at a time
// can be open for decoding.
class DecoderService : public ServiceBase {
 public:
  // Slot 3. Opens the track that `info`'s location names, once per instance: a second open,
  // or an `info` without a location path, answers false. `reader` is ignored (the track is
  // read by its path). With kOpenFillInfo the track information is written into `info`
  // (the host's); with kOpenDecode the instance claims the emulator, and a second decoding
  // open anywhere in the process is refused with the console message
  // "AdPlug's opl emulator does not support multiple instances.". True when a player was
  // built (and, for decoding, the emulator is this instance's); false otherwise, and then
  // the instance gives no blocks (a failed decoding open keeps the emulator until the
  // instance is released).
  virtual bool OpenTrack(HostFile* reader, TrackInfo* info, OpenFlags flags) = 0;
  // Slot 4. False: the component takes files by name, never by content type.
  virtual bool AcceptsContentType(const char* content_type, const char* path) = 0;
  // Slot 5. Whether the component takes a file with this extension (no dot, any letter
  // case) under the current extension settings; the path is not read.
  virtual bool AcceptsFileName(const char* path, const char* extension) = 0;
  // Slot 6. 1; nothing is written: the component does not write tags.
  virtual int32_t WriteTags(HostFile* file, const TrackInfo* info) = 0;
  // Slot 7. True.
  virtual bool NeedsReader() = 0;
  // Slot 8. Renders the next block and fills `chunk` (the host's) with it. 1 a block (the
  // chunk filled), 0 the end of the song (nothing filled, and so for every later call), -1
  // no song open for decoding (the console message "get_samples_pcm :  adplug is not
  // started." each time).
  virtual int32_t RunBlock(AudioChunk* chunk) = 0;
  // Slot 9. Moves the song to `seconds` (below 0: to the start); false when no song is open
  // for decoding, true otherwise. The end of a song once reached stays.
  virtual bool Seek(double seconds) = 0;
  // Slot 10. True.
  virtual bool CanSeek() = 0;
  // Slot 11. Does nothing.
  virtual void Abort() = 0;
  // Slot 12. False; nothing is written: the information does not change while playing.
  virtual bool DynamicInfo(TrackInfo* info, bool* track_changed, double* timestamp) = 0;
  // Slot 13. The next block as raw PCM, answered as RunBlock answers. With 1 the out values
  // are the block (the instance's buffer, valid and unchanged until the next call on this
  // instance), 32768 bytes, the instance's rate, 16 bits and 2 channels; otherwise they are
  // left as they were. Each out pointer may be null.
  virtual int32_t get_samples_pcm(void** buffer, int32_t* byte_count, int32_t* sample_rate,
                                  int32_t* bits_per_sample, int32_t* channels) = 0;
};

// Class {640E006E-2934-4D6C-8327-4FA9F341ECF2}. Static. Called by the host on any thread for
// its open-file dialog.
class FileTypeService : public ServiceBase {
 public:
  // 1.
  virtual uint32_t TypeCount() = 0;
  // For index 0: sets `out` (the host's) to "AdPlug files" and answers true. Any other
  // index, or a null `out`: false, and `out` is left.
  virtual bool TypeName(uint32_t index, TextReceiver* out) = 0;
  // The same for the wildcard mask ("*.a2m;*.amd;...").
  virtual bool TypeMask(uint32_t index, TextReceiver* out) = 0;
};

// Class {7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}. Static; every query answers null. Called by
// the host on its user-interface thread, where the page's dialog procedure also runs.
class PreferencesPageService : public ServiceBase {
 public:
  // Creates the page's window as a child of `parent`; the window is the host's from then on,
  // and destroying it stores the extension choices. Null when the window cannot be created.
  virtual HWND CreatePage(HWND parent) = 0;
  // "Adlib decoder" and "Input": static texts of the component, valid while it is loaded.
  virtual const char* PageName() = 0;
  virtual const char* ParentName() = 0;
};

// The object the export answers: static, one per module, valid until unload. Called by the
// host on any thread.
class ComponentInterface {
 public:
  virtual int32_t Revision() = 0;              // slot 0: always 35
  virtual ServiceFactory* FirstService() = 0;  // slot 1: the head of the service list
  // Slot 2. Writes the settings stream into `sink` (the host's): per setting, in list order,
  // the key length, the key, the value size and the value.
  virtual void CollectSettings(ByteSink* sink) = 0;
  // Slot 3. Applies a stored settings stream of `count` bytes (borrowed); a damaged or cut-off
  // stream keeps what was read before the damage. Never reads outside the bytes.
  virtual void RestoreSettings(const void* bytes, uint32_t count) = 0;
  virtual void Reserved() = 0;  // slot 4: does nothing
  // Slot 5, at any time. The second text (copied; empty or null unsets it) becomes the
  // component label that console messages and the version record carry; the first is
  // ignored. A label in use on another thread stays valid until unload.
  virtual void SetHostTexts(const char* first, const char* label) = 0;
  virtual void SetHostFlag(uint8_t flag) = 0;  // slot 6: ignored

 protected:
  ~ComponentInterface() = default;
};

// The module's one export, exported with C linkage as "foobar2000_get_interface" and called
// by the host after loading the module, again whenever it wants. Stores `instance` (the
// module's own handle) and `services` (kept, never released) on every call and answers the
// static interface.
using GetInterfaceFunction = ComponentInterface* (*)(HostServices* services, HINSTANCE instance);
