// The frames between the host and its worker processes. Each frame is one struct whose
// Encode and Decode are the one place where its fields' order is written. Host to worker:
// the settings stream once, the worker's sandbox once, then jobs. Worker to host, per job:
// the entry numbers (when the job asked for them), then per entry a begin and the entry's
// report, then done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/host_objects/track_info_record.h"

enum class WorkKind : uint8_t {
  kEntries = 1,    // the playlist entries only (subsong enumeration)
  kTrackInfo = 2,  // the entries and the track information of each
};

struct EntryReport {
  int32_t number = 0;
  std::string problem;  // empty when the entry was read
  double length = 0;
  FieldList meta;
  FieldList info;
};

// Host to worker: the settings stream to restore before any job.
struct SettingsFrame {
  static constexpr uint8_t kType = 'S';
  std::string stream;
  std::string Encode() const;
  bool Decode(const std::string& payload);
};

// What a worker may still reach once the component is loaded (the Linux host's sandbox).
struct SandboxPolicy {
  std::vector<std::string> read_folders;  // read beneath: the songs' folders, for companions
  std::vector<std::string> read_files;    // read: archives, and songs reached through links
  std::string staging;  // the worker's private folder: its $TMPDIR, the only place it writes
};

// Host to worker, after the settings: its sandbox.
struct SandboxFrame {
  static constexpr uint8_t kType = 'P';
  SandboxPolicy policy;
  std::string Encode() const;
  bool Decode(const std::string& payload);
};

// Host to worker: read `path`'s entries `numbers` (none: all, found by the enumerator).
struct JobFrame {
  static constexpr uint8_t kType = 'J';
  uint32_t id = 0;
  WorkKind kind = WorkKind::kEntries;
  std::string path;
  std::vector<int32_t> numbers;
  std::string Encode() const;
  bool Decode(const std::string& payload);
};

// Worker to host: the entries the enumerator found for job `id`.
struct NumbersFrame {
  static constexpr uint8_t kType = 'N';
  uint32_t id = 0;
  std::vector<int32_t> numbers;
  std::string Encode() const;
  bool Decode(const std::string& payload);
};

// Worker to host: it starts reading entry `number` of job `id`.
struct BeginFrame {
  static constexpr uint8_t kType = 'B';
  uint32_t id = 0;
  int32_t number = 0;
  std::string Encode() const;
  bool Decode(const std::string& payload);
};

// Worker to host: one entry's report.
struct EntryFrame {
  static constexpr uint8_t kType = 'E';
  uint32_t id = 0;
  EntryReport entry;
  std::string Encode() const;
  bool Decode(const std::string& payload);
};

// Worker to host: job `id` is complete.
struct DoneFrame {
  static constexpr uint8_t kType = 'D';
  uint32_t id = 0;
  std::string Encode() const;
  bool Decode(const std::string& payload);
};

// The job id every worker-to-host frame begins with; false for a payload too short.
bool FrameJobId(const std::string& payload, uint32_t* id);
