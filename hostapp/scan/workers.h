// Reading many files through the component, each file's entries in turn. The Linux host reads
// in worker processes, so that a file on which AdPlug crashes or hangs costs only its own
// entry: each worker holds two files (the one it reads and the next, so that it never waits
// for the host), and a worker that dies or stays silent past the time limit is reaped
// (killed first when silent), its entry reported unreadable, and the rest of the file and the
// file it held next go to a fresh worker. The Windows test host reads in its own process.
// Each host program provides ReadInWorkers, DefaultWorkerCount and ReadersSandbox.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostapp/host_objects/session.h"
#include "hostapp/scan/worker_protocol.h"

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
// order: in worker processes that load the component of `options`, or through `session`'s
// component where the host reads in its own process. `file_done` is called after each file with the count done and the total. A stop
// signal (under a StopSignalWatch) ends it early: every worker is stopped, and the reports
// are incomplete.
std::vector<FileReport> ReadInWorkers(const Session& session, const WorkerPoolOptions& options,
                                      WorkKind kind,
                                      const std::vector<std::string>& paths,
                                      const std::function<void(size_t, size_t)>& file_done);

// One worker per processor.
int DefaultWorkerCount();

// What holds the readers to the files they are handed, for --version: on Linux what this
// kernel offers the workers' sandbox ("Landlock ABI 11 and seccomp", ...).
std::string ReadersSandbox();
