// Reading many files through the component in worker processes, so that a file on which
// AdPlug crashes or hangs costs only its own entry. Each worker is this program started again
// in its hidden worker mode; it gets the settings stream first, then files over a pipe (the
// one it reads and the next, so that it never waits for the host), and answers each in turn
// with the file's entries. A worker that dies or stays silent past the time limit is reaped
// (killed first when silent), its entry is reported unreadable, and the rest of the file and
// the file it held next go to a fresh worker.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostapp/host_objects/session.h"
#include "hostapp/scan/wire_format.h"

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

struct FileReport {
  std::vector<EntryReport> entries;  // in the order the enumerator gave them
  std::string problem;  // set when not even the file's entries could be found
};

struct WorkerPoolOptions {
  int jobs = 1;                  // worker processes at most
  double time_limit = 20;        // seconds of silence allowed per entry
  std::string component_path;    // handed to each worker
  std::string settings_stream;   // restored in each worker
};

// One worker per processor, with the session's component and settings.
WorkerPoolOptions WorkerPoolOptionsFor(const Session& session);

// Reads `paths` (component paths, in order) and answers one report per path, in the same
// order. `file_done` is called after each file with the count done and the total. A stop
// signal (under a StopSignalWatch) ends it early: every worker is killed and reaped, and the
// reports are incomplete.
std::vector<FileReport> ReadInWorkers(const WorkerPoolOptions& options, WorkKind kind,
                                      const std::vector<std::string>& paths,
                                      const std::function<void(size_t, size_t)>& file_done);

// The worker mode's whole life: reads requests on stdin and answers on stdout until stdin
// ends, or until the process `parent` (its id as text) ends. Answers the exit status.
int ServeWorkerRequests(const GlobalOptions& options, const std::string& parent);

// One worker per processor.
int DefaultWorkerCount();

// The hidden command (given after the global options) that runs the worker mode.
const char* WorkerCommandName();
