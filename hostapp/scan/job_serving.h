// What a reader does with one job, wherever it runs: finds the file's entries when the job
// does not name them, and reads each entry as the job's kind asks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/host_objects/component_module.h"
#include "hostapp/scan/worker_protocol.h"

// Told each step of a job as it happens, so that a watcher can time every entry.
class JobAnswers {
 public:
  // The entries found, when the job named none.
  virtual void Numbers(const std::vector<int32_t>& numbers) = 0;
  // Entry `number` is being read.
  virtual void Begin(int32_t number) = 0;
  // Its report.
  virtual void Entry(const EntryReport& entry) = 0;

 protected:
  ~JobAnswers() = default;
};

// Reads `path`'s entries `numbers` (none: all, found by the enumerator; a file it does not
// split is entry 0) as `kind` asks.
void ServeJob(const ComponentModule& component, WorkKind kind, const std::string& path,
              const std::vector<int32_t>& numbers, JobAnswers* answers);
