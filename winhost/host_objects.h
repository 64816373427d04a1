// The Windows test host's objects, which the component calls: the console, the local file
// system, an archive stand-in with faults, the track record with its location, the audio
// chunk and the byte sink.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/services.h"

// Messages on stderr as "[SOURCE] TEXT".
class StderrConsole final : public ConsoleService {
 public:
  int32_t ReleaseReference() override { return 1; }
  int32_t AddReference() override { return 1; }
  ServiceBase* QueryService(const GUID* class_guid) override;
  void Print(int32_t level, const char* text, const char* source) override;
};

// Plain local files, opened for reading through the wide API. Serves every path without '|'.
class LocalFileSystem final : public FileSystemService {
 public:
  int32_t ReleaseReference() override { return 1; }
  int32_t AddReference() override { return 1; }
  ServiceBase* QueryService(const GUID* class_guid) override;
  int32_t CanonicalForm(const char* path, TextReceiver* out) override;
  int32_t Owns(const char* path) override;
  HostFile* CreateHostFile(const char* path) override;
};

// The archive stand-in: "FOLDER|MEMBER" is the file MEMBER ('/' or '\' inside it) of the
// local folder FOLDER, as if FOLDER were an archive. Faults, chosen by the member's name,
// stand for damaged archives: a name containing "unreadable" opens but reads nothing, one
// containing "oversized" reports twice its size and delivers the real bytes.
class ArchiveStandIn final : public FileSystemService {
 public:
  int32_t ReleaseReference() override { return 1; }
  int32_t AddReference() override { return 1; }
  ServiceBase* QueryService(const GUID* class_guid) override;
  int32_t CanonicalForm(const char*, TextReceiver*) override { return 0; }
  int32_t Owns(const char* path) override;
  HostFile* CreateHostFile(const char* path) override;
};

class WindowsHost final : public HostServices {
 public:
  // kConsole index 0; kFileSystem index 0 the archive stand-in, index 1 local files.
  ServiceBase* Lookup(const GUID& class_guid, int32_t index) override;

 private:
  StderrConsole console_;
  ArchiveStandIn archives_;
  LocalFileSystem local_files_;
};

class Location final : public TrackLocation {
 public:
  const char* Path() const override { return path_.c_str(); }
  void SetPath(const char* path) override { path_ = path ? path : ""; }
  int32_t SubsongNumber() const override { return number_; }
  void SetSubsongNumber(int32_t number) override { number_ = number; }

 private:
  std::string path_;
  int32_t number_ = 0;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

class TrackRecord final : public TrackInfo {
 public:
  TrackLocation* Location() override { return &location_; }
  uint32_t MetaCount() const override { return static_cast<uint32_t>(meta_.size()); }
  const char* MetaName(uint32_t index) const override;
  void RemoveMeta(uint32_t index) override;
  void AddMeta(const char* name, const char* value) override;
  void SetInfo(const char* name, const char* value) override;
  void SetLength(double seconds) override { length_ = seconds; }

  const Fields& Meta() const { return meta_; }
  const Fields& Info() const { return info_; }
  double Length() const { return length_; }

 private:
  ::Location location_;
  Fields meta_;
  Fields info_;
  double length_ = 0;
};

// Keeps the last block it was given.
class Chunk final : public AudioChunk {
 public:
  void Fill(const void* buffer, uint32_t byte_count, uint32_t sample_rate, uint32_t channels,
            uint32_t bits_per_sample) override;
  std::vector<char> bytes;
  uint32_t sample_rate = 0, channels = 0, bits_per_sample = 0;
};

class ByteCollector final : public ByteSink {
 public:
  void Write(const void* bytes, uint32_t count) override {
    if (bytes) data.append(static_cast<const char*>(bytes), count);
  }
  std::string data;
};
